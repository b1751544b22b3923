/*
 * Composes a child window's title, publishes the amplifier name found in it, and splits the
 * parameter window into the template's view above and an information pane below. The menu expander
 * and the pane class are process-wide, so the application sets them before the frames that need
 * them exist. OnCreateClient builds the panes, and only then does RecalcLayout divide the height
 * between them. Activation and destruction both go through ShowTemplateMenu, which lends the
 * template's popups to the main menu bar and takes them back.
 */
#include "uikit/frames.h"

#include <algorithm>

#include "link/amplifier/amplifier_names.h"
#include "platform/fw/doc.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "resources/mqd9/ids.h"

using namespace fw;

FW_IMPLEMENT_DYNCREATE(CChildFrame, fw::CMDIChildWnd)
FW_IMPLEMENT_DYNCREATE(CPrmChildFrame, CChildFrame)

namespace {
// Created on first use and not deleted, so it is usable during static initialisation and at exit.
std::function<void()>& MenuExpander() {
  static auto* f = new std::function<void()>;
  return *f;
}
// While this is null, OnCreateClient fails.
const CRuntimeClass* g_info_class = nullptr;
}  // namespace

// ---- CChildFrame

CChildFrame::CChildFrame() = default;

void CChildFrame::SetMenuExpander(std::function<void()> expand) { MenuExpander() = std::move(expand); }

void CChildFrame::ActivateFrame(int cmd) {
  CMDIChildWnd::ActivateFrame(cmd);
  // The flag is set before the call, so an activation from inside the expander does not run it
  // again. It is set even without an expander; one installed later skips this frame.
  if (!m_bMenuExpanded) {
    m_bMenuExpanded = true;
    if (MenuExpander()) MenuExpander()();
  }
}

void CChildFrame::OnGetMinMaxInfo(MINMAXINFO* mmi) {
  CMDIChildWnd::OnGetMinMaxInfo(mmi);
  if (!mmi) return;
  mmi->ptMinTrackSize.x = 400;
  mmi->ptMinTrackSize.y = 200;
}

// With the label "Amp:" and the mark "Edit", "Amp:ABC - Edit" gives from 4 and to 10, less two
// bytes: "ABC" and a space.
std::string CChildFrame::ExtractAmpName(const std::string& title) {
  const std::string label = LoadString(mqd9::IDS_AMPID_NAME_LABEL);
  if (label.empty()) return {};
  const std::size_t at = title.find(label);
  if (at == std::string::npos) return {};
  const std::size_t from = at + label.size();
  std::size_t to = std::string::npos;
  for (int id : {mqd9::IDS_FRAME_TITLE_PARAM_EDIT, mqd9::IDS_FRAME_TITLE_POSITION_EDIT}) {
    const std::string mark = LoadString(id);
    if (mark.empty()) continue;
    const std::size_t p = title.find(mark, from);
    if (p != std::string::npos) {
      to = p;
      break;
    }
  }
  // Also keeps the unsigned length below from wrapping round.
  if (to == std::string::npos) to = title.size();
  // The two bytes before the end are the separator (or the ":n" window number).
  if (to < from + 2) return {};
  std::string name = title.substr(from, to - 2 - from);
  // A CP932 character can take two bytes, so a plain cut at 99 could split one.
  name.resize(win::Cp932SafePrefix(name, 99));
  return name;
}

void CChildFrame::OnUpdateFrameTitle(bool add_to_title) {
  if (CMDIFrameWnd* main = GetMDIFrame()) main->OnUpdateFrameTitle(add_to_title);
  if (!(GetStyle() & FWS_ADDTOTITLE) || !add_to_title) return;
  CDocument* doc = GetActiveDocument();
  if (!doc) return;
  std::string title;
  if (auto* src = dynamic_cast<IFrameTitleSource*>(doc)) title = src->GetFrameTitle();
  else title = doc->GetTitle();
  // The number goes on before the name is extracted, which counts on those two bytes at the end.
  if (m_nWindow > 0) title += ":" + std::to_string(m_nWindow);
  srvPrd_AmpName_Wt(ExtractAmpName(title));
  SetWindowText(title.c_str());
}

// ---- CPrmChildFrame

void CPrmChildFrame::SetInfoPaneClass(const CRuntimeClass* info_class) { g_info_class = info_class; }

bool CPrmChildFrame::OnCreateClient(CREATESTRUCT*, CCreateContext* context) {
  const CRuntimeClass* upper = context ? context->m_pNewViewClass : nullptr;
  // Each step runs only if the one before succeeded; any failure destroys the splitter and refuses
  // the client.
  bool ok = upper && g_info_class && m_wndSplitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST);
  ok = ok && m_wndSplitter.CreateView(0, 0, upper, CSize(100, 300), context);
  ok = ok && m_wndSplitter.CreateView(1, 0, g_info_class, CSize(100, m_nInfoHeight), context);
  if (ok) m_pInfoPane = dynamic_cast<CView*>(m_wndSplitter.GetPane(1, 0));
  if (!ok || !m_pInfoPane) {
    if (m_wndSplitter.m_hWnd) m_wndSplitter.DestroyWindow();
    m_pInfoPane = nullptr;
    return false;
  }
  m_bSplitterReady = true;
  // The upper pane is the frame's view: the frame's title and commands follow its document.
  if (auto* view = dynamic_cast<CView*>(m_wndSplitter.GetPane(0, 0))) SetActiveView(view, false);
  return true;
}

bool CPrmChildFrame::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) {
  // Stored before the base call so that an activation during loading can already find the menu.
  menu_id_ = id;
  return CChildFrame::LoadFrame(id, style, parent, context);
}

void CPrmChildFrame::RecalcLayout(bool notify) {
  // While the frame lays itself out, the pane's new sizes are not the user's.
  const bool was = in_layout_;
  in_layout_ = true;
  CChildFrame::RecalcLayout(notify);
  if (m_bSplitterReady && m_wndSplitter.m_hWnd) {
    int cur0 = 0, min0 = 0, cur1 = 0, min1 = 0;
    m_wndSplitter.GetRowInfo(0, cur0, min0);
    m_wndSplitter.GetRowInfo(1, cur1, min1);
    const int total = cur0 + cur1;
    // The lower row keeps its height and the upper takes the rest: 400 in total with 100 wanted
    // gives 300 and 100. With only 80, the upper row gets 0 and the lower 80.
    int ideal0 = total - m_nInfoHeight;
    if (ideal0 < 1) ideal0 = 0;
    const int ideal1 = total - ideal0;
    m_wndSplitter.SetRowInfo(0, ideal0, min0);
    m_wndSplitter.SetRowInfo(1, ideal1, min1);
    m_wndSplitter.RecalcLayout();
  }
  // Restores the earlier value rather than false, so a nested layout does not unlock SetInfoHeight
  // too early.
  in_layout_ = was;
}

void CPrmChildFrame::SetInfoHeight(int height) {
  if (!in_layout_) m_nInfoHeight = height;
}

void CPrmChildFrame::ClearParamInfo() {
  if (auto* pane = dynamic_cast<IParamInfoPane*>(m_pInfoPane)) pane->ClearPicture(1);
}

void CPrmChildFrame::ShowParamInfo(const char* key) {
  if (auto* pane = dynamic_cast<IParamInfoPane*>(m_pInfoPane)) pane->SetPictureFile(key);
}

void CPrmChildFrame::OnMDIActivate(bool activate, CWnd* activate_wnd, CWnd* deactivate_wnd) {
  CChildFrame::OnMDIActivate(activate, activate_wnd, deactivate_wnd);
  ShowTemplateMenu(activate);
}

void CPrmChildFrame::OnDestroy() {
  // The popups belong to template_menu_, so they leave the bar before the frame goes.
  ShowTemplateMenu(false);
  CChildFrame::OnDestroy();
}

void CPrmChildFrame::ShowTemplateMenu(bool show) {
  CMDIFrameWnd* main = GetMDIFrame();
  CMenu* bar = main ? main->GetMenu() : nullptr;
  if (!bar) return;
  if (!show) {
    // Runs backwards so a removal does not shift entries still to be visited. RemoveMenu detaches
    // a popup without destroying it, so it can be shown again.
    for (CMenu* popup : shown_popups_)
      for (int i = bar->GetMenuItemCount() - 1; i >= 0; --i)
        if (bar->GetSubMenu(i) && bar->GetSubMenu(i)->GetSafeHmenu() == popup->GetSafeHmenu())
          bar->RemoveMenu(static_cast<UINT>(i), MF_BYPOSITION);
    if (!shown_popups_.empty()) main->DrawMenuBar();
    shown_popups_.clear();
    return;
  }
  // A repeated activation must not insert the popups twice.
  if (!shown_popups_.empty()) return;
  if (!template_menu_.IsMenu() && (!menu_id_ || !template_menu_.LoadMenu(menu_id_))) return;
  // Before the popup that lists the windows, else at the end.
  int at = bar->GetMenuItemCount();
  // An unchanged count means not found yet. If entry 3 of 5 lists the windows, two popups go in at
  // 3 and 4 and it moves to 5.
  for (int i = 0; i < bar->GetMenuItemCount() && at == bar->GetMenuItemCount(); ++i)
    if (CMenu* sub = bar->GetSubMenu(i))
      for (int k = 0; k < sub->GetMenuItemCount(); ++k)
        if (sub->GetMenuItemID(k) >= CMDIFrameWnd::kWindowCommandFirst && sub->GetMenuItemID(k) <= CMDIFrameWnd::kWindowCommandLast)
          at = i;
  for (int i = 0; i < template_menu_.GetMenuItemCount(); ++i) {
    CMenu* popup = template_menu_.GetSubMenu(i);
    if (!popup) continue;
    const std::string text = template_menu_.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION);
    bar->InsertMenu(static_cast<UINT>(at++), MF_BYPOSITION | MF_POPUP, popup, text.c_str());
    shown_popups_.push_back(popup);
  }
  main->DrawMenuBar();
}
