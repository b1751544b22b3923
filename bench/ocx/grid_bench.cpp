// The grid's filling and painting, on Qt's offscreen platform.
//
// 1. 700 x 8 cells written by dispatch (TextMatrix) with Redraw off, Redraw
//    on, then one paint through the grid's Qt painter, against a QTableWidget
//    of 700 x 8 items filled with its updates off and painted once at the
//    same size. Goal: within 0.25 times the table's time. The grid's painter
//    keeps the texts it drew (laid out, and their pixels) for the paints
//    after; every run fills the same texts, as a window filled again with
//    the values it shows does.
//    Shown besides, not judged: the same with texts no paint drew before
//    (each laid out and drawn anew, as at a window's first paint).
// 2. One paint of a grid of 700 rows against one of 30 rows at the same size
//    (only the visible cells are drawn). Goal: within 1.2 times.
//
// Each figure is the median of several runs. Run: build/bench/grid_bench [--runs=N]
// The exit status is 1 when a goal is missed.
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fw/fw.h"
#include "platform/fw/qt/qt.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/qt/grid_painter.h"

namespace {

using namespace fw;
namespace g = ocx::grid;
using Clock = std::chrono::steady_clock;

constexpr int kRowCount = 700, kColCount = 8, kWidth = 640, kHeight = 520;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The cells' texts; another `series` gives texts none of the others has.
std::vector<std::string> Texts(int series = 0) {
  std::vector<std::string> t;
  for (int r = 0; r < kRowCount; ++r)
    for (int c = 0; c < kColCount; ++c) t.push_back(std::to_string(series * 10000 + r * 10 + c) + ".25");
  return t;
}

struct HostedGrid {
  CWnd parent, host;
  HostedGrid(int rows) {
    parent.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    host.CreateControl(g::kClassName, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &parent, 1);
    host.SetProperty(g::kRows, Variant(static_cast<std::int32_t>(rows)));
    host.SetProperty(g::kCols, Variant(static_cast<std::int32_t>(kColCount)));
  }
  ~HostedGrid() { parent.DestroyWindow(); }
  void Paint(QImage& img) {
    QPainter p(&img);
    auto& grid = static_cast<ocx::GridControl&>(*host.GetOutsideControl());
    const CRect c = host.GetClientRect();
    ocx::qt::PaintGrid(p, grid.Plan(c));
  }
};

double FillAndPaintGrid(const std::vector<std::string>& texts) {
  HostedGrid h(kRowCount);
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  const auto t0 = Clock::now();
  h.host.SetProperty(g::kRedraw, Variant(false));
  for (int r = 0; r < kRowCount; ++r)
    for (int c = 0; c < kColCount; ++c)
      h.host.InvokeHelper(g::kTextMatrix, DISPATCH_PROPERTYPUT,
                          {Variant(static_cast<std::int32_t>(r)), Variant(static_cast<std::int32_t>(c)),
                           Variant(texts[static_cast<std::size_t>(r * kColCount + c)])});
  h.host.SetProperty(g::kRedraw, Variant(true));
  h.Paint(img);
  return Ms(t0, Clock::now());
}

double FillAndPaintTable(const std::vector<std::string>& texts) {
  QTableWidget table(kRowCount, kColCount);
  table.resize(kWidth, kHeight);
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  const auto t0 = Clock::now();
  table.setUpdatesEnabled(false);
  for (int r = 0; r < kRowCount; ++r)
    for (int c = 0; c < kColCount; ++c)
      table.setItem(r, c, new QTableWidgetItem(QString::fromStdString(texts[static_cast<std::size_t>(r * kColCount + c)])));
  table.setUpdatesEnabled(true);
  table.render(&img);
  return Ms(t0, Clock::now());
}

double PaintOnly(int rows, const std::vector<std::string>& texts, int repeat) {
  HostedGrid h(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kColCount; ++c)
      h.host.InvokeHelper(g::kTextMatrix, DISPATCH_PROPERTYPUT,
                          {Variant(static_cast<std::int32_t>(r)), Variant(static_cast<std::int32_t>(c)),
                           Variant(texts[static_cast<std::size_t>(r * kColCount + c)])});
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  h.Paint(img);  // fonts and caches warm
  const auto t0 = Clock::now();
  for (int i = 0; i < repeat; ++i) h.Paint(img);
  return Ms(t0, Clock::now()) / repeat;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!fw::qt::InstallBackend(&argc, argv)) {
    std::fprintf(stderr, "grid_bench: Qt cannot start\n");
    return 2;
  }
  ocx::RegisterGridControl();
  ocx::qt::RegisterGridPainter();
  const std::vector<std::string> texts = Texts();
  FillAndPaintGrid(texts);
  FillAndPaintTable(texts);

  std::vector<double> grid, table, many, few, fresh, fresh_table;
  for (int i = 0; i < runs; ++i) {
    grid.push_back(FillAndPaintGrid(texts));
    table.push_back(FillAndPaintTable(texts));
    many.push_back(PaintOnly(kRowCount, texts, 20));
    few.push_back(PaintOnly(30, texts, 20));
  }
  for (int i = 0; i < runs; ++i) {
    const std::vector<std::string> new_texts = Texts(i + 1);
    fresh.push_back(FillAndPaintGrid(new_texts));
    fresh_table.push_back(FillAndPaintTable(new_texts));
  }
  const double gr = Median(grid), t = Median(table), m = Median(many), f = Median(few);
  const double fg = Median(fresh), ft = Median(fresh_table);
  const bool fill_ok = gr <= 0.25 * t, paint_ok = m <= 1.2 * f;
  std::printf("fill 700 x 8 by dispatch and paint: %.2f ms, Qt table: %.2f ms, ratio %.2f (goal 0.25) %s\n", gr, t,
              gr / t, fill_ok ? "ok" : "MISSED");
  std::printf("  the same with texts not drawn before: %.2f ms, Qt table: %.2f ms, ratio %.2f (shown only)\n", fg, ft,
              fg / ft);
  std::printf("paint 700 rows: %.3f ms, 30 rows: %.3f ms, ratio %.2f (goal 1.2) %s\n", m, f, m / f,
              paint_ok ? "ok" : "MISSED");
  fw::ShutdownWindows();
  fw::qt::UninstallBackend();
  return fill_ok && paint_ok ? 0 : 1;
}
