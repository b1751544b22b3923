// The graph wrapper: made by Create or bound to a template's graph, each
// accessor on its dispatch id, and the draw gate on the trace engine's bank
// switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/ocx/graph.h"
#include "tests/platform/fw/resources_fixture.h"
#include "trace/engine/trace_engine.h"
#include "trace/grp_mtq1.h"

namespace {

using namespace fw;
using namespace ocx::graph;
using K = win::ControlKind;

// The template, the dialog's constructor and Create must agree on the first id; the second ties
// the template's graph entry to DDX_Control.
constexpr int kDlg = 7300, kGraphId = 1621;

// A dialog whose graph comes from its template: the data exchange during Create binds the control
// to the member, so graph is usable only once Create has succeeded.
class View : public CDialog {
 public:
  View() : CDialog(kDlg) {}
  CGrpMtq1 graph;
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kGraphId, graph);
  }
};

// Members are destroyed in reverse order, so the dialog goes first, then its resources, and the
// session they run in last.
struct Wrapper : ::testing::Test {
  TestSession s;
  fwtest::Resources res;
  View view;
  Wrapper() {
    // The control class and the template must both exist before Create, which looks up the one by
    // kDlg and makes the other by kClassId.
    ocx::RegisterGraphControl();
    res.Dialog(kDlg, "", 0, 420, 220, {{kGraphId, K::kOutside, kClassId, 0, 0, 0, 400, 200}});
    // EXPECT rather than ASSERT, because a fatal assertion returns and cannot be used in a
    // constructor.
    EXPECT_TRUE(view.Create(kDlg));
  }
  // The engine outlives the fixture, so a state left at kTrgShifting would hold back real-time
  // pictures in later tests.
  ~Wrapper() override { TrgEngine().trgsts = 0; }
};

TEST_F(Wrapper, AccessorsReachTheirIds) {
  CGrpMtq1& g = view.graph;
  ASSERT_NE(g.GetOutsideControl(), nullptr);
  g.SetCursorBX(12.5f);
  EXPECT_FLOAT_EQ(g.GetProperty(kVCursorXB).ToDouble(), 12.5);
  EXPECT_FLOAT_EQ(g.GetCursorBX(), 12.5f);
  g.SetCursorBY(321);
  EXPECT_EQ(g.GetProperty(kHCursorPosB).ToLong(), 321);
  EXPECT_EQ(g.GetCursorBY(), 321);
  g.SetTriggerPosition(77);
  g.SetTriggerChannel(3);
  EXPECT_EQ(g.GetProperty(kTriggerPosition).ToLong(), 77);
  EXPECT_EQ(g.GetProperty(kTriggerChannel).ToLong(), 3);
  // The id tables count from 0 but the accessor names from 1: kDiv[4] is what GetCh5Div reads.
  g.SetProperty(kDiv[4], Variant(std::int32_t{5}));
  g.SetProperty(kPosition[9], Variant(std::int32_t{7}));
  g.SetProperty(kUnitIndex[8], Variant(std::int32_t{4}));
  EXPECT_EQ(g.GetCh5Div(), 5);
  EXPECT_EQ(g.GetCh10Position(), 7);
  EXPECT_EQ(g.GetCh9Unit(), 4);
  g.SetProperty(kFontName, Variant("ＭＳ ゴシック"));
  EXPECT_EQ(g.GetFontName(), "ＭＳ ゴシック");
  std::vector<std::uint8_t> bits(10, 1);
  g.SetDigitalData8(bits.data());
  g.SetDigitalGlitch3(bits.data());
  EXPECT_EQ(g.GetProperty(kDigitalData[7]).ToInt64(), static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(bits.data())));
  EXPECT_EQ(g.GetProperty(kDigitalGlitch[2]).ToInt64(), static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(bits.data())));
  g.SetDigitalData8(nullptr);
  EXPECT_EQ(g.GetProperty(kDigitalData[7]).ToInt64(), 0);
  // Values computed from a trace at the cursors.
  std::vector<std::int16_t> v = {0, 10, 20, 30, 40};
  std::uint32_t n = 5;
  g.SetProperty(kIsAnalog[1], Variant(true));
  // Data slots count from 1, so slot 2 pairs channel index 1 with the samples set at kSamples[1].
  // Cursor A at 3.0 then lands on v[3], which gives the raw value 30 and the time 3.
  g.SetProperty(kDataSlot[1], Variant(std::int32_t{2}));
  g.SetAddress(kSamples[1], v.data());
  g.SetAddress(kHistoricalCount, &n);
  g.SetProperty(kVCursorXA, Variant(3.0f));
  EXPECT_FLOAT_EQ(g.GetCursorAX(), 3.0f);
  EXPECT_EQ(g.GetProperty(kRawAtCursorA[1]).ToLong(), 30);
  EXPECT_EQ(g.GetCh2CursorATime(), 3);
  EXPECT_EQ(g.Refresh(1), 0);
  // The view still stands at its start, so a step back reports the end, while a step forward
  // returns 0.
  EXPECT_EQ(g.ScrollBy(-1), kScrollEnd);
  EXPECT_EQ(g.ScrollBy(2), 0);
  EXPECT_EQ(g.ScrollFreqBy(0), 0);
}

TEST_F(Wrapper, CreateMakesTheGraphByItsClassId) {
  CGrpMtq1 g;
  ASSERT_TRUE(g.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 100), &view, 100));
  ASSERT_NE(dynamic_cast<ocx::GraphControl*>(g.GetOutsideControl()), nullptr);
  EXPECT_EQ(g.GetDlgCtrlID(), 100);
  // The window is destroyed while both the local wrapper and its parent dialog still exist.
  g.DestroyWindow();
}

// While the engine moves the arrays (bank switch), a real-time picture is the
// last one again; after it, the new samples are drawn.
TEST_F(Wrapper, ARealTimePictureWaitsForTheBankSwitchToEnd) {
  CGrpMtq1& g = view.graph;
  auto* graph = static_cast<ocx::GraphControl*>(g.GetOutsideControl());
  std::vector<std::int16_t> v(200, 0);
  std::uint32_t n = 200;
  g.SetProperty(kDisplayMode, Variant(std::int32_t{kModeRealTime}));
  // 200 samples span 199 intervals, so the whole trace fits the width.
  g.SetProperty(kShownWidth, Variant(199.0f));
  g.SetProperty(kIsAnalog[0], Variant(true));
  g.SetProperty(kDataSlot[0], Variant(std::int32_t{1}));
  g.SetAddress(kSamples[0], v.data());
  g.SetAddress(kRealTimeCount, &n);
  const CRect bounds(0, 0, 400, 200);
  // Held by value, so that later pictures cannot change what they are compared with.
  const auto first = graph->Picture(bounds).waves;
  ASSERT_FALSE(first.empty());
  TrgEngine().trgsts = kTrgShifting;
  // The samples change in place under the same address, so the graph would show 20000 at once if
  // it read them during the switch.
  for (auto& x : v) x = 20000;
  g.InvokeHelper(kDrawNew, DISPATCH_METHOD, {});
  const auto during = graph->Picture(bounds).waves;
  ASSERT_EQ(during.size(), first.size());
  EXPECT_EQ(during[0].columns, first[0].columns);
  TrgEngine().trgsts = kTrgShifted;
  // The state has to leave kTrgShifting before this refresh, or the old picture would be repeated.
  g.InvokeHelper(kRefresh, DISPATCH_METHOD, {Variant(std::int32_t{1})});
  const auto after = graph->Picture(bounds).waves;
  ASSERT_FALSE(after.empty());
  EXPECT_NE(after[0].columns, first[0].columns);
}

}  // namespace
