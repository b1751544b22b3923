/*
 * Implements frame windows with their status bar, the multi-document frame and its children, and
 * the splitter. Creating a frame's window runs OnCreate, which builds the view or the MDI client
 * and lays it out; InitialUpdateFrame comes later, once the document has content, and picks the
 * active view, sends the first updates and shows the frame. The active view and the active child
 * are kept as window handles and looked up at each use. Commands go down to the active child and
 * view first and then back out to the frame and the application. Closing a frame asks its document
 * first, and a destroyed frame deletes itself.
 */
#include "platform/fw/frame.h"

#include <algorithm>

#include "platform/fw/app.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/doc.h"
#include "platform/fw/input.h"
#include "platform/fw/loop.h"
#include "platform/fw/resources.h"
#include "platform/fw/view.h"

namespace fw {

using detail::Lookup;
using detail::WindowState;

FW_IMPLEMENT_DYNAMIC(CStatusBar, CWnd)
FW_IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
FW_IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
FW_IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)
FW_IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

CFrameWnd* CWnd::GetParentFrame() const {
  return detail::OnUi([&]() -> CFrameWnd* {
    // The search starts at the parent, so a frame does not find itself. It climbs only through
    // child windows: a window that is not a child ends the walk, even if it has an owner.
    for (WindowState* p = ws_ ? Lookup(ws_->IsChild() ? ws_->parent : 0) : nullptr; p;
         p = p->IsChild() ? Lookup(p->parent) : nullptr) {
      CWnd* w = p->object;
      if (w && w->IsFrameWnd()) return static_cast<CFrameWnd*>(w);
    }
    return nullptr;
  });
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  // Starts from the window itself when it is a frame, then climbs from frame to frame; an MDI
  // child leads to the main frame this way.
  CFrameWnd* f = IsFrameWnd() ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this)) : GetParentFrame();
  while (f)
    if (CFrameWnd* up = f->GetParentFrame()) f = up;
    else break;
  return f;
}

namespace {
// Without a line break, find gives npos and substr returns the whole string.
std::string FirstPart(const std::string& s) { return s.substr(0, s.find('\n')); }
}  // namespace

// ---- CStatusBar

bool CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  if (!parent) return false;
  const CRect c = parent->GetClientRect();
  if (!CreateKind(WndKind::kStatusBar, 0, "", style | WS_CHILD, CRect(0, c.bottom - kHeight, c.right, c.bottom), parent, id))
    return false;
  // RecalcLayout finds the bar by AFX_IDW_STATUS_BAR, so a bar made with another id is not placed
  // by the frame.
  if (parent->IsFrameWnd()) static_cast<CFrameWnd*>(parent)->RecalcLayout();
  return true;
}

bool CStatusBar::SetIndicators(const UINT* ids, int count) {
  panes_.clear();
  for (int i = 0; i < count; ++i) {
    Pane p;
    p.id = ids[i];
    // For other panes the id is also the number of the string that gives their first text.
    if (p.id != ID_SEPARATOR) p.text = LoadString(static_cast<int>(p.id));
    p.width = p.id == ID_SEPARATOR ? -1 : 50;
    panes_.push_back(std::move(p));
  }
  detail::Changed(this, Change::kItems);
  return true;
}

bool CStatusBar::SetPaneText(int index, const char* text, bool) {
  return detail::OnUi([&] {
    if (index < 0 || index >= static_cast<int>(panes_.size())) return false;
    panes_[static_cast<std::size_t>(index)].text = text ? text : "";
    detail::Changed(this, Change::kText);
    return true;
  });
}

std::string CStatusBar::GetPaneText(int index) const {
  return detail::OnUi([&] {
    if (index < 0 || index >= static_cast<int>(panes_.size())) return std::string();
    return panes_[static_cast<std::size_t>(index)].text;
  });
}

UINT CStatusBar::GetItemID(int index) const {
  return index >= 0 && index < static_cast<int>(panes_.size()) ? panes_[static_cast<std::size_t>(index)].id : 0;
}

int CStatusBar::CommandToIndex(UINT id) const {
  // The first match wins, so with several separators the answer is the first one's index.
  for (std::size_t i = 0; i < panes_.size(); ++i)
    if (panes_[i].id == id) return static_cast<int>(i);
  return -1;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  if (index < 0 || index >= static_cast<int>(panes_.size())) return;
  auto& p = panes_[static_cast<std::size_t>(index)];
  p.id = id;
  p.style = style;
  p.width = width;
  detail::Changed(this, Change::kItems);
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
  // A bad index leaves the three outputs as the caller set them.
  if (index < 0 || index >= static_cast<int>(panes_.size())) return;
  const auto& p = panes_[static_cast<std::size_t>(index)];
  id = p.id;
  style = p.style;
  width = p.width;
}

LRESULT CStatusBar::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_SETTEXT) {
    // Setting the window text also sets pane 0, which is made here when there is none yet, since
    // SetPaneText refuses an index outside the list.
    if (panes_.empty()) panes_.push_back(Pane{});
    SetPaneText(0, reinterpret_cast<const char*>(lparam));
  }
  return CWnd::WindowProc(msg, wparam, lparam);
}

// ---- CFrameWnd

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

bool CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Only the generic kind is replaced, so a derived class that chose a kind keeps it.
  if (cs.kind == WndKind::kGeneric) cs.kind = WndKind::kFrame;
  return CWnd::PreCreateWindow(cs);
}

bool CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) {
  // One resource id serves both the title and the menu. Only the first line of the string is the
  // title, as the rest holds the document strings of a template.
  m_strTitle = FirstPart(LoadString(static_cast<int>(id)));
  return CreateFrame(m_strTitle.c_str(), style, CRect(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0), parent, id, 0, context);
}

bool CFrameWnd::CreateFrame(const char* title, DWORD style, const CRect& rect, CWnd* parent, UINT menu_id,
                            DWORD ex_style, CCreateContext* context) {
  // A title set earlier, as by LoadFrame, is kept as the base that UpdateFrameTitleForDocument
  // builds on.
  if (title && m_strTitle.empty()) m_strTitle = title;
  if (menu_id && !(style & WS_CHILD) && m_menu.LoadMenu(menu_id)) {
    // The menu is there before the window, so the client area counts it.
  }
  if (!CreateKind(WndKind::kFrame, ex_style, title, style, rect, parent, 0, context)) return false;
  // Child windows have no menu bar, so neither the loading above nor this applies to them.
  if (m_menu.IsMenu() && !(style & WS_CHILD)) SetMenu(&m_menu);
  return true;
}

int CFrameWnd::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  // The cast is unchecked: whoever creates a frame must pass a CCreateContext or null as the
  // creation parameter.
  auto* ctx = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  // -1 makes the creation of the window fail. The layout comes after the client, because
  // RecalcLayout can only place panes that exist.
  if (!OnCreateClient(cs, ctx)) return -1;
  RecalcLayout();
  return 0;
}

bool CFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext* context) {
  // Without a view class the frame opens empty, and that counts as success.
  if (context && context->m_pNewViewClass) return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
  return true;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  if (!context || !context->m_pNewViewClass) return nullptr;
  CObject* obj = context->m_pNewViewClass->CreateObject();
  auto* view = dynamic_cast<CWnd*>(obj);
  if (!view) {
    delete obj;
    return nullptr;
  }
  // Taken before Create, since a view whose window came and went may have deleted itself by the
  // time Create returns.
  const auto alive = view->LifeToken();
  // The empty rectangle is enough here: with the id AFX_IDW_PANE_FIRST the view gets its size from
  // the RecalcLayout at the end of OnCreate.
  if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id, context)) {
    // A view whose window never came would never delete itself.
    if (*alive && !view->m_hWnd) delete view;
    return nullptr;
  }
  return view;
}

void CFrameWnd::RecalcLayout(bool) {
  if (!m_hWnd) return;
  CRect c = GetClientRect();
  // The bar takes its strip off the bottom first and the pane gets what is left. A hidden bar
  // takes no room.
  if (CWnd* bar = GetDlgItem(static_cast<int>(AFX_IDW_STATUS_BAR)); bar && (bar->GetStyle() & WS_VISIBLE)) {
    bar->MoveWindow(0, c.bottom - CStatusBar::kHeight, c.Width(), CStatusBar::kHeight);
    c.bottom -= CStatusBar::kHeight;
  }
  if (CWnd* pane = GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST))) {
    pane->MoveWindow(c);
  }
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A minimised frame has no useful client area; laying out then would shrink the panes to
  // nothing.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::ActivateFrame(int cmd) {
  // -1 lets the frame choose: a hidden one is shown, a minimised one restored. In other cases cmd
  // stays -1 and the show state is not touched.
  if (cmd == -1) {
    if (!IsWindowVisible()) cmd = SW_SHOWNORMAL;
    else if (IsIconic()) cmd = SW_RESTORE;
  }
  BringWindowToTop();
  if (cmd != -1) ShowWindow(cmd);
  if (CView* v = GetActiveView()) v->OnActivateFrame(WA_ACTIVE, this);
}

CView* CFrameWnd::GetActiveView() const { return dynamic_cast<CView*>(CWnd::FromHandlePermanent(active_view_)); }

void CFrameWnd::SetActiveView(CView* view, bool notify) {
  CView* old = GetActiveView();
  if (view == old) return;
  // Set before the notifications, so a handler that asks for the active view gets the new one. The
  // old view is told first.
  active_view_ = view ? view->m_hWnd : 0;
  if (notify) {
    if (old) old->OnActivateView(false, view, old);
    if (view) view->OnActivateView(true, view, old);
  }
}

CDocument* CFrameWnd::GetActiveDocument() {
  CView* v = GetActiveView();
  return v ? v->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, bool make_visible) {
  CView* view = GetActiveView();
  if (!view) {
    // Looks below the direct children too, because a view may sit inside a splitter. If the window
    // with the pane id is not a view, the direct children are searched.
    view = dynamic_cast<CView*>(GetDescendantWindow(static_cast<int>(AFX_IDW_PANE_FIRST)));
    if (!view) {
      for (CWnd* c : GetChildren())
        if ((view = dynamic_cast<CView*>(c))) break;
    }
    // No notification yet: the view has not had its first update. It is told of its activation
    // below, when the frame is shown.
    if (view) SetActiveView(view, false);
  }
  // Every view of the frame gets its first update.
  SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, true);
  if (make_visible) {
    ActivateFrame();
    // Asked for again, since ActivateFrame calls handlers that may have changed the active view.
    if (CView* v = GetActiveView()) v->OnActivateView(true, v, v);
  }
  // The numbering comes before the title, which shows m_nWindow.
  if (doc) doc->UpdateFrameCounts();
  OnUpdateFrameTitle(true);
}

void CFrameWnd::OnUpdateFrameTitle(bool add_to_title) {
  CDocument* doc = GetActiveDocument();
  UpdateFrameTitleForDocument(add_to_title && doc ? doc->GetTitle().c_str() : nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(const char* doc_name) {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  std::string title;
  if (doc_name) {
    std::string d = doc_name;
    // With the title "App", document "Plan" and window 2 the result is "App - Plan:2", or "Plan:2
    // - App" with FWS_PREFIXTITLE. Without a positive number the colon part is left out.
    if (m_nWindow > 0) d += ":" + std::to_string(m_nWindow);
    title = (GetStyle() & FWS_PREFIXTITLE) ? d + " - " + m_strTitle : (m_strTitle.empty() ? d : m_strTitle + " - " + d);
  } else {
    title = m_strTitle;
  }
  // An unchanged title is not set again, which spares the window a text message and a redraw.
  if (GetWindowText() != title) SetWindowText(title.c_str());
}

// Null becomes an empty string, because a zero lparam tells WindowProc to load the string numbered
// by wparam. The pointer need only last for the call, as SendMessage returns after the message is
// handled.
void CFrameWnd::SetMessageText(const char* text) { SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text ? text : "")); }
void CFrameWnd::SetMessageText(UINT id) { SendMessage(WM_SETMESSAGESTRING, id, 0); }
CWnd* CFrameWnd::GetMessageBar() const { return GetDescendantWindow(static_cast<int>(AFX_IDW_STATUS_BAR)); }

LRESULT CFrameWnd::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_SETMESSAGESTRING) {
    std::string text = lparam ? reinterpret_cast<const char*>(lparam) : FirstPart(LoadString(static_cast<int>(wparam)));
    if (auto* bar = dynamic_cast<CStatusBar*>(GetMessageBar())) bar->SetPaneText(0, text.c_str());
    return 0;
  }
  return CWnd::WindowProc(msg, wparam, lparam);
}

bool CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe) {
  // The view is asked before the frame and the application last; the first that handles the
  // command ends the search.
  if (CView* v = GetActiveView())
    if (v->OnCmdMsg(id, code, extra, probe)) return true;
  if (CWnd::OnCmdMsg(id, code, extra, probe)) return true;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id, code, extra, probe);
}

void CFrameWnd::OnClose() {
  CDocument* doc = GetActiveDocument();
  // A refusal ends the close before anything has been changed.
  if (doc && !doc->CanCloseFrame(this)) return;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    if (!doc && !app->SaveAllModified()) return;
    // A single document's frame goes with its document: nothing of it is
    // touched once it went.
    const auto alive = LifeToken();
    app->CloseAllDocuments(false);
    if (!*alive || !m_hWnd) return;
  }
  if (doc && doc->m_bAutoDelete) {
    // The last frame of a document closes the document (and with it this frame).
    bool other = false;
    for (CView* v : doc->GetViews())
      if (v->GetParentFrame() != this) other = true;
    if (!other) {
      doc->OnCloseDocument();
      return;
    }
    // Another frame still shows the document, so only this frame goes and the document stays open.
    doc->PreCloseFrame(this);
  }
  DestroyWindow();
}

void CFrameWnd::OnDestroy() {
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
    // The pointer is cleared because the frame deletes itself once its window is gone. The quit
    // message ends the message loop, so destroying the main window ends the program.
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  CWnd::OnDestroy();
}

void CFrameWnd::OnSetFocus(CWnd* old) {
  if (CView* v = GetActiveView()) {
    // A frame does not keep the focus while it has an active view, so keystrokes reach the view.
    v->SetFocus();
    return;
  }
  CWnd::OnSetFocus(old);
}

void CFrameWnd::OnActivate(UINT state, CWnd* other, bool minimized) {
  CWnd::OnActivate(state, other, minimized);
  if (CView* v = GetActiveView()) v->OnActivateFrame(state, this);
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, bool sys_menu) {
  CWnd::OnInitMenuPopup(popup, index, sys_menu);
  if (!popup || sys_menu) return;
  const int n = popup->GetMenuItemCount();
  for (int i = 0; i < n; ++i) {
    const UINT id = popup->GetMenuItemID(i);
    // Separators report 0 and submenus -1; neither has a command to update.
    if (id == 0 || id == static_cast<UINT>(-1)) continue;
    CCmdUI ui;
    ui.m_nID = id;
    ui.m_pMenu = popup;
    ui.m_nIndex = static_cast<UINT>(i);
    ui.DoUpdate(this, true);
    const UINT pos = MF_BYPOSITION;
    // Only what a handler set is applied. An item whose state no handler touched stays as the menu
    // has it.
    if (ui.enabled) popup->EnableMenuItem(ui.m_nIndex, pos | (*ui.enabled ? MF_ENABLED : MF_GRAYED));
    if (ui.check) popup->CheckMenuItem(ui.m_nIndex, pos | (*ui.check ? MF_CHECKED : MF_UNCHECKED));
    if (ui.text) popup->ModifyMenuText(ui.m_nIndex, pos, ui.text->c_str());
  }
}

void CFrameWnd::OnGetMinMaxInfo(MINMAXINFO* mmi) {
  CWnd::OnGetMinMaxInfo(mmi);
  // One non-zero side is enough to replace both values; with both zero the default from the base
  // stays.
  if (mmi && (min_track_.cx || min_track_.cy)) {
    mmi->ptMinTrackSize.x = min_track_.cx;
    mmi->ptMinTrackSize.y = min_track_.cy;
  }
}

// Frames must therefore be made with new, and a pointer to one is dead after its window is
// destroyed. Callers that go on afterwards check a life token first.
void CFrameWnd::PostNcDestroy() { delete this; }

// ---- CMDIFrameWnd

CMDIFrameWnd::CMDIFrameWnd() {
  // The command id stands for a position in ListedChildren, counted anew when the command runs.
  // The menu is built from the same list, so both must keep the same order. A position past the
  // end does nothing.
  MapCommandRange(kFirstChildCommand, kFirstChildCommand + kListedChildren - 1, [this](UINT id) {
    const std::vector<CMDIChildWnd*> listed = ListedChildren();
    const std::size_t i = id - kFirstChildCommand;
    if (i >= listed.size()) return;
    CMDIChildWnd* child = listed[i];
    // Restored first, since activating a child does not bring it out of its minimised state.
    if (child->IsIconic()) child->ShowWindow(SW_RESTORE);
    MDIActivate(child);
  });
  MapUpdateRange(kFirstChildCommand, kFirstChildCommand + kListedChildren - 1, [this](CCmdUI* ui) {
    const std::vector<CMDIChildWnd*> listed = ListedChildren();
    const std::size_t i = ui->m_nID - kFirstChildCommand;
    ui->Enable(i < listed.size());
    ui->SetCheck(i < listed.size() && listed[i] == MDIGetActive() ? 1 : 0);
  });
}

// The children as the Window menu lists them: visible ones, oldest first.
std::vector<CMDIChildWnd*> CMDIFrameWnd::ListedChildren() const {
  std::vector<CMDIChildWnd*> out;
  for (CMDIChildWnd* c : GetChildFrames())
    if (c->IsWindowVisible()) out.push_back(c);
  // Sorted by window handle rather than by z-order, so activating a child does not renumber the
  // menu entries.
  std::sort(out.begin(), out.end(), [](CMDIChildWnd* a, CMDIChildWnd* b) { return a->m_hWnd < b->m_hWnd; });
  return out;
}

bool CMDIFrameWnd::PreTranslateMessage(MSG* msg) {
  // A negative key state means that the key is down. Without an active child the keys go on to the
  // base handling.
  if (msg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0) {
    CMDIChildWnd* active = MDIGetActive();
    switch (msg->wParam) {
      case VK_F4:
        if (!active) break;
        active->SendMessage(WM_CLOSE);
        return true;
      case VK_F6:
      case VK_TAB:
        if (!active) break;
        ActivateNextChild(GetKeyState(VK_SHIFT) < 0);
        return true;
      default: break;
    }
  }
  return CFrameWnd::PreTranslateMessage(msg);
}

// Children are taken in z-order, top first. Going forward activates the one below the active child
// and sends the old one to the bottom: A, B, C becomes B, C, A, so repeated steps visit each in
// turn. Going back brings up the bottom one, C, A, B, which undoes such a step.
void CMDIFrameWnd::ActivateNextChild(bool previous) {
  std::vector<CMDIChildWnd*> shown;
  for (CMDIChildWnd* c : GetChildFrames())
    if (c->IsWindowVisible()) shown.push_back(c);
  CMDIChildWnd* active = MDIGetActive();
  // With one visible child there is nothing to change to, and moving it to the bottom would have
  // no point.
  if (shown.size() < 2 || !active) return;
  if (previous) {
    MDIActivate(shown.back());
    return;
  }
  const auto at = std::find(shown.begin(), shown.end(), active);
  CMDIChildWnd* next = at == shown.end() || at + 1 == shown.end() ? shown.front() : *(at + 1);
  MDIActivate(next);
  active->SetWindowPos(HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CMDIFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, bool sys_menu) {
  if (popup && !sys_menu) {
    // The Window menu is recognised by holding one of the window commands, not by its position or
    // title.
    bool window_menu = false;
    for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
      const UINT id = popup->GetMenuItemID(i);
      if (id >= kWindowCommandFirst && id <= kWindowCommandLast) window_menu = true;
    }
    if (window_menu) {
      // The list of the last time (the popup's tail) goes, with the separator before it.
      int first = -1;
      // Finds the first entry of the old list. Everything from there to the end is removed, so a
      // menu must not have items of its own after the list.
      for (int i = 0; i < popup->GetMenuItemCount() && first < 0; ++i) {
        const UINT id = popup->GetMenuItemID(i);
        if (id >= kFirstChildCommand && id < kFirstChildCommand + kListedChildren) first = i;
      }
      if (first >= 0) {
        while (popup->GetMenuItemCount() > first) popup->RemoveMenu(static_cast<UINT>(first), MF_BYPOSITION);
        if (first > 0 && (popup->GetMenuState(static_cast<UINT>(first - 1), MF_BYPOSITION) & MF_SEPARATOR))
          popup->RemoveMenu(static_cast<UINT>(first - 1), MF_BYPOSITION);
      }
      const std::vector<CMDIChildWnd*> listed = ListedChildren();
      if (!listed.empty()) popup->AppendMenu(MF_SEPARATOR);
      // At most kListedChildren entries are made, which keeps the ids inside the range mapped in
      // the constructor.
      for (std::size_t i = 0; i < listed.size() && i < static_cast<std::size_t>(kListedChildren); ++i) {
        const std::string text = "&" + std::to_string(i + 1) + " " + listed[i]->GetWindowText();
        popup->AppendMenu(MF_STRING | (listed[i] == MDIGetActive() ? MF_CHECKED : 0),
                          kFirstChildCommand + static_cast<UINT>(i), text.c_str());
      }
    }
  }
  // Called last, so the entries just added go through the update handlers as well.
  CFrameWnd::OnInitMenuPopup(popup, index, sys_menu);
}

bool CMDIFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext*) {
  auto client = detail::NewObjectForKind(WndKind::kMDIClient);
  if (!client->CreateKind(WndKind::kMDIClient, WS_EX_CLIENTEDGE, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                          CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST))
    return false;
  // The window's state takes over the object, so the client lives as long as its window and the
  // frame need not delete it.
  client->State()->owned_object = std::move(client);
  return true;
}

// The client carries the first pane's id, so the frame's RecalcLayout sizes it like a view.
CWnd* CMDIFrameWnd::GetMDIClient() const { return GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST)); }

void CMDIFrameWnd::RecalcLayout(bool notify) { CFrameWnd::RecalcLayout(notify); }

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(bool* maximized) const {
  auto* c = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(active_child_));
  if (maximized) *maximized = c && c->IsZoomed();
  return c;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const {
  std::vector<CMDIChildWnd*> out;
  if (CWnd* client = GetMDIClient())
    for (CWnd* c : client->GetChildren())
      if (auto* f = dynamic_cast<CMDIChildWnd*>(c)) out.push_back(f);
  return out;
}

void CMDIFrameWnd::MDIActivate(CWnd* child) {
  // Anything that is not an MDI child counts as null, which leaves no child active.
  auto* next = dynamic_cast<CMDIChildWnd*>(child);
  CMDIChildWnd* old = MDIGetActive();
  if (next == old) return;
  // Read before the z-order and show state change. The old child is restored before the new one is
  // maximised, so two are not maximised at once.
  const bool was_max = old && old->IsZoomed();
  // Set before the messages go out, so handlers that call MDIGetActive see the new child.
  active_child_ = next ? next->m_hWnd : 0;
  if (next) {
    next->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A maximised child hands the maximised state on.
    if (was_max && !next->IsZoomed()) {
      old->ShowWindow(SW_RESTORE);
      next->ShowWindow(SW_SHOWMAXIMIZED);
    }
  }
  const WPARAM wp = old ? old->m_hWnd : 0;
  const LPARAM lp = static_cast<LPARAM>(next ? next->m_hWnd : 0);
  // Both children get the same pair of handles, old and new; each compares the new one with its
  // own to learn whether it gains or loses the activation.
  if (old && old->m_hWnd) old->SendMessage(WM_MDIACTIVATE, wp, lp);
  if (next && next->m_hWnd) {
    next->SendMessage(WM_MDIACTIVATE, wp, lp);
    // Focus moves only while this frame is the active window, so activating a child from code does
    // not take the keyboard from another window.
    if (CWnd::GetActiveWindow() == this) next->SetFocus();
  }
  OnUpdateFrameTitle(true);
}

void CMDIFrameWnd::MDIMaximize(CWnd* child) {
  if (child) child->ShowWindow(SW_SHOWMAXIMIZED);
}
void CMDIFrameWnd::MDIRestore(CWnd* child) {
  if (child) child->ShowWindow(SW_RESTORE);
}

void CMDIFrameWnd::MDINext() {
  auto children = GetChildFrames();
  if (children.size() < 2) return;
  // The bottom of the z-order comes up.
  MDIActivate(children.back());
}

void CMDIFrameWnd::ChildDestroyed(CMDIChildWnd* child) {
  if (!child || child->m_hWnd != active_child_) return;
  // A maximised child that goes hands the maximised state on, as an
  // activation does (a window that failed to open took it from the others).
  const bool was_max = child->IsZoomed();
  // Cleared before the successor is activated, so MDIActivate finds no old child and sends no
  // message to the one being destroyed. For the same reason it cannot pass on the maximised state,
  // which is done here from was_max.
  active_child_ = 0;
  for (CMDIChildWnd* c : GetChildFrames())
    if (c != child && c->IsWindowVisible()) {
      MDIActivate(c);
      if (was_max && !c->IsZoomed()) c->ShowWindow(SW_SHOWMAXIMIZED);
      return;
    }
  OnUpdateFrameTitle(true);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* c = MDIGetActive();
  return c ? static_cast<CFrameWnd*>(c) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
  CMDIChildWnd* c = MDIGetActive();
  return c ? c->GetActiveDocument() : nullptr;
}

void CMDIFrameWnd::OnUpdateFrameTitle(bool add_to_title) {
  CMDIChildWnd* child = MDIGetActive();
  CDocument* doc = child ? child->GetActiveDocument() : nullptr;
  // The document's name is added only while the child is not maximised. On Windows the system
  // itself puts a maximised child's title into the frame's caption.
  if (add_to_title && child && !child->IsZoomed() && doc) UpdateFrameTitleForDocument(doc->GetTitle().c_str());
  else UpdateFrameTitleForDocument(nullptr);
}

bool CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe) {
  if (CMDIChildWnd* c = MDIGetActive())
    if (c->OnCmdMsg(id, code, extra, probe)) return true;
  return CFrameWnd::OnCmdMsg(id, code, extra, probe);
}

// ---- CMDIChildWnd

bool CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CHILD;
  return CFrameWnd::PreCreateWindow(cs);
}

bool CMDIChildWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) {
  // Without a parent the main window is used. Either way it must be an MDI frame with its client
  // already made, or the call fails.
  auto* mdi = dynamic_cast<CMDIFrameWnd*>(parent ? parent : AfxGetMainWnd());
  if (!mdi) return false;
  CWnd* client = mdi->GetMDIClient();
  if (!client) return false;
  m_strTitle = FirstPart(LoadString(static_cast<int>(id)));
  // A new child cascades below the others.
  const CRect c = client->GetClientRect();
  const int n = static_cast<int>(mdi->GetChildFrames().size());
  // Each child is 24 pixels further right and down, starting again after eight: with 10 children
  // open the offset is 2 * 24 = 48. In an 800 by 600 client the new one then measures 600 by 450;
  // small clients give at least 200 by 150.
  const int off = (n % 8) * 24;
  const CRect rect(off, off, off + std::max(c.Width() * 3 / 4, 200), off + std::max(c.Height() * 3 / 4, 150));
  // The parent is the MDI client, not the frame, which is why GetMDIFrame climbs two levels.
  return CreateKind(WndKind::kFrame, 0, m_strTitle.c_str(), style | WS_CHILD, rect, client, 0, context);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  CWnd* client = GetParent();
  return client ? dynamic_cast<CMDIFrameWnd*>(client->GetParent()) : nullptr;
}

void CMDIChildWnd::MDIActivate() {
  if (CMDIFrameWnd* f = GetMDIFrame()) f->MDIActivate(this);
}
void CMDIChildWnd::MDIMaximize() { ShowWindow(SW_SHOWMAXIMIZED); }
void CMDIChildWnd::MDIRestore() { ShowWindow(SW_RESTORE); }

void CMDIChildWnd::ActivateFrame(int cmd) {
  CMDIFrameWnd* frame = GetMDIFrame();
  bool max = false;
  // Reads the state of the child that is active now, before this one takes over: when that one is
  // maximised, the new one opens maximised too.
  if (frame) frame->MDIGetActive(&max);
  if (cmd == -1) cmd = max ? SW_SHOWMAXIMIZED : (IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL);
  ShowWindow(cmd);
  MDIActivate();
  if (CView* v = GetActiveView()) v->OnActivateFrame(WA_ACTIVE, this);
}

void CMDIChildWnd::OnUpdateFrameTitle(bool add_to_title) {
  // The main frame's title is refreshed first and regardless of this child's style, which only
  // decides about its own caption.
  if (CMDIFrameWnd* f = GetMDIFrame()) f->OnUpdateFrameTitle(add_to_title);
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = GetActiveDocument();
  std::string title = m_strTitle;
  if (add_to_title && doc) {
    title = doc->GetTitle();
    // For "Plan" in window 2 the child shows "Plan:2"; without a document it falls back to
    // m_strTitle.
    if (m_nWindow > 0) title += ":" + std::to_string(m_nWindow);
  }
  if (GetWindowText() != title) SetWindowText(title.c_str());
}

void CMDIChildWnd::OnMDIActivate(bool activate, CWnd* activate_wnd, CWnd* deactivate_wnd) {
  if (CView* v = GetActiveView()) v->OnActivateView(activate, v, v);
  // The activated window's title is brought up to date (and what goes with it).
  if (activate && m_hWnd) OnUpdateFrameTitle(true);
}

void CMDIChildWnd::OnDestroy() {
  // Looked up before the base runs, while the window is still linked to its parent.
  CMDIFrameWnd* f = GetMDIFrame();
  CFrameWnd::OnDestroy();
  if (f) f->ChildDestroyed(this);
}

LRESULT CMDIChildWnd::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_MDIACTIVATE) {
    // lparam holds the child being activated and wparam the one losing the activation, as
    // MDIActivate sends them.
    OnMDIActivate(static_cast<HWND>(lparam) == m_hWnd, FromHandle(static_cast<HWND>(lparam)), FromHandle(wparam));
    return 0;
  }
  return CFrameWnd::WindowProc(msg, wparam, lparam);
}

// ---- CSplitterWnd

bool CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id) {
  // A splitter has 1 to 16 rows and columns. The counts set here bound the indices that the other
  // methods accept.
  if (!parent || rows < 1 || cols < 1 || rows > 16 || cols > 16) return false;
  rows_ = rows;
  cols_ = cols;
  row_info_.assign(static_cast<std::size_t>(rows), Info{});
  col_info_.assign(static_cast<std::size_t>(cols), Info{});
  const CRect c = parent->GetClientRect();
  return CreateKind(WndKind::kSplitter, 0, "", style | WS_CHILD, CRect(0, 0, c.Width(), c.Height()), parent, id);
}

bool CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* view_class, CSize initial, CCreateContext* context) {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_ || !view_class) return false;
  CObject* obj = view_class->CreateObject();
  auto* view = dynamic_cast<CWnd*>(obj);
  if (!view) {
    delete obj;
    return false;
  }
  // The size belongs to the whole row and column, not to the pane: a later view in the same row
  // replaces the height given by an earlier one.
  row_info_[static_cast<std::size_t>(row)].ideal = initial.cy;
  col_info_[static_cast<std::size_t>(col)].ideal = initial.cx;
  const auto alive = view->LifeToken();
  if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, initial.cx, initial.cy), this,
                    static_cast<UINT>(IdFromRowCol(row, col)), context)) {
    if (*alive && !view->m_hWnd) delete view;
    return false;
  }
  return true;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const { return GetDlgItem(IdFromRowCol(row, col)); }

void CSplitterWnd::SetRowInfo(int row, int ideal, int min) {
  if (row < 0 || row >= rows_) return;
  // Only stored: the panes move at the next RecalcLayout.
  row_info_[static_cast<std::size_t>(row)].ideal = ideal;
  row_info_[static_cast<std::size_t>(row)].min = min;
}

void CSplitterWnd::GetRowInfo(int row, int& cur, int& min) const {
  if (row < 0 || row >= rows_) return;
  // The current size is the one the last RecalcLayout worked out, which can differ from the ideal.
  cur = row_info_[static_cast<std::size_t>(row)].cur;
  min = row_info_[static_cast<std::size_t>(row)].min;
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int min) {
  if (col < 0 || col >= cols_) return;
  col_info_[static_cast<std::size_t>(col)].ideal = ideal;
  col_info_[static_cast<std::size_t>(col)].min = min;
}

void CSplitterWnd::GetColumnInfo(int col, int& cur, int& min) const {
  if (col < 0 || col >= cols_) return;
  cur = col_info_[static_cast<std::size_t>(col)].cur;
  min = col_info_[static_cast<std::size_t>(col)].min;
}

namespace {
// Sizes along one direction: each but the last gets its ideal size (none when
// below its minimum), the last the rest; bars between them.
void Layout(std::vector<CSplitterWnd*>*, std::vector<int>& cur, const std::vector<int>& ideal, const std::vector<int>& min,
            int total, int gap) {
  const int n = static_cast<int>(ideal.size());
  // The bars come off first. With total 300, gap 6, ideals 100, 80 and 50 and minimums of 10, 288
  // is left: the sizes are 100, 80 and 108. The last one's ideal is not used, and an ideal of 5
  // would give 0.
  int left = std::max(0, total - gap * (n - 1));
  for (int i = 0; i < n; ++i) {
    int s;
    if (i == n - 1) s = left;
    else s = ideal[static_cast<std::size_t>(i)] < min[static_cast<std::size_t>(i)] ? 0 : std::min(ideal[static_cast<std::size_t>(i)], left);
    s = std::max(s, 0);
    cur[static_cast<std::size_t>(i)] = s;
    left -= s;
  }
}
}  // namespace

void CSplitterWnd::RecalcLayout() {
  // Does nothing until CreateStatic has set the rows and made the window.
  if (!m_hWnd || rows_ == 0) return;
  const CRect c = GetClientRect();
  std::vector<int> rc(static_cast<std::size_t>(rows_)), ri, rm, cc(static_cast<std::size_t>(cols_)), ci, cm;
  for (auto& i : row_info_) {
    ri.push_back(i.ideal);
    rm.push_back(i.min);
  }
  for (auto& i : col_info_) {
    ci.push_back(i.ideal);
    cm.push_back(i.min);
  }
  Layout(nullptr, rc, ri, rm, c.Height(), kGap);
  Layout(nullptr, cc, ci, cm, c.Width(), kGap);
  // Stored before the panes move, so a handler that runs during the move and asks for the row or
  // column info gets the new sizes.
  for (int r = 0; r < rows_; ++r) row_info_[static_cast<std::size_t>(r)].cur = rc[static_cast<std::size_t>(r)];
  for (int k = 0; k < cols_; ++k) col_info_[static_cast<std::size_t>(k)].cur = cc[static_cast<std::size_t>(k)];
  int y = 0;
  for (int r = 0; r < rows_; ++r) {
    int x = 0;
    for (int k = 0; k < cols_; ++k) {
      if (CWnd* pane = GetPane(r, k)) {
        const int w = cc[static_cast<std::size_t>(k)], h = rc[static_cast<std::size_t>(r)];
        pane->MoveWindow(x, y, w, h);
        // A collapsed pane is hidden, as on the platform.
        const bool show = w > 0 && h > 0;
        // Compares the pane's own visible style, which does not depend on whether the parents are
        // shown. SW_SHOWNA shows the pane without activating it.
        if (show != ((pane->GetStyle() & WS_VISIBLE) != 0)) pane->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
      }
      // The gap counts after a collapsed pane too, to match Layout, which took one gap off for
      // each boundary.
      x += cc[static_cast<std::size_t>(k)] + kGap;
    }
    y += rc[static_cast<std::size_t>(r)] + kGap;
  }
}

void CSplitterWnd::TrackRowSize(int height, int row) {
  if (row < 0 || row >= rows_) return;
  // A height below the row's minimum is stored as it is, and Layout then collapses the row: 5 with
  // a minimum of 10 gives 0. Negative values count as 0.
  row_info_[static_cast<std::size_t>(row)].ideal = std::max(height, 0);
  RecalcLayout();
}

void CSplitterWnd::TrackColumnSize(int width, int col) {
  if (col < 0 || col >= cols_) return;
  col_info_[static_cast<std::size_t>(col)].ideal = std::max(width, 0);
  RecalcLayout();
}

void CSplitterWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RecalcLayout();
}

}  // namespace fw
