// SVG plot of a finished search, written directly as text.
//
// Inputs: a ResultView (the fit's hull points, chosen size, penalty,
// histogram of 100 bins x 20 sizes, bin width; in survival mode the
// Kaplan-Meier curves of the two groups of the group table).
// Returns: the SVG document.
// Work: none beyond the text.
//
// Both upper panels share the score axis, so a column of the histogram can
// be read against the hull point of the same size. In survival mode a
// lower panel shows the Kaplan-Meier curves of the two groups with the
// numbers at risk; each curve carries its data (data-* attributes). With
// --cv a panel shows the cross-validated value of every size in the column
// of the run's criterion (the gain from size 0, or the score), with the
// one-standard-error line, the candidates and the chosen size, and with
// --bootstrap a last one how often each predictor and term came back.
#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bootstrap_report.h"
#include "input_error.h"
#include "number_format.h"

namespace boolsplit_cli {
namespace {

constexpr double kWidth = 960, kHeight = 490;
constexpr double kTop = 70, kBottom = 400;  // plot area, both panels
constexpr double kLeftX0 = 70, kLeftX1 = 450;
constexpr double kRightX0 = 540, kRightX1 = 920;
constexpr double kKeyY = 470;               // the histogram's width key
constexpr double kTitleLine = 19;           // height of a title line
constexpr size_t kTitleChars = 105;         // characters of a title line
constexpr double kKmTop = 550, kKmBottom = 810;  // Kaplan-Meier panel
constexpr double kKmHeight = 440;                // added below in survival mode

// Text safe inside an XML element or attribute: its printable form (the
// tool's own for every name and value), with the markup characters as
// entities.
std::string escaped(const std::string& text) {
  const std::string s = printable(text);
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t len = utf8_length(s, i);
    if (len == 0) {
      out += "&#xFFFD;";
      ++i;
      continue;
    }
    const char c = s[i];
    if (len > 1) {
      out.append(s, i, len);
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&apos;";
    } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') {
      out.push_back(c);
    }
    i += len;
  }
  return out;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// A tick step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double tick_step(double range, int count) {
  if (!(range > 0)) return 1;
  const double raw = range / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

// The fit's histogram: count of bin b (1..100) at model size s (1..20).
struct Histogram {
  std::vector<int64_t> counts = std::vector<int64_t>(BOOLSPLIT_HIST_LEN, 0);
  double bin_width = 0;
  int64_t at(int32_t b, int32_t s) const {
    return counts[static_cast<size_t>(b - 1 + BOOLSPLIT_HIST_BINS * (s - 1))];
  }
};

Histogram histogram_of(const ResultView& r) {
  Histogram h;
  boolsplit_fit_histogram(r.fit, h.counts.data());
  h.bin_width = r.summary.bin_width;
  return h;
}

struct Scales {
  int32_t sizes = 1;   // model sizes shown: 1..sizes
  double top = 1;      // highest score shown
  double y(double score) const { return kBottom - (score / top) * (kBottom - kTop); }
  double x(double size, double x0, double x1) const {
    return x0 + (size - 0.5) / sizes * (x1 - x0);
  }
};

int64_t hist_total(const Histogram& o, int32_t s) {
  int64_t total = 0;
  for (int32_t b = 1; b <= BOOLSPLIT_HIST_BINS; ++b) total += o.at(b, s);
  return total;
}

// The hull's points.
struct HullPoint {
  int32_t size;
  double score, penalised;
  bool chosen;
};

std::vector<HullPoint> hull_of(const boolsplit_fit_summary& s) {
  std::vector<HullPoint> hull;
  for (int32_t k = 0; k < s.hull_points && k < BOOLSPLIT_MAX_MODEL; ++k) {
    hull.push_back({s.hull_size[k], s.hull_score[k], s.hull_penalised[k],
                    s.hull_size[k] == s.chosen_size});
  }
  return hull;
}

Scales scales_of(const std::vector<HullPoint>& hull, const Histogram& o) {
  Scales sc;
  double top = 0;
  for (const auto& p : hull) {
    sc.sizes = std::max(sc.sizes, p.size);
    top = std::max(top, static_cast<double>(p.score));
  }
  for (int32_t s = 1; s <= BOOLSPLIT_MAX_MODEL; ++s) {
    for (int32_t b = 1; b <= BOOLSPLIT_HIST_BINS; ++b) {
      if (o.at(b, s) == 0) continue;
      sc.sizes = std::max(sc.sizes, s);
      if (o.bin_width > 0) top = std::max(top, b * static_cast<double>(o.bin_width));
    }
  }
  sc.top = (std::isfinite(top) && top > 0) ? top * 1.05 : 1;
  return sc;
}

std::string axes(const Scales& sc, double x0, double x1, const std::string& title,
                 const std::string& x_label, const std::string& y_label) {
  std::string s = "<g class=\"axes\" font-size=\"12\" fill=\"#333\">\n";
  s += "<text x=\"" + num((x0 + x1) / 2) + "\" y=\"" + num(kTop - 14) +
       "\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">" + escaped(title) + "</text>\n";
  s += "<line x1=\"" + num(x0) + "\" y1=\"" + num(kBottom) + "\" x2=\"" + num(x1) + "\" y2=\"" +
       num(kBottom) + "\" stroke=\"#333\"/>\n";
  s += "<line x1=\"" + num(x0) + "\" y1=\"" + num(kTop) + "\" x2=\"" + num(x0) + "\" y2=\"" +
       num(kBottom) + "\" stroke=\"#333\"/>\n";
  const int32_t xstep = sc.sizes <= 10 ? 1 : (sc.sizes <= 20 ? 2 : 5);
  for (int32_t k = 1; k <= sc.sizes; k += xstep) {
    const double x = sc.x(k, x0, x1);
    s += "<line x1=\"" + num(x) + "\" y1=\"" + num(kBottom) + "\" x2=\"" + num(x) + "\" y2=\"" +
         num(kBottom + 5) + "\" stroke=\"#333\"/>\n";
    s += "<text x=\"" + num(x) + "\" y=\"" + num(kBottom + 18) + "\" text-anchor=\"middle\">" +
         std::to_string(k) + "</text>\n";
  }
  const double ystep = tick_step(sc.top, 5);
  for (double v = 0; v <= sc.top + 1e-9 * sc.top; v += ystep) {
    const double y = sc.y(v);
    s += "<line x1=\"" + num(x0 - 5) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x1) + "\" y2=\"" +
         num(y) + "\" stroke=\"#ddd\"/>\n";
    s += "<text x=\"" + num(x0 - 8) + "\" y=\"" + num(y + 4) + "\" text-anchor=\"end\">" +
         escaped(format_number(v, 4)) + "</text>\n";
  }
  s += "<text x=\"" + num((x0 + x1) / 2) + "\" y=\"" + num(kBottom + 38) +
       "\" text-anchor=\"middle\">" + escaped(x_label) + "</text>\n";
  s += "<text transform=\"translate(" + num(x0 - 52) + "," + num((kTop + kBottom) / 2) +
       ") rotate(-90)\" text-anchor=\"middle\">" + escaped(y_label) + "</text>\n";
  return s + "</g>\n";
}

std::string hull_panel(const ResultView& r, const std::vector<HullPoint>& hull, const Scales& sc) {
  std::string s = axes(sc, kLeftX0, kLeftX1, "Hull of best score by model size", "model size",
                       "best score");
  s += "<defs><clipPath id=\"left\"><rect x=\"" + num(kLeftX0) + "\" y=\"" + num(kTop) +
       "\" width=\"" + num(kLeftX1 - kLeftX0) + "\" height=\"" + num(kBottom - kTop) +
       "\"/></clipPath></defs>\n";
  const HullPoint* chosen = nullptr;
  for (const auto& p : hull) {
    if (p.chosen) chosen = &p;
  }
  if (chosen != nullptr) {
    // Score = penalised score of the chosen point + penalty x size: the line
    // of slope `penalty` that touches the hull at the chosen point.
    const double a = chosen->penalised, b = r.summary.penalty;
    const double xa = 0.5, xb = sc.sizes + 0.5;
    s += "<g clip-path=\"url(#left)\"><line class=\"penalty\" x1=\"" + num(sc.x(xa, kLeftX0, kLeftX1)) +
         "\" y1=\"" + num(sc.y(a + b * xa)) + "\" x2=\"" + num(sc.x(xb, kLeftX0, kLeftX1)) +
         "\" y2=\"" + num(sc.y(a + b * xb)) +
         "\" stroke=\"#d62728\" stroke-dasharray=\"6,4\" stroke-width=\"1.5\"/></g>\n";
  }
  std::string points;
  for (const auto& p : hull) {
    points += (points.empty() ? "" : " ") + num(sc.x(p.size, kLeftX0, kLeftX1)) + "," + num(sc.y(p.score));
  }
  if (!points.empty()) {
    s += "<polyline class=\"hull\" points=\"" + points +
         "\" fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"2\"/>\n";
  }
  for (const auto& p : hull) {
    s += "<circle class=\"hull-point\" cx=\"" + num(sc.x(p.size, kLeftX0, kLeftX1)) + "\" cy=\"" +
         num(sc.y(p.score)) + "\" r=\"4\" fill=\"#1f77b4\"><title>size " +
         std::to_string(p.size) + ": best score " + escaped(format_number(p.score, 7)) +
         "</title></circle>\n";
  }
  if (chosen != nullptr) {
    const double cx = sc.x(chosen->size, kLeftX0, kLeftX1), cy = sc.y(chosen->score);
    s += "<circle class=\"chosen\" cx=\"" + num(cx) + "\" cy=\"" + num(cy) +
         "\" r=\"8\" fill=\"none\" stroke=\"#d62728\" stroke-width=\"2\"/>\n";
    s += "<text x=\"" + num(cx + 10) + "\" y=\"" + num(cy + 18) +
         "\" font-size=\"12\" fill=\"#d62728\">chosen size " + std::to_string(chosen->size) +
         "</text>\n";
  }
  // A model of another size than the search's choice (--size) is marked
  // where its best score stands.
  if (r.has_model && (chosen == nullptr || r.model.size != chosen->size)) {
    const double cx = sc.x(r.model.size, kLeftX0, kLeftX1), cy = sc.y(r.model.score);
    s += "<rect class=\"reported\" x=\"" + num(cx - 6) + "\" y=\"" + num(cy - 6) +
         "\" width=\"12\" height=\"12\" fill=\"none\" stroke=\"#2ca02c\" stroke-width=\"2\">"
         "<title>size " + std::to_string(r.model.size) + ": best score " +
         escaped(format_number(r.model.score, 7)) + "</title></rect>\n";
    s += "<text x=\"" + num(cx + 10) + "\" y=\"" + num(cy - 10) +
         "\" font-size=\"12\" fill=\"#2ca02c\">reported size " + std::to_string(r.model.size) +
         "</text>\n";
  }
  s += "<text x=\"" + num(kLeftX1) + "\" y=\"" + num(kBottom - 8) +
       "\" text-anchor=\"end\" font-size=\"11\" fill=\"#d62728\">penalty " +
       escaped(format_number(r.summary.penalty, 5)) + " per unit of size</text>\n";
  return s;
}

std::string histogram_panel(const Histogram& o, const Scales& sc) {
  std::string s = axes(sc, kRightX0, kRightX1, "Candidate scores by model size", "model size",
                       "score");
  if (!(o.bin_width > 0)) {
    return s + "<text x=\"" + num((kRightX0 + kRightX1) / 2) + "\" y=\"" + num((kTop + kBottom) / 2) +
           "\" text-anchor=\"middle\" font-size=\"12\">no candidate scored above 0</text>\n";
  }
  // One width scale for every column: the bar of the fullest bin anywhere
  // fills 80% of a column, the others shrink with the logarithm of their
  // count, so a bar never reaches the next column and widths compare
  // across sizes.
  const double column = (kRightX1 - kRightX0) / sc.sizes;
  int64_t most = 1;
  for (int32_t size = 1; size <= sc.sizes && size <= BOOLSPLIT_MAX_MODEL; ++size) {
    for (int32_t b = 1; b <= BOOLSPLIT_HIST_BINS; ++b) most = std::max(most, o.at(b, size));
  }
  const auto half_width = [&](int64_t count) {
    return std::max(0.75, 0.4 * column * std::log1p(static_cast<double>(count)) /
                              std::log1p(static_cast<double>(most)));
  };
  for (int32_t size = 1; size <= sc.sizes && size <= BOOLSPLIT_MAX_MODEL; ++size) {
    const int64_t total = hist_total(o, size);
    if (total == 0) continue;
    s += "<g class=\"histogram\" fill=\"#6baed6\"><title>size " + std::to_string(size) + ": " +
         std::to_string(total) + " candidates</title>\n";
    const double cx = sc.x(size, kRightX0, kRightX1);
    for (int32_t b = 1; b <= BOOLSPLIT_HIST_BINS; ++b) {
      const int64_t c = o.at(b, size);
      if (c == 0) continue;
      const double half = half_width(c);
      const double y0 = sc.y(b * static_cast<double>(o.bin_width));
      const double y1 = sc.y((b - 1) * static_cast<double>(o.bin_width));
      s += "<rect x=\"" + num(cx - half) + "\" y=\"" + num(y0) + "\" width=\"" + num(2 * half) +
           "\" height=\"" + num(std::max(0.5, y1 - y0)) + "\"><title>" + std::to_string(c) +
           "</title></rect>\n";
    }
    s += "</g>\n";
  }
  // The key: bars for 1, the fullest bin's count and the power of ten
  // halfway between them.
  s += "<g class=\"width-key\" font-size=\"11\" fill=\"#333\">\n<text x=\"" + num(kRightX0) +
       "\" y=\"" + num(kKeyY + 4) + "\">bar width: candidates in a bin</text>\n";
  double x = kRightX0 + 175;
  std::vector<int64_t> marks{1};
  const auto middle = static_cast<int64_t>(
      std::pow(10.0, std::round(std::log10(static_cast<double>(most)) / 2)));
  if (middle > 1 && middle < most) marks.push_back(middle);
  if (most > 1) marks.push_back(most);
  for (int64_t m : marks) {
    const double half = half_width(m);
    s += "<rect x=\"" + num(x) + "\" y=\"" + num(kKeyY - 5) + "\" width=\"" + num(2 * half) +
         "\" height=\"10\" fill=\"#6baed6\"/>\n<text x=\"" + num(x + 2 * half + 3) + "\" y=\"" +
         num(kKeyY + 4) + "\">" + format_count(m) + "</text>\n";
    x += 2 * half + 12 + 7.0 * static_cast<double>(format_count(m).size());
  }
  return s + "</g>\n";
}

// The title in lines that fit the picture's width: broken before " OR "
// (or, within a long term, before " AND ").
std::vector<std::string> title_lines(const std::string& title) {
  std::vector<std::string> pieces;
  size_t from = 0;
  for (;;) {
    size_t cut = title.find(" OR ", from + 1);
    const size_t term_end = cut == std::string::npos ? title.size() : cut;
    // Long terms break at their ANDs as well.
    size_t p = from;
    while (term_end - p > kTitleChars) {
      const size_t and_at = title.rfind(" AND ", p + kTitleChars);
      if (and_at == std::string::npos || and_at <= p) break;
      pieces.push_back(title.substr(p, and_at - p));
      p = and_at;
    }
    pieces.push_back(title.substr(p, term_end - p));
    if (cut == std::string::npos) break;
    from = cut;
  }
  std::vector<std::string> lines;
  for (const auto& piece : pieces) {
    if (!lines.empty() && lines.back().size() + piece.size() <= kTitleChars) {
      lines.back() += piece;
    } else {
      lines.push_back(piece);
    }
  }
  for (auto& line : lines) {
    if (line.front() == ' ') line.erase(0, 1);
  }
  return lines;
}

// Full precision for the data attributes: the numbers behind the curve.
std::string exact(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The weighted Kaplan-Meier estimate at one distinct time of a group.
struct KmStep {
  double time = 0.0;
  int64_t at_risk = 0;
  int64_t events = 0;
  int64_t censored = 0;
  double survival = 1.0;
};

// The curve of group g (1 or 0) of the fit's reported model; empty without one.
std::vector<KmStep> km_of(const boolsplit_fit* fit, int32_t g) {
  const int32_t steps = boolsplit_fit_km(fit, g, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  if (steps <= 0) return {};
  const auto n = static_cast<size_t>(steps);
  std::vector<double> time(n), survival(n);
  std::vector<int64_t> risk(n), events(n), censored(n);
  boolsplit_fit_km(fit, g, time.data(), risk.data(), events.data(), censored.data(),
                   survival.data(), steps);
  std::vector<KmStep> curve;
  for (size_t k = 0; k < n; ++k) curve.push_back({time[k], risk[k], events[k], censored[k], survival[k]});
  return curve;
}

// The weight at risk of a group at time t: its rows with time t or later.
int64_t at_risk(const std::vector<KmStep>& km, double t) {
  for (const auto& step : km) {
    if (step.time >= t) return step.at_risk;
  }
  return 0;
}

std::string km_panel(const ResultView& r) {
  const boolsplit_groups& g = r.groups;
  const std::vector<KmStep> curves[2] = {km_of(r.fit, 0), km_of(r.fit, 1)};
  double end = 0;
  for (const auto& km : curves) {
    if (!km.empty()) end = std::max(end, km.back().time);
  }
  if (!(std::isfinite(end) && end > 0)) end = 1;
  const double x0 = kLeftX0, x1 = kRightX1;
  const auto x = [&](double t) { return x0 + t / end * (x1 - x0); };
  const auto y = [&](double s) { return kKmBottom - s * (kKmBottom - kKmTop); };
  std::string s = "<g class=\"km-axes\" font-size=\"12\" fill=\"#333\">\n";
  s += "<text x=\"" + num((x0 + x1) / 2) + "\" y=\"" + num(kKmTop - 14) +
       "\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">Kaplan-Meier curves of the "
       "two groups</text>\n";
  s += "<line x1=\"" + num(x0) + "\" y1=\"" + num(kKmBottom) + "\" x2=\"" + num(x1) + "\" y2=\"" +
       num(kKmBottom) + "\" stroke=\"#333\"/>\n";
  s += "<line x1=\"" + num(x0) + "\" y1=\"" + num(kKmTop) + "\" x2=\"" + num(x0) + "\" y2=\"" +
       num(kKmBottom) + "\" stroke=\"#333\"/>\n";
  for (int k = 0; k <= 5; ++k) {
    const double v = k / 5.0;
    s += "<line x1=\"" + num(x0 - 5) + "\" y1=\"" + num(y(v)) + "\" x2=\"" + num(x1) + "\" y2=\"" +
         num(y(v)) + "\" stroke=\"#ddd\"/>\n";
    s += "<text x=\"" + num(x0 - 8) + "\" y=\"" + num(y(v) + 4) + "\" text-anchor=\"end\">" +
         escaped(format_number(v, 2)) + "</text>\n";
  }
  const double step = tick_step(end, 8);
  std::vector<double> ticks;
  for (double t = 0; t <= end + 1e-9 * end; t += step) ticks.push_back(t);
  for (double t : ticks) {
    s += "<line x1=\"" + num(x(t)) + "\" y1=\"" + num(kKmBottom) + "\" x2=\"" + num(x(t)) +
         "\" y2=\"" + num(kKmBottom + 5) + "\" stroke=\"#333\"/>\n";
    s += "<text x=\"" + num(x(t)) + "\" y=\"" + num(kKmBottom + 18) + "\" text-anchor=\"middle\">" +
         escaped(format_number(t, 6)) + "</text>\n";
  }
  s += "<text x=\"" + num((x0 + x1) / 2) + "\" y=\"" + num(kKmBottom + 36) +
       "\" text-anchor=\"middle\">" + escaped(r.data.response_name) + "</text>\n";
  s += "<text transform=\"translate(" + num(x0 - 52) + "," + num((kKmTop + kKmBottom) / 2) +
       ") rotate(-90)\" text-anchor=\"middle\">survival</text>\n";
  s += "<text x=\"" + num(x0 - 60) + "\" y=\"" + num(kKmBottom + 58) + "\">at risk</text>\n";
  s += "</g>\n";

  struct Drawn {
    int32_t code;
    const char* label;
    const char* colour;
  };
  const Drawn drawn[] = {{1, "expression true", "#d62728"}, {0, "complement true", "#1f77b4"}};
  int row = 0;
  for (const Drawn& d : drawn) {
    const boolsplit_group& group = g.group[d.code];
    const std::vector<KmStep>& km = curves[d.code];
    s += "<g class=\"km\" data-group=\"" + std::to_string(d.code) + "\" data-rows=\"" +
         std::to_string(group.rows) + "\" data-weight=\"" + std::to_string(group.weight) +
         "\" data-events=\"" + std::to_string(group.events) + "\" data-median=\"" +
         (std::isnan(group.median) ? std::string("none") : exact(group.median)) + "\" stroke=\"" +
         d.colour + "\" fill=\"" + d.colour + "\">\n";
    std::string path = "M" + num(x(0)) + "," + num(y(1));
    std::string times, survival, at_risk_list, events, censored;
    for (const KmStep& k : km) {
      path += " H" + num(x(k.time)) + " V" + num(y(k.survival));
      const std::string sep = times.empty() ? "" : " ";
      times += sep + exact(k.time);
      survival += sep + exact(k.survival);
      at_risk_list += sep + std::to_string(k.at_risk);
      events += sep + std::to_string(k.events);
      censored += sep + std::to_string(k.censored);
    }
    s += "<path class=\"km-curve\" fill=\"none\" stroke-width=\"2\" d=\"" + path +
         "\" data-time=\"" + times + "\" data-survival=\"" + survival + "\" data-at-risk=\"" +
         at_risk_list + "\" data-events=\"" + events + "\" data-censored=\"" + censored + "\"/>\n";
    for (const KmStep& k : km) {
      if (k.censored == 0) continue;
      const double cx = x(k.time), cy = y(k.survival);
      s += "<path class=\"censored\" stroke-width=\"1\" d=\"M" + num(cx - 3) + "," + num(cy) + " H" +
           num(cx + 3) + " M" + num(cx) + "," + num(cy - 3) + " V" + num(cy + 3) + "\"/>\n";
    }
    const double ly = kKmTop + 16 + 18 * row;
    s += "<line x1=\"" + num(x1 - 190) + "\" y1=\"" + num(ly - 4) + "\" x2=\"" + num(x1 - 165) +
         "\" y2=\"" + num(ly - 4) + "\" stroke-width=\"2\"/>\n";
    s += "<text x=\"" + num(x1 - 158) + "\" y=\"" + num(ly) + "\" font-size=\"12\" stroke=\"none\">" +
         d.label + "</text>\n";
    const double ry = kKmBottom + 76 + 18 * row;
    for (double t : ticks) {
      s += "<text class=\"at-risk\" data-time=\"" + exact(t) + "\" x=\"" + num(x(t)) + "\" y=\"" +
           num(ry) + "\" text-anchor=\"middle\" font-size=\"12\" stroke=\"none\">" +
           std::to_string(at_risk(km, t)) + "</text>\n";
    }
    s += "</g>\n";
    ++row;
  }
  return s;
}

// The cross-validation panel: the column of the run's criterion (the gain,
// sizes 0..20, 0 being no split; or the score, sizes 1..20), each size's
// mean held-out value with a bar of one standard error either side (none
// where it is 0 or unknown), the candidates (sizes found in every fold of
// every repeat) filled dark and the sizes seen in fewer folds hollow grey,
// the dashed line of the one-standard-error rule, the chosen size ringed
// with its label above the bars and points under it, and a key below the
// axis. The line, the candidates' fold count and the chosen size are the
// summary's: the plot computes no rule. Drawn below the other panels (from
// top_y), across the whole width.
struct CvPoint {
  int32_t size = 0;
  int32_t folds = 0;
  double mean = 0;
  double std_error = NAN;  // NaN: no bar
  bool candidate = false;
  bool has_bar() const { return std::isfinite(std_error) && std_error > 0; }
  double high() const { return has_bar() ? mean + std_error : mean; }
  double low() const { return has_bar() ? mean - std_error : mean; }
};

constexpr const char* kCandidateColour = "#1f3b73";
constexpr const char* kFewerFoldsColour = "#aaa";
constexpr const char* kChosenColour = "#d62728";
constexpr const char* kLineColour = "#1f77b4";
constexpr double kLabelHalfWidth = 24;  // half the width of "chosen" at 12 px
constexpr double kPointRadius = 4, kChosenRadius = 8;

std::string cv_panel(const ResultView& r, double top_y) {
  const auto& s = r.validation;
  const bool gain = s.cv_criterion == BOOLSPLIT_CV_GAIN;
  const int32_t first = gain ? 0 : 1;
  const int32_t last = std::max(first, std::min(s.cv_sizes, BOOLSPLIT_MAX_MODEL));
  const int64_t every_fold = int64_t{s.folds} * std::max(s.cv_repeats, 1);
  std::vector<CvPoint> points;
  for (int32_t size = first; size <= last; ++size) {
    const boolsplit_cv_row& row = gain ? s.gain[size] : s.cv[size - 1];
    if (row.folds == 0 || !std::isfinite(row.mean)) continue;
    points.push_back({size, row.folds, row.mean, row.std_error, row.folds == every_fold});
  }
  const double line = gain ? s.gain_one_se_line : s.score_one_se_line;
  const bool has_line = std::isfinite(line);
  const CvPoint* chosen = nullptr;
  bool fewer = false;
  for (const CvPoint& p : points) {
    if (p.size == s.chosen_size && (gain || p.size > 0)) chosen = &p;
    fewer = fewer || !p.candidate;
  }

  // y: every bar, point and the line, 0 (no split, or the least score)
  // among them, with room above for the label.
  double lo = 0, hi = 0;
  for (const CvPoint& p : points) {
    lo = std::min(lo, p.low());
    hi = std::max(hi, p.high());
  }
  if (has_line) {
    lo = std::min(lo, line);
    hi = std::max(hi, line);
  }
  if (!(hi > lo)) hi = lo + 1;
  const double range = hi - lo;
  lo -= 0.05 * range;
  hi += 0.15 * range;
  const double x0 = kLeftX0, x1 = kRightX1;
  const int32_t columns = last - first + 1;
  auto x_of = [&](double size) { return x0 + (size - first + 0.5) / columns * (x1 - x0); };
  auto y_of = [&](double v) { return kBottom - (v - lo) / (hi - lo) * (kBottom - kTop); };

  const std::string what = gain ? "gain" : "score";
  const std::string title = "Cross-validated " + what + " by model size (" +
                            std::to_string(s.folds) + " folds" +
                            (s.cv_repeats > 1 ? " x " + std::to_string(s.cv_repeats) + " repeats"
                                              : std::string()) +
                            ", seed " + std::to_string(s.seed) + ")";
  std::string out = "<g class=\"cross-validation\" data-criterion=\"" + what +
                    "\" transform=\"translate(0," + num(top_y) + ")\">\n";
  // the axes
  out += "<g class=\"axes\" font-size=\"12\" fill=\"#333\">\n";
  out += "<text x=\"" + num((x0 + x1) / 2) + "\" y=\"" + num(kTop - 14) +
         "\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">" + escaped(title) +
         "</text>\n";
  const double step = tick_step(hi - lo, 5);
  for (double v = std::ceil(lo / step) * step; v <= hi; v += step) {
    const double y = y_of(v);
    const double shown = std::fabs(v) < 1e-9 * step ? 0.0 : v;
    out += "<line x1=\"" + num(x0 - 5) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x1) + "\" y2=\"" +
           num(y) + "\" stroke=\"" + (shown == 0.0 ? "#999" : "#ddd") + "\"/>\n";
    out += "<text x=\"" + num(x0 - 8) + "\" y=\"" + num(y + 4) + "\" text-anchor=\"end\">" +
           escaped(format_number(shown, 4)) + "</text>\n";
  }
  out += "<line x1=\"" + num(x0) + "\" y1=\"" + num(kBottom) + "\" x2=\"" + num(x1) + "\" y2=\"" +
         num(kBottom) + "\" stroke=\"#333\"/>\n";
  out += "<line x1=\"" + num(x0) + "\" y1=\"" + num(kTop) + "\" x2=\"" + num(x0) + "\" y2=\"" +
         num(kBottom) + "\" stroke=\"#333\"/>\n";
  for (int32_t k = first; k <= last; ++k) {
    const double x = x_of(k);
    out += "<line x1=\"" + num(x) + "\" y1=\"" + num(kBottom) + "\" x2=\"" + num(x) + "\" y2=\"" +
           num(kBottom + 5) + "\" stroke=\"#333\"/>\n";
    out += "<text x=\"" + num(x) + "\" y=\"" + num(kBottom + 18) + "\" text-anchor=\"middle\">" +
           std::to_string(k) + "</text>\n";
  }
  out += "<text x=\"" + num((x0 + x1) / 2) + "\" y=\"" + num(kBottom + 36) +
         "\" text-anchor=\"middle\">" +
         escaped(gain ? "model size (0: no split)" : "model size") + "</text>\n";
  out += "<text transform=\"translate(" + num(x0 - 52) + "," + num((kTop + kBottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">held-out " + what + "</text>\n";
  out += "</g>\n";

  if (has_line) {
    out += "<line class=\"cv-one-se-line\" x1=\"" + num(x0) + "\" y1=\"" + num(y_of(line)) +
           "\" x2=\"" + num(x1) + "\" y2=\"" + num(y_of(line)) + "\" stroke=\"" + kLineColour +
           "\" stroke-dasharray=\"6,4\" stroke-width=\"1.5\" data-value=\"" +
           escaped(exact(line)) + "\"><title>one-standard-error line: " +
           escaped(format_number(line, 6)) + "</title></line>\n";
  }
  std::string curve;
  for (const CvPoint& p : points) {
    curve += (curve.empty() ? "" : " ") + num(x_of(p.size)) + "," + num(y_of(p.mean));
  }
  if (points.size() > 1) {
    out += "<polyline class=\"cv-curve\" points=\"" + curve +
           "\" fill=\"none\" stroke=\"#bbb\" stroke-width=\"1\"/>\n";
  }
  for (const CvPoint& p : points) {
    const double x = x_of(p.size);
    const char* colour = p.candidate ? kCandidateColour : kFewerFoldsColour;
    if (p.has_bar()) {
      const double top = y_of(p.high()), bottom = y_of(p.low());
      out += "<path class=\"error-bar\" d=\"M" + num(x) + " " + num(bottom) + " V" + num(top) +
             " M" + num(x - 5) + " " + num(bottom) + " H" + num(x + 5) + " M" + num(x - 5) + " " +
             num(top) + " H" + num(x + 5) + "\" stroke=\"" + colour + "\" fill=\"none\"/>\n";
    }
    out += "<circle class=\"cv-point\" data-size=\"" + std::to_string(p.size) +
           "\" data-candidate=\"" + (p.candidate ? "1" : "0") + "\" cx=\"" + num(x) + "\" cy=\"" +
           num(y_of(p.mean)) + "\" r=\"" + num(kPointRadius) + "\" fill=\"" +
           (p.candidate ? kCandidateColour : "white") + "\" stroke=\"" + colour +
           "\" stroke-width=\"1.5\"><title>size " + std::to_string(p.size) +
           (p.size == 0 ? " (no split)" : "") + ": mean " + escaped(format_number(p.mean, 6)) +
           ", standard error " + escaped(format_number(p.std_error, 4)) + ", " +
           std::to_string(p.folds) + " of " + std::to_string(every_fold) +
           " folds</title></circle>\n";
  }
  if (chosen != nullptr) {
    const double cx = x_of(chosen->size), cy = y_of(chosen->mean);
    out += "<circle class=\"cv-chosen\" data-size=\"" + std::to_string(chosen->size) +
           "\" cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(kChosenRadius) +
           "\" fill=\"none\" stroke=\"" + kChosenColour + "\" stroke-width=\"2\"/>\n";
    // Above everything drawn under the label's width: the bars' tops, the
    // points and the ring.
    double clear = cy - kChosenRadius;
    for (const CvPoint& p : points) {
      if (std::fabs(x_of(p.size) - cx) > kLabelHalfWidth + 6) continue;
      clear = std::min(clear, y_of(p.high()) - kPointRadius);
      clear = std::min(clear, y_of(p.mean) - kPointRadius);
    }
    const double label_y = std::max(kTop + 10, clear - 6);
    out += "<text class=\"cv-chosen-label\" x=\"" + num(cx) + "\" y=\"" + num(label_y) +
           "\" text-anchor=\"middle\" font-size=\"12\" fill=\"" + kChosenColour + "\">chosen</text>\n";
  }

  // The key, below the axis label, outside the plotting area.
  struct Entry {
    std::string mark, text;
  };
  std::vector<Entry> key;
  const double ky = kBottom + 62;
  auto bar_mark = [&](double x, const char* colour, bool filled) {
    return "<path d=\"M" + num(x) + " " + num(ky - 9) + " V" + num(ky + 5) + " M" + num(x - 4) +
           " " + num(ky - 9) + " H" + num(x + 4) + " M" + num(x - 4) + " " + num(ky + 5) + " H" +
           num(x + 4) + "\" stroke=\"" + colour + "\" fill=\"none\"/><circle cx=\"" + num(x) +
           "\" cy=\"" + num(ky - 2) + "\" r=\"" + num(kPointRadius) + "\" fill=\"" +
           (filled ? colour : "white") + "\" stroke=\"" + colour + "\" stroke-width=\"1.5\"/>";
  };
  std::string items;
  double kx = x0;
  auto add = [&](const std::string& mark, const std::string& text) {
    items += mark + "<text x=\"" + num(kx + 14) + "\" y=\"" + num(ky + 2) + "\">" + escaped(text) +
             "</text>\n";
    kx += 14 + 7.0 * static_cast<double>(text.size()) + 28;
  };
  add(bar_mark(kx + 4, kCandidateColour, true), "mean \u00b1 1 SE");
  if (fewer) add(bar_mark(kx + 4, kFewerFoldsColour, false), "seen in fewer folds");
  if (has_line) {
    add("<line x1=\"" + num(kx - 6) + "\" y1=\"" + num(ky - 2) + "\" x2=\"" + num(kx + 10) +
            "\" y2=\"" + num(ky - 2) + "\" stroke=\"" + kLineColour +
            "\" stroke-dasharray=\"6,4\" stroke-width=\"1.5\"/>",
        "1-SE line");
  }
  if (chosen != nullptr) {
    add("<circle cx=\"" + num(kx + 4) + "\" cy=\"" + num(ky - 2) + "\" r=\"" +
            num(kChosenRadius - 2) + "\" fill=\"none\" stroke=\"" + kChosenColour +
            "\" stroke-width=\"2\"/>",
        std::string("chosen") + (s.best_mean != 0 ? " (best mean)" : " (one-SE rule)"));
  }
  out += "<g class=\"cv-key\" font-size=\"12\" fill=\"#333\">\n" + items + "</g>\n";
  return out + "</g>\n";
}

// Rows of bars the bootstrap panel draws in each half.
constexpr size_t kBootstrapRows = 12;
constexpr double kBarRow = 20;            // height of a bar's row
constexpr double kBootstrapHead = 80;     // title and column titles

double bootstrap_height(const ResultView& r) {
  const size_t predictors = std::min(kBootstrapRows, predictors_by_count(r).size());
  const size_t terms = std::min(kBootstrapRows, shown_terms(r, kBootstrapRows).size());
  return kBootstrapHead + kBarRow * static_cast<double>(std::max(predictors, terms)) + 50;
}

// One half of the bootstrap panel: a bar per row, its length the share of
// the resamples, the label to its left; reported rows in the model's colour.
struct Bar {
  std::string label;
  int32_t count;
  bool reported;
};

std::string share_bars(const std::vector<Bar>& bars, int32_t resamples, double x0, double x1,
                       const std::string& title, const std::string& css) {
  const double label_width = 0.45 * (x1 - x0);
  const double bx0 = x0 + label_width, bx1 = x1;
  std::string s = "<text x=\"" + num((x0 + x1) / 2) + "\" y=\"" + num(kBootstrapHead - 22) +
                  "\" text-anchor=\"middle\" font-size=\"12\" font-weight=\"bold\">" +
                  escaped(title) + "</text>\n";
  const double bottom = kBootstrapHead + kBarRow * static_cast<double>(bars.size());
  for (int k = 0; k <= 4; ++k) {
    const double x = bx0 + k / 4.0 * (bx1 - bx0);
    s += "<line x1=\"" + num(x) + "\" y1=\"" + num(kBootstrapHead - 6) + "\" x2=\"" + num(x) +
         "\" y2=\"" + num(bottom) + "\" stroke=\"#ddd\"/>\n";
    s += "<text x=\"" + num(x) + "\" y=\"" + num(bottom + 16) +
         "\" text-anchor=\"middle\" font-size=\"11\">" + std::to_string(25 * k) + " %</text>\n";
  }
  for (size_t k = 0; k < bars.size(); ++k) {
    const Bar& b = bars[k];
    const double share = resamples > 0 ? static_cast<double>(b.count) / resamples : 0.0;
    const double y = kBootstrapHead + kBarRow * static_cast<double>(k);
    // A label longer than its room is cut, ending in an ellipsis (the
    // bar's <title> holds it whole).
    std::string label = b.label;
    const auto room = static_cast<size_t>(label_width / 6.6);
    if (label.size() > room && room > 1) {
      size_t cut = room - 1;
      while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
      label = label.substr(0, cut) + "\u2026";
    }
    s += "<text x=\"" + num(bx0 - 6) + "\" y=\"" + num(y + 14) +
         "\" text-anchor=\"end\" font-size=\"11\">" + escaped(label) + "</text>\n";
    s += "<rect class=\"" + css + "\" data-resamples=\"" + std::to_string(b.count) +
         "\" x=\"" + num(bx0) + "\" y=\"" + num(y + 3) + "\" width=\"" +
         num(std::max(0.5, share * (bx1 - bx0))) + "\" height=\"" + num(kBarRow - 6) +
         "\" fill=\"" + (b.reported ? "#d62728" : "#6baed6") + "\"><title>" + escaped(b.label) +
         ": " + std::to_string(b.count) + " of " + std::to_string(resamples) +
         " resamples</title></rect>\n";
  }
  return s;
}

// The bootstrap: how often each predictor and each term was in a
// resample's model (the reported model's in red), drawn below the other
// panels (from top_y), across the whole width.
std::string bootstrap_panel(const ResultView& r, double top_y) {
  const boolsplit_bootstrap_summary& b = r.bootstrap;
  std::vector<Bar> predictors;
  std::vector<bool> in_model(r.predictor_counts.size(), false);
  for (const auto& t : r.bootstrap_terms) {
    if (!t.reported) continue;
    for (int32_t m : t.members) in_model[static_cast<size_t>(m)] = true;
  }
  for (int32_t p : predictors_by_count(r)) {
    if (predictors.size() == kBootstrapRows) break;
    predictors.push_back({boolsplit_fit_name(r.fit, p), r.predictor_counts[static_cast<size_t>(p)],
                          in_model[static_cast<size_t>(p)]});
  }
  // The most frequent terms with every term of the reported model, in
  // kBootstrapRows rows.
  size_t most = kBootstrapRows;
  while (most > 0 && shown_terms(r, most).size() > kBootstrapRows) --most;
  std::vector<Bar> terms;
  for (const auto& t : shown_terms(r, most)) {
    if (terms.size() == kBootstrapRows) break;
    terms.push_back({t.text, t.count, t.reported});
  }
  const std::string title = "Bootstrap: " + std::to_string(b.resamples) + " resamples (seed " +
                            std::to_string(b.seed) + "); the reported expression came back in " +
                            format_number(100.0 * b.same_expression / std::max(1, b.resamples), 3) +
                            " %";
  std::string s = "<g class=\"bootstrap\" font-size=\"12\" fill=\"#333\" transform=\"translate(0," +
                  num(top_y) + ")\">\n";
  s += "<text x=\"" + num(kWidth / 2) + "\" y=\"" + num(kBootstrapHead - 50) +
       "\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">" + escaped(title) +
       "</text>\n";
  s += share_bars(predictors, b.resamples, kLeftX0 - 40, kLeftX1, "predictors in the resamples' models",
                  "bootstrap-predictor");
  s += share_bars(terms, b.resamples, kRightX0 - 60, kRightX1, "terms (red: in the reported model)",
                  "bootstrap-term");
  return s + "</g>\n";
}

}  // namespace

std::string svg_plot(const ResultView& r) {
  const std::vector<HullPoint> hull = hull_of(r.summary);
  const Histogram histogram = histogram_of(r);
  const Scales sc = scales_of(hull, histogram);
  const std::string title =
      "boolsplit: " + (r.has_model ? r.expression(BOOLSPLIT_FIT_SIZE_CHOSEN, kExpressionForm) : "FALSE");
  const std::vector<std::string> lines = title_lines(title);
  // Every extra title line moves the panels down by one line.
  const double shift = kTitleLine * static_cast<double>(lines.size() - 1);
  const bool km = r.data.mode == Mode::survival && r.summary.has_results != 0;
  const bool cv = r.validated && r.validation.folds > 0;
  const double cv_top = kHeight + (km ? kKmHeight : 0);
  const double bootstrap_top = cv_top + (cv ? kHeight : 0);
  const double height =
      bootstrap_top + (r.bootstrapped ? bootstrap_height(r) : 0) + shift;
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" +
       num(height) + "\" viewBox=\"0 0 " + num(kWidth) + " " + num(height) +
       "\" font-family=\"sans-serif\">\n";
  s += "<title>" + escaped(title) + "</title>\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  s += "<text class=\"title\" x=\"" + num(kWidth / 2) + "\" y=\"24\" text-anchor=\"middle\" font-size=\"15\">";
  for (size_t k = 0; k < lines.size(); ++k) {
    // A line still too long (one long name) is set in a smaller font, down
    // to half the size; past that it is cut, ending in an ellipsis (the
    // SVG's <title> and the report hold the whole expression).
    std::string line = lines[k];
    double size = 15;
    if (line.size() > kTitleChars) {
      const double scale = static_cast<double>(kTitleChars) / static_cast<double>(line.size());
      size = 15 * std::max(scale, 0.5);
      if (scale < 0.5) {
        size_t cut = 2 * kTitleChars - 1;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line = line.substr(0, cut) + "\u2026";
      }
    }
    s += "<tspan x=\"" + num(kWidth / 2) + "\" dy=\"" + num(k == 0 ? 0 : kTitleLine) + "\"" +
         (size < 15 ? " font-size=\"" + num(size) + "\"" : "") + ">" + escaped(line) + "</tspan>";
  }
  s += "</text>\n<g transform=\"translate(0," + num(shift) + ")\">\n";
  s += hull_panel(r, hull, sc);
  s += histogram_panel(histogram, sc);
  if (km) s += km_panel(r);
  if (cv) s += cv_panel(r, cv_top);
  if (r.bootstrapped) s += bootstrap_panel(r, bootstrap_top);
  return s + "</g>\n</svg>\n";
}

}  // namespace boolsplit_cli
