// The fit (boolsplit_fit.h) through the shared library, as a host calls
// it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boolsplit_fit.h"
#include "support/host_library.h"

namespace {

using boolsplit_test::HostLibrary;

#define FIT(name) (HostLibrary::instance().routine<decltype(name)>(#name))

// The bundled survival example: time, died, then 14 predictors.
struct Table {
  int32_t n = 0, nv = 0;
  std::vector<std::string> names;
  std::vector<int8_t> x;
  std::vector<double> y, event;
};

Table pbc() {
  const std::string here = __FILE__;
  std::ifstream in(here.substr(0, here.rfind('/')) + "/../examples/pbc.csv");
  Table t;
  std::string line, field;
  std::getline(in, line);
  std::stringstream header(line);
  std::vector<std::vector<double>> rows;
  for (int c = 0; std::getline(header, field, ','); ++c) {
    if (c >= 2) t.names.push_back(field.substr(1, field.size() - 2));
  }
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::vector<double> row;
    while (std::getline(ss, field, ',')) row.push_back(field.empty() ? NAN : std::stod(field));
    rows.push_back(row);
  }
  t.n = static_cast<int32_t>(rows.size());
  t.nv = static_cast<int32_t>(t.names.size());
  t.x.resize(size_t(t.n) * t.nv);
  for (int32_t i = 0; i < t.n; ++i) {
    t.y.push_back(rows[i][0]);
    t.event.push_back(rows[i][1]);
    for (int32_t j = 0; j < t.nv; ++j) {
      const double v = rows[i][2 + j];
      t.x[size_t(j) * t.n + i] = std::isnan(v) ? -1 : static_cast<int8_t>(v);
    }
  }
  return t;
}

TEST(FitPenalty, StatusTwoNamesTheBalancedBestSingleScore) {
  const Table t = pbc();
  ASSERT_EQ(t.nv, 14);
  std::vector<const char*> names;
  for (const auto& s : t.names) names.push_back(s.c_str());
  const boolsplit_fit_data data{t.n, t.nv, t.x.data(), t.y.data(), t.event.data(), nullptr,
                                names.data()};
  boolsplit_fit_options o;
  FIT(boolsplit_fit_options_default)(&o);
  o.survival = 1;
  o.balance = 1.0;
  for (const double penalty : {16.1, 16.2}) {
    o.penalty = penalty;
    boolsplit_fit* fit = nullptr;
    const int32_t status = FIT(boolsplit_fit_run)(&data, &o, &fit);
    ASSERT_NE(fit, nullptr);
    boolsplit_fit_summary s;
    ASSERT_EQ(FIT(boolsplit_fit_summary_get)(fit, &s), 1);
    const std::string message = FIT(boolsplit_fit_message)(fit);
    if (penalty == 16.1) {
      EXPECT_EQ(status, 0) << message;
      EXPECT_TRUE(std::isnan(s.best_single));
    } else {
      EXPECT_EQ(status, 2);
      EXPECT_NEAR(s.best_single, 32.219, 1e-3);
      EXPECT_NE(message.find("scores 32.21903"), std::string::npos) << message;
      EXPECT_NE(message.find("at most 16.10952"), std::string::npos) << message;
      EXPECT_NE(message.find("(the automatic penalty would be 0.966571)"), std::string::npos)
          << message;
    }
    FIT(boolsplit_fit_free)(fit);
  }
}

}  // namespace
