#pragma once
// A printing view with its screen graph for the graph printout's tests, on
// whichever backend is installed: a historical trace of 1000 samples at
// 0.5 ms with two analogue channels and one digital line, 100 ms a page, the
// print information of its kind, and a print job that prints each page as
// the trace views do.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fw/fw.h"
#include "platform/ocx/graph.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"
#include "trace/grp_print.h"

namespace grp_print_test {

namespace g = ocx::graph;

constexpr int kSamples = 1000;
constexpr float kSampleMs = 0.5f;
constexpr fw::CRect kScreenRect(10, 20, 610, 320);  // the screen graph in the view

class PrintingView : public fw::CView, public IGrpPrintView {
 public:
  int cursor_kind = kPrintCursorVerticalAB;
  int print_kind = kGrpPrintHistorical;
  int pages = 0;
  const std::uint32_t* samples = nullptr;  // the trace's count
  tagWAVENAMES names;
  CGrpMtq1 graph;
  std::vector<float> left_edges;  // the print copy's X start, page by page
  bool copy_left_behind = false;  // a print copy outlived its page

  int GetPrintCursorKind() const override { return cursor_kind; }
  std::string GetPrintUnitLabel(int unit_index) const override { return "[u" + std::to_string(unit_index) + "]"; }

  // The pages of the whole trace, as a trace view counts them: its time over
  // the page's width (the shown width and one sample distance).
  bool OnPreparePrinting(fw::CPrintInfo* info) override {
    const double distance = graph.GetProperty(g::kSampleDistance).ToDouble();
    const double page = std::trunc(graph.GetProperty(g::kShownWidth).ToDouble() + distance);
    pages = samples && page > 0 ? static_cast<int>(std::ceil(*samples * distance / page)) : 0;
    info->SetMaxPage(static_cast<fw::UINT>(pages));
    if (!DoPreparePrinting(info)) return false;
    info->m_pPD->m_devmode.dmOrientation = fw::DMORIENT_LANDSCAPE;
    info->m_pPD->m_devmode.dmPaperSize = fw::DMPAPER_A4;
    return true;
  }
  void OnPrint(fw::CDC* dc, fw::CPrintInfo* info) override {
    const int page = static_cast<int>(info->m_nCurPage);
    {
      CGrpPrint print(print_kind, this, &graph);
      print.ScrollToPage(print_kind == kGrpPrintServoAnalysis ? 1 : page);
      left_edges.push_back(static_cast<float>(print.printGraph->GetProperty(g::kShownLeft).ToDouble()));
      print.SetWaveNames(names);
      print.pageCount = print_kind == kGrpPrintServoAnalysis ? 1 : pages;
      if (print_kind == kGrpPrintServoAnalysis)
        print.PrintSanaPage(dc, 1);
      else
        print.PrintPage(dc, page);
    }
    copy_left_behind |= GetDlgItem(kGrpPrintCopyId) != nullptr;
  }
};

// The trace the screen graph draws, by address.
struct Trace {
  std::vector<std::int16_t> ch1, ch2;
  std::vector<std::uint8_t> bits;
  std::uint32_t count = kSamples;

  Trace() : ch1(kSamples), ch2(kSamples), bits(kSamples) {
    for (int i = 0; i < kSamples; ++i) {
      ch1[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
      ch2[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(3000 * std::sin(i / 40.0)));
      bits[static_cast<std::size_t>(i)] = i < 200 ? 1 : 0;  // ON at sample 100, OFF at 300
    }
  }

  // A historical trace display as the trace views set it up: channels 1 and
  // 2 analogue, digital line 1 on row 3; cursors at samples 100 and 300.
  void Show(CGrpMtq1& graph) {
    auto put = [&graph](fw::DISPID id, const fw::Variant& v) { graph.SetProperty(id, v); };
    put(g::kDisplayMode, std::int32_t{g::kModeHistorical});
    put(g::kSampleDistance, kSampleMs);
    put(g::kShownWidth, 99.5f);
    put(g::kChannelCount, std::int32_t{3});
    put(g::kAnalogCount, std::int32_t{2});
    put(g::kDigitalCount, std::int32_t{1});
    put(g::kDigitalPresent, true);
    for (int c = 0; c < 2; ++c) {
      put(g::kIsAnalog[c], true);
      put(g::kDataSlot[c], std::int32_t{c + 1});
      put(g::kSampleType[c], std::int32_t{g::kTypeInt16});
      put(g::kDiv[c], std::int32_t{1});
    }
    // Channel 1 rises from the middle to the top, channel 2 swings over half
    // the height, the digital line lies near the bottom.
    put(g::kRangeA[0], -1000.0f);
    put(g::kRangeB[0], 1000.0f);
    put(g::kRangeA[1], -6000.0f);
    put(g::kRangeB[1], 6000.0f);
    put(g::kPosition[2], std::int32_t{9});
    graph.SetAddress(g::kSamples[0], ch1.data());
    graph.SetAddress(g::kSamples[1], ch2.data());
    graph.SetAddress(g::kDigitalData[0], bits.data());
    put(g::kDigitalRow[0], std::int32_t{3});
    graph.SetAddress(g::kHistoricalCount, &count);
    put(g::kScaleText[0], "1/10:1");
    put(g::kScaleText[1], "0");
    put(g::kLineKind[0], std::int32_t{1});
    put(g::kLineThickness[0], std::int32_t{3});
    put(g::kLineColor[0], std::int32_t{0x0000FF});
    put(g::kLineColor[1], std::int32_t{0x008000});
    put(g::kLineColor[2], std::int32_t{0xFF0000});
    put(g::kUnitIndex[0], std::int32_t{2});
    put(g::kVCursorShownA, true);
    put(g::kVCursorShownB, true);
    put(g::kVCursorXA, 50.0f);
    put(g::kVCursorXB, 150.0f);
    put(g::kHCursorPosA, std::int32_t{100});
    put(g::kHCursorPosB, std::int32_t{400});
    put(g::kBackColor, std::int32_t{0});
    put(g::kTextColor, std::int32_t{0});
    graph.Refresh(1);
  }
};

// A servo analysis's Bode display, by address: gain and phase of 400 points,
// with the excitation lines of its print information.
struct BodeTrace {
  std::vector<double> gain = std::vector<double>(400), phase = std::vector<double>(400);
  std::uint32_t points = 400;

  BodeTrace() {
    for (std::size_t i = 0; i < gain.size(); ++i) {
      gain[i] = -0.01 * static_cast<double>(i);
      phase[i] = -0.3 * static_cast<double>(i);
    }
  }

  void Show(CGrpMtq1& graph) {
    setWaveInfForPrintFileName(kGrpPrintServoAnalysis, "bode.csv");
    setWaveInfForPrintModeName(kGrpPrintServoAnalysis, "ノーマル");
    setWaveInfForPrintTorque(kGrpPrintServoAnalysis, "20");
    setWaveInfForPrintKyoyou(kGrpPrintServoAnalysis, "1.5");
    setWaveInfForPrintNocchi(kGrpPrintServoAnalysis, "OFF");
    graph.SetProperty(g::kDisplayMode, std::int32_t{g::kModeBode});
    for (int c = 0; c < 2; ++c) graph.SetProperty(g::kSampleType[c], std::int32_t{g::kTypeDouble});
    graph.SetAddress(g::kSamples[0], gain.data());
    graph.SetAddress(g::kSamples[1], phase.data());
    graph.SetAddress(g::kPointCount, &points);
    graph.SetAddress(g::kHistoricalCount, nullptr);
    graph.SetProperty(g::kFrequencyStep, 2.5f);
    graph.SetProperty(g::kLogBase, 10.0f);
    graph.SetProperty(g::kDecadesShown, 3.0f);
    graph.SetProperty(g::kAxisStart, 1.0f);
    graph.SetProperty(g::kCursorFrequency, 100.0f);
    graph.SetProperty(g::kScaleText[0], "1/1:2");
    graph.SetProperty(g::kScaleText[1], "1/2:1");
  }
};

// The print information of the historical trace.
inline void SetPrintInformation() {
  setWaveInfForPrintFileName(kGrpPrintHistorical, "C:\\trace\\run1.V9H");
  setWaveInfForPrintTimeStamp(kGrpPrintHistorical, "2026/12/16 08:30:00");
  setWaveInfForPrintMcnType(kGrpPrintHistorical, "V9-A040");
  setWaveInfForPrintGraph(kGrpPrintHistorical, "100.0[ms]", "0.5[ms]", nullptr);
}
inline void ClearPrintInformation() { TrgEngine().print = {}; }

// The view in a frame with the screen graph at kScreenRect, showing the
// trace; null when it cannot be made. The frame and the view delete
// themselves when the frame's window is destroyed.
inline PrintingView* OpenView(Trace& trace) {
  ocx::RegisterGraphControl();
  auto* frame = new fw::CFrameWnd;
  if (!frame->CreateFrame("trace", fw::WS_OVERLAPPEDWINDOW | fw::WS_VISIBLE, fw::CRect(0, 0, 800, 500), nullptr)) {
    delete frame;
    return nullptr;
  }
  auto* view = new PrintingView;
  if (!view->Create(nullptr, "", fw::WS_CHILD | fw::WS_VISIBLE, fw::CRect(0, 0, 780, 460), frame,
                    fw::AFX_IDW_PANE_FIRST) ||
      !view->graph.Create("", fw::WS_CHILD | fw::WS_VISIBLE, kScreenRect, view, 1447)) {
    frame->DestroyWindow();
    return nullptr;
  }
  trace.Show(view->graph);
  view->samples = &trace.count;
  view->names.name[0] = "Speed";
  view->names.name[2] = "Ready";
  return view;
}
inline void CloseView(PrintingView* view) {
  if (view && view->GetParent()) view->GetParent()->DestroyWindow();
}

}  // namespace grp_print_test
