// The graph's full replot, on Qt's offscreen platform.
//
// Six lines (five analogue channels and one digital line) drawn into an
// image: every column reduced again (method 450 with 1, the picture, the Qt
// painter), against a common plotting widget with its adaptive sampling on
// the same data, pen width 1, no antialiasing. Each size runs on its own: the
// short real-time trace of 15,360 samples, the longest one of 61,440, four
// times that, and the longest in a large window of 2,560 x 1,200 (the
// drawing's cost per pixel column shows most at the few samples and the many
// columns). Goal: at most half the widget's time at every size (ratio <=
// 0.5). Without the widget installed the graph's own times are reported alone.
//
// The two take turns; each figure is the median of several turns, as wall
// time and as the thread's CPU time, which the load of a shared machine
// leaves out and which the goal is judged on. Run: build/bench/graph_bench
// [--runs=N] [--size=K] (K: the K-th size alone, from 1, for a profile). The
// exit status is 1 when the goal is missed at any size run.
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
#include <iterator>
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

constexpr int kAnalog = 5;

struct Size {
  std::uint32_t samples;
  int width, height;
};
constexpr Size kSizes[] = {{15360, 1600, 600}, {61440, 1600, 600}, {245760, 1600, 600}, {61440, 2560, 1200}};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Data {
  std::vector<std::int16_t> analog[kAnalog];
  std::vector<std::uint8_t> bits;
  explicit Data(std::uint32_t n) : bits(n) {
    for (int c = 0; c < kAnalog; ++c) {
      analog[c].resize(n);
      for (std::uint32_t i = 0; i < n; ++i)
        analog[c][i] = static_cast<std::int16_t>(20000 * std::sin(i * 2 * M_PI / (900.0 + 700 * c)) +
                                                 3000 * std::sin(i * (0.37 + 0.11 * c)));
    }
    for (std::uint32_t i = 0; i < n; ++i) bits[i] = (i / (97 + i % 13)) % 2;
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
  Ours(const Size& size, const Data& d)
      : image_(size.width, size.height, QImage::Format_RGB32), count_(size.samples) {
    auto put = [this](DISPID id, const Variant& v) { graph_.Invoke(id, DISPATCH_PROPERTYPUT, {v}); };
    auto addr = [](const void* p) { return Variant(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p))); };
    put(g::kWidth, Variant(std::int32_t{size.width}));
    put(g::kHeight, Variant(std::int32_t{size.height}));
    put(g::kSampleDistance, Variant(1.0f));
    put(g::kShownWidth, Variant(static_cast<float>(size.samples - 1)));
    put(g::kGridStepX, Variant(static_cast<float>(size.samples / 10)));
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
    const CRect bounds(0, 0, image_.width(), image_.height());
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
  std::uint32_t count_;
  ocx::GraphControl graph_;
};

#ifdef V9_BENCH_QCUSTOMPLOT
// The plotting widget with its adaptive sampling, rendered off screen.
class Widget {
 public:
  Widget(const Size& size, const Data& d) : size_(size) {
    plot_.resize(size.width, size.height);
    plot_.setNotAntialiasedElements(QCP::aeAll);
    plot_.setPlottingHints(QCP::phFastPolylines);
    const QColor colors[] = {Qt::green, Qt::yellow, Qt::cyan, Qt::magenta, Qt::red, Qt::white};
    for (int c = 0; c < kAnalog + 1; ++c) {
      QCPGraph* graph = plot_.addGraph();
      QVector<double> x(size.samples), y(size.samples);
      for (std::uint32_t i = 0; i < size.samples; ++i) {
        x[i] = i;
        y[i] = c < kAnalog ? Data::Row(c, d.analog[c][i], false) : Data::Row(c, d.bits[i], true);
      }
      graph->setData(x, y, true);
      graph->setAdaptiveSampling(true);
      graph->setPen(QPen(colors[c], 1));
    }
    plot_.xAxis->setRange(0, size.samples - 1);
    plot_.yAxis->setRange(10, 0);
  }
  void Run() {
    Time(replot_, [&] { shot_ = plot_.toPixmap(size_.width, size_.height); });
  }
  Times replot_;
  QPixmap shot_;

 private:
  Size size_;
  QCustomPlot plot_;
};
#endif

// One size: both take turns, so that a change in the machine's load meets
// both alike; the first turn warms the caches and is not counted. True when
// the goal is met (or there is nothing to set the graph beside). `save`
// writes both pictures beside the program.
bool RunSize(const Size& size, int runs, bool save) {
  const Data data(size.samples);
  Ours ours(size, data);
#ifdef V9_BENCH_QCUSTOMPLOT
  Widget widget(size, data);
#endif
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
  if (save) ours.image_.save("graph_bench_ours.png");
  std::printf("full replot, 6 lines x %u samples into %d x %d, median of %d (wall / thread CPU):\n", size.samples,
              size.width, size.height, runs);
  std::printf("  graph control    %7.2f / %7.2f ms (its picture %.2f / %.2f ms, the painting the rest)\n",
              Median(ours.replot_.wall), Median(ours.replot_.cpu), Median(ours.picture_.wall), Median(ours.picture_.cpu));
#ifdef V9_BENCH_QCUSTOMPLOT
  if (save) widget.shot_.save("graph_bench_widget.png");
  std::printf("  plotting widget  %7.2f / %7.2f ms (adaptive sampling)\n", Median(widget.replot_.wall),
              Median(widget.replot_.cpu));
  const double wall = Median(ours.replot_.wall) / Median(widget.replot_.wall);
  const double cpu = Median(ours.replot_.cpu) / Median(widget.replot_.cpu);
  constexpr double kGoal = 0.5;
  std::printf("  ratio            %7.2f / %7.2f    (goal <= %.1f) %s\n", wall, cpu, kGoal, cpu <= kGoal ? "ok" : "MISSED");
  return cpu <= kGoal;
#else
  std::printf("  (the plotting widget is not installed: no comparison)\n");
  return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15, only = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    if (std::strncmp(argv[i], "--size=", 7) == 0) only = std::atoi(argv[i] + 7);
  }
  // A size the benchmark does not have would leave nothing measured and the exit status 0.
  if (only < 0 || only > static_cast<int>(std::size(kSizes))) {
    std::printf("--size takes 1 to %zu\n", std::size(kSizes));
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  bool ok = true;
  for (const Size& size : kSizes) {
    const int k = static_cast<int>(&size - kSizes) + 1;
    if (only == 0 || only == k) ok = RunSize(size, runs, k == 2) && ok;
  }
  return ok ? 0 : 1;
}
