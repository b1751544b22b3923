// The graph on screen through its Qt painter: the reduced drawing of a long
// trace against drawing every segment, the pictures of the historical, the
// real-time (with a gap), the frequency and the reference overlay displays,
// and the same pixels whichever way the painter takes to them.
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/fw/controls.h"
#include "platform/ocx/graph.h"
#include "platform/ocx/qt/graph_painter.h"
#include "platform/win/module.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/platform/fw/resources_fixture.h"
#include "tests/support/test_paths.h"

namespace fwqt_test {
namespace {

using namespace fw;
using namespace ocx::graph;
namespace st = win::style;
using K = win::ControlKind;

constexpr int kGraphDlg = 7210, kGraphId = 1447;
constexpr std::uint32_t kLong = 61440;

Variant I(std::int32_t v) { return Variant(v); }
Variant F(float v) { return Variant(v); }
Variant A(const void* p) { return Variant(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p))); }

// The memory a trace window keeps: three analogue channels, two digital lines, the count and the gap flags.
struct TraceMemory {
  std::vector<std::int16_t> ch[3];
  std::vector<std::uint8_t> bits[2], glitch;
  std::vector<std::uint16_t> gaps;
  std::uint32_t count = 0;
  explicit TraceMemory(std::uint32_t n) : gaps(n, 0) {
    for (auto& c : ch) c.resize(n);
    for (auto& b : bits) b.resize(n);
    glitch.assign(n, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
      ch[0][i] = static_cast<std::int16_t>(12000 * std::sin(i * 2 * M_PI / 400));
      ch[1][i] = static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI / 1000 + 1) + 3000 * std::sin(i * 0.31));
      ch[2][i] = static_cast<std::int16_t>(i % 500 < 250 ? 6000 : -6000);
      bits[0][i] = (i / 120) % 2;
      bits[1][i] = (i / 310) % 3 == 0;
    }
    glitch[300] = glitch[710] = 1;
    count = n;
  }
};

// A trace view's set-up of the graph: colours, grid, channels, cursors.
void SetUpTrace(CWnd* g, TraceMemory& m, std::int32_t mode) {
  auto put = [g](DISPID id, const Variant& v) { g->SetProperty(id, v); };
  put(kDisplayMode, I(mode));
  put(kBackColor, I(0));
  put(kOuterColor, I(0xE0E0E0));
  put(kSampleDistance, F(1));
  put(kShownWidth, F(999));
  put(kGridStepX, F(100));
  put(kAnalogCount, I(3));
  put(kDigitalCount, I(2));
  put(kChannelCount, I(5));
  const std::int32_t colors[] = {0x00FF00, 0x00FFFF, 0xFFFF00};
  for (int c = 0; c < 3; ++c) {
    put(kIsAnalog[c], Variant(true));
    put(kDataSlot[c], I(c + 1));
    put(kSamples[c], A(m.ch[c].data()));
    put(kSampleType[c], I(kTypeInt16));
    put(kLineColor[c], I(colors[c]));
    put(kPosition[c], I(2 + c * 2));
    put(kRangeA[c], F(32767));
    put(kRangeB[c], F(-32768));
    put(kAmplitude[c], I(2));
    put(kDiv[c], I(1));
    put(kScaleText[c], Variant(c == 0 ? "1/10:1" : "1/1:0"));
    put(kUnitIndex[c], I(c + 1));
  }
  put(kLineThickness[0], I(2));
  put(kDigitalPresent, Variant(true));
  for (int j = 0; j < 2; ++j) {
    put(kDigitalRow[j], I(4 + j));
    put(kDigitalData[j], A(m.bits[j].data()));
    put(kPosition[3 + j], I(8 + j));
  }
  put(kDigitalGlitch[0], A(m.glitch.data()));
  put(kLineColor[3], I(0xFF80FF));
  put(kLineColor[4], I(0x4080FF));
  put(mode == kModeRealTime ? kRealTimeCount : kHistoricalCount, A(&m.count));
  put(kTriggerPosition, I(200));
  put(kTriggerChannel, I(1));
  put(kVCursorShownA, Variant(true));
  put(kVCursorXA, F(250));
  put(kVCursorShownB, Variant(true));
  put(kVCursorXB, F(640));
  put(kVCursorColorB, I(0x00FFFF));
  put(kHCursorShownA, Variant(true));
  put(kHCursorPosA, I(120));
  auto labels = std::make_shared<ocx::StringArray>(std::vector<std::string>{"r/min", "%", "A", "V"});
  g->InvokeHelper(kSetUnitLabels, DISPATCH_METHOD, {Variant(std::static_pointer_cast<DispObject>(labels))});
  g->InvokeHelper(kRefresh, DISPATCH_METHOD, {I(1)});
}

class GraphScreens : public QtFixture {
 protected:
  void SetUp() override {
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_TRUE(module_);
    AfxSetResourceHandle(module_);
    ocx::RegisterGraphControl();
    ocx::qt::RegisterGraphPainter();
  }
  void TearDown() override {
    QtFixture::TearDown();
    AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }
  // Shows the graph in a dialog, lets `set_up` drive it and writes its screenshot.
  QImage Show(const char* name, const std::function<void(CWnd*)>& set_up) {
    fwtest::Resources res;
    res.Dialog(kGraphDlg, "グラフ", st::kDialogSysMenu, 500, 250,
               {{kGraphId, K::kOutside, kClassName, 0, 0, 0, 500, 250}});
    CDialog dlg(kGraphDlg);
    QImage shot;
    RunModal([&] { return dlg.DoModal(); },
             [&](CWnd* d) {
               set_up(d->GetDlgItem(kGraphId));
               fw::qt::Sync();
               shot = Shot(d->GetDlgItem(kGraphId), name);
               static_cast<CDialog*>(d)->EndDialog(IDOK);
             });
    return shot;
  }
  // The pixels of a colour (0x00BBGGRR).
  static int Count(const QImage& img, COLORREF color) {
    const QRgb rgb = qRgb(GetRValue(color), GetGValue(color), GetBValue(color)) & 0xFFFFFF;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == rgb;
    return n;
  }
  win::ModuleHandle module_ = 0;
};

// The reduction lights the pixels that drawing every segment from sample to
// sample lights (antialiasing off); any other pixel it lights is a sample's
// own (the polyline leaves some out where it turns) or touches one of them.
TEST_F(GraphScreens, TheReducedDrawingOfALongSineLightsThePixelsOfEverySegment) {
  std::vector<std::int16_t> sine(kLong);
  for (std::uint32_t i = 0; i < kLong; ++i)
    sine[i] = static_cast<std::int16_t>(30000 * std::sin(i * 2 * M_PI / 3000.0) + 900 * std::sin(i * 0.9));
  std::uint32_t count = kLong;
  ocx::GraphControl g;
  auto put = [&g](DISPID id, const Variant& v) { g.Invoke(id, DISPATCH_PROPERTYPUT, {v}); };
  put(kWidth, I(1600));
  put(kHeight, I(600));
  put(kSampleDistance, F(1));
  put(kShownWidth, F(kLong - 1));
  put(kGridSwitchX, I(0));
  put(kGridColorY, I(0));
  put(kFrameColor, I(0));
  put(kIsAnalog[0], Variant(true));
  put(kDataSlot[0], I(1));
  put(kSamples[0], A(sine.data()));
  put(kHistoricalCount, A(&count));
  put(kLineColor[0], I(0x00FF00));
  const CRect bounds(0, 0, 1600, 600);

  QImage reduced(1600, 600, QImage::Format_RGB32);
  {
    QPainter p(&reduced);
    ocx::qt::PaintGraph(p, g.Picture(bounds));
  }
  // Every segment, with the same mapping of samples to pixels.
  const ocx::GraphGeometry geo = g.Geometry(bounds);
  const ocx::RowScale scale = g.ChannelScale(0);
  QImage full(1600, 600, QImage::Format_RGB32);
  full.fill(Qt::black);
  {
    QPainter p(&full);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(QRect(geo.plot.left, geo.plot.top, geo.plot.Width(), geo.plot.Height()));
    p.setPen(QPen(QColor(0, 255, 0), 0));
    std::vector<QPoint> pts(kLong);
    for (std::uint32_t i = 0; i < kLong; ++i)
      pts[i] = QPoint(geo.plot.left + geo.PixelColumn(i),
                      static_cast<int>(std::lround(geo.YOfDivision(scale.Division(sine[i])))));
    p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
  }
  QImage samples(1600, 600, QImage::Format_RGB32);
  samples.fill(Qt::black);
  for (std::uint32_t i = 0; i < kLong; ++i)
    samples.setPixel(geo.plot.left + geo.PixelColumn(i),
                     static_cast<int>(std::lround(geo.YOfDivision(scale.Division(sine[i])))), 0x00FF00);
  auto green = [](const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0x00FF00; };
  int lit = 0, missing = 0, stray = 0;
  for (int y = geo.plot.top + 1; y < geo.plot.bottom - 1; ++y)
    for (int x = geo.plot.left + 1; x < geo.plot.right - 1; ++x) {
      const bool a = green(full, x, y), b = green(reduced, x, y);
      lit += a;
      missing += a && !b;
      if (b && !a && !green(samples, x, y)) {
        bool touches = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) touches = touches || green(full, x + dx, y + dy);
        stray += !touches;
      }
    }
  EXPECT_GT(lit, 10000);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(stray, 0);
  reduced.save(QString::fromStdString(ScreenshotDir() + "/graph_reduced_sine.png"));
}

TEST_F(GraphScreens, HistoricalTraceWithDigitalLinesCursorsAndTriggerMark) {
  TraceMemory m(3000);
  const QImage shot = Show("graph_historical", [&](CWnd* g) { SetUpTrace(g, m, kModeHistorical); });
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(Count(shot, 0x00FF00), 300);  // channel 1
  EXPECT_GT(Count(shot, 0xFFFF00), 300);  // channel 3
  EXPECT_GT(Count(shot, 0xFF80FF), 100);  // digital line 1
}

// A real-time trace with a bank switch: the samples flagged as a gap are not drawn.
TEST_F(GraphScreens, RealTimeTraceWithAGap) {
  TraceMemory m(1000);
  for (int i = 400; i < 520; ++i) m.gaps[i] = 1;
  ocx::GraphGeometry geo;
  const QImage shot = Show("graph_realtime_gap", [&](CWnd* g) {
    SetUpTrace(g, m, kModeRealTime);
    g->SetProperty(kBankFlags, A(m.gaps.data()));
    g->SetProperty(kRunningCount, I(1000));
    g->SetProperty(kTriggerPosition, I(-1));
    g->InvokeHelper(kDrawNew, DISPATCH_METHOD, {});
    geo = static_cast<ocx::GraphControl*>(g->GetOutsideControl())->Geometry(g->GetClientRect());
  });
  ASSERT_FALSE(shot.isNull());
  auto lit = [&](int from, int to) {  // channel colours in the columns of samples from..to
    int n = 0;
    for (int x = geo.plot.left + geo.PixelColumn(from); x < geo.plot.left + geo.PixelColumn(to); ++x)
      for (int y = geo.plot.top; y < geo.plot.bottom; ++y) {
        const QRgb c = shot.pixel(x, y) & 0xFFFFFF;
        n += c == 0x00FF00 || c == 0xFFFF00 || c == 0x00FFFF;
      }
    return n;
  };
  EXPECT_EQ(lit(402, 518), 0);
  EXPECT_GT(lit(280, 396), 100);
}

// The FFT view's two spectra on the logarithmic axis from 1 Hz.
TEST_F(GraphScreens, FrequencyDisplayOfTwoSpectra) {
  const std::uint32_t n = 2048;
  std::vector<double> s1(n), s2(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double f = i * 0.5 + 0.5;
    s1[i] = -20 * std::log10(1 + std::pow(f / 100.0, 2)) + 3 * std::sin(i * 0.7);
    s2[i] = -40 + 20 * std::exp(-std::pow(std::log10(f / 300.0) * 6, 2));
  }
  std::uint32_t points = n;
  const QImage shot = Show("graph_frequency", [&](CWnd* g) {
    auto put = [g](DISPID id, const Variant& v) { g->SetProperty(id, v); };
    put(kDisplayMode, I(kModeFrequency));
    put(kBackColor, I(0));
    put(kSampleDistance, F(1));
    put(kFrequencyStep, F(0.5f));
    put(kLogBase, F(10));
    put(kDecadesShown, F(3));
    put(kAxisStart, F(1));
    for (int c = 0; c < 2; ++c) {
      put(kIsAnalog[c], Variant(true));
      put(kDataSlot[c], I(c + 1));
      put(kSampleType[c], I(kTypeDouble));
      put(kPosition[c], I(1));
      put(kDiv[c], I(10));
      put(kAmplitude[c], I(1));
      put(kScaleText[c], Variant("1/1:2"));
    }
    put(kSamples[0], A(s1.data()));
    put(kSamples[1], A(s2.data()));
    put(kLineColor[1], I(0x00FFFF));
    put(kPointCount, A(&points));
    put(kVCursorShownA, Variant(true));
    put(kCursorFrequency, F(100));
    g->InvokeHelper(kScrollFrequency, DISPATCH_METHOD, {I(0), I(1)});
    g->InvokeHelper(kRefreshFrequency, DISPATCH_METHOD, {I(1)});
  });
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(Count(shot, 0x00FF00), 200);
  EXPECT_GT(Count(shot, 0x00FFFF), 200);
}

// A reference trace behind the current one, in grey, shifted by its offset.
TEST_F(GraphScreens, ReferenceOverlayInGrey) {
  TraceMemory m(3000), ref(3000);
  std::int32_t show = 1, offset = 60;
  std::uint16_t ref_count = 3000;
  std::uint32_t grey[8];
  for (auto& c : grey) c = 0x808080;
  const void* shows[16] = {&show};
  const void* offsets[16] = {&offset};
  const void* counts[16] = {&ref_count};
  const void* colors[16] = {grey};
  const void* ch[3][16] = {{ref.ch[1].data()}, {ref.ch[0].data()}, {ref.ch[2].data()}};
  const QImage shot = Show("graph_reference", [&](CWnd* g) {
    SetUpTrace(g, m, kModeHistorical);
    g->SetProperty(kRefShownCount, I(1));
    g->SetProperty(kRefShowFlags, A(shows));
    g->SetProperty(kRefOffsets, A(offsets));
    g->SetProperty(kRefCounts, A(counts));
    g->SetProperty(kRefColors, A(colors));
    for (int c = 0; c < 3; ++c) g->SetProperty(kRefSamples[c], A(ch[c]));
    g->InvokeHelper(kRefresh, DISPATCH_METHOD, {I(1)});
  });
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(Count(shot, 0x808080), 300);
  EXPECT_GT(Count(shot, 0x00FF00), 300);
}


// The graph drawn straight into an image's pixels (the screen's own way),
// at any whole-pixel offset, and drawn through an image of the plot (the way
// under a clip that does not hold the whole plot) light the pixels of the
// painter's own calls drawing every part, replot after replot, with a
// sample a pixel or more and with many samples a pixel; the pixels the clip
// leaves out stay as they were.
TEST_F(GraphScreens, EachWayOfPaintingTheGraphLightsTheSamePixels) {
  CWnd parent, host;
  const CRect area(0, 0, 900, 420);
  ASSERT_TRUE(parent.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP, area, nullptr, 0));
  ASSERT_TRUE(host.CreateControl(ocx::graph::kClassName, "", WS_CHILD | WS_VISIBLE, area, &parent, 1));
  auto& graph = static_cast<ocx::GraphControl&>(*host.GetOutsideControl());
  const CRect client = host.GetClientRect();
  const QRgb outside = qRgb(255, 0, 255);
  const QRect band(0, 150, client.Width(), 4);  // through the plot: what the clip leaves out

  auto paint = [&](bool by_painter, QPoint at, bool clip) {
    QImage img(client.Width() + 30, client.Height() + 20, QImage::Format_RGB32);
    img.fill(outside);
    QPainter p(&img);
    p.translate(at);
    if (clip) p.setClipRegion(QRegion(0, 0, client.Width(), client.Height()).subtracted(band));
    if (by_painter)
      ocx::qt::PaintGraphByPainter(p, graph.Picture(client));
    else
      ocx::qt::PaintGraph(p, graph.Picture(client));
    p.end();
    return img.copy(QRect(at, QSize(client.Width(), client.Height())));
  };
  auto without_band = [&](QImage img) {
    QPainter p(&img);
    p.fillRect(band, outside);
    return img;
  };
  for (const std::uint32_t samples : {3000u, kLong}) {
    TraceMemory m(samples);
    SetUpTrace(&host, m, kModeHistorical);
    for (const float shown : {999.0f, static_cast<float>(samples - 1)}) {
      host.SetProperty(kShownWidth, F(shown));
      host.InvokeHelper(kRefresh, DISPATCH_METHOD, {I(1)});
      const QImage reference = paint(true, QPoint(0, 0), false);
      EXPECT_GT(Count(reference, 0x00FF00), 300) << shown;
      for (int replot = 0; replot < 2; ++replot) {
        EXPECT_EQ(paint(false, QPoint(0, 0), false), reference) << shown << ", replot " << replot;
        EXPECT_EQ(paint(false, QPoint(13, 7), false), reference) << shown << ", replot " << replot << " moved";
        const QImage clipped = paint(false, QPoint(0, 0), true);
        EXPECT_EQ(CountNot(clipped.copy(band), outside), 0) << shown;
        EXPECT_EQ(clipped, without_band(reference)) << shown << ", replot " << replot << " clipped";
      }
    }
  }
  parent.DestroyWindow();
}

}  // namespace
}  // namespace fwqt_test
