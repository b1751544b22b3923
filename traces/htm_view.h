#pragma once
// The historical trace view `CHtmView` (form 396): where the user chooses the
// signals of the amplifier's own 500-sample trace, arms it, and looks at what
// comes back. It holds the graph (1447) with its trace, cursor and label scroll
// bars, the channel grid (1966), six tab pages, the status field, the buttons
// START/STOP, screen copy, details, comment, parameter information, save and
// re-read, and the view selector of the trace window.
//
// What the real-time view shares with it (the graph and its set-up, the
// colours, the cursors and readouts, printing, the grid's common part, the
// pages and the details area) is its base CTraceViewBase
// (traces/trace_view_base.h). The trace and the configuration live in the
// shared state gHtmTrace (the view is gHtmTrace.view while it exists); the
// channel configuration, the tables and the parameter block come from
// CHtmChannelConfig. The view lives
// in the trace window's container document (sub-document 1 is its CHtmDoc).
//
// A run (START or re-read) arms the amplifier and starts one worker thread,
// which reads the trace into the engine's buffer and posts one completion
// message to the view; the view takes the finished read into gHtmTrace and
// displays it (a stopped or failed run keeps the trace shown), ends the run
// or, in normal mode, arms again. While a run is active (gHtmTrace.state 1 or 2) the
// view refuses everything that writes the trace or the configuration. All of
// the view runs on the user-interface thread; the worker touches no window.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fw/controls.h"
#include "platform/fw/view.h"
#include "platform/win/worker.h"
#include "traces/htm_config.h"
#include "traces/htm_pages.h"
#include "traces/trace_docs.h"
#include "traces/trace_grid_rows.h"
#include "traces/trace_view_base.h"
#include "uikit/small_controls.h"

class CHtmView : public CTraceViewBase, public CHtmChannelConfig {
  FW_DECLARE_DYNCREATE(CHtmView)
 public:
  // The worker's completion (wparam: kDone..., lparam: the engine's error code).
  static constexpr fw::UINT kTraceDoneMessage = fw::WM_USER + 2;
  static constexpr fw::WPARAM kDoneRead = 0, kDoneStopped = 1, kDoneFailed = 2;
  static constexpr fw::UINT_PTR kStatusTimer = 2;
  static constexpr int kPageCount = 6;

  CHtmView();
  ~CHtmView() override;

  // ---- The framework's steps
  void OnInitialUpdate() override;
  void OnUpdate(fw::CView* sender, fw::LPARAM hint, fw::CObject* hint_object) override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  void OnTimer(fw::UINT_PTR id) override;
  void OnDestroy() override;

  // ---- CTraceViewBase: the historical window's answers
  double SamplingMs() const override { return HtmSamplingMs(T().config.sampling_code); }
  double TimeAxisMs() const override;
  bool Running() const override { return Trace().state != 0; }
  const TRACE_SIGNAL_SOURCE* LookupSignalSource(int code) const override {
    return CHtmChannelConfig::LookupSignalSource(code);
  }
  bool GetFlagName(int group, int bit, std::string& name) const override {
    return CHtmChannelConfig::GetFlagName(group, bit, name);
  }
  int SourcePlace(const TRACE_SIGNAL_SOURCE& source) const override {
    return static_cast<int>(&source - T().signalTable.data());
  }
  const CTraceChannelHelper& Channels() const override { return CHtmChannelConfig::Channels(); }
  CTraceChannelHelper& Channels() { return CHtmChannelConfig::Channels(); }
  CTraceFileDoc* TraceDoc() const override { return GetHtmDoc(); }
  bool ReferenceShown() const override { return m_pDisplayFit && m_pDisplayFit->IsReferenceShown(); }
  CTraceReadoutPage* CurrentPage() const override { return m_pCurrent; }
  CTraceReadoutPage* ReferencePage() const override { return m_pReference; }
  CTraceDisplayFitPage* DisplayFitPage() const override { return m_pDisplayFit; }
  std::vector<ITraceCursorPage*> CursorPages() const override { return {m_pCurrent, m_pReference, m_pFft}; }
  std::vector<TabPage> TabPages() const override;
  STraceGridHost GridHost() override;

  // ---- The view (operations the pages, the document and the acquisition call)
  CHtmDoc* GetHtmDoc() const;
  // After a change of the configuration: the block rebuilt, the trace
  // cleared, and unless the grid sent it, the grid refilled.
  void ApplySettingChange(fw::CWnd* sender);
  void ClearTrace();
  // Asks 12080 while the view holds trace data: false when the user cancels.
  bool ConfirmClear();

  // ---- The acquisition
  int StartStop();
  void ReRead();
  void SetPrintTriggerInfo();
  bool LinkOpen() const { return m_bLinkOpen; }

  // ---- The graph
  void SetupGraph(bool suppress_error);
  void ApplyDisplaySettings();
  void ApplyColours();
  // The rows' names (CTraceViewBase::UpdateWaveNames) and the status of a trace read from a file.
  void SetWaveNames();

  // ---- Controls and pages
  fw::CStatic m_wndStatusIcon;
  fw::CEdit m_wndStatus;
  CButtonST m_wndStartStop;
  CHtmMonSetting* m_pMonSetting = nullptr;
  CHtmCurrenttrace* m_pCurrent = nullptr;
  CHtmReferencetrace* m_pReference = nullptr;
  CHtmDisplayfit* m_pDisplayFit = nullptr;
  CHtmFft* m_pFft = nullptr;
  CHtmColor* m_pColour = nullptr;
  CHtmDoc* m_pDoc = nullptr;

  // The run.
  bool m_bLinkOpen = false;
  std::uint16_t m_nTrgStatus = 0, m_nTrgChannel = 0, m_nTrgPosition = 0;
  std::uint32_t m_nLastShown = 0;
  std::string m_strAmpType;
  bool m_bTraceShown = false;   // a document update has shown a trace before the initial update
  bool m_bBlinkOn = false;
  fw::CBitmap m_bmpBlink, m_bmpIcon;

 protected:
  fw::LRESULT OnTraceDone(fw::WPARAM result, fw::LPARAM error);

 private:
  friend class CHtmViewAccess;
  // Initial update.
  void PlaceFrame();
  void ResetGraphData();
  void SetScrollRanges();
  void ShowRunControls(bool running);
  // Commands.
  void OnStartStopCommand();
  void OnReReadCommand();
  void OnComment();
  void OnParamInfo();
  void OnSelectView();
  // Acquisition.
  bool OpenLink();
  void CloseLink();
  int GiveUp(int message, const std::string& text = {});
  bool CheckAmplifier(std::string& message);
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

  SHtmTrace_Data& T() const { return Trace(); }
  win::WorkerThread worker_;
  // The configuration and header when the run's worker started: what a run that brings nothing leaves.
  TRACE_CHANNEL_CONFIG run_config_{};
  TRACE_FILE_HEADER run_header_{};
  // The worker's parameter snapshot (the worker writes it, the completion reads it).
  TRACE_FILE_HEADER snapshot_{};
  bool run_failed_ = false;  // the completion saw the read fail
  bool stop_sent_ = false;
};
