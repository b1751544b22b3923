/*
 * Runs the shell's main window and passes commands, timers, messages and the closing on to a frame
 * object that the plug-in supplies. The constructor maps the handlers, OnCreate builds menu and
 * status bar and then asks the plug-in for its object, and OnDestroy deletes that object. The
 * handlers are mapped before the object exists, so those that need it test plugin_frame_ at each
 * call. The plug-in writes to the status bar through two function pointers, whose static targets
 * find the window through g_frame.
 */
#include "platform/loader/shell_frame.h"

#include <algorithm>
#include <vector>

#include "platform/fw/app.h"
#include "platform/fw/doc.h"
#include "platform/fw/resources.h"
#include "platform/loader/commands.h"
#include "platform/loader/shell_app.h"
#include "platform/loader/transcript.h"

namespace motiq {

namespace {

CShellFrame* g_frame = nullptr;
CShellFrame* g_alive = nullptr;

using Frame = IF::IMainFrameDLL;

// A menu command that runs a slot without arguments, with the slot of its
// update request when it has one.
struct PlainCommand {
  fw::UINT id;
  void (Frame::*run)();
  // Null when the plug-in has no say in the state of the item; the readiness test still applies to
  // it.
  void (Frame::*update)(fw::CCmdUI*);
};

constexpr PlainCommand kPlainCommands[] = {
    {ID_SETUP_COMM, &Frame::OnSetupComm, nullptr},
    {ID_SETUP_AMPTYPE, &Frame::OnSetupAmpType, nullptr},
    {ID_SETUP_CONNECTION, &Frame::OnSetupConnection, &Frame::OnUpdateSetupConnection},
    {ID_SETUP_AMPID, &Frame::OnSetupAmpid, &Frame::OnUpdateSetupAmpid},
    {ID_SETUP_AMPSEARCH, &Frame::OnSetupAmpsearch, &Frame::OnUpdateSetupAmpsearch},
    {ID_SETUP_AMPNAME, &Frame::OnSetupAmpname, &Frame::OnUpdateSetupAmpname},
    {ID_SETUP_CONCHK, &Frame::OnSetupConchk, &Frame::OnUpdateSetupConchk},
    {ID_SETUP_COMMCHECK, &Frame::OnSetupCommCheck, nullptr},
    {ID_MENU_DEBUG, &Frame::OnMenuDebug, &Frame::OnUpdateDebug},
    {ID_MENU_PARALOADFAST, &Frame::OnMenuParaLoadFast, &Frame::OnUpdateParaLoadFast},
    {ID_CREATE_SDP, &Frame::OnCreateSdp, nullptr},
    {ID_CREATE_SYP, &Frame::OnCreateSyp, nullptr},
    {ID_CREATE_SCP, &Frame::OnCreateScp, &Frame::OnUpdateScp},
    {ID_CREATE_PLD, &Frame::OnCreatePld, &Frame::OnUpdatePld},
    {ID_CREATE_PVD, &Frame::OnCreatePvd, nullptr},
    {ID_TRIAL_FINETUNE, &Frame::OnTrialFineTune, &Frame::OnUpdateTrialFineTune},
    {ID_OBJECT_MONITOR, &Frame::OnObjectMonitor, &Frame::OnUpdateObjectMonitor},
    {ID_MON1_REALTIME, &Frame::OnMenuMon1Realtime, &Frame::OnUpdateRtm},
    {ID_MON1_HISTORICAL, &Frame::OnMenuMon1Historical, &Frame::OnUpdateHim},
    {ID_MON1_DETAIL, &Frame::OnMenuMon1Detail, &Frame::OnUpdateRtm},
    {ID_MENU_MON2, &Frame::OnMenuMon2, &Frame::OnUpdateMon2},
    {ID_VIEW_TOOLBAR_TRIAL, &Frame::OnViewToolbarTrial, &Frame::OnUpdateViewToolbarTrial},
    {ID_VIEW_INFO, &Frame::OnViewInfo, &Frame::OnUpdateViewInfo},
    {ID_TOOL_CAPACITY, &Frame::OnToolCapacity, &Frame::OnUpdateSana},
    {ID_TOOL_SHINDAN, &Frame::OnToolShindan, nullptr},
    {ID_RUN_WDL, &Frame::OnRunWDL, &Frame::OnUpdateWDL},
    {ID_CREATE_DGN_NOMOVE, &Frame::OnCreateDgnNomove, &Frame::OnUpdateNomove},
};

// Status bar panes: messages, station or route text, alarm text.
constexpr fw::UINT kIndicatorStation = 0xE7F0;
constexpr fw::UINT kIndicatorAlarm = 0xE7F1;
constexpr fw::UINT kIndicators[] = {fw::ID_SEPARATOR, kIndicatorStation, kIndicatorAlarm};

}  // namespace

// CommandReady is optional: a plug-in that leaves it null counts as ready for every command.
bool PluginCommandReady(const IF::PluginExports& plugin, fw::UINT id) {
  return !plugin.CommandReady || plugin.CommandReady(id);
}

CShellFrame* ShellFrame() { return g_frame; }
// Compares addresses and never reads through the pointer, so it may be asked about a frame that is
// already deleted.
bool ShellFrameObjectExists(const CShellFrame* frame) { return frame && g_alive == frame; }

// Keeps a reference to the exports, which must outlive the frame because the handlers and OnCreate
// read them later.
CShellFrame::CShellFrame(const IF::PluginExports& plugin) : plugin_(plugin) {
  g_alive = this;
  MapPluginCommands();
}

CShellFrame::~CShellFrame() {
  if (g_frame == this) g_frame = nullptr;
  if (g_alive == this) g_alive = nullptr;
}

void CShellFrame::MapPluginCommands() {
  // The handlers keep a pointer to their row of the constant table. GCC 12
  // under the sanitizers at -O1 still takes the member-pointer call through
  // that row for a read of uninitialised bytes (it sees neither a copy nor
  // the row initialised): a false report, silenced for these lines alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
  for (const PlainCommand& c : kPlainCommands) {
    const PlainCommand* row = &c;
    MapCommand(c.id, [this, row] {
      if (plugin_frame_) (plugin_frame_->*row->run)();
    });
    MapUpdate(c.id, [this, row](fw::CCmdUI* ui) {
      // The plug-in's slot runs first and the readiness test last, so an item the slot enabled is
      // still greyed when the plug-in is not ready for it.
      if (plugin_frame_ && row->update) (plugin_frame_->*row->update)(ui);
      if (!PluginCommandReady(plugin_, row->id)) ui->Enable(false);
    });
  }
#pragma GCC diagnostic pop
  MapCommandRange(ID_TRIAL_FIRST, ID_TRIAL_LAST, [this](fw::UINT id) {
    if (plugin_frame_) plugin_frame_->OnTrialDrvDlg(id);
  });
  MapUpdateRange(ID_TRIAL_FIRST, ID_TRIAL_LAST, [this](fw::CCmdUI* ui) {
    if (plugin_frame_) plugin_frame_->OnUpdateTrialDrvDlg(ui);
  });
  for (fw::UINT id : {ID_TOOL_VIZAROZI, ID_TOOL_DRAVIK})
    MapCommand(id, [this, id] {
      if (plugin_frame_) plugin_frame_->StartOfSelectedApplication(id);
    });
  // The plug-in has no main toolbar window: the command itself does nothing.
  MapCommand(ID_VIEW_TOOLBAR_MAIN, [] {});
  MapUpdate(ID_VIEW_TOOLBAR_MAIN, [this](fw::CCmdUI* ui) {
    if (plugin_frame_) plugin_frame_->OnUpdateViewToolbarMain(ui);
    if (!PluginCommandReady(plugin_, ID_VIEW_TOOLBAR_MAIN)) ui->Enable(false);
  });
  MapCommand(ID_HELP_INDEX, [this] {
    if (plugin_frame_) plugin_frame_->WinHelpA(0, fw::HELP_INDEX);
  });
  MapCommand(ID_VIEW_STATUS_BAR, [this] {
    if (status_.m_hWnd) {
      status_.ShowWindow(status_.IsWindowVisible() ? fw::SW_HIDE : fw::SW_SHOW);
      RecalcLayout();
    }
  });
  MapUpdate(ID_VIEW_STATUS_BAR, [this](fw::CCmdUI* ui) { ui->SetCheck(status_.m_hWnd && status_.IsWindowVisible()); });
  MapCommand(ID_WINDOW_CASCADE, [this] { Cascade(); });
  MapCommand(ID_WINDOW_TILE_HORZ, [this] { TileHorizontally(); });
  MapUpdate(ID_WINDOW_CASCADE, [this](fw::CCmdUI* ui) { ui->Enable(!GetChildFrames().empty()); });
  MapUpdate(ID_WINDOW_TILE_HORZ, [this](fw::CCmdUI* ui) { ui->Enable(!GetChildFrames().empty()); });
  MapMessage(WM_MOTIQ_TOOL_REQUEST, [this](fw::WPARAM w, fw::LPARAM l) -> fw::LRESULT {
    return plugin_frame_ ? plugin_frame_->ProsessMessage(w, l) : 0;
  });
}

bool CShellFrame::CreateShellWindow(const char* title) {
  // The framework places a window whose rectangle is all CW_USEDEFAULT.
  constexpr int d = fw::CW_USEDEFAULT;
  return CreateFrame(title, fw::WS_OVERLAPPEDWINDOW, fw::CRect(d, d, d, d), nullptr, 0);
}

// The order of the AppendMenu calls on menu_ is the order on the menu bar, so the plug-in's
// entries stand between File and Window.
void CShellFrame::BuildMenu() {
  menu_.CreateMenu();
  fw::CMenu file;
  file.CreatePopupMenu();
  file.AppendMenu(fw::MF_STRING, fw::ID_FILE_NEW, "新規作成(&N)...\tCtrl+N");
  file.AppendMenu(fw::MF_STRING, fw::ID_FILE_OPEN, "開く(&O)...\tCtrl+O");
  file.AppendMenu(fw::MF_STRING, fw::ID_FILE_CLOSE, "閉じる(&C)");
  file.AppendMenu(fw::MF_STRING, fw::ID_FILE_SAVE, "上書き保存(&S)\tCtrl+S");
  file.AppendMenu(fw::MF_STRING, fw::ID_FILE_SAVE_AS, "名前を付けて保存(&A)...");
  file.AppendMenu(fw::MF_SEPARATOR);
  file.AppendMenu(fw::MF_STRING, fw::ID_FILE_PRINT, "印刷(&P)...\tCtrl+P");
  file.AppendMenu(fw::MF_STRING, fw::ID_FILE_PRINT_PREVIEW, "印刷プレビュー(&V)");
  file.AppendMenu(fw::MF_SEPARATOR);
  file.AppendMenu(fw::MF_STRING, fw::ID_APP_EXIT, "アプリケーションの終了(&X)");
  menu_.AppendMenu(fw::MF_POPUP, &file, "ファイル(&F)");

  // The plug-in's popups, from its language module.
  fw::CMenu plugin;
  if (plugin.LoadMenu(IDR_PLUGIN_MENU)) {
    for (int i = 0; i < plugin.GetMenuItemCount(); ++i) {
      const std::string text = plugin.GetMenuString(static_cast<fw::UINT>(i), fw::MF_BYPOSITION);
      if (fw::CMenu* sub = plugin.GetSubMenu(i)) {
        menu_.AppendMenu(fw::MF_POPUP, sub, text.c_str());
      } else {
        const fw::UINT state = plugin.GetMenuState(static_cast<fw::UINT>(i), fw::MF_BYPOSITION);
        menu_.AppendMenu(state & fw::MF_SEPARATOR ? fw::MF_SEPARATOR : fw::MF_STRING,
                         plugin.GetMenuItemID(i), text.c_str());
      }
    }
  } else {
    Out().Line("motiq: the plug-in's language module has no menu " + std::to_string(IDR_PLUGIN_MENU));
  }

  fw::CMenu window;
  window.CreatePopupMenu();
  window.AppendMenu(fw::MF_STRING, ID_WINDOW_CASCADE, "重ねて表示(&C)");
  window.AppendMenu(fw::MF_STRING, ID_WINDOW_TILE_HORZ, "並べて表示(&T)");
  window.AppendMenu(fw::MF_SEPARATOR);
  window.AppendMenu(fw::MF_STRING, ID_VIEW_STATUS_BAR, "ステータス バー(&S)");
  menu_.AppendMenu(fw::MF_POPUP, &window, "ウィンドウ(&W)");

  fw::CMenu help;
  help.CreatePopupMenu();
  help.AppendMenu(fw::MF_STRING, ID_HELP_INDEX, "目次(&C)");
  help.AppendMenu(fw::MF_SEPARATOR);
  help.AppendMenu(fw::MF_STRING, fw::ID_APP_ABOUT, "バージョン情報(&A)...");
  menu_.AppendMenu(fw::MF_POPUP, &help, "ヘルプ(&H)");
  SetMenu(&menu_);
}

// Returning -1 makes the creation of the window fail. g_frame and the two status functions are set
// before CreateMainFrame, so text the plug-in writes while its object is being made already
// reaches the panes; in the other order it would be dropped.
int CShellFrame::OnCreate(fw::CREATESTRUCT* cs) {
  if (fw::CMDIFrameWnd::OnCreate(cs) == -1) return -1;
  BuildMenu();
  if (!status_.Create(this)) return -1;
  status_.SetIndicators(kIndicators, 3);
  status_.SetPaneInfo(1, kIndicatorStation, 0, 240);
  status_.SetPaneInfo(2, kIndicatorAlarm, 0, 120);
  status_.SetPaneText(0, fw::LoadString(fw::AFX_IDS_IDLEMESSAGE).c_str());
  RecalcLayout();
  g_frame = this;
  IF::srvUieStatusBarSetText = &CShellFrame::StatusBarSetText;
  IF::updateStatusBar = &CShellFrame::StatusBarRefresh;

  plugin_frame_ = plugin_.CreateMainFrame(this);
  if (!plugin_frame_) {
    Out().Line("motiq: the plug-in made no frame object");
    return -1;
  }
  // The result is only written to the transcript; the window is kept whatever the plug-in returns.
  const int rc = plugin_frame_->OnCreate(cs);
  Out().Line("OnCreate = " + std::to_string(rc));
  DrawMenuBar();
  return 0;
}

// Asks in turn and stops at the first refusal: the plug-in's SaveAllModified, the application's
// own, then OnClose of the plug-in's frame object, where any value but 0 refuses. If both saves
// succeed and OnClose returns 1, for example, the window and its documents stay open.
void CShellFrame::OnClose() {
  // A question asked during closing may let a second close request in; it is ignored while the
  // first is being decided.
  if (closing_) return;
  closing_ = true;
  auto* app = dynamic_cast<CShellApp*>(fw::AfxGetApp());
  bool stay = false;
  if (IF::IMotiqAppDLL* p = app ? app->Plugin() : nullptr) {
    const bool may_close = p->SaveAllModified();
    Out().Line(std::string("SaveAllModified = ") + (may_close ? "1" : "0"));
    stay = !may_close;
  }
  if (!stay && app && !app->SaveAllModified()) stay = true;
  if (!stay && plugin_frame_) {
    const int refused = plugin_frame_->OnClose();
    Out().Line("OnClose = " + std::to_string(refused));
    stay = refused != 0;
  }
  closing_ = false;
  if (stay) {
    Out().Line("close refused");
    return;
  }
  if (app) app->CloseAllDocuments(false);
  closed_ = true;
  DestroyWindow();
}

void CShellFrame::OnDestroy() {
  // The plug-in's frame object goes while the windows it owns still exist.
  if (plugin_frame_) {
    IF::IMainFrameDLL* f = plugin_frame_;
    // Cleared before the delete, so a timer, command or message that arrives while the destructor
    // runs finds null and not a half-destroyed object.
    plugin_frame_ = nullptr;
    delete f;
    Out().Line("frame object deleted");
  }
  // Calls made through these pointers from here on do nothing; they get empty functions and not
  // null, so the caller need not test them.
  IF::srvUieStatusBarSetText = [](const char*, int, unsigned) {};
  IF::updateStatusBar = [] {};
  if (g_frame == this) g_frame = nullptr;
  fw::CMDIFrameWnd::OnDestroy();
}

// A return of -1 means the plug-in does not take this timer, and it goes on to the framework. Only
// timers that the plug-in took are counted.
void CShellFrame::OnTimer(fw::UINT_PTR id) {
  if (plugin_frame_) {
    const int rc = plugin_frame_->OnTimer(id);
    if (rc != -1) {
      ++timer_counts_[id];
      return;
    }
  }
  fw::CMDIFrameWnd::OnTimer(id);
}

void CShellFrame::Cascade() {
  std::vector<fw::CMDIChildWnd*> children;
  for (fw::CMDIChildWnd* c : GetChildFrames())
    if (c->IsWindowVisible() && !c->IsIconic()) children.push_back(c);
  fw::CWnd* client = GetMDIClient();
  if (children.empty() || !client) return;
  // Each window as large as the area leaves with the others stepped above
  // it, so every caption and close button stays inside; with too many
  // windows for that the steps start again at the corner.
  constexpr int kStep = 24, kMinWidth = 240, kMinHeight = 160;
  const fw::CRect area = client->GetClientRect();
  const int n = static_cast<int>(children.size());
  // With an area of 800 by 600 and five windows the size is 704 by 504 and steps is 5: the offsets
  // run from 0 to 96 and the last window ends exactly at the area's edges. With thirty windows the
  // minimum 240 by 160 applies and steps is 19, so the twentieth is back at the corner.
  const int w = std::max(kMinWidth, area.Width() - kStep * (n - 1));
  const int h = std::max(kMinHeight, area.Height() - kStep * (n - 1));
  // The outer max keeps steps at 1 or more: an area 200 wide gives (200 - 240) / 24 = -1, plus 1
  // is 0, and the remainder taken in the loop below would divide by zero.
  const int steps = std::max(1, std::min((area.Width() - w) / kStep, (area.Height() - h) / kStep) + 1);
  // The active window last, on top.
  fw::CMDIChildWnd* active = MDIGetActive();
  // The other windows keep their order. Each is put on top as it is placed, so the last one placed
  // ends up in front.
  std::stable_partition(children.begin(), children.end(), [active](fw::CMDIChildWnd* c) { return c != active; });
  for (int i = 0; i < n; ++i) {
    fw::CMDIChildWnd* c = children[static_cast<std::size_t>(i)];
    if (c->IsZoomed()) c->ShowWindow(fw::SW_RESTORE);
    const int at = kStep * (i % steps);
    c->SetWindowPos(fw::HWND_TOP, at, at, std::min(w, area.Width()), std::min(h, area.Height()), fw::SWP_NOACTIVATE);
  }
}

void CShellFrame::TileHorizontally() {
  const std::vector<fw::CMDIChildWnd*> children = GetChildFrames();
  fw::CWnd* client = GetMDIClient();
  if (children.empty() || !client) return;
  const fw::CRect c = client->GetClientRect();
  // Integer division: seven windows in a height of 600 get 85 each, and the last 5 pixels at the
  // bottom stay free. The list is not empty here, so the divisor is at least 1.
  const int h = c.Height() / static_cast<int>(children.size());
  int y = 0;
  for (fw::CMDIChildWnd* child : children) {
    child->MoveWindow(0, y, c.Width(), h);
    y += h;
  }
}

// Static, because it is called through a plain function pointer. A call without a frame or status
// bar, or with a pane number the bar does not have, is dropped without a transcript line. Null
// text clears the pane.
void CShellFrame::StatusBarSetText(const char* text, int pane, unsigned flags) {
  CShellFrame* f = g_frame;
  if (!f || !f->status_.m_hWnd || pane < 0 || pane >= f->status_.GetCount()) return;
  f->status_.SetPaneText(pane, text ? text : "");
  Out().Line("status " + std::to_string(pane) + " [" + std::string(text ? text : "") + "]");
}

// Repaints the bar by marking it invalid and counts the request; calls that come without a window
// are not counted.
void CShellFrame::StatusBarRefresh() {
  CShellFrame* f = g_frame;
  if (!f || !f->status_.m_hWnd) return;
  ++f->status_refreshes_;
  f->status_.Invalidate();
}

}  // namespace motiq
