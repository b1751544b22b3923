/*
 * Runs a tabbed dialog, modal or modeless, and the pages shown inside it. The sheet keeps plain
 * pointers to its pages, and a page's index in that list is also its tab index. A page gets its
 * window when it is first activated, so OK, Cancel and Apply skip pages without one. Whether the
 * switch comes from code, keyboard or a tab click, the old page must agree through OnKillActive
 * and the new one through OnSetActive before the active index moves. Buttons and the pages' own
 * Enter and Escape commands end in the same Press methods.
 */
#include "platform/fw/propsheet.h"

#include <algorithm>

#include "platform/fw/detail/dialog.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/input.h"
#include "platform/fw/resources.h"
#include "platform/fw/thread.h"

namespace fw {

FW_IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
FW_IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

// ---- CPropertyPage

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT template_id, UINT caption_id) : CDialog(template_id, nullptr), caption_id_(caption_id) {
  // Enter and Escape in a page are the sheet's OK and Cancel.
  MapCommand(IDOK, [this] {
    // A page that belongs to no sheet handles the command itself.
    if (sheet_) sheet_->PressOK();
    else OnOK();
  });
  MapCommand(IDCANCEL, [this] {
    if (sheet_) sheet_->PressCancel();
    else OnCancel();
  });
}

bool CPropertyPage::OnSetActive() {
  if (!m_hWnd && sheet_) return sheet_->GetPageIndex(this) >= 0;
  return true;
}

// Reads the controls back into the page's members. A false result vetoes the sheet's tab switch,
// OK or Apply, so the user stays on the page with the bad input.
bool CPropertyPage::OnKillActive() { return UpdateData(true); }
void CPropertyPage::OnOK() { modified_ = false; }
void CPropertyPage::OnCancel() {}
// Apply commits through OnOK, so a page that overrides just OnOK gets both behaviours.
bool CPropertyPage::OnApply() {
  OnOK();
  return true;
}
void CPropertyPage::OnReset() {}
bool CPropertyPage::OnQueryCancel() { return true; }
void CPropertyPage::SetModified(bool changed) { modified_ = changed; }

// ---- CPropertySheet

CPropertySheet::CPropertySheet() = default;

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT select_page)
    : m_strCaption(caption ? caption : ""), m_pParentWnd(parent), m_nCurPage(select_page) {}

CPropertySheet::CPropertySheet(UINT caption_id, CWnd* parent, UINT select_page)
    : m_strCaption(LoadString(static_cast<int>(caption_id))), m_pParentWnd(parent), m_nCurPage(select_page) {}

// Pages are not owned. Clearing their back pointers lets a page outlive the sheet, but every page
// still listed must exist at this point.
CPropertySheet::~CPropertySheet() {
  for (CPropertyPage* p : pages_) p->sheet_ = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  // Null and already added pages are ignored, which keeps page lookup by pointer unambiguous.
  if (!page || std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
  page->sheet_ = this;
  // A caption set beforehand wins, then the caption string id, then the caption in the dialog
  // template.
  if (page->m_strCaption.empty()) {
    if (page->caption_id_) page->m_strCaption = LoadString(static_cast<int>(page->caption_id_));
    else if (const win::ResDialog* t = FindDialogTemplate(static_cast<int>(page->m_nIDTemplate)); t && t->caption)
      page->m_strCaption = t->caption;
  }
  pages_.push_back(page);
  // With the window already up, the tab is appended at the same index as the page, and the first
  // page added to an empty sheet is shown at once.
  if (m_hWnd) {
    if (CTabCtrl* tab = GetTabControl()) tab->InsertItem(static_cast<int>(pages_.size()) - 1, page->m_strCaption.c_str());
    if (active_ < 0) SetActivePage(0);
  }
}

void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  CPropertyPage* page = pages_[static_cast<std::size_t>(index)];
  if (index == active_) {
    // Moves to a neighbour while both pages are still listed. If the active page refuses to leave,
    // it is removed all the same and the sheet is left with no active page.
    if (GetPageCount() > 1) SetActivePage(index == 0 ? 1 : index - 1);
  }
  if (page->m_hWnd) page->DestroyWindow();
  page->sheet_ = nullptr;
  pages_.erase(pages_.begin() + index);
  // Indexes above the removed one shift down. Removing page 0 of three while it is active first
  // activates page 1, which then becomes index 0 here.
  if (active_ > index) --active_;
  else if (active_ == index) active_ = -1;
  if (CTabCtrl* tab = GetTabControl()) {
    tab->DeleteItem(index);
    if (active_ >= 0) tab->SetCurSel(active_);
  }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

// Before the window exists, the selection is just the requested start page. SetActivePage keeps
// m_nCurPage in step, so the last page can still be read after the window is gone.
int CPropertySheet::GetActiveIndex() const { return m_hWnd ? active_ : static_cast<int>(m_nCurPage); }
CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

CTabCtrl* CPropertySheet::GetTabControl() const {
  return static_cast<CTabCtrl*>(GetDlgItem(static_cast<int>(AFX_IDC_TAB_CONTROL)));
}

void CPropertySheet::SetTitle(const char* title) {
  m_strCaption = title ? title : "";
  if (m_hWnd) SetWindowText(m_strCaption.c_str());
}

CRect CPropertySheet::PageRect() const {
  CTabCtrl* tab = GetTabControl();
  if (!tab) return GetClientRect();
  // The tab's rectangle arrives in screen coordinates, so it is converted to the sheet's client
  // area before AdjustRect cuts it down to the part below the tabs.
  CRect r = tab->GetWindowRect();
  ScreenToClient(&r);
  tab->AdjustRect(false, &r);
  return r;
}

// Creates the page's window on first use; later calls return true straight away. Fails when the
// template is not found.
bool CPropertySheet::CreatePageWindow(CPropertyPage* page) {
  if (page->m_hWnd) return true;
  const win::ResDialog* t = FindDialogTemplate(static_cast<int>(page->m_nIDTemplate));
  if (!t) return false;
  page->m_pParentWnd = this;
  // Pages start hidden; the sheet shows the active one.
  if (!CDialog::CreateFromTemplate(page, t, this, true, false, true)) return false;
  const CRect r = PageRect();
  page->MoveWindow(r);
  return true;
}

bool CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return false;
  if (!m_hWnd) {
    // Without a window this just records which page to open first, and no page is asked.
    m_nCurPage = static_cast<UINT>(index);
    return true;
  }
  if (index == active_) return true;
  CPropertyPage* old = GetPage(active_);
  // The old page may veto before anything has changed. It stays visible until the new page has
  // been created and has accepted.
  if (old && old->m_hWnd && !old->OnKillActive()) return false;
  CPropertyPage* page = GetPage(index);
  if (!CreatePageWindow(page)) return false;
  if (!page->OnSetActive()) {
    // The old page has already been told it is losing activation, so it is activated again when
    // the new page refuses.
    if (old && old->m_hWnd) old->OnSetActive();
    return false;
  }
  if (old && old->m_hWnd) old->ShowWindow(SW_HIDE);
  active_ = index;
  m_nCurPage = static_cast<UINT>(index);
  page->MoveWindow(PageRect());
  page->ShowWindow(SW_SHOW);
  if (CTabCtrl* tab = GetTabControl()) tab->SetCurSel(index);
  return true;
}

bool CPropertySheet::CreateWindowAndPages(CWnd* parent, DWORD style, DWORD ex_style, bool modal) {
  modal_ = modal;
  // The sheet is as big as its biggest page, with the tabs above (and buttons below when it has them).
  CSize page;
  for (CPropertyPage* p : pages_)
    if (const win::ResDialog* t = FindDialogTemplate(static_cast<int>(p->m_nIDTemplate))) {
      // Sizes come from the templates because the page windows do not exist yet.
      const CRect r = DialogUnitsToPixels(TemplateBaseUnits(t), 0, 0, t->cx, t->cy);
      page.cx = std::max(page.cx, r.Width());
      page.cy = std::max(page.cy, r.Height());
    }
  const bool child = (style & WS_CHILD) != 0;
  const int buttons = child ? 0 : 36;
  // For a biggest page of 300 by 200 the tab control spans x 6 to 310 and the client area is 316
  // wide. Its height is 214 plus the tab height, plus 36 for the button strip.
  CRect tab_rect(6, 6, 6 + page.cx + 4, 6 + page.cy + CTabCtrl::kTabHeight + 2);
  CRect client(0, 0, tab_rect.right + 6, tab_rect.bottom + 6 + buttons);
  CRect rect = client;
  if (!child) {
    detail::WindowState probe;
    probe.kind = WndKind::kDialog;
    probe.style = style;
    // Measures the frame with a pretend window of the same style. If its client area were (3, 25)
    // to (9997, 9997), the sheet would grow by 6 in width and 28 in height.
    probe.rect = CRect(0, 0, 10000, 10000);
    const CRect c = detail::ClientRectOf(&probe);
    rect.right += c.left + 10000 - c.right;
    rect.bottom += c.top + 10000 - c.bottom;
    const CSize s = GetBackend().ScreenSize();
    rect.OffsetRect((s.cx - rect.Width()) / 2, (s.cy - rect.Height()) / 2);
  }
  // WS_VISIBLE is held back so that the sheet appears with its tabs, buttons and first page in
  // place.
  if (!CreateKind(WndKind::kDialog, ex_style | WS_EX_CONTROLPARENT, m_strCaption.c_str(), style & ~WS_VISIBLE, rect, parent, 0))
    return false;
  if (detail::WindowState* ws = State()) ws->font = GetDefaultGuiFont();
  auto tab = std::make_unique<CTabCtrl>();
  if (!tab->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, tab_rect, this, AFX_IDC_TAB_CONTROL)) return false;
  // The control's own window state takes ownership, so the local pointer is empty from here on and
  // the tab is looked up by id.
  tab->State()->owned_object = std::move(tab);
  if (!child) {
    struct B {
      UINT id;
      const char* text;
      DWORD style;
    };
    const B bs[] = {{IDOK, "OK", BS_DEFPUSHBUTTON}, {IDCANCEL, "キャンセル", BS_PUSHBUTTON}, {ID_APPLY_NOW, "適用(&A)", BS_PUSHBUTTON}};
    // Three slots of 80 pixels, each holding a 74 pixel button. A client width of 316 puts them at
    // x 70, 150 and 230.
    int x = client.right - 6 - 3 * 80;
    for (const B& b : bs) {
      auto btn = std::make_unique<CButton>();
      btn->Create(b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.style, CRect(x, client.bottom - 30, x + 74, client.bottom - 6), this, b.id);
      if (b.id == ID_APPLY_NOW) btn->EnableWindow(false);
      btn->State()->owned_object = std::move(btn);
      x += 80;
    }
  }
  CTabCtrl* t = GetTabControl();
  for (std::size_t i = 0; i < pages_.size(); ++i) t->InsertItem(static_cast<int>(i), pages_[i]->m_strCaption.c_str());
  if (!OnInitDialog()) {}
  // OnInitDialog can be overridden and may destroy the window; its return value does not matter
  // here.
  if (!m_hWnd) return false;
  // A start page out of range falls back to the first.
  const int start = (m_nCurPage < pages_.size()) ? static_cast<int>(m_nCurPage) : 0;
  // An index left from an earlier window would make SetActivePage return early or question a page
  // that is not showing.
  active_ = -1;
  if (!pages_.empty()) SetActivePage(start);
  if (style & WS_VISIBLE) ShowWindow(child ? SW_SHOWNA : SW_SHOW);
  return true;
}

bool CPropertySheet::OnInitDialog() { return true; }

bool CPropertySheet::Create(CWnd* parent, DWORD style, DWORD ex_style) {
  if (parent) m_pParentWnd = parent;
  if (style == static_cast<DWORD>(-1)) style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
  return detail::OnUi([&] { return CreateWindowAndPages(m_pParentWnd, style, ex_style, false); });
}

int CPropertySheet::DoModal() {
  return detail::OnUi([&]() -> int {
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    CWnd* owner = parent ? parent->GetTopLevelParent() : nullptr;
    // The owner is enabled again afterwards only if it was this call that disabled it, so an owner
    // disabled by something else stays so.
    const bool disable = owner && owner->IsWindowEnabled();
    if (disable) owner->EnableWindow(false);
    ended_ = false;
    result_ = IDCANCEL;
    int r = -1;
    if (CreateWindowAndPages(parent, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, true)) {
      ShowWindow(SW_SHOW);
      // A page or OnInitDialog may press OK or Cancel during creation. The loop is then skipped
      // and the stored result returned; -1 means creation failed.
      r = ended_ ? result_ : RunModalLoop();
      if (ended_) r = result_;
    }
    if (m_hWnd) ShowWindow(SW_HIDE);
    if (disable && owner->m_hWnd) owner->EnableWindow(true);
    if (m_hWnd) DestroyWindow();
    modal_ = false;
    return r;
  });
}

bool CPropertySheet::ContinueModal() { return !ended_ && CWnd::ContinueModal(); }

// Checks just the active page, since the others were checked when the user left them. A modeless
// popup is hidden rather than destroyed, and a child sheet stays as it is.
void CPropertySheet::PressOK() {
  CPropertyPage* active = GetActivePage();
  if (active && active->m_hWnd && !active->OnKillActive()) return;
  for (CPropertyPage* p : pages_)
    if (p->m_hWnd) p->OnOK();
  result_ = IDOK;
  if (modal_) {
    // Set before ending the loop, so that DoModal also notices a press made before the loop began.
    ended_ = true;
    EndModalLoop(IDOK);
  } else if (!(GetStyle() & WS_CHILD)) {
    ShowWindow(SW_HIDE);
  }
}

void CPropertySheet::PressCancel() {
  // All pages are asked before any is reset, so one refusal leaves every page untouched.
  for (CPropertyPage* p : pages_)
    if (p->m_hWnd && !p->OnQueryCancel()) return;
  for (CPropertyPage* p : pages_)
    if (p->m_hWnd) {
      p->OnReset();
      p->OnCancel();
    }
  result_ = IDCANCEL;
  if (modal_) {
    ended_ = true;
    EndModalLoop(IDCANCEL);
  } else if (!(GetStyle() & WS_CHILD)) {
    ShowWindow(SW_HIDE);
  }
}

bool CPropertySheet::PressApply() {
  CPropertyPage* active = GetActivePage();
  if (active && active->m_hWnd && !active->OnKillActive()) return false;
  // Stops at the first page that refuses; pages earlier in the list have already been applied by
  // then.
  for (CPropertyPage* p : pages_)
    if (p->m_hWnd && !p->OnApply()) return false;
  return true;
}

bool CPropertySheet::OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe) {
  // Mapped handlers go first, so a derived sheet can replace the built-in OK, Cancel and Apply.
  if (CWnd::OnCmdMsg(id, code, extra, probe)) return true;
  if (code == CN_COMMAND && !probe) {
    if (id == IDOK) {
      PressOK();
      return true;
    }
    if (id == IDCANCEL) {
      PressCancel();
      return true;
    }
    if (id == ID_APPLY_NOW) {
      PressApply();
      return true;
    }
  }
  if (code != CN_COMMAND && code != CN_UPDATE_COMMAND_UI) return false;
  // A sheet inside a view passes commands on to the view; a top-level one to the application.
  if (GetStyle() & WS_CHILD) {
    if (CWnd* parent = GetParent()) return parent->OnCmdMsg(id, code, extra, probe);
    return false;
  }
  CWinThread* app = AfxGetThread();
  return app && app->OnCmdMsg(id, code, extra, probe);
}

bool CPropertySheet::OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lparam);
  if (hdr && hdr->idFrom == AFX_IDC_TAB_CONTROL) {
    // Sent before the tab moves; a result of 1 keeps the current tab selected.
    if (hdr->code == TCN_SELCHANGING) {
      CPropertyPage* active = GetActivePage();
      *result = (active && active->m_hWnd && !active->OnKillActive()) ? 1 : 0;
      if (*result == 0 && active) pending_leave_ = true;
      return true;
    }
    if (hdr->code == TCN_SELCHANGE) {
      CTabCtrl* tab = GetTabControl();
      const int next = tab ? tab->GetCurSel() : -1;
      // The leaving page agreed already; the new page may still refuse.
      CPropertyPage* old = GetActivePage();
      CPropertyPage* page = GetPage(next);
      // The tab control has already moved when this arrives. If the page cannot be created or
      // refuses, the selection is put back to the page still showing.
      if (page && CreatePageWindow(page) && page->OnSetActive()) {
        if (old && old != page && old->m_hWnd) old->ShowWindow(SW_HIDE);
        active_ = next;
        m_nCurPage = static_cast<UINT>(next);
        page->MoveWindow(PageRect());
        page->ShowWindow(SW_SHOW);
      } else if (tab) {
        tab->SetCurSel(active_);
      }
      pending_leave_ = false;
      *result = 0;
      return true;
    }
  }
  return CWnd::OnNotify(wparam, lparam, result);
}

bool CPropertySheet::PreTranslateMessage(MSG* msg) {
  // Ctrl+Tab and Ctrl+Page Down go to the next page, with Shift or Page Up to the previous one.
  const WPARAM key = msg->wParam;
  if (msg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 && (key == VK_TAB || key == VK_PRIOR || key == VK_NEXT) &&
      GetPageCount() > 1 && GetActiveIndex() >= 0) {
    const bool back = key == VK_PRIOR || (key == VK_TAB && GetKeyState(VK_SHIFT) < 0);
    const int n = GetPageCount();
    // Adding n - 1 steps back without going negative: with 4 pages, going back from 0 gives (0 +
    // 3) % 4 = 3. The key is consumed even if a page refuses the switch.
    SetActivePage((GetActiveIndex() + (back ? n - 1 : 1)) % n);
    return true;
  }
  return detail::DialogKeys(this, msg);
}

void CPropertySheet::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // Only the active page is refitted; the others are moved to the current page area when they are
  // activated.
  if (CPropertyPage* p = GetActivePage(); p && p->m_hWnd) p->MoveWindow(PageRect());
}

}  // namespace fw
