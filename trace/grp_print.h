#pragma once
// The printout of a graph: one page of a historical (print kind 0) or
// real-time (1) trace, or the page of a servo analysis (3). The printing view
// builds a CGrpPrint in its drawing for the printer, once per page:
//
//   CGrpPrint print(kind, this, &m_graph);      // the print copy of the graph
//   print.ScrollToPage(page);                   // or ScrollToPageFrom(start, page, mode); kind 3: page 1
//   print.SetWaveNames(names);
//   print.pageCount = pages;                    // kind 3: 1
//   print.PrintPage(dc, page);                  // kind 3: PrintSanaPage(dc, 1)
//
// The print copy is a second graph control, a visible child (id 100) of the
// printing view over the screen graph, that carries the screen graph's state,
// scrolled to the page; it draws itself into the page and goes with the
// object. The view answers the cursor kind and the unit labels through
// IGrpPrintView (trace/grp_print_view.h). User-interface thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "trace/engine/trace_records.h"
#include "trace/grp_mtq1.h"
#include "trace/grp_print_view.h"

namespace fw {
class CDC;
class CWnd;
}  // namespace fw

constexpr int kGrpPrintHistorical = 0, kGrpPrintRealTime = 1, kGrpPrintServoAnalysis = 3;
constexpr fw::UINT kGrpPrintCopyId = 100;

// What the page's header and footer print: the print information of the kind
// and the lines made from it.
class CGrpPrintType {
 public:
  explicit CGrpPrintType(int kind);
  virtual ~CGrpPrintType();

  // The page title: real-time trace, historical trace, or servo analysis for any other kind.
  std::string GetTitle() const;

  SWaveInf_Data waveInfo;
  std::string fileLine;
  std::string dateLine;
  std::string ampTypeLine;  // empty for the servo analysis
  std::array<std::string, 5> excitationLines;  // the servo analysis only
  std::int32_t printKind;
};

class CGrpPrint : public CGrpPrintType {
 public:
  // The print copy of `screen` on `view`; when it cannot be made the pages stay empty.
  CGrpPrint(int kind, fw::CWnd* view, CGrpMtq1* screen);
  ~CGrpPrint() override;
  CGrpPrint(const CGrpPrint&) = delete;
  CGrpPrint& operator=(const CGrpPrint&) = delete;

  // Scrolls the copy to the start of page `page` (from 1) of the whole trace,
  // or of the range that starts at `start` (X units); the range mode of the
  // print dialog does not change where.
  void ScrollToPage(int page);
  void ScrollToPageFrom(std::int32_t start, int page, int range_mode);
  void SetWaveNames(const tagWAVENAMES& names);
  void GetWaveNames(tagWAVENAMES& names) const;
  // A row's text cut to at most 40 bytes without splitting a double-byte
  // character (39 when the 40th byte starts one).
  static std::string CutChannelText(const std::string& text);
  // The cursor columns of print kind `kind` from the copy, as scrolled; the
  // trace kinds follow the cursor kind `view` answers.
  void FillCursorTexts(fw::CWnd* view, int kind);

  // The page on the printer's device context (device pixels).
  void PrintPage(fw::CDC* dc, int page);
  void PrintSanaPage(fw::CDC* dc, int page);

  std::unique_ptr<CGrpMtq1> printGraph;
  char cursorText[3][10][16] = {};  // columns A, B and B-A by channel 1..10
  std::int32_t pageCount = 0;
  std::int32_t pageWidth = 0;  // X units one page shows
  tagWAVENAMES waveNames;

 private:
  struct PageLayout;
  // A page is printed: pages are counted and the copy can draw into a device context.
  bool Printable() const;
  // What both pages share: the font, the graph with its frame, the header.
  void BeginPage(fw::CDC& dc, int page, PageLayout& out);
  // A page: what both share, `rows` under the graph, the page number.
  void PrintWith(fw::CDC* dc, int page, void (CGrpPrint::*rows)(fw::CDC&, const PageLayout&));
  void TraceRows(fw::CDC& dc, const PageLayout& lay);
  void ServoRows(fw::CDC& dc, const PageLayout& lay);
  void ScrollBySteps(std::int32_t steps);
  void LineSample(fw::CDC& dc, int channel, int x1, int x2, int y, double scale);

  fw::CWnd* view_;
};
