/*
 * Carries out the main window's commands on top of the MDI frame it is given. Menu commands reach
 * a document template by extension, a dialog or the online manager, and the matching update
 * handlers grey or check the items from the same state. Transfers go through OpenComPort and
 * CloseComPort, which hold the port lock between them. OnCreate sets up the safety loader's
 * server, the test-run host, the connection check and the cell colours. OnClose can refuse and
 * saves the window placement, and the destructor undoes the rest in a fixed order.
 */
#include "shell/main_frame.h"

#include <cstdlib>
#include <memory>

#include "analysis/analysis_docs.h"
#include "editors/editor_docs.h"
#include "editors/prm_new_info_dlg.h"
#include "link/amplifier/session.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/files/setup_files.h"
#include "link/texts/status_texts.h"
#include "monitor/dbg_sheet.h"
#include "onc/onc_manager.h"
#include "onc/stations.h"
#include "platform/fw/app.h"
#include "platform/fw/dc.h"
#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/view.h"
#include "platform/loader/commands.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "resources/mqd9/ids.h"
#include "shell/comm_check_dlg.h"
#include "shell/comm_setup_dlg.h"
#include "shell/file_dialogs.h"
#include "shell/main_frame_stations.h"
#include "shell/motiq_app.h"
#include "shell/setup_data.h"
#include "shell/wdl_com_server.h"
#include "trace/engine/trace_exports.h"
#include "uikit/uie_settings.h"

namespace V9 {

FW_IMPLEMENT_DYNAMIC(CMainFrame, fw::CObject)

fw::COLORREF CellColorTable[4] = {fw::RGB(0, 0, 0), fw::RGB(255, 0, 0), fw::RGB(0, 0, 255), fw::RGB(0, 128, 255)};

namespace {

// Set by the constructor and handed out by Instance; null before a main frame exists and after it
// is gone.
CMainFrame* g_main_frame = nullptr;

// The mutex shows that some loader runs, not who started it; OwnWardlokRunning adds that test.
bool WardlokRunning() { return win::NamedMutex::Exists(kWardlokMutex); }
// A safety loader that this tool started runs: it talks through this tool's
// channel alone. Another tool's loader is not this tool's to wait for.
bool OwnWardlokRunning(const CWDLComServer* server) { return server && server->LoaderStarted() && WardlokRunning(); }

// [Amp] VelOnly for the positioning command, read once.
bool VelOnly() {
  // Update handlers ask for this repeatedly, so the file is read once; a change to the key takes
  // effect at the next start of the program.
  static const bool vel_only = srvUieIniIntGet("Amp", "VelOnly", 0) != 0;
  return vel_only;
}

// Replaces only the first match and leaves the text as it is when there is none. The inserted text
// is not interpreted, so paths with percent signs are fine.
std::string ReplaceFirst(std::string text, const char* what, const std::string& with) {
  const std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, std::char_traits<char>::length(what), with);
  return text;
}

}  // namespace

// The multi-document area's window, taken over to paint the background tile.
class CMainFrame::Background : public fw::CWnd {
 public:
  Background() { tile_.LoadBitmap(mqd9::IDB_FRAME_BACKGROUND); }

  // Takes over WM_PAINT only when the tile was loaded; without it, and for all other messages, the
  // window behaves as before.
  fw::LRESULT WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) override {
    if (msg != fw::WM_PAINT || !tile_.Data()) return fw::CWnd::WindowProc(msg, wparam, lparam);
    // Has to be made even if nothing is drawn: it validates the update region, and without that
    // Windows would keep sending WM_PAINT.
    fw::CPaintDC dc(this);
    const fw::CSize size = tile_.GetBitmapDimension();
    const fw::CRect client = GetClientRect();
    // Tiles from the top left and lets the last row and column run past the edge. A 64 by 64 tile
    // in a 200 by 100 area is drawn at x 0, 64, 128, 192 and y 0, 64, eight times in all.
    for (int y = 0; y < client.bottom; y += size.cy)
      for (int x = 0; x < client.right; x += size.cx)
        dc.DrawBitmap(fw::CRect(x, y, x + size.cx, y + size.cy), tile_.Data(), fw::CRect(0, 0, size.cx, size.cy));
    return 0;
  }

 private:
  fw::CBitmap tile_;
};

CMainFrame::CMainFrame(fw::CMDIFrameWnd* shell_frame) : frame_(shell_frame) { g_main_frame = this; }

CMainFrame::~CMainFrame() {
  // The host's callbacks capture this object, so they are withdrawn before anything they use is
  // taken apart.
  SetTrialDlgHost({});
  for (COncTrialDrvDlg*& dlg : trial_) {
    if (dlg) {
      // The window goes before its object, so no message can reach a deleted dialog.
      if (dlg->m_hWnd) dlg->DestroyWindow();
      delete dlg;
    }
    dlg = nullptr;
  }
  delete info_dlg_;
  info_dlg_ = nullptr;
  delete dbg_sheet_;
  dbg_sheet_ = nullptr;
  // Gives the client window its own procedure back before the object behind the subclass is freed.
  if (background_ && background_->m_hWnd) background_->UnsubclassWindow();
  background_.reset();
  if (wdl_server_) {
    wdl_server_->Stop();
    wdl_server_->CloseLog();
    wdl_server_.reset();
  }
  DeleteStationDialogs();
  // Cleared only if it still points here, so a frame made later keeps its entry.
  if (g_main_frame == this) g_main_frame = nullptr;
}

CMainFrame* CMainFrame::Instance() { return g_main_frame; }

// Tells whether a command has what it needs: its dialog templates, or for the safety loader the
// program file. Commands that are not listed count as ready. Creating a document needs the
// amplifier type dialog as well, because that may follow the first one.
bool CMainFrame::CommandReady(fw::UINT id) {
  auto has = [](int dialog) { return fw::FindDialogTemplate(dialog) != nullptr; };
  switch (id) {
    case fw::ID_FILE_NEW: return has(mqd9::IDD_UIE_FILE_NEW) && has(mqd9::IDD_UIE_AMP_SEL);
    case motiq::ID_SETUP_AMPTYPE: return has(mqd9::IDD_UIE_AMP_SEL);
    case motiq::ID_CREATE_SDP:
    case motiq::ID_CREATE_SYP:
    case motiq::ID_CREATE_SCP:
    case motiq::ID_CREATE_PLD:
    case motiq::ID_CREATE_PVD: return has(mqd9::IDD_UIE_FILE_AMP) && has(mqd9::IDD_UIE_AMP_SEL);
    case motiq::ID_SETUP_COMM: return has(mqd9::IDD_UIE_COMM_SET);
    case motiq::ID_SETUP_COMMCHECK: return has(mqd9::IDD_UIE_COMM_CHECK);
    // The main tool bar does not exist.
    case motiq::ID_VIEW_TOOLBAR_MAIN: return false;
    case motiq::ID_RUN_WDL: return win::FileExists(win::ProgramFileFor(win::ProgramFolder(), "Wardlok.exe"));
    default: return true;
  }
}

COncTrialDrvDlg* CMainFrame::TrialDlg(int mode) {
  if (mode < 1 || mode > kTrialDlgCount) return nullptr;
  const auto i = static_cast<std::size_t>(mode - 1);
  if (!trial_tried_[i]) {
    // Marked before the attempt, so a dialog that cannot be made is tried once and stays null.
    // OnUpdateTrialDrvDlg comes through here on every update and would otherwise retry each time.
    trial_tried_[i] = true;
    trial_[i] = CreateTrialDrvDlg(mode, frame_);
  }
  return trial_[i];
}

// ---- Creation and closing -----------------------------------------------------

int CMainFrame::OnCreate(fw::CREATESTRUCT*) {
  wdl_server_ = std::make_unique<CWDLComServer>();
  // The server is up before the rest, as OnClose, isOthersOpened and OnRunWDL ask it about the
  // loader.
  wdl_server_->Start(frame_);
  theApp.ActivateApp();
  TrialDlgHost host;
  host.toggleTrialDlg = [this](COncTrialDrvDlg* dlg) { toggleTrialDlg(dlg); };
  host.getShownTrialDrvDlgCount = [this] { return getShownTrialDrvDlgCount(); };
  host.checkSysCondition = [this] { return checkSysCondition(nullptr); };
  SetTrialDlgHost(std::move(host));
  theApp.expandMenu(frame_ ? frame_->GetMenu() : nullptr);
  if (frame_) frame_->DrawMenuBar();
  theOncConnectionCheck.Init(frame_, &theOncManager);
  if (frame_) frame_->SetTimer(kTimerAlarm, kAlarmPeriodMs);
  static const char* const kCellKeys[4] = {"Normal", "Error", "Modified", "Reserved"};
  for (int i = 0; i < 4; ++i) {
    const std::string v = srvUieIniStringGet("CellColor", kCellKeys[i]);
    // The text is read as hexadecimal in COLORREF order, blue in the high byte: "FF" gives red and
    // "FF0000" blue. An empty entry keeps the default from the table.
    if (!v.empty()) CellColorTable[i] = static_cast<fw::COLORREF>(std::strtoul(v.c_str(), nullptr, 16));
  }
  // Hands out the table itself, not a copy, so the parameter cells use the colours just read.
  gPrmCellColors = CellColorTable;
  // Makes the information window early. A failure shows its message but does not stop the
  // creation; the next call tries again.
  getPrmNewInfoDlg();
  ampname_created_once_ = false;
  return 0;
}

// Returns 1 to refuse the close and 0 to let it go on. The refusal comes first, so a frame that
// stays open keeps its connection check timer.
int CMainFrame::OnClose() {
  if (OwnWardlokRunning(wdl_server_.get())) {
    srvUieMsgBoxId(mqd9::IDS_FRAME_SAFETY_LOADER_RUNNING, fw::MB_OK | fw::MB_ICONWARNING);
    return 1;
  }
  if (frame_) {
    frame_->KillTimer(kTimerConnectionCheck);
    if (frame_->IsZoomed()) {
      // For a maximized window only the flag is written; the last normal position and size stay in
      // the file.
      srvUieIniIntSet("Display", "MainWndZoomed", 1);
    } else {
      const fw::CRect r = frame_->GetWindowRect();
      srvUieIniIntSet("Display", "MainWndZoomed", 0);
      srvUieIniIntSet("Display", "MainWndX", r.left);
      srvUieIniIntSet("Display", "MainWndY", r.top);
      srvUieIniIntSet("Display", "MainWndW", r.Width());
      srvUieIniIntSet("Display", "MainWndH", r.Height());
    }
  }
  // Done here while the dialog still has its window; the destructor would be too late.
  if (info_dlg_ && info_dlg_->m_hWnd) info_dlg_->SaveLoadPosition(1);
  return 0;
}

// Undoes what OnClose stored. A maximized start, stored or asked for by the command line's show
// mode, skips the rectangle.
void CMainFrame::resumeWindowSize(int show_command) {
  if (!frame_) return;
  const int zoomed = srvUieIniIntGet("Display", "MainWndZoomed", 0);
  const int x = srvUieIniIntGet("Display", "MainWndX", -1);
  const int y = srvUieIniIntGet("Display", "MainWndY", -1);
  const int w = srvUieIniIntGet("Display", "MainWndW", 800);
  const int h = srvUieIniIntGet("Display", "MainWndH", 600);
  if (zoomed != 0 || show_command == fw::SW_SHOWMAXIMIZED) {
    frame_->ShowWindow(fw::SW_SHOWMAXIMIZED);
    return;
  }
  const int screen_w = fw::GetSystemMetrics(fw::SM_CXSCREEN);
  const int screen_h = fw::GetSystemMetrics(fw::SM_CYSCREEN);
  // The rectangle is taken whole or not at all. On a 1920 by 1080 screen x may be 0 to 1869 and y
  // 0 to 1029, so at least a corner stays reachable after a change of screen. The default -1 fails
  // the test, and the window keeps the place it already has.
  if (x >= 0 && y >= 0 && x < screen_w - 50 && y < screen_h - 50 && w >= 100 && h >= 100) frame_->MoveWindow(x, y, w, h);
  frame_->ShowWindow(fw::SW_SHOWNORMAL);
}

// ---- Test-run dialogs -----------------------------------------------------------

void CMainFrame::OnTrialDrvDlg(fw::UINT command) {
  // The command's distance from ID_TRIAL_BASE is the dialog's mode, counted from 1; TrialDlg gives
  // null for a mode out of range.
  if (COncTrialDrvDlg* dlg = TrialDlg(static_cast<int>(command) - static_cast<int>(motiq::ID_TRIAL_BASE)))
    toggleTrialDlg(dlg);
}

void CMainFrame::OnUpdateTrialDrvDlg(fw::CCmdUI* ui) {
  COncTrialDrvDlg* dlg = TrialDlg(static_cast<int>(ui->m_nID) - static_cast<int>(motiq::ID_TRIAL_BASE));
  ui->SetCheck(dlg && dlg->m_hWnd && dlg->IsWindowVisible() ? 1 : 0);
  // The skip feed is offered only while the last amplifier check is open; a
  // missing dialog can do nothing.
  const bool skip = ui->m_nID == motiq::ID_TRIAL_FIRST + 1;
  ui->Enable(dlg != nullptr && (!skip || theOncManager.IsAmpCheckOpen()));
}

// Counts by m_bShown, the same flag toggleTrialDlg goes by, not by what is visible on the screen.
int CMainFrame::getShownTrialDrvDlgCount() {
  int n = 0;
  for (const COncTrialDrvDlg* dlg : trial_)
    if (dlg && dlg->m_bShown) ++n;
  return n;
}

void CMainFrame::toggleTrialDlg(COncTrialDrvDlg* dialog) {
  if (!dialog) return;
  if (dialog->m_bShown) dialog->HideTrialDlg();
  else dialog->ShowTrialDlg();
}

// Stops the test runs of visible dialogs but leaves the dialogs open. The argument has no effect,
// and the result is true in every case.
bool CMainFrame::stopAllTrialDrv(bool) {
  for (COncTrialDrvDlg* dlg : trial_)
    if (dlg && dlg->m_hWnd && dlg->IsWindowVisible()) dlg->StopTrialDrv();
  return true;
}

// Stops at the first dialog that refuses to hide and returns 0; those hidden before it stay
// hidden.
int CMainFrame::HideAllTrialDlg() {
  for (COncTrialDrvDlg* dlg : trial_)
    if (dlg && dlg->m_bShown && !dlg->HideTrialDlg()) return 0;
  return 1;
}

// ---- Online and offline ---------------------------------------------------------

int CMainFrame::switchToOffline() { return theOncManager.SwitchToOffline(); }

// Only an amplifier known to be offline is switched back; an unknown state is left.
int CMainFrame::switchToOnlineIfNeed() { return theOncManager.IsOnline() == 0 ? switchToOnline() : 0; }

int CMainFrame::switchToOnline() { return theOncManager.SwitchToOnline(true); }

// ---- Document windows -------------------------------------------------------------

fw::CDocument* CMainFrame::NewWindow(const char* ext) {
  fw::CDocTemplate* t = theApp.getDocTemplate(ext);
  return t ? t->OpenDocumentFile(nullptr) : nullptr;
}

// For kinds that may have one window only: a second request gets a warning instead of a window.
void CMainFrame::SingleWindow(const char* ext) {
  fw::CDocTemplate* t = theApp.getDocTemplate(ext);
  if (t && !t->GetDocuments().empty()) {
    srvUieWarnBoxId(mqd9::IDS_FRAME_WINDOW_ALREADY_OPEN);
    return;
  }
  NewWindow(ext);
}

// The menu side of the same rule: the item is grey while a document of the kind is open or when
// the kind has no template.
void CMainFrame::EnableWhileNone(fw::CCmdUI* ui, const char* ext) {
  fw::CDocTemplate* t = theApp.getDocTemplate(ext);
  ui->Enable(t != nullptr && t->GetDocuments().empty());
}

int CMainFrame::isDocumentOpened(const char* ext) {
  fw::CDocTemplate* t = theApp.getDocTemplate(ext);
  return t && !t->GetDocuments().empty() ? 1 : 0;
}

void CMainFrame::OnCreateSdp() { createNewWindow(".V9P"); }
void CMainFrame::OnCreateSyp() { createNewWindow(".SYP"); }
void CMainFrame::OnCreateScp() { createNewWindow(".V9S"); }
void CMainFrame::OnCreatePld() { createNewWindow(".V9L"); }
void CMainFrame::OnCreatePvd() { createNewWindow(".V9V"); }

void CMainFrame::createNewWindow(const char* ext_arg) {
  // A copy, because a positioning window may turn into .V9V further down.
  std::string ext = ext_arg ? ext_arg : "";
  CUieFileAmpDlg source(frame_);
  // Preselects reading from the amplifier.
  source.SetChoice(2);
  if (source.DoModal() != fw::IDOK) return;
  switch (source.GetChoice()) {
    case 0: {
      // A .V9S document starts without asking for the amplifier type; every other kind asks, and
      // cancelling there creates nothing.
      if (!win::Cp932EqualsNoCase(ext, ".V9S")) {
        CUieAmpSelDlg amp(frame_);
        const bool positioning = win::Cp932EqualsNoCase(ext, ".V9L");
        if (positioning) {
          amp.AddDisabledTypes(kAmpSelPositioningMask);
          amp.SetPositioningOnly(true);
        }
        if (amp.DoModal() != fw::IDOK) return;
        if (positioning) {
          // The dialog returns no type, only writes it to the setup record, so the record is read
          // back. IDC_AMPSEL_TQ stores model kind 0 and gives a .V9V window; IDC_AMPSEL_TX stores
          // 2 and stays with .V9L.
          SPrdSup_Data setup;
          srvPrd_Set_Rd(setup);
          if (setup.ModelKind == 0) ext = ".V9V";
        }
      }
      NewWindow(ext.c_str());
      break;
    }
    case 1:
      theApp.openFileSel(ext.c_str());
      break;
    case 2:
      // A negative station means there is no current amplifier to read from, and the command ends
      // quietly.
      if (const int station = srvPrd_CurAmpKyoku_Rd(); station >= 0) upload(station, ext.c_str());
      break;
    default:
      break;
  }
}

// Returns 0 when a document opened or the fault was already shown, and -20 when nothing opened.
// The activity bit is set for the whole call, so a new way out has to clear it as well.
int CMainFrame::upload(int station, const char* ext_arg) {
  gwCommActivity |= kCommToolUpload;
  std::string ext = ext_arg ? ext_arg : "";
  int result = -20;
  int layout = 0;
  // The connected amplifier decides between the two positioning layouts, and that has to be known
  // before the template is looked up.
  if (win::Cp932EqualsNoCase(ext, ".V9L")) {
    layout = checkSysCondition(nullptr);
    if (layout == 1) ext = ".V9V";
  }
  if (layout == -1) {
    result = 0;  // the failure was shown
  } else if (fw::CDocTemplate* t = theApp.getDocTemplate(ext.c_str()); t && gnUploadStation < 0) {
    // The new document reads itself from this station.
    gnUploadStation = station;
    const fw::CDocument* doc = t->OpenDocumentFile(nullptr);
    gnUploadStation = -1;
    if (doc) result = 0;
  }
  gwCommActivity &= static_cast<std::uint16_t>(~kCommToolUpload);
  return result;
}

// Reads the connected amplifier's system condition and stores its type in the setup record as a
// side effect. Returns 1 for the second layout, 0 for the other and -1 on failure, with the
// message already shown.
int CMainFrame::checkSysCondition(void*) {
  if (!OpenComPort()) return -1;
  std::uint8_t cond[kOncSysConditionSize] = {};
  if (Onc_SysCondition_Rd(srvPrd_CurAmpKyoku_Rd(), kOncSysConditionSize, cond) != kOncSuccess) {
    // The port is released before the message box, so the lock is not held while the box waits for
    // the user.
    CloseComPort();
    srvUieMsgBoxId(mqd9::IDS_FRAME_LINK_FAULT, fw::MB_OK | fw::MB_ICONINFORMATION);
    return -1;
  }
  // Model kind, amplifier kind, motor and encoder of the connected amplifier.
  const PrdSysCondition c = PrdSysCondition::Decode(cond);
  srvPrd_SetKisyu_Wt2(c.ModelKind, c.AmpCode13, c.MotorCode9, c.MotorCode12);
  const int second_layout = c.SecondLayout() ? 1 : 0;
  CloseComPort();
  return second_layout;
}

void CMainFrame::OnToolCapacity() { SingleWindow(".V9B"); }
void CMainFrame::OnUpdateSana(fw::CCmdUI* ui) { EnableWhileNone(ui, ".V9B"); }
void CMainFrame::OnUpdateHim(fw::CCmdUI* ui) { EnableWhileNone(ui, ".V9H"); }
void CMainFrame::OnUpdateRtm(fw::CCmdUI* ui) { EnableWhileNone(ui, ".V9R"); }
void CMainFrame::OnUpdateMon2(fw::CCmdUI* ui) { EnableWhileNone(ui, ".MN2"); }
void CMainFrame::OnUpdatePld(fw::CCmdUI* ui) { ui->Enable(!VelOnly()); }
void CMainFrame::OnMenuMon1Historical() { openTrace(TRACE_TYPE_HISTORICAL); }
void CMainFrame::OnMenuMon1Realtime() { openTrace(TRACE_TYPE_REALTIME); }
void CMainFrame::OnMenuMon1Detail() { openTrace(TRACE_TYPE_REALTIME); }
void CMainFrame::openRtm() { SingleWindow(".V9R"); }
void CMainFrame::openHtm() { SingleWindow(".V9H"); }
void CMainFrame::OnMenuMon2() { openMnt2(); }

// Opens the window if there is none; an existing one is only restored when it is minimized.
void CMainFrame::openMnt2() {
  fw::CDocTemplate* t = theApp.getDocTemplate(".MN2");
  if (!t) return;
  if (t->GetDocuments().empty()) {
    t->OpenDocumentFile(nullptr);
    return;
  }
  if (fw::CView* view = t->GetDocuments().front()->GetFirstView())
    if (fw::CFrameWnd* f = view->GetParentFrame(); f && f->IsIconic()) f->ShowWindow(fw::SW_RESTORE);
}

void CMainFrame::openTrace(TRACE_TYPE type) {
  // The trace window is one window that shows either trace.
  fw::CDocTemplate* t = theApp.getDocTemplate("");
  if (!t) return;
  if (!t->GetDocuments().empty()) {
    fw::CDocument* doc = t->GetDocuments().front();
    // An open trace window is switched to the requested type and brought forward, rather than
    // opening a second one.
    if (auto* trace = dynamic_cast<CTraceDoc*>(doc)) trace->SetTraceType(type);
    if (fw::CView* view = doc->GetFirstView())
      if (fw::CFrameWnd* f = view->GetParentFrame()) f->ActivateFrame();
    return;
  }
  if (auto* trace = dynamic_cast<CTraceDoc*>(t->OpenDocumentFile(nullptr))) trace->SetTraceType(type);
}

void CMainFrame::OnCreateDgnNomove() { NewWindow(".NMV"); }
void CMainFrame::OnUpdateNomove(fw::CCmdUI* ui) { EnableWhileNone(ui, ".NMV"); }
void CMainFrame::OnTrialFineTune() { NewWindow(".V9FT"); }
void CMainFrame::OnUpdateTrialFineTune(fw::CCmdUI* ui) { EnableWhileNone(ui, ".V9FT"); }
void CMainFrame::OnObjectMonitor() { NewWindow(".V9O"); }
void CMainFrame::OnUpdateObjectMonitor(fw::CCmdUI* ui) { EnableWhileNone(ui, ".V9O"); }
int CMainFrame::isFinetuningOpened() { return isDocumentOpened(".V9FT"); }
int CMainFrame::isSanaViewOpened() { return isDocumentOpened(".V9B"); }
int CMainFrame::isSanaOthersOpened() { return isDocumentOpened(".V9R") || isDocumentOpened(".V9H") ? 1 : 0; }

// Lists the kinds that count as open windows here; .SYP, .V9FT and .V9O are not among them. The
// tool's own loader, a visible debug sheet and shown test-run dialogs count too.
int CMainFrame::isOthersOpened() {
  static const char* const kOthers[] = {".V9R", ".V9H", ".MN2", ".V9P", ".V9V", ".V9L", ".V9S", ".V9B", ".NMV"};
  for (const char* ext : kOthers)
    if (isDocumentOpened(ext)) return 1;
  if (OwnWardlokRunning(wdl_server_.get()) || DebugSheetShown()) return 1;
  return getShownTrialDrvDlgCount() > 0 ? 1 : 0;
}

// ---- Setup dialogs ------------------------------------------------------------------

void CMainFrame::OnSetupAmpType() {
  CUieAmpSelDlg amp(frame_);
  amp.DoModal();
}

void CMainFrame::OnSetupAmpTypeInitial() {
  CUieAmpSelDlg amp(frame_);
  // The result is dropped: whether skipped, cancelled or confirmed, the program goes on with what
  // the setup record holds.
  amp.ShowIfNeeded();
}

void CMainFrame::OnUpdateSetupConchk(fw::CCmdUI* ui) {
  ui->SetCheck(theOncConnectionCheck.IsEnabled() ? 1 : 0);
  ui->Enable(true);
}

void CMainFrame::OnSetupConchk() { theOncConnectionCheck.SetEnabled(!theOncConnectionCheck.IsEnabled(), true); }

// The station commands are in main_frame_stations.cpp.
void CMainFrame::OnSetupComm() {
  CUieCommSetDlg dlg(frame_);
  if (dlg.DoModal() != fw::IDOK) return;
  // The dialog has already written the setup file; this brings the copy in memory into line. The
  // baud rate is taken as a code, because an index means different rates on different routes.
  theSetup.ComIndex = dlg.com_index();
  theSetup.BaudCode = dlg.baud_code();
  theSetup.RetryCount = dlg.retry();
  theSetup.TimeOut = dlg.timeout();
}

void CMainFrame::OnSetupCommCheck() {
  CUieCommCheckDlg dlg(frame_);
  dlg.DoModal();
}

// ---- Debug sheet, fast load, information window, toolbars -----------------------------

bool CMainFrame::DebugSheetShown() const { return dbg_sheet_ && dbg_sheet_->m_hWnd && dbg_sheet_->IsWindowVisible(); }

void CMainFrame::OnUpdateDebug(fw::CCmdUI* ui) {
  ui->SetCheck(DebugSheetShown() ? 1 : 0);
  ui->Enable(true);
}

// The sheet is made once and lives until the main frame goes; the command
// shows and hides it.
void CMainFrame::OnMenuDebug() {
  // Also true when the object is left over from a window that was destroyed; that object is freed
  // and a new sheet made.
  if (!dbg_sheet_ || !dbg_sheet_->m_hWnd) {
    delete dbg_sheet_;
    dbg_sheet_ = new CDbgSheet(frame_);
    if (!dbg_sheet_->Create(frame_)) {
      delete dbg_sheet_;
      // Reset to null so that the next command tries again and the destructor does not delete it
      // twice.
      dbg_sheet_ = nullptr;
      srvUieWarnBoxId(mqd9::IDS_FRAME_OUT_OF_RESOURCES);
      return;
    }
    dbg_sheet_->ShowWindow(fw::SW_SHOW);
    return;
  }
  dbg_sheet_->ShowWindow(dbg_sheet_->IsWindowVisible() ? fw::SW_HIDE : fw::SW_SHOW);
}

void CMainFrame::OnViewInfo() {
  if (CPrmNewInfoDlg* dlg = getPrmNewInfoDlg()) dlg->ShowWindow(fw::SW_SHOW);
}

void CMainFrame::OnUpdateViewInfo(fw::CCmdUI* ui) {
  // Looks at the member instead of calling getPrmNewInfoDlg, which could create the window or show
  // its error during a menu update.
  const bool visible = info_dlg_ && info_dlg_->m_hWnd && info_dlg_->IsWindowVisible();
  ui->SetCheck(visible ? 1 : 0);
  fw::CMDIChildWnd* child = frame_ ? frame_->MDIGetActive() : nullptr;
  // Stays enabled while the window is visible; otherwise a parameter editor has to be the active
  // child.
  ui->Enable(visible || (child && dynamic_cast<CPrmNewEditDoc*>(child->GetActiveDocument()) != nullptr));
}

// The older information window has no part in this system.
CPrmInfoDlg* CMainFrame::getPrmInfoDlg() { return nullptr; }

// Makes the window at the first call and keeps it. The pointer is stored only after Create has
// worked, so a failed attempt is freed and the next call starts afresh.
CPrmNewInfoDlg* CMainFrame::getPrmNewInfoDlg() {
  if (info_dlg_) return info_dlg_;
  auto dlg = std::make_unique<CPrmNewInfoDlg>();
  if (!dlg->Create(frame_)) {
    srvUieMsgBoxId(mqd9::IDS_FRAME_INFO_WINDOW_FAILED, fw::MB_OK | fw::MB_ICONINFORMATION);
    return nullptr;
  }
  dlg->SaveLoadPosition(0);
  info_dlg_ = dlg.release();
  return info_dlg_;
}

void CMainFrame::OnUpdateParaLoadFast(fw::CCmdUI* ui) { ui->SetCheck(theApp.isParaLoadFast() ? 1 : 0); }
void CMainFrame::OnMenuParaLoadFast() { theApp.WriteParaLoadFast(!theApp.isParaLoadFast()); }
void CMainFrame::OnUpdateScp(fw::CCmdUI* ui) { ui->Enable(false); }

// There is no trial toolbar and no main toolbar window.
void CMainFrame::OnViewToolbarTrial() {}
void CMainFrame::OnUpdateViewToolbarMain(fw::CCmdUI*) {}
void CMainFrame::OnUpdateViewToolbarTrial(fw::CCmdUI*) {}

// Works once: later calls return while the background is in place. If subclassing fails the object
// is dropped, and another call may try again.
void CMainFrame::modifyBackGround() {
  fw::CWnd* client = frame_ ? frame_->GetMDIClient() : nullptr;
  if (!client || background_) return;
  auto background = std::make_unique<Background>();
  if (!background->SubclassWindow(client->m_hWnd)) return;
  background_ = std::move(background);
  background_->Invalidate();
}

// ---- The port ------------------------------------------------------------------------

int CMainFrame::OpenComPort() {
  // The lock is taken before the port is opened and kept on success. Every call that returns 1
  // therefore needs one CloseComPort, while a call that returns 0 must not have one.
  TrgComPortLock(&port_lock_);
  const int st = TrgNetOpen();
  if (st == 0) {
    port_open_ = true;
    return 1;
  }
  // Unlocked before the warning, so the port is free while the box is open.
  TrgComPortUnLock(port_lock_);
  char text[600];
  srvPrd_ErrMsg_Rd(static_cast<OncStatus>(st), static_cast<int>(sizeof text), text);
  srvUieWarnBox(text);
  return 0;
}

// Closes in the reverse order of OpenComPort: the port first, then the lock, so nobody gets the
// lock while the port is still in use here.
void CMainFrame::CloseComPort() {
  TrgNetClose();
  TrgComPortUnLock(port_lock_);
  port_open_ = false;
}

// ---- The programming tool's transfers ------------------------------------------------

// The tool's own transfers are not carried out; its end message still goes out.
int CMainFrame::ProsessAmpDataUpload() { return 1; }
int CMainFrame::ProsessAmpDataDownload() { return 1; }
int CMainFrame::ProsessAmpDataVerify() { return 1; }
int CMainFrame::SetCmdRetIni(int) { return 0; }

// The file to open comes through [Motiq] OpenFile. With no path there the window is only brought
// to the front.
int CMainFrame::FileOpenMessage() {
  const std::string path = srvUieIniStringGet("Motiq", "OpenFile");
  fw::CWinApp* host = theApp.Host();
  if (!path.empty() && host) host->OpenDocumentFile(path.c_str());
  if (host && host->GetMainWnd()) host->GetMainWnd()->SetForegroundWindow();
  return 0;
}

// ---- Help ---------------------------------------------------------------------------------

void CMainFrame::WinHelpA(fw::UINT_PTR, fw::UINT command) {
  const std::string name = fw::LoadString(mqd9::IDS_FRAME_HELP_FILE);
  if (fw::CWinApp* app = fw::AfxGetApp()) app->m_pszHelpFilePath = name;
  // Modes (menus, drags) end before the help shows.
  if (frame_) {
    frame_->SendMessage(fw::WM_CANCELMODE);
    frame_->SendMessageToDescendants(fw::WM_CANCELMODE);
    // The frame may sit inside another window, whose menus and drags have to end as well.
    if (fw::CWnd* top = frame_->GetTopLevelParent(); top && top != frame_) {
      top->SendMessage(fw::WM_CANCELMODE);
      top->SendMessageToDescendants(fw::WM_CANCELMODE);
    }
  }
  if (fw::CWnd* capture = fw::CWnd::GetCapture()) capture->SendMessage(fw::WM_CANCELMODE);
  const std::string path = win::PathJoin(win::ProgramFolder(), name);
  if (!win::FileExists(path)) {
    srvUieMsgBox(ReplaceFirst("Not Exist Html Help File\n\n   File Path [ %s ]", "%s", path).c_str(),
                 fw::MB_OK | fw::MB_ICONWARNING);
    return;
  }
  // Commands 1 and 3 open the file at its contents; other commands have no page to show.
  if (command == fw::HELP_CONTEXT || command == fw::HELP_INDEX)
    fw::ShowHelpFile(frame_ ? frame_->m_hWnd : 0, path, command);
}

bool CMainFrame::OnHelpInfo(fw::HELPINFO* info) {
  // Adds 0x10000 to the control's id to form the help topic: id 1001 (0x3E9) becomes 0x103E9. Ids
  // of 0 or less and id 9 ask for nothing, yet the request still counts as handled.
  if (info && info->iCtrlId > 0 && info->iCtrlId != 9)
    if (fw::CWinApp* app = fw::AfxGetApp())
      app->WinHelp(static_cast<fw::UINT_PTR>(info->iCtrlId) | 0x10000, fw::HELP_CONTEXT);
  return true;
}

// ---- Outside programs and the safety loader ----------------------------------------------

int CMainFrame::StartOfSelectedApplication(fw::UINT command) {
  const char* exe = nullptr;
  int missing_text = 0, failed_text = 0;
  if (command == motiq::ID_TOOL_VIZAROZI) {
    exe = "Vizarozi.exe";
    missing_text = mqd9::IDS_FRAME_SIZING_NOT_STARTED;
    failed_text = mqd9::IDS_FRAME_SIZING_NOT_INSTALLED;
  } else if (command == motiq::ID_TOOL_DRAVIK) {
    exe = "Dravik.exe";
    missing_text = mqd9::IDS_FRAME_DIAGNOSIS_NOT_STARTED;
    failed_text = mqd9::IDS_FRAME_DIAGNOSIS_NOT_INSTALLED;
  } else {
    return -1;
  }
  const auto program = win::RegistryReadString(
      std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exe, "");
  if (!program || program->empty()) {
    srvUieMsgBoxId(static_cast<fw::UINT>(missing_text), fw::MB_OK | fw::MB_ICONWARNING);
    return -1;
  }
  if (!win::StartProgram(win::PathFolder(*program), win::PathFileName(*program))) {
    srvUieMsgBox(ReplaceFirst(fw::LoadString(failed_text), "%s", *program).c_str(), fw::MB_OK | fw::MB_ICONWARNING);
    return -2;
  }
  return 0;
}

void CMainFrame::OnToolShindan() { srvUieMsgBoxId(mqd9::IDS_FRAME_NOT_SUPPORTED, fw::MB_OK | fw::MB_ICONINFORMATION); }

void CMainFrame::OnRunWDL() {
  // Only the tool that serves the channel starts a loader; one started from
  // here would reach the amplifier of the tool that serves it.
  if (!wdl_server_ || !wdl_server_->Serving()) {
    srvUieMsgBoxId(mqd9::IDS_FRAME_SAFETY_CHANNEL_ELSEWHERE, fw::MB_OK | fw::MB_ICONWARNING);
    return;
  }
  wdl_server_->StartLoader(win::ProgramFolder());
}

// Greyed while any loader runs, whoever started it, whereas closing the frame is refused only for
// this tool's own.
void CMainFrame::OnUpdateWDL(fw::CCmdUI* ui) { ui->Enable(!WardlokRunning()); }

int CMainFrame::isWardlokRunning() { return OwnWardlokRunning(wdl_server_.get()) ? 1 : 0; }

// Returns 1 after showing the warning, so a caller can ask and report in one step and give up on
// 1.
int CMainFrame::ShowMessageWardlokRunning() {
  if (!OwnWardlokRunning(wdl_server_.get())) return 0;
  srvUieMsgBoxId(mqd9::IDS_FRAME_SAFETY_LOADER_RUNNING, fw::MB_OK | fw::MB_ICONWARNING);
  return 1;
}

bool CMainFrame::SetPlanixLinkageFileName(const char*) { return false; }

void CMainFrame::Launch() {}

}  // namespace V9
