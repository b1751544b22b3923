#pragma once
// The real-time trace view `CRtmView` (form 373): where the user chooses up
// to five analogue and five digital signals of the amplifier, starts a trace
// that the trace engine records while the view polls it with timer 1, and
// looks at the result in the graph (1621) with its cursors and the six tab
// pages. It holds the channel grid (1966), the view selector of the trace
// window with the blinking indicator in its place while a trace runs, and the
// buttons START/STOP, screen copy, details, comment, parameter information
// and save.
//
// What it shares with the historical view (the graph and its set-up, the
// colours, the cursors and readouts, printing, the grid's common part, the
// pages and the details area) is the base CTraceViewBase; the channel
// configuration, the tables, the parameter block and the trigger settings
// come from CRtmChannelConfig. The trace, the configuration and the header
// live in gRtmTrace (the view is gRtmTrace.view while it exists); the view
// lives in the trace window's container document (sub-document 0 is its CRtmDoc).
//
// The real-time trace moves nothing: it reads the amplifier's signals while
// the amplifier does whatever it does. Everything runs on the user-interface
// thread; the engine's trace thread fills the run buffer, and each poll takes
// what it published into the trace record (the engine's handover).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/amplifier/connected_amplifier.h"
#include "platform/fw/controls.h"
#include "platform/fw/view.h"
#include "traces/rtm_config.h"
#include "traces/trace_display_fit_page.h"
#include "traces/trace_docs.h"
#include "traces/trace_fft_page.h"
#include "traces/trace_grid_rows.h"
#include "traces/trace_param_info.h"
#include "traces/trace_readout_pages.h"
#include "traces/trace_view_base.h"
#include "uikit/small_controls.h"

class CRtmView;

// The real-time twins of the pages both windows share (their code in
// rtm_pages.cpp): each gives its template, the view and gRtmTrace.
class CRtmCurrenttrace : public CTraceCurrentPage {
 public:
  CRtmCurrenttrace();
};

class CRtmColor : public CTraceColourPage {
 public:
  CRtmColor();

 protected:
  ITraceColourView* ColourView() const override;
};

class CRtmComment : public CTraceComment {
 public:
  explicit CRtmComment(fw::CWnd* parent = nullptr);
};

// The parameter entries of the real-time trace's header (template 460).
class CRtmParamInfo : public CTraceParamInfo {
 public:
  explicit CRtmParamInfo(fw::CWnd* parent = nullptr);
};

// The reference-trace page (template 455). The reference sample under a
// cursor lies the shift before it, and every time is in whole ms.
class CRtmReferencetrace : public CTraceReferencePage {
 public:
  CRtmReferencetrace();
  bool ShowReadouts(int channel, bool analog) override;
};

// The display-fit page (template 456): a .V9R file as the reference trace,
// drawn from the real-time window's own overlay; the shown flag is also the
// view's reference-loaded flag.
class CRtmDisplayfit : public CTraceDisplayFitPage {
 public:
  CRtmDisplayfit();
  void SetReferenceShown(int shown) override;
  static STraceRefOverlay& RtmOverlay();
  void RefreshReferencePageNow() { RefreshReferencePage(); }

 protected:
  void RefreshOtherPages() override;
  void ClearParamEntries() override;
};

// The FFT page (template 457) of the real-time trace.
class CRtmFft : public CTraceFftPage {
 public:
  CRtmFft();
};

// The monitor-setting page (template 376): the time per screen (also while a
// trace runs), the sampling time with its measuring time, the channel counts
// and the samples recorded after the trigger (0..1000), the position reset
// and the Y optimisation. It edits the view's live configuration and its
// header copy, and the reference's while one is shown; every change of what
// is recorded asks the view first (12080 while samples are held).
class CRtmMonSetting : public fw::CDialog {
 public:
  CRtmMonSetting();
  bool OnInitDialog() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) override;
  void OnHScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) override;
  void OnOK() override {}
  void OnCancel() override {}

  static constexpr unsigned kPostMax = 1000;

  void Refresh();
  void ShowSettings();
  void FillCombos();
  // Locked while a trace runs: the time per screen and the two buttons stay.
  void EnableSettings(bool lock);
  void ApplyDisplay();
  bool IsDisplayPending() const { return m_bDisplayPending != 0; }
  void ClearDisplayPending() { m_bDisplayPending = 0; }
  // "%d [s]": 60000 samples at a sampling text, in whole seconds.
  static std::string MeasuringTimeText(const std::string& sampling);

  unsigned m_nPostTrigger = 0;
  std::uint8_t m_bDisplayPending = 0;
  bool m_bInSlider = false;

 private:
  CRtmView* View() const;
  void ShowMeasuringTime();
  void SetSlider(int value);
  void OnTimeAxis();
  void OnPositionReset();
  void OnSampling();
  void OnCounts(int changed);
  void OnPostTriggerEdit();
  // The pending flag around the display's rebuild, the graph and the display start.
  void RebuildDisplay();
};

// The mouse position in the graph as a sample or a horizontal-cursor level,
// with the edge the mouse is at: 0 none, 1 the left (top) edge, 2 the right
// (bottom) edge. `last` is the previous position (-1 unknown); it becomes
// max(position, 0).
struct SRtmXMap {
  int left = 0, right = 0;  // the plot area's edges in the graph, pixels
  int perScreen = 1;        // samples per screen
  int first = 0;            // the first shown sample
  int last = 0;             // the last sample
};
int RtmXToSample(const SRtmXMap& map, int x, int& last_x, int& edge);
// `height` the graph's plot height, `font_px` the height of its font.
int RtmYToLevel(int height, int font_px, int y, int& last_y, int& edge);

class CRtmView : public CTraceViewBase, public CRtmChannelConfig {
  FW_DECLARE_DYNCREATE(CRtmView)
 public:
  static constexpr fw::UINT_PTR kPollTimer = 1;
  static constexpr int kPageCount = 6;
  static constexpr int kBlinkTicks = 10;

  CRtmView();
  ~CRtmView() override;

  // ---- The framework's steps
  void OnInitialUpdate() override;
  void OnUpdate(fw::CView* sender, fw::LPARAM hint, fw::CObject* hint_object) override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  void OnTimer(fw::UINT_PTR id) override;
  void OnDestroy() override;

  // ---- CTraceViewBase: the real-time window's answers
  double SamplingMs() const override { return GetSamplingTime(); }
  double TimeAxisMs() const override { return RtmTimeAxisMs(T().config.time_axis_code); }
  bool Running() const override { return T().state != 0; }
  const TRACE_SIGNAL_SOURCE* LookupSignalSource(int code) const override {
    return CTraceChannelTables::LookupSignalSource(code);
  }
  // The flag slot 15 - position of the group record the group's low byte gives.
  bool GetFlagName(int group, int bit, std::string& name) const override {
    return CTraceChannelTables::GetFlagName(CTraceChannelHelper::ToByte(group), bit, name);
  }
  int SourcePlace(const TRACE_SIGNAL_SOURCE& source) const override {
    return static_cast<int>(&source - T().signalTable.data());
  }
  const CTraceChannelHelper& Channels() const override { return CTraceChannelTables::Channels(); }
  CTraceFileDoc* TraceDoc() const override { return GetRtmDoc(); }
  bool ReferenceShown() const override { return T().refShown != 0; }
  CTraceReadoutPage* CurrentPage() const override { return m_pCurrent; }
  CTraceReadoutPage* ReferencePage() const override { return m_pReference; }
  CTraceDisplayFitPage* DisplayFitPage() const override { return m_pDisplayFit; }
  std::vector<ITraceCursorPage*> CursorPages() const override;
  std::vector<TabPage> TabPages() const override;
  STraceGridHost GridHost() override;

  // ---- Operations of the pages and the document
  CRtmDoc* GetRtmDoc() const;
  void SetTraceShown(bool shown);
  // Asks 12080 while the header holds samples: false when the user cancels.
  bool ConfirmClearTrace();
  // New channel counts from the monitor-setting panel.
  void SetChannelCounts(int analog, int digital);
  // After a change of what is recorded: the block rebuilt, the trace reset,
  // and unless the grid sent it, the grid refilled.
  void ApplyChannelChange(fw::CWnd* sender);
  void ResetTrace();
  // The current-trace, FFT and display-fit panels shown again (and the reference panel).
  void RefreshPanels(bool with_reference);
  void RefreshChannelGrid(int row, int col) { FillChannelGrid(row, col); }
  // Columns 4 to 7 greyed (and the monitor-setting panel off) while a trace runs.
  void LockChannelSettings(bool lock);

  // ---- The graph
  void InitGraphStyle();
  void ApplyGraphChannels(bool stored_bank, bool skip_check, bool refresh);
  void UpdateGraphData();
  void ApplyDisplaySettings();
  void ClearGraph();
  void SetGraphUnits();
  void OnYOptimize() { if (!Running()) FitYAxes(); }
  // The trigger text of every row into the print information, the
  // configuration into the header copy.
  void SetPrintTriggerInfo();
  // The sample at the left of the graph into the header, the view and edit 1912.
  void SetDisplayStart(std::int64_t start, std::int64_t delta);
  void UpdateDisplayStart();
  // Scroll ranges and cursors after a trace ended or was stopped.
  void UpdateScrollRanges();
  // The data count the cursors and bars work on.
  std::uint32_t GetDataCount() const { return GetDisplayCount(); }
  // The samples of the current trace the graph draws to (the digital record's while digital rows exist).
  std::uint32_t RecordedCount() const;

  // ---- Printing and the print information
  // The page count: n samples (the digital count when the header's copy has
  // digital channels) of s ms over pages of w whole ms, rounded up.
  std::int32_t ComputePageCount() override;
  bool OnPreparePrinting(fw::CPrintInfo* info) override;
  // The ten names from the configuration and the tables into the
  // configuration and its header copy.
  void UpdateWaveNames() override;
  // The name of digital row `row` (1..10), shown in `wnd` when given.
  void SetDigitalName(int row, fw::CWnd* wnd);
  void SaveWaveNames(const std::string (&names)[kTraceChannelRows]);
  void ClearWaveNames();
  // Time stamp, time per screen, sampling time, conditions and trigger texts.
  void SetPrintInfo();
  // The print information in two message boxes (command 1864).
  void ShowPrintInfo();
  SWaveInf_Data m_printInfo{};
  // The printout's state under its own names (held by the shared base).
  std::int32_t& m_nPrintPages = m_nPageCount;
  std::int32_t& m_nPrintPage = m_nCurPage;
  std::int32_t& m_nPrintStartMs = m_nPrintStart;
  std::int32_t& m_nPrintEndMs = m_nPrintEnd;
  std::int32_t& m_nPrintRange = m_nPrintMode;
  std::array<std::string, kTraceChannelRows>& m_strWaveName = m_WaveNames.name;
  CRtmComment* m_pComment = nullptr;
  CRtmParamInfo* m_pParamInfo = nullptr;

  // ---- Dragging the cursors
  int XToSample(int x, int& edge);
  int YToLevel(int y, int& edge);
  void DragVertical(bool moving, int x, int kind, int moved) override;
  void DragHorizontal(bool moving, int y) override;
  // The time bar 1446: nothing while a trace runs or with one sample at most;
  // SB_LEFT and SB_ENDSCROLL move nothing; the first shown sample stays within the data.
  void ScrollTrace(fw::UINT code, int pos) override;

  // ---- The run
  int StartStopTrace();
  void StopPolling();
  bool OpenTraceLink();
  void CloseTraceLink();
  void BlinkIndicator(int mode);
  void ShowErrorCode(int code);
  void ReadAmpTraceOption();
  void TrimToTrigger(std::uint16_t position, int post);
  void FinishTraceHeader();
  bool LinkOpen() const { return m_bLinkOpen != 0; }
  int TransferMode() const;

  // ---- Controls and pages
  fw::CStatic m_wndIndicator;
  fw::CEdit m_wndStatus;
  CButtonST m_wndStartStop;
  CRtmMonSetting* m_pMonSetting = nullptr;
  CRtmCurrenttrace* m_pCurrent = nullptr;
  CRtmReferencetrace* m_pReference = nullptr;
  CRtmDisplayfit* m_pDisplayFit = nullptr;
  CRtmFft* m_pFft = nullptr;
  CRtmColor* m_pColour = nullptr;

  // ---- The run's state
  std::int32_t m_bLinkOpen = 0;
  std::int32_t m_bFirstDisplay = 0;
  std::uint32_t m_nLastCount = 0;
  std::uint16_t m_wTrcSts = 0, m_wTrgSts = 0, m_wTrgPos = 0, m_wTrgCh = 0;
  std::int16_t m_bTrgMarked = 0;
  std::int32_t m_nTimeAxisMs = 0;
  int m_nBlink = 0;
  bool m_bBlinkOther = false;
  SPrdAmpIdentity_Data m_szSysCond{};
  fw::CBitmap m_bmpIndicator, m_bmpIndicatorIdle;

 private:
  friend class CRtmViewAccess;
  SRtmTrace_Data& T() const { return CRtmChannelConfig::Trace(); }
  void FitFrame();
  void OnStartStop();
  void OnComment();
  void OnParamInfo();
  void OnViewSelect();
  void ShowRunControls();
  void SetStatus(int text_id);
  // START's steps.
  int StartTrace();
  int FailStart(int message);
  int RefusedChannelSetting() const;
  void ClearForNewRun();
  bool OpenCheckedTraceLink();
  int SetUpAmplifierTrace(const std::string& folder);
  bool BeginRecording();
  void StopTrace();
  void Poll();
  void EndTrace();
  void ErrorEnding();
  void TakeSnapshot();
  void ReleaseRun();
  void SaveCursorState();
  // A zero-filled area for every array the graph may draw while no trace holds one.
  std::vector<std::int16_t> zero_samples_;
  std::vector<std::uint8_t> zero_bits_;
};
