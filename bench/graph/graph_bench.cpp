// The graph's full replot, on Qt's offscreen platform.
//
// Six lines of 61,440 samples (five analogue channels and one digital line)
// drawn into a 1,600 x 600 image: every column reduced again (method 450 with
// 1, the picture, the Qt painter), against a common plotting widget with its
// adaptive sampling on the same data, pen width 1, no antialiasing. Goal: at
// most the widget's time (ratio <= 1.0). Without the widget installed the
// graph's own time is reported alone.
//
// Each figure is the median of several runs. Run: build/bench/graph_bench [--runs=N]
// The exit status is 1 when the goal is missed.
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fw/fw.h"
#include "platform/fw/qt/qt.h"
#include "platform/ocx/graph.h"
#include "platform/ocx/qt/graph_painter.h"

#ifdef V9_BENCH_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

namespace {

using namespace fw;
namespace g = ocx::graph;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1600, kHeight = 600, kAnalog = 5;
constexpr std::uint32_t kSamples = 61440;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Data {
  std::vector<std::int16_t> analog[kAnalog];
  std::vector<std::uint8_t> bits;
  Data() : bits(kSamples) {
    for (int c = 0; c < kAnalog; ++c) {
      analog[c].resize(kSamples);
      for (std::uint32_t i = 0; i < kSamples; ++i)
        analog[c][i] = static_cast<std::int16_t>(20000 * std::sin(i * 2 * M_PI / (900.0 + 700 * c)) +
                                                 3000 * std::sin(i * (0.37 + 0.11 * c)));
    }
    for (std::uint32_t i = 0; i < kSamples; ++i) bits[i] = (i / (97 + i % 13)) % 2;
  }
  // Where the graph draws sample v of row `row` (divisions from the top), for the widget.
  static double Row(int row, double v, bool digital) { return digital ? (8.5 - 0.8 * v) : (1.5 + row * 1.5 - v / 6553.5); }
};

double reduce_ms = 0;  // of the graph's time: the picture (reduction included), without the painting

double OursMs(const Data& d, int runs) {
  ocx::GraphControl graph;
  auto put = [&graph](DISPID id, const Variant& v) { graph.Invoke(id, DISPATCH_PROPERTYPUT, {v}); };
  auto addr = [](const void* p) { return Variant(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p))); };
  static std::uint32_t count = kSamples;
  put(g::kWidth, Variant(std::int32_t{kWidth}));
  put(g::kHeight, Variant(std::int32_t{kHeight}));
  put(g::kSampleDistance, Variant(1.0f));
  put(g::kShownWidth, Variant(static_cast<float>(kSamples - 1)));
  put(g::kGridStepX, Variant(6144.0f));
  put(g::kHistoricalCount, addr(&count));
  for (int c = 0; c < kAnalog; ++c) {
    put(g::kIsAnalog[c], Variant(true));
    put(g::kDataSlot[c], Variant(std::int32_t{c + 1}));
    put(g::kSamples[c], addr(d.analog[c].data()));
    put(g::kPosition[c], Variant(std::int32_t{2 + c}));
  }
  put(g::kDigitalRow[0], Variant(std::int32_t{6}));
  put(g::kDigitalData[0], addr(d.bits.data()));
  put(g::kPosition[5], Variant(std::int32_t{9}));
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const CRect bounds(0, 0, kWidth, kHeight);
  std::vector<double> times, pictures;
  for (int r = 0; r < runs + 1; ++r) {
    const auto t0 = Clock::now();
    graph.Invoke(g::kRefresh, DISPATCH_METHOD, {Variant(std::int32_t{1})});
    const ocx::GraphPicture& picture = graph.Picture(bounds);
    const auto tp = Clock::now();
    QPainter p(&image);
    ocx::qt::PaintGraph(p, picture);
    p.end();
    const auto t1 = Clock::now();
    if (r > 0) {  // the first run warms the caches
      times.push_back(Ms(t0, t1));
      pictures.push_back(Ms(t0, tp));
    }
  }
  image.save("graph_bench_ours.png");
  reduce_ms = Median(pictures);
  return Median(times);
}

#ifdef V9_BENCH_QCUSTOMPLOT
double WidgetMs(const Data& d, int runs) {
  QCustomPlot plot;
  plot.resize(kWidth, kHeight);
  plot.setNotAntialiasedElements(QCP::aeAll);
  plot.setPlottingHints(QCP::phFastPolylines);
  const QColor colors[] = {Qt::green, Qt::yellow, Qt::cyan, Qt::magenta, Qt::red, Qt::white};
  for (int c = 0; c < kAnalog + 1; ++c) {
    QCPGraph* graph = plot.addGraph();
    QVector<double> x(kSamples), y(kSamples);
    for (std::uint32_t i = 0; i < kSamples; ++i) {
      x[i] = i;
      y[i] = c < kAnalog ? Data::Row(c, d.analog[c][i], false) : Data::Row(c, d.bits[i], true);
    }
    graph->setData(x, y, true);
    graph->setAdaptiveSampling(true);
    graph->setPen(QPen(colors[c], 1));
  }
  plot.xAxis->setRange(0, kSamples - 1);
  plot.yAxis->setRange(10, 0);
  std::vector<double> times;
  for (int r = 0; r < runs + 1; ++r) {
    const auto t0 = Clock::now();
    const QPixmap shot = plot.toPixmap(kWidth, kHeight);
    const auto t1 = Clock::now();
    if (r > 0) times.push_back(Ms(t0, t1));
    if (r == runs) shot.save("graph_bench_widget.png");
  }
  return Median(times);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const Data data;
  const double ours = OursMs(data, runs);
  std::printf("full replot, 6 lines x %u samples into %d x %d, median of %d:\n", kSamples, kWidth, kHeight, runs);
  std::printf("  graph control         %8.2f ms (its picture %.2f ms, the painting the rest)\n", ours, reduce_ms);
#ifdef V9_BENCH_QCUSTOMPLOT
  const double widget = WidgetMs(data, runs);
  std::printf("  plotting widget       %8.2f ms (adaptive sampling)\n", widget);
  const double ratio = ours / widget;
  std::printf("  ratio                 %8.2f (goal <= 1.0) %s\n", ratio, ratio <= 1.0 ? "ok" : "MISSED");
  return ratio <= 1.0 ? 0 : 1;
#else
  std::printf("  (the plotting widget is not installed: no comparison)\n");
  return 0;
#endif
}
