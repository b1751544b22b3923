#pragma once
// The historical trace view `CHtmView` (form 396): where the user chooses the
// signals of the amplifier's own 500-sample trace, arms it, and looks at what
// comes back. It holds the graph (1447) with its trace, cursor and label scroll
// bars, the channel grid (1966), six tab pages, the status field, the buttons
// START/STOP, screen copy, details, comment, parameter information, save and
// re-read, and the view selector of the trace window.
//
// The trace and the configuration live in the shared state gHtmTrace (the
// view is gHtmTrace.view while it exists); the channel configuration, the
// tables and the parameter block come from CHtmChannelConfig. The view lives
// in the trace window's container document (sub-document 1 is its CHtmDoc).
//
// A run (START or re-read) arms the amplifier and starts one worker thread,
// which reads the trace into the engine's buffer and posts one completion
// message to the view; the view takes the finished read into gHtmTrace and
// displays it (a stopped or failed run keeps the trace shown), ends the run
// or, in normal mode, arms again. While a run is active (gHtmTrace.state 1 or 2) the
// view refuses everything that writes the trace or the configuration. All of
// the view runs on the user-interface thread; the worker touches no window.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fw/controls.h"
#include "platform/fw/picture.h"
#include "platform/fw/view.h"
#include "platform/win/worker.h"
#include "trace/grp_mtq1.h"
#include "trace/grp_print_view.h"
#include "traces/htm_config.h"
#include "traces/htm_pages.h"
#include "traces/trace_docs.h"
#include "uikit/dialog_bases.h"
#include "uikit/editable_grid.h"
#include "uikit/small_controls.h"

class CHtmView : public fw::CFormView,
                 public CHtmChannelConfig,
                 public ITracePrintData,
                 public IGrpPrintView,
                 public ITraceColourView {
  FW_DECLARE_DYNCREATE(CHtmView)
 public:
  // The worker's completion (wparam: kDone..., lparam: the engine's error code).
  static constexpr fw::UINT kTraceDoneMessage = fw::WM_USER + 2;
  static constexpr fw::WPARAM kDoneRead = 0, kDoneStopped = 1, kDoneFailed = 2;
  static constexpr fw::UINT_PTR kStatusTimer = 2;
  static constexpr int kPageCount = 6;
  static constexpr std::int32_t kGreyCell = 0xE0E0E0;

  CHtmView();
  ~CHtmView() override;

  // ---- The framework's steps
  void OnInitialUpdate() override;
  void OnUpdate(fw::CView* sender, fw::LPARAM hint, fw::CObject* hint_object) override;
  void OnDraw(fw::CDC* dc) override;
  bool OnPreparePrinting(fw::CPrintInfo* info) override;
  void OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) override;
  void OnPrint(fw::CDC* dc, fw::CPrintInfo* info) override;
  bool OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  void OnTimer(fw::UINT_PTR id) override;
  void OnHScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) override;
  void OnVScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) override;
  void OnLButtonUp(fw::UINT flags, fw::CPoint pt) override;
  void OnShowWindow(bool show, fw::UINT status) override;
  void OnSize(fw::UINT type, int cx, int cy) override;
  void OnDestroy() override;

  // ---- The view (operations the pages, the document and the acquisition call)
  CHtmDoc* GetHtmDoc() const;
  // The configuration's sampling time in ms; also into the header and the graph's X unit.
  float UpdateSamplingTime();
  // The time per screen of the configuration, in ms.
  double TimeAxisMs() const;
  static float GetAmplitudeRatio(int code);
  // After a change of the configuration: the block rebuilt, the trace
  // cleared, and unless the grid sent it, the grid refilled.
  void ApplySettingChange(fw::CWnd* sender);
  void ClearTrace();
  // Asks 12080 while the view holds trace data: false when the user cancels.
  bool ConfirmClear();
  bool Running() const { return Trace().state != 0; }
  bool HasSamples() const { return Trace().record.count > 0; }
  // The details area: shown (true) or collapsed.
  void ToggleDetails();
  bool DetailsShown() const { return m_bDetailsCollapsed == 0; }

  // A notification that is answered 0 and needs nothing else (the scroll
  // bars' theme change, the display-fit page's spin steps).
  static void AcceptNotify(fw::NMHDR*, fw::LRESULT* result) {
    if (result) *result = 0;
  }

  // ---- The acquisition
  int StartStop();
  void ReRead();
  void SetPrintTriggerInfo();
  bool LinkOpen() const { return m_bLinkOpen; }

  // ---- The channel grid
  void FillChannelGrid(int row, int col);

  // ---- The graph
  void SetupGraph(bool suppress_error);
  void ApplyDisplaySettings();
  void ApplyColours();
  void FitYAxes();
  void ShowCurrentTrace(bool shown);
  std::uint32_t GetDisplayCount() const;
  void UpdateCursorValues(int sample);
  bool GetDigitalText(int line, int sample, std::string& text, const STrgDigital_Data& data) const;
  void MoveHCursorA(int position);
  void MoveHCursorB(int position);
  void MoveVCursorA(int sample);
  void MoveVCursorB(int sample);
  // ---- ITraceColourView: the [HstColor] table for the colour page
  STraceColours& Colours() override { return T().colours; }
  void ApplyChannelStyle(int channel) override;
  void ApplyCursorAStyle() override;
  void ApplyCursorBStyle() override;
  void ApplyXGridStyle() override;
  void ApplyYGridStyle() override;
  void SaveBackColor() override;
  void SaveChannelStyle(int channel) override;
  void SaveCursorAStyle() override;
  void SaveCursorBStyle() override;
  void SaveXGridStyle() override;
  void SaveYGridStyle() override;
  void SetGraphBackColor(std::uint32_t colour) override;
  void RefreshGraph() override { GRefresh(1); }
  void SetWaveNames();
  // ---- The cursor readouts (the current-trace page's fields)
  void RefreshCursorReadouts();
  // The fields for the page's cursor kind: 1 when the kind has readouts.
  int ShowCursorReadouts(int channel, bool analog);
  // The value of analogue channel 0..4 at a sample (current or reference),
  // with the channel's scale, offset 0 and format written into that trace's
  // header: 1 formed, 0 not (source not in the table, sample not stored).
  int FormatSampleValue(int channel, std::uint16_t index, std::string& text, bool reference);
  const TRACE_SIGNAL_SOURCE* ChannelSource(int channel, bool reference, STraceScale& scale) const;
  int FormatMeanAndRms(int channel, std::uint16_t a, std::uint16_t b, std::string& mean, std::string& rms, bool reference);
  // The values at the horizontal cursors into a readout page (kinds 4 to 6).
  void ShowHorizontalReadouts(CHtmReadoutPage& page, int channel, int kind);
  // Shows the cursors of a choice and gives the cursor bar of its
  // orientation the choice's range and position (the pages share the bars).
  void ApplyCursorBar(int kind, int moved, bool show_pair);

  // ---- Graph calls (none while the graph control is missing)
  bool HasGraph() const;
  void GSet(fw::DISPID id, const fw::Variant& value);
  // A line style's kind, thickness and colour into the graph's three ids.
  void ApplyLineStyle(const TRACE_LINE_STYLE_ENTRY& e, fw::DISPID kind, fw::DISPID thickness, fw::DISPID color);
  fw::Variant GGet(fw::DISPID id);
  std::int32_t GRefresh(std::int32_t changed);
  std::int32_t GCall(fw::DISPID id, std::vector<fw::Variant> args);
  // Rows of the configuration the grid shows; whether the grid is set up.
  int RowCount() const;
  bool GridReady();

  // ---- ITracePrintData
  void GetTraceSampleCounts(int& first, int& second) override;
  double GetTraceSamplingMs() override;
  void SetPrintRange(std::int32_t start, std::int32_t end, std::int32_t mode) override;
  std::int32_t GetPrintPageCount() override { return m_nPageCount; }
  void SetPrintPageCount(std::int32_t pages) override { m_nPageCount = pages; }
  double GetDisplayedStartMs() override;
  double GetDisplayedSpanMs() override;
  fw::CWnd* GetTraceViewWnd() override { return this; }
  // ---- IGrpPrintView
  int GetPrintCursorKind() const override { return m_pCurrent ? std::max(0, m_pCurrent->CursorKind()) : 0; }
  std::string GetPrintUnitLabel(int unit_index) const override;
  // Pages of a print of the whole trace at the graph's page length.
  std::int32_t ComputePageCount();

  // ---- Controls and pages
  fw::CStatic m_wndStatusIcon;
  fw::CTabCtrl m_wndTab;
  fw::CEdit m_wndStatus;
  fw::CScrollBar m_wndVCursorBar, m_wndTraceBar, m_wndHCursorBar, m_wndLabelBar;
  CGrpMtq1 m_wndGraph;
  CEditableGrid m_wndGrid;
  CImageComboBox m_wndSelector;
  CButtonST m_wndStartStop;
  CHtmMonSetting* m_pMonSetting = nullptr;
  CHtmCurrenttrace* m_pCurrent = nullptr;
  CHtmReferencetrace* m_pReference = nullptr;
  CHtmDisplayfit* m_pDisplayFit = nullptr;
  CHtmFft* m_pFft = nullptr;
  CHtmColor* m_pColour = nullptr;
  CHtmDoc* m_pDoc = nullptr;
  tagWAVENAMES m_WaveNames;

  // Line samples of the grid's colour column.
  fw::CPictureHolder m_LineSample[kTraceChannelRows];

  // Printing.
  std::int32_t m_nPrintStart = 0, m_nPrintEnd = 0, m_nPrintMode = 0, m_nPageCount = 0, m_nCurPage = 0;

  // Cursors: vertical A and B as sample indices, horizontal A and B as 0..500.
  int m_nVCursorA = 0, m_nVCursorB = 0, m_nHCursorA = 0, m_nHCursorB = 0;
  std::int16_t m_nValueDecimals = 0;  // of the last current value formed
  bool m_bDragging = false;
  int m_nLastDragX = 0, m_nLastDragY = 0;
  std::uint32_t m_nScrollStart = 0;  // the sample at the left edge of the graph

  // The label scroll bar.
  int m_nLabelPos = 0, m_nLabelMin = 0, m_nLabelMax = 0, m_nLabelPage = 0;

  // The details area.
  int m_bDetailsCollapsed = 0;
  std::string m_strShowDetails, m_strHideDetails;
  std::vector<int> m_DetailIds, m_FollowerIds;

  // The run.
  bool m_bLinkOpen = false;
  double m_fStopTime = 0;       // ms of one screen less one sample: the end of the shown range
  double m_fTimeAxisMs = 0;
  std::uint16_t m_nTrgStatus = 0, m_nTrgChannel = 0, m_nTrgPosition = 0;
  std::uint32_t m_nLastShown = 0;
  std::string m_strAmpType;
  bool m_bTraceShown = false;   // a document update has shown a trace before the initial update
  bool m_bBlinkOn = false;
  fw::CBitmap m_bmpBlink, m_bmpIcon;

 protected:
  fw::LRESULT OnTraceDone(fw::WPARAM result, fw::LPARAM error);
  fw::LRESULT OnSyncLabelBar(fw::WPARAM, fw::LPARAM);

 private:
  friend class CHtmViewAccess;
  // Initial update.
  void PlaceFrame();
  void BuildPages();
  void CollectDetails();
  void SetupGrid();
  void ResetGraphData();
  void SyncLabelBar();
  void LayoutScrollBars();
  void SetScrollRanges();
  void ShowRunControls(bool running);
  // Commands.
  void OnStartStopCommand();
  void OnReReadCommand();
  void OnSave();
  void OnComment();
  void OnParamInfo();
  void OnTabChange();
  void OnSelectView();
  // Acquisition.
  bool OpenLink();
  void CloseLink();
  int GiveUp(int message, const std::string& text = {});
  bool CheckAmplifier(std::string& message);
  void ReadPositionUnit();
  void WriteSnapshotBlock(const std::string& folder);
  void BeginRun();
  void StartWorker();
  void Stop();
  void DisplayNewData();
  void EndOfRun();
  void RestoreRunStart();
  bool TakeRead();
  void SetRunPrintInfo();
  static void ReleaseStationLock();
  // The grid.
  static bool GridPrepare(CEditableGrid* grid, fw::UINT_PTR data, fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin);
  static void GridCommit(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::CommitDefault def);
  bool PrepareCell(fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin);
  void CommitCell(const std::string& text);
  void MakeLineSample(int channel);
  void SetGridColumnsGrey(bool grey);
  void RowTexts(int row, std::vector<std::string>& cells, std::vector<bool>& grey);
  // Cursors and scrolling.
  void StepCursor(bool vertical, fw::UINT code, int pos);
  void MoveCursors(bool vertical, int position);
  void ScrollTrace(fw::UINT code, int pos);
  void OnGraphMouse(int which, fw::DispArgs& args);
  void CursorChoice(int& kind, int& moved) const;
  void ScrollLabels(fw::UINT code, int pos);

  SHtmTrace_Data& T() const { return Trace(); }
  win::WorkerThread worker_;
  // The configuration and header when the run's worker started: what a run that brings nothing leaves.
  TRACE_CHANNEL_CONFIG run_config_{};
  TRACE_FILE_HEADER run_header_{};
  // The worker's parameter snapshot (the worker writes it, the completion reads it).
  TRACE_FILE_HEADER snapshot_{};
  bool run_failed_ = false;  // the completion saw the read fail
  bool stop_sent_ = false;
  bool details_collected_ = false;
  bool m_bGridGrey = false;  // columns 4 to 7 greyed while a run is active

  // The form laid out over the view: the graph, its bars and the channel
  // grid follow the view's size, the graph down to a smallest height, so its
  // axis and its scroll bars stay in the view; a view smaller still scrolls.
  // `form_` is the form's own size (with the details shown or not),
  // `laid_out_` the size laid out, `graph_slack_` what the graph may shrink.
  void LayoutToView();
  fw::CSize form_;
  fw::CSize laid_out_;
  int graph_slack_ = 0;
  std::int32_t grid_last_col_ = 0;  // the channel grid's last column, its own width (twips)
};
