#pragma once
// The plug-in's side of the shell's multi-document frame: the test-run
// dialogs, the document windows of the plug-in's kinds, the outside tools, the
// safety loader's start, the frame's placement and its timers.
#include <array>
#include <memory>
#include <string>

#include "monitor/onc_trial_dlg.h"
#include "onc/connection_check.h"
#include "platform/fw/frame.h"
#include "platform/fw/object.h"
#include "platform/loader/motiqif.h"
#include "traces/trace_docs.h"

class CDbgSheet;
class CPrmInfoDlg;
class CPrmNewInfoDlg;
class CWDLComServer;

namespace V9 {

// The frame's timers on the shell's frame.
constexpr fw::UINT_PTR kTimerConnectionCheck = kConnectionCheckTimer;
constexpr fw::UINT_PTR kTimerAlarm = 219;
constexpr fw::UINT_PTR kTimerTool = 220;
constexpr fw::UINT kAlarmPeriodMs = 300;
constexpr fw::UINT kToolPeriodMs = 250;

// The global mutex of a running safety loader.
constexpr const char* kWardlokMutex = "Global\\WDLAppMutex";

// Text colours of the editor pages: normal, error, modified, reserved cell
// (red in the lowest byte); [CellColor] of "Motiq.INI" may replace them.
extern fw::COLORREF CellColorTable[4];

class CMainFrame : public fw::CObject, public IF::IMainFrameDLL {
  FW_DECLARE_DYNAMIC(CMainFrame)
 public:
  // Exported by name (plugin/exports.map).
  __attribute__((visibility("default"))) explicit CMainFrame(fw::CMDIFrameWnd* shell_frame);
  ~CMainFrame() override;

  // The frame object while it exists (null before and after).
  static CMainFrame* Instance();
  // Whether a menu command's window can open (the shell shows the others
  // disabled): a dialog whose template the language module lacks, or the main
  // tool bar, which does not exist, cannot.
  static bool CommandReady(fw::UINT id);
  fw::CMDIFrameWnd* ShellFrame() const { return frame_; }

  // ---- IF::IMainFrameDLL
  int OnCreate(fw::CREATESTRUCT* cs) override;
  int OnClose() override;
  void OnSetupAmpType() override;
  void OnSetupAmpTypeInitial() override;
  void OnSetupComm() override;
  void OnTrialDrvDlg(fw::UINT command) override;
  void OnUpdateTrialDrvDlg(fw::CCmdUI* ui) override;
  int switchToOffline() override;
  int switchToOnlineIfNeed() override;
  int switchToOnline() override;
  int getShownTrialDrvDlgCount() override;
  void toggleTrialDlg(COncTrialDrvDlg* dialog) override;
  void ChangeTrialDrvAmpId(int station) override;
  void OnCreateSdp() override;
  void OnCreateSyp() override;
  void OnCreateScp() override;
  void OnCreatePld() override;
  void OnCreatePvd() override;
  void createNewWindow(const char* ext) override;
  void OnSetupConnection() override;
  void OnUpdateSetupConnection(fw::CCmdUI* ui) override;
  void OnToolCapacity() override;
  int StartOfSelectedApplication(fw::UINT command) override;
  void OnToolShindan() override;
  void OnUpdateDebug(fw::CCmdUI* ui) override;
  void OnMenuDebug() override;
  void OnUpdateParaLoadFast(fw::CCmdUI* ui) override;
  void OnMenuParaLoadFast() override;
  int upload(int station, const char* ext) override;
  int checkSysCondition(void* unused) override;
  int OpenComPort() override;
  void CloseComPort() override;
  void OnUpdatePld(fw::CCmdUI* ui) override;
  void OnUpdateHim(fw::CCmdUI* ui) override;
  void OnUpdateRtm(fw::CCmdUI* ui) override;
  void OnUpdateMon2(fw::CCmdUI* ui) override;
  void OnUpdateSana(fw::CCmdUI* ui) override;
  void OnMenuMon1Historical() override;
  void OnMenuMon1Realtime() override;
  void OnMenuMon1Detail() override;
  void openRtm() override;
  void openHtm() override;
  void OnMenuMon2() override;
  void openMnt2() override;
  void OnViewToolbarTrial() override;
  void OnUpdateViewToolbarMain(fw::CCmdUI* ui) override;
  void OnUpdateViewToolbarTrial(fw::CCmdUI* ui) override;
  bool stopAllTrialDrv(bool unused) override;
  void modifyBackGround() override;
  void OnViewInfo() override;
  void OnUpdateViewInfo(fw::CCmdUI* ui) override;
  int OnTimer(fw::UINT_PTR id) override;
  int SendKeiroCommand(int mode) override;
  void resumeWindowSize(int show_command) override;
  void OnUpdateSetupConchk(fw::CCmdUI* ui) override;
  void OnSetupConchk() override;
  void OnSetupAmpid() override;
  void OnUpdateSetupAmpid(fw::CCmdUI* ui) override;
  void OnSetupAmpsearch() override;
  void OnUpdateSetupAmpsearch(fw::CCmdUI* ui) override;
  void OnSetupAmpname() override;
  void OnUpdateSetupAmpname(fw::CCmdUI* ui) override;
  void OnCreateDgnNomove() override;
  void OnUpdateNomove(fw::CCmdUI* ui) override;
  void OnSetupCommCheck() override;
  fw::LRESULT ProsessMessage(fw::WPARAM wparam, fw::LPARAM lparam) override;
  int ProsessAmpDataLoad() override;
  int ProsessAmpDataUpload() override;
  int ProsessAmpDataDownload() override;
  int ProsessAmpDataVerify() override;
  int SetCmdRetIni(int result) override;
  int FileOpenMessage() override;
  void WinHelpA(fw::UINT_PTR data, fw::UINT command) override;
  bool OnHelpInfo(fw::HELPINFO* info) override;
  void OnRunWDL() override;
  void OnUpdateWDL(fw::CCmdUI* ui) override;
  void OnTrialFineTune() override;
  void OnUpdateTrialFineTune(fw::CCmdUI* ui) override;
  void OnUpdateScp(fw::CCmdUI* ui) override;
  int HideAllTrialDlg() override;
  int ShowMessageWardlokRunning() override;
  int CloseAmpSetupDlgs() override;
  int IsShownAmpSetupDlgs() override;
  bool SetPlanixLinkageFileName(const char* name) override;
  int isFinetuningOpened() override;
  int isOthersOpened() override;
  // Whether the debug sheet is there and visible.
  bool DebugSheetShown() const;
  void OnObjectMonitor() override;
  void OnUpdateObjectMonitor(fw::CCmdUI* ui) override;
  int isSanaViewOpened() override;
  int isSanaOthersOpened() override;
  void Launch() override;

  // ---- Other operations
  CPrmInfoDlg* getPrmInfoDlg();
  CPrmNewInfoDlg* getPrmNewInfoDlg();
  int isWardlokRunning();
  int isDocumentOpened(const char* ext);
  void openTrace(TRACE_TYPE type);
  // Empty on purpose: the shell calls them, but there is no toolbar window and nothing for the other six to do.
  void OnViewToolbarMain() {}
  void LaunchTest() {}
  void OnSysColorChange() {}
  void updateStatusBar() {}
  void ChangeTargetQxNo() {}
  void createNewWindowMultiAxis() {}
  void ShowPlaniLinkagetErrMsg() {}

  // The test-run dialog of mode m (1 to 18), null when it could not be made.
  // It is made hidden when first asked for (its command, or its menu item's
  // state when the menu opens), not with the frame: the main window shows
  // without waiting for eighteen dialogs it does not show.
  COncTrialDrvDlg* TrialDlg(int mode);
  bool port_open() const { return port_open_; }
  // The safety loader's pipe server, from OnCreate to the destructor.
  CWDLComServer* WdlServer() const { return wdl_server_.get(); }

 private:
  // A new empty document of the plug-in's template for `ext`; null when none.
  fw::CDocument* NewWindow(const char* ext);
  // Warns when the kind is open already, else opens a new window of it.
  void SingleWindow(const char* ext);
  // Enabled while the template of `ext` exists and has no document.
  void EnableWhileNone(fw::CCmdUI* ui, const char* ext);
  // Timers 219 and 220 (main_frame_timers.cpp, tool_link.cpp).
  void OnAlarmTimer();
  void OnToolTimer();

  class Background;

  fw::CMDIFrameWnd* frame_;
  std::unique_ptr<Background> background_;
  std::array<COncTrialDrvDlg*, kTrialDlgCount> trial_{};
  std::array<bool, kTrialDlgCount> trial_tried_{};  // made once, or found it cannot be
  bool alarm_ = false;
  // The alarm watch's blink phase and the alarm pane's text last written.
  enum { kAlarmPaneEmpty = 0, kAlarmPaneShown = 1, kAlarmPaneBlanked = 2 };
  bool alarm_blink_ = false;
  int alarm_pane_ = kAlarmPaneEmpty;
  int port_lock_ = 0;
  bool port_open_ = false;
  bool ampname_created_once_ = false;
  // The parameter information window, made on its first request.
  CPrmNewInfoDlg* info_dlg_ = nullptr;
  std::unique_ptr<CWDLComServer> wdl_server_;
  CDbgSheet* dbg_sheet_ = nullptr;  // made on the first debug command
};

}  // namespace V9
