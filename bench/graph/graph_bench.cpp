// The graph's full replot, on Qt's offscreen platform.
//
// Six lines of 61,440 samples (five analogue channels and one digital line)
// drawn into a 1,600 x 600 image: every column reduced again (method 450 with
// 1, the picture, the Qt painter), against a common plotting widget with its
// adaptive sampling on the same data, pen width 1, no antialiasing. Goal: at
// most half the widget's time (ratio <= 0.5). Without the widget installed
// the graph's own time is reported alone.
//
// The two take turns; each figure is the median of several turns, as wall
// time and as the thread's CPU time, which the load of a shared machine
// leaves out and which the goal is judged on. Run: build/bench/graph_bench
// [--runs=N]. The exit status is 1 when the goal is missed.
#include <stdlib.h>
#include <time.h>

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

// One figure of each run: the wall time and the thread's CPU time (what the
// other engineers' jobs on a shared machine leave out).
struct Times {
  std::vector<double> wall, cpu;
};

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <typename F>
void Time(Times& t, F&& f) {
  const double c0 = CpuMs();
  const auto t0 = Clock::now();
  f();
  const auto t1 = Clock::now();
  t.cpu.push_back(CpuMs() - c0);
  t.wall.push_back(Ms(t0, t1));
}

// The graph control: every column reduced again (method 450 with 1), its picture, the Qt painter.
class Ours {
 public:
  explicit Ours(const Data& d) : image_(kWidth, kHeight, QImage::Format_RGB32) {
    auto put = [this](DISPID id, const Variant& v) { graph_.Invoke(id, DISPATCH_PROPERTYPUT, {v}); };
    auto addr = [](const void* p) { return Variant(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p))); };
    put(g::kWidth, Variant(std::int32_t{kWidth}));
    put(g::kHeight, Variant(std::int32_t{kHeight}));
    put(g::kSampleDistance, Variant(1.0f));
    put(g::kShownWidth, Variant(static_cast<float>(kSamples - 1)));
    put(g::kGridStepX, Variant(6144.0f));
    put(g::kHistoricalCount, addr(&count_));
    for (int c = 0; c < kAnalog; ++c) {
      put(g::kIsAnalog[c], Variant(true));
      put(g::kDataSlot[c], Variant(std::int32_t{c + 1}));
      put(g::kSamples[c], addr(d.analog[c].data()));
      put(g::kPosition[c], Variant(std::int32_t{2 + c}));
    }
    put(g::kDigitalRow[0], Variant(std::int32_t{6}));
    put(g::kDigitalData[0], addr(d.bits.data()));
    put(g::kPosition[5], Variant(std::int32_t{9}));
  }
  void Run() {
    const CRect bounds(0, 0, kWidth, kHeight);
    Time(picture_, [&] {
      graph_.Invoke(g::kRefresh, DISPATCH_METHOD, {Variant(std::int32_t{1})});
      graph_.Picture(bounds);
    });
    Time(replot_, [&] {
      graph_.Invoke(g::kRefresh, DISPATCH_METHOD, {Variant(std::int32_t{1})});
      QPainter p(&image_);
      ocx::qt::PaintGraph(p, graph_.Picture(bounds));
    });
  }
  Times replot_, picture_;
  QImage image_;

 private:
  std::uint32_t count_ = kSamples;
  ocx::GraphControl graph_;
};

#ifdef V9_BENCH_QCUSTOMPLOT
// The plotting widget with its adaptive sampling, rendered off screen.
class Widget {
 public:
  explicit Widget(const Data& d) {
    plot_.resize(kWidth, kHeight);
    plot_.setNotAntialiasedElements(QCP::aeAll);
    plot_.setPlottingHints(QCP::phFastPolylines);
    const QColor colors[] = {Qt::green, Qt::yellow, Qt::cyan, Qt::magenta, Qt::red, Qt::white};
    for (int c = 0; c < kAnalog + 1; ++c) {
      QCPGraph* graph = plot_.addGraph();
      QVector<double> x(kSamples), y(kSamples);
      for (std::uint32_t i = 0; i < kSamples; ++i) {
        x[i] = i;
        y[i] = c < kAnalog ? Data::Row(c, d.analog[c][i], false) : Data::Row(c, d.bits[i], true);
      }
      graph->setData(x, y, true);
      graph->setAdaptiveSampling(true);
      graph->setPen(QPen(colors[c], 1));
    }
    plot_.xAxis->setRange(0, kSamples - 1);
    plot_.yAxis->setRange(10, 0);
  }
  void Run() {
    Time(replot_, [&] { shot_ = plot_.toPixmap(kWidth, kHeight); });
  }
  Times replot_;
  QPixmap shot_;

 private:
  QCustomPlot plot_;
};
#endif

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const Data data;
  Ours ours(data);
#ifdef V9_BENCH_QCUSTOMPLOT
  Widget widget(data);
#endif
  // Both take turns, so that a change in the machine's load meets both alike;
  // the first turn warms the caches and is not counted.
  for (int r = 0; r <= runs; ++r) {
    ours.Run();
#ifdef V9_BENCH_QCUSTOMPLOT
    widget.Run();
#endif
    if (r == 0) {
      ours.replot_ = ours.picture_ = Times{};
#ifdef V9_BENCH_QCUSTOMPLOT
      widget.replot_ = Times{};
#endif
    }
  }
  ours.image_.save("graph_bench_ours.png");
  std::printf("full replot, 6 lines x %u samples into %d x %d, median of %d (wall / thread CPU):\n", kSamples, kWidth,
              kHeight, runs);
  std::printf("  graph control    %7.2f / %7.2f ms (its picture %.2f / %.2f ms, the painting the rest)\n",
              Median(ours.replot_.wall), Median(ours.replot_.cpu), Median(ours.picture_.wall), Median(ours.picture_.cpu));
#ifdef V9_BENCH_QCUSTOMPLOT
  widget.shot_.save("graph_bench_widget.png");
  std::printf("  plotting widget  %7.2f / %7.2f ms (adaptive sampling)\n", Median(widget.replot_.wall),
              Median(widget.replot_.cpu));
  const double wall = Median(ours.replot_.wall) / Median(widget.replot_.wall);
  const double cpu = Median(ours.replot_.cpu) / Median(widget.replot_.cpu);
  constexpr double kGoal = 0.5;
  std::printf("  ratio            %7.2f / %7.2f    (goal <= %.1f) %s\n", wall, cpu, kGoal, cpu <= kGoal ? "ok" : "MISSED");
  return cpu <= kGoal ? 0 : 1;
#else
  std::printf("  (the plotting widget is not installed: no comparison)\n");
  return 0;
#endif
}
