// dolum_'s frame: the row-form copy and its stride, the event column read
// only in survival mode, and the initial outputs.
#include <gtest/gtest.h>

#include <vector>

#include "search/row_form.h"
#include "support/search_fixture.h"

namespace {

using boolsplit_test::HostLibrary;
using boolsplit_test::Search;

TEST(Frame, RowFormPutsObservationTwoPredictorOneAtPosition14) {
  // n = 2, nv = 3, column-major: x(i, j) = 10 i + j
  const std::vector<int32_t> x = {11, 21, 12, 22, 13, 23};
  std::vector<int32_t> rowform(2 * 13, -1);
  boolsplit::copy_to_row_form(x.data(), 2, 3, rowform.data());
  EXPECT_EQ(rowform[14 - 1], 21);
  EXPECT_EQ(rowform[1 - 1], 11);
  EXPECT_EQ(rowform[3 - 1], 13);
  EXPECT_EQ(rowform[16 - 1], 23);
  for (int32_t p = 4; p <= 13; ++p) EXPECT_EQ(rowform[p - 1], -1) << "padding " << p;
}

TEST(Frame, DimsHoldsTheRowStride) {
  Search s;
  s.resize(4, 3);
  s.y = {1, 2, 3, 4};
  s.run_host();
  EXPECT_EQ(HostLibrary::instance().block<int32_t>("dims_")[0], 13);
}

TEST(Frame, RegressionNeverReadsPastThePredictorColumns) {
  // x holds exactly n x nv values: a read of an event column would leave
  // the array (the sanitizer build catches it).
  Search s;
  s.resize(6, 2);
  s.x.assign(12, 0);
  for (int32_t i = 1; i <= 6; ++i) {
    s.at(i, 1) = i % 2;
    s.at(i, 2) = (i / 2) % 2;
    s.y[i - 1] = float(i);
  }
  s.x.shrink_to_fit();
  s.run_host();
  EXPECT_EQ(s.ierr, 0);
  EXPECT_EQ(s.histogram_total(), s.ncand);
}

TEST(Frame, SurvivalReadsTheEventColumn) {
  Search s;
  s.resize(8, 1);
  for (int32_t i = 1; i <= 8; ++i) {
    s.at(i, 1) = i <= 4 ? 1 : 0;
    s.y[i - 1] = float(i);
  }
  s.isurv = 1;
  s.pen = 0.0f;
  s.run_host();  // every time censored: every score 0
  ASSERT_EQ(s.ierr, 0);
  EXPECT_EQ(s.hy[0], 0.0f);
  for (int32_t i = 1; i <= 8; ++i) s.at(i, 2) = 1;  // all events
  s.run_host();
  ASSERT_EQ(s.ierr, 0);
  EXPECT_GT(s.hy[0], 0.0f);
}

TEST(Frame, CompletedSearchSetsEveryOutput) {
  Search s;
  s.resize(6, 2);
  for (int32_t i = 1; i <= 6; ++i) {
    s.at(i, 1) = i % 2;
    s.at(i, 2) = (i / 3) % 2;
    s.y[i - 1] = float(i % 2) * 4.0f;
  }
  s.run_host();
  EXPECT_EQ(s.ierr, 0);
  EXPECT_GE(s.ncand, 2);
  EXPECT_NE(s.binw, boolsplit_test::kFillFloat);
  EXPECT_NE(s.pen, -1.0f);
  EXPECT_EQ(s.lst1[0], 0);
  EXPECT_EQ(s.lst0[0], 0);
  EXPECT_GE(s.hull_points(), 1);
}

}  // namespace
