/*
 * Builds dialog windows from resource templates, runs them modally or modelessly and handles their
 * keyboard navigation. A template's items are mapped to window kinds and styles, converted from
 * dialog units to pixels and created as children of a hidden window, which is then initialised
 * through WM_INITDIALOG and shown. DoModal puts owner disabling and a modal loop around that
 * creation, and EndDialog reports back to it through a stored result and an end flag. Key messages
 * arrive through PreTranslateMessage, pass DialogKeys, which picks the innermost dialog, and end
 * in IsDialogMessage. Handlers run at many of these steps and may destroy the window, so the code
 * keeps handles and looks the state up again instead of trusting earlier pointers.
 */
#include "platform/fw/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/dialog.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/input.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/thread.h"
#include "platform/win/codepage.h"
#include "platform/win/system.h"

namespace fw {

using detail::Lookup;
using detail::WindowState;

FW_IMPLEMENT_DYNAMIC(CDialog, CWnd)

CRect DialogUnitsToPixels(int x, int y, int cx, int cy) { return DialogUnitsToPixels(GetDialogBaseUnits(), x, y, cx, cy); }

// Converts the edges, not the width and height, so that controls which touch in dialog units also
// touch in pixels. The size can therefore differ by a pixel from converting it alone: with a base
// width of 6, x = 1 and cx = 1 give edges 1.5 and 3, rounded to 2 and 3, so the width is 1, while
// cx alone would round to 2.
CRect DialogUnitsToPixels(CSize b, int x, int y, int cx, int cy) {
  return CRect(MulDiv(x, b.cx, 4), MulDiv(y, b.cy, 8), MulDiv(x + cx, b.cx, 4), MulDiv(y + cy, b.cy, 8));
}

namespace {

struct ItemCreate {
  WndKind kind = WndKind::kGeneric;
  DWORD style = 0;
  DWORD ex_style = 0;
  std::string text;
  // Set for picture items, whose template text is the image number; it stays 0 for other kinds.
  int image_id = 0;
  std::string outside_class;
  std::string outside_properties;  // what the template gives the control
};

// A template item in the model's terms: its window kind, styles and text.
ItemCreate MapItem(const win::ResDialogItem& it) {
  namespace st = win::style;
  // The common flags are translated first, then the switch adds what belongs to the kind. The
  // template's bits are its own set and must not be copied straight into a window style.
  ItemCreate c;
  const std::uint32_t s = it.style;
  c.style = WS_CHILD;
  // The template stores the opposite sense here: an item is visible unless it is marked hidden.
  if (!(s & st::kHidden)) c.style |= WS_VISIBLE;
  if (s & st::kDisabled) c.style |= WS_DISABLED;
  if (s & st::kTabStop) c.style |= WS_TABSTOP;
  if (s & st::kGroup) c.style |= WS_GROUP;
  if (s & st::kBorder) c.style |= WS_BORDER;
  if (s & st::kVScroll) c.style |= WS_VSCROLL;
  if (s & st::kHScroll) c.style |= WS_HSCROLL;
  if (s & st::kSunken) c.ex_style |= WS_EX_CLIENTEDGE;
  c.text = it.text ? it.text : "";
  const std::uint32_t align = s & st::kAlignMask;
  switch (it.kind) {
    case win::ControlKind::kStatic:
      c.kind = WndKind::kStatic;
      c.style |= align == st::kAlignCenter ? SS_CENTER : align == st::kAlignRight ? SS_RIGHT : SS_LEFT;
      // The static types are numbers within SS_TYPEMASK, not independent flags, so the alignment
      // set above has to be cleared first. With the platform's values, SS_RIGHT (2) combined with
      // SS_OWNERDRAW (0xD) would read as 0xF, another type altogether. Owner drawing comes last
      // and so wins over a frame.
      if (s & st::kStaticFrame) c.style = (c.style & ~SS_TYPEMASK) | SS_ETCHEDFRAME;
      if (s & st::kOwnerDraw) c.style = (c.style & ~SS_TYPEMASK) | SS_OWNERDRAW;
      if (s & st::kVCenter) c.style |= SS_CENTERIMAGE;
      if (s & st::kNotify) c.style |= SS_NOTIFY;
      if (s & st::kStaticNoPrefix) c.style |= SS_NOPREFIX;
      break;
    case win::ControlKind::kPicture:
      c.kind = WndKind::kStatic;
      c.style |= SS_BITMAP;
      if (s & st::kVCenter) c.style |= SS_CENTERIMAGE;
      if (s & st::kNotify) c.style |= SS_NOTIFY;
      // The text "128" becomes image 128; text that does not start with a number gives 0. The text
      // is cleared afterwards so that the number does not become the control's caption.
      c.image_id = std::atoi(c.text.c_str());
      c.text.clear();
      break;
    case win::ControlKind::kEdit:
      c.kind = WndKind::kEdit;
      c.style |= align == st::kAlignCenter ? ES_CENTER : align == st::kAlignRight ? ES_RIGHT : ES_LEFT;
      if (s & st::kEditNumber) c.style |= ES_NUMBER;
      if (s & st::kEditPassword) c.style |= ES_PASSWORD;
      if (s & st::kEditMultiline) c.style |= ES_MULTILINE | ES_AUTOVSCROLL;
      if (s & st::kEditReadOnly) c.style |= ES_READONLY;
      if (s & st::kEditWantReturn) c.style |= ES_WANTRETURN;
      if (s & st::kEditAutoHScroll) c.style |= ES_AUTOHSCROLL;
      break;
    case win::ControlKind::kPushButton:
    case win::ControlKind::kDefPushButton:
      c.kind = WndKind::kButton;
      c.style |= it.kind == win::ControlKind::kDefPushButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      // Owner drawing replaces the button type, including the default push button type. The dialog
      // still knows its default button, because CreateTemplateControls takes that from the item's
      // kind and not from this style.
      if (s & st::kOwnerDraw) c.style = (c.style & ~BS_TYPEMASK) | BS_OWNERDRAW;
      if (s & st::kButtonBitmap) c.style |= BS_BITMAP;
      break;
    case win::ControlKind::kCheckBox:
      c.kind = WndKind::kButton;
      if (s & st::kButton3State) c.style |= (s & st::kButtonAuto) ? BS_AUTO3STATE : BS_3STATE;
      else c.style |= (s & st::kButtonAuto) ? BS_AUTOCHECKBOX : BS_CHECKBOX;
      break;
    case win::ControlKind::kRadioButton:
      c.kind = WndKind::kButton;
      c.style |= (s & st::kButtonAuto) ? BS_AUTORADIOBUTTON : BS_RADIOBUTTON;
      break;
    case win::ControlKind::kGroupBox:
      c.kind = WndKind::kButton;
      c.style |= BS_GROUPBOX;
      break;
    case win::ControlKind::kComboBox:
      c.kind = WndKind::kComboBox;
      if (s & st::kComboDropDownList) c.style |= CBS_DROPDOWNLIST;
      else if (s & st::kComboSimple) c.style |= CBS_SIMPLE;
      else c.style |= CBS_DROPDOWN;
      if (s & st::kComboSort) c.style |= CBS_SORT;
      if (s & st::kComboHasStrings) c.style |= CBS_HASSTRINGS;
      if (s & st::kOwnerDraw) c.style |= CBS_OWNERDRAWFIXED;
      c.style |= CBS_AUTOHSCROLL;
      break;
    case win::ControlKind::kListBox:
      c.kind = WndKind::kListBox;
      // A dialog's list box tells its owner about selections, as the template language's does.
      c.style |= LBS_NOTIFY;
      if (s & st::kListSort) c.style |= LBS_SORT;
      if (s & st::kListMultiSel) c.style |= LBS_MULTIPLESEL;
      if (s & st::kListExtendedSel) c.style |= LBS_EXTENDEDSEL;
      if (s & st::kOwnerDraw) c.style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
      break;
    case win::ControlKind::kListView:
      c.kind = WndKind::kListView;
      if (s & st::kListViewReport) c.style |= LVS_REPORT;
      else c.style |= LVS_ICON;
      if (s & st::kListViewSingleSel) c.style |= LVS_SINGLESEL;
      break;
    case win::ControlKind::kTabControl: c.kind = WndKind::kTabControl; break;
    case win::ControlKind::kSpin:
      c.kind = WndKind::kSpin;
      if (s & st::kSpinAutoBuddy) c.style |= UDS_AUTOBUDDY;
      if (s & st::kSpinSetBuddyInt) c.style |= UDS_SETBUDDYINT | UDS_NOTHOUSANDS;
      if (s & st::kSpinArrowKeys) c.style |= UDS_ARROWKEYS;
      if (s & st::kSpinHorizontal) c.style |= UDS_HORZ;
      if (s & st::kSpinAlignRight) c.style |= UDS_ALIGNRIGHT;
      if (s & st::kSpinWrap) c.style |= UDS_WRAP;
      break;
    case win::ControlKind::kSlider:
      c.kind = WndKind::kSlider;
      if (s & st::kVertical) c.style |= TBS_VERT;
      break;
    case win::ControlKind::kProgress:
      c.kind = WndKind::kProgress;
      if (s & st::kVertical) c.style |= PBS_VERTICAL;
      break;
    case win::ControlKind::kScrollBar:
      c.kind = WndKind::kScrollBar;
      if (s & st::kVertical) c.style |= SBS_VERT;
      break;
    case win::ControlKind::kAnimation:
      c.kind = WndKind::kAnimation;
      if (s & st::kAnimCenter) c.style |= ACS_CENTER;
      if (s & st::kAnimTransparent) c.style |= ACS_TRANSPARENT;
      if (s & st::kAnimAutoPlay) c.style |= ACS_AUTOPLAY;
      break;
    case win::ControlKind::kTreeView: c.kind = WndKind::kTreeView; break;
    case win::ControlKind::kOutside: {
      // "Class" or "Class;Name=value;...": the control's class and its initial properties.
      c.kind = WndKind::kOutside;
      // For "Chart;Rows=3;Cols=2" the class is "Chart" and the properties are "Rows=3;Cols=2".
      // Without a semicolon `semi` is npos, so the whole text is the class and the properties stay
      // empty.
      const std::size_t semi = c.text.find(';');
      c.outside_class = c.text.substr(0, semi);
      if (semi != std::string::npos) c.outside_properties = c.text.substr(semi + 1);
      c.text.clear();
      break;
    }
    case win::ControlKind::kCustom:
    default: c.kind = WndKind::kGeneric; break;
  }
  return c;
}

DWORD MapDialogStyle(const win::ResDialog& t, bool child, DWORD* ex_style) {
  namespace st = win::style;
  // A dialog becomes a child when either the caller or the template says so; otherwise it is a
  // popup with a caption. `ex_style` may be null when the caller does not need it.
  DWORD s = DS_SETFONT;
  if (child || (t.style & st::kDialogChild)) s |= WS_CHILD | DS_CONTROL;
  else s |= WS_POPUP | WS_CAPTION;
  if (!(t.style & st::kHidden)) s |= WS_VISIBLE;
  if (t.style & st::kDisabled) s |= WS_DISABLED;
  if (t.style & st::kBorder) s |= WS_BORDER;
  if (t.style & st::kVScroll) s |= WS_VSCROLL;
  if (t.style & st::kHScroll) s |= WS_HSCROLL;
  if (t.style & st::kDialogSysMenu) s |= WS_SYSMENU;
  if (t.style & st::kDialogResizable) s |= WS_THICKFRAME;
  if (t.style & st::kDialogModalFrame) s |= DS_MODALFRAME;
  if (t.style & st::kDialogContextHelp) s |= DS_CONTEXTHELP;
  if (ex_style) *ex_style = (t.style & st::kSunken) ? WS_EX_CLIENTEDGE : 0;
  if (s & WS_CHILD) s &= ~WS_CAPTION;
  return s;
}

}  // namespace

namespace detail {

// The font a template names, at the screen's resolution.
LOGFONT TemplateLogFont(const win::ResDialog* tmpl) {
  // Both callers make sure the template names a face before coming here. The height is negative
  // because the platform then takes it as character height without the internal leading. A size of
  // 0 counts as 9 points: at 96 dpi that is -(9 * 96 / 72) = -12.
  LOGFONT lf;
  lf.lfFaceName = tmpl->font_face;
  lf.lfHeight = -MulDiv(tmpl->font_points ? tmpl->font_points : 9, GetBackend().ScreenDpi(), 72);
  return lf;
}

void ApplyTemplateFont(CWnd* wnd, const win::ResDialog* tmpl) {
  WindowState* ws = wnd->State();
  if (!ws) return;
  if (tmpl->font_face && *tmpl->font_face) {
    const LOGFONT lf = TemplateLogFont(tmpl);
    // The window state owns the font and `font` merely points at it. CreateTemplateControls copies
    // that pointer into the controls, so this must run before they are created, and the font has
    // to live as long as they use it.
    ws->owned_font = std::make_unique<CFont>();
    ws->owned_font->CreateFontIndirect(&lf);
    ws->font = ws->owned_font.get();
  } else {
    ws->font = GetDefaultGuiFont();
  }
}

// Returns IDOK when no item is a default push button; with several, the last one reached counts.
// The result is also returned when the dialog goes away halfway, so callers must check the window
// themselves.
int CreateTemplateControls(CWnd* wnd, const win::ResDialog* tmpl) {
  WindowState* ws = wnd->State();
  if (!ws) return IDOK;
  const HWND h = wnd->m_hWnd;
  int def_id = IDOK;
  const CSize base = TemplateBaseUnits(tmpl);
  for (std::int32_t i = 0; i < tmpl->item_count; ++i) {
    const win::ResDialogItem& it = tmpl->items[i];
    const ItemCreate c = MapItem(it);
    if (it.kind == win::ControlKind::kDefPushButton) def_id = it.id;
    const CRect r = DialogUnitsToPixels(base, it.x, it.y, it.cx, it.cy);
    const bool missing = c.kind == WndKind::kOutside && !IsOutsideControlRegistered(c.outside_class);
    auto obj = NewObjectForKind(missing ? WndKind::kGeneric : c.kind);
    // A control class nobody registered: an empty window keeps the layout.
    const bool ok = missing ? obj->CreateKind(WndKind::kGeneric, c.ex_style, "", c.style, r, wnd, static_cast<UINT>(it.id))
                            : obj->CreateKind(c.kind, c.ex_style, c.text.c_str(), c.style, r, wnd, static_cast<UINT>(it.id),
                                              nullptr, c.outside_class.c_str());
    // Creating a control can run handlers that destroy the dialog; going on would use a parent
    // that no longer exists.
    if (!Exists(h)) return def_id;
    // One control that cannot be created does not stop the dialog: its handler object is freed at
    // the end of this round and the next item follows.
    if (!ok) continue;
    WindowState* cs = obj->State();
    if (StaticPart* picture = PartIf<StaticPart>(cs)) picture->image_id = c.image_id;
    if (cs->outside && !c.outside_properties.empty()) cs->outside->LoadProperties(c.outside_properties);
    cs->font = Lookup(h)->font;
    // The handler object now belongs to the window's state. Left in `obj`, it would be deleted at
    // the end of the round while its window still exists. This comes last because the lines above
    // still reach the control through it.
    cs->owned_object = std::move(obj);
  }
  return def_id;
}

bool DialogKeys(CWnd* self, MSG* msg) {
  if (!self->m_hWnd || !msg) return false;
  if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR && msg->message != WM_SYSCHAR) return false;
  // The innermost dialog around the focus does the dialog keys.
  HWND inner = 0;
  // The pre-translation walk can offer the same message to a page and then to the dialog around
  // it. Each compares itself with the innermost dialog found here, so one of them acts: for a
  // button on a page inside a sheet that is the page, and the sheet answers false.
  for (WindowState* p = Lookup(msg->hwnd); p; p = Lookup(p->parent)) {
    if (p->kind == WndKind::kDialog || p->dialog_manager) {
      inner = p->hwnd;
      break;
    }
    // A window that is not a child ends the search after it has been looked at itself, so keys in
    // a popup do not reach a dialog that is merely its parent.
    if (!p->IsChild()) break;
  }
  if (inner != self->m_hWnd) return false;
  return IsDialogMessage(inner, *msg);
}

}  // namespace detail

// A null template or one without a font face falls back to the default units. The same units must
// serve the window, its controls and MapDialogRect, or their sizes would not match.
CSize TemplateBaseUnits(const win::ResDialog* tmpl) {
  if (!tmpl || !tmpl->font_face || !*tmpl->font_face) return GetDialogBaseUnits();
  return GetBackend().DialogBaseUnits(detail::TemplateLogFont(tmpl));
}

// Works for dialogs and for other windows built on a template. The order matters: window, font,
// controls, PreInitDialog, WM_INITDIALOG, focus, and last the showing. False means that the window
// could not be created or that a handler destroyed it on the way.
bool CDialog::CreateFromTemplate(CWnd* wnd, const win::ResDialog* tmpl, CWnd* parent, bool child, bool modal,
                                 bool hidden) {
  if (!wnd || !tmpl) return false;
  return detail::OnUi([&]() -> bool {
    DWORD ex = 0;
    DWORD style = MapDialogStyle(*tmpl, child, &ex);
    // Shown by DoModal once initialised; a modeless one as its template says.
    const bool show = (style & WS_VISIBLE) != 0 && !hidden;
    // The window is created hidden, so that the controls can be added and filled before anything
    // appears.
    style &= ~WS_VISIBLE;
    const CRect client = DialogUnitsToPixels(TemplateBaseUnits(tmpl), tmpl->x, tmpl->y, tmpl->cx, tmpl->cy);
    CRect rect(0, 0, client.Width(), client.Height());
    {
      // The window around a client area of the template's size.
      WindowState probe;
      // The probe is a local state that is not registered, used to measure the frame that these
      // styles produce. If its client area came out as (3, 26, 9997, 9997), the frame would add 3
      // + 3 = 6 to the width and 26 + 3 = 29 to the height, so a 200 x 100 client area needs a 206
      // x 129 window.
      probe.kind = WndKind::kDialog;
      probe.style = style;
      probe.ex_style = ex;
      probe.rect = CRect(0, 0, 10000, 10000);
      const CRect c = detail::ClientRectOf(&probe);
      rect.right += c.left + (10000 - c.right);
      rect.bottom += c.top + (10000 - c.bottom);
    }
    if (style & WS_CHILD) {
      rect.OffsetRect(client.left, client.top);
    } else {
      // Placed relative to the owner's client area; centred when the template gives no place.
      CPoint origin;
      CRect area(CPoint(0, 0), GetBackend().ScreenSize());
      if (parent && parent->m_hWnd) {
        CWnd* top = parent->GetTopLevelParent();
        if (top) {
          area = top->GetWindowRect();
          // Both the offset and the centring use the window rectangle of the parent's top-level
          // window; without a parent the area is the whole screen.
          origin = area.TopLeft();
        }
      }
      if (tmpl->x == 0 && tmpl->y == 0) {
        // An owner 800 wide at 100 and a dialog 300 wide give 100 + (800 - 300) / 2 = 350. A
        // dialog larger than its owner can land at a negative position, and the next two lines
        // push it back to 0 so that its caption stays within reach.
        rect.OffsetRect(area.left + (area.Width() - rect.Width()) / 2, area.top + (area.Height() - rect.Height()) / 2);
        if (rect.left < 0) rect.OffsetRect(-rect.left, 0);
        if (rect.top < 0) rect.OffsetRect(0, -rect.top);
      } else {
        rect.OffsetRect(origin.x + client.left, origin.y + client.top);
      }
    }
    if (!wnd->CreateKind(WndKind::kDialog, ex, tmpl->caption ? tmpl->caption : "", style, rect,
                         parent, 0))
      return false;
    const HWND h = wnd->m_hWnd;
    WindowState* ws = Lookup(h);
    if (!ws) return false;
    ws->dialog_manager = !(style & WS_CHILD);
    detail::ApplyTemplateFont(wnd, tmpl);
    const int def_id = detail::CreateTemplateControls(wnd, tmpl);
    ws = Lookup(h);
    if (!ws) return false;
    ws->def_id = def_id;
    // Other window classes come through here too and have no such members. They must be set before
    // the handlers below run, since MapDialogRect reads the template and EndDialog decides by
    // `modal_` how to close.
    if (auto* dlg = dynamic_cast<CDialog*>(wnd)) {
      dlg->template_ = tmpl;
      dlg->modal_ = modal;
      dlg->PreInitDialog();
    }
    if (!detail::Exists(h)) return false;
    // By handle: the initialisation may hand the control to another object.
    CWnd* first_wnd = wnd->GetNextDlgTabItem(nullptr);
    HWND first = first_wnd ? first_wnd->m_hWnd : 0;
    // The candidate for the focus travels in wParam, as on the platform. A nonzero answer leaves
    // the choice of focus to the code below; zero means the handler has set it itself.
    const LRESULT set_focus = detail::Dispatch(h, WM_INITDIALOG, first, 0);
    if (!detail::Exists(h)) return false;
    ws = Lookup(h);
    // The initialisation may have moved the tab stops (a radio button
    // checked takes its group's): the focus goes to the first one as it is now.
    if (set_focus) {
      CWnd* now = wnd->GetNextDlgTabItem(nullptr);
      first = now ? now->m_hWnd : 0;
      ws = Lookup(h);
      if (!ws) return false;
    }
    if (set_focus && first && detail::Exists(first)) {
      // The control is noted as the dialog's last focus rather than focused at this point, and an
      // edit field has its whole text selected (0 to -1) so that typing replaces it.
      ws->last_focus = first;
      if (WindowState* fs = Lookup(first); fs && fs->kind == WndKind::kEdit) detail::Dispatch(first, EM_SETSEL, 0, -1);
    } else if (HWND f = detail::FocusWindow()) {
      // The handler chose the focus itself, or there is no tab stop. Walking up from the focused
      // window tells whether it lies in this dialog; a focus elsewhere is not recorded.
      for (WindowState* p = Lookup(f); p; p = p->IsChild() ? Lookup(p->parent) : nullptr)
        if (p->hwnd == h) ws->last_focus = f;
    }
    if (show && !modal) {
      wnd->ShowWindow(SW_SHOW);
      if (!detail::Exists(h)) return false;
      // A child dialog takes the focus here when no window is active, so it does not pull the
      // focus away from one that is in use.
      if ((style & WS_CHILD) && set_focus && first && detail::Exists(first) && detail::ActiveWindow() == 0)
        detail::SetFocusWindow(first);
    }
    return true;
  });
}

// ---- CDialog

CDialog::CDialog() { MapCommand(IDOK, [this] { OnOK(); }); MapCommand(IDCANCEL, [this] { OnCancel(); }); }

// Delegating to the default constructor binds the IDOK and IDCANCEL commands here too. No window
// is made yet; DoModal uses the stored id and parent later.
CDialog::CDialog(UINT template_id, CWnd* parent) : CDialog() {
  m_nIDTemplate = template_id;
  m_pParentWnd = parent;
}

CDialog::~CDialog() = default;

// Copies the members into the controls. Returning true lets CreateFromTemplate choose the focus;
// an override that sets the focus itself returns false.
bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

// A hook for derived classes, called when the controls exist but before WM_INITDIALOG.
void CDialog::PreInitDialog() {}

void CDialog::OnOK() {
  // When the exchange or validation fails, the dialog stays open and the members' owner sees no
  // IDOK.
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Does not destroy the window in either case. A modal dialog stores the result and the flag, and
// DoModal hides and destroys it; the loop may not be running yet when this is called from the
// initialisation, so the flag alone has to be enough. A modeless dialog is just hidden and remains
// for its owner to destroy.
void CDialog::EndDialog(int result) {
  result_ = result;
  if (modal_) {
    end_requested_ = true;
    if (InModalLoop()) EndModalLoop(result);
  } else if (m_hWnd) {
    ShowWindow(SW_HIDE);
  }
}

int CDialog::DoModal() {
  const win::ResDialog* tmpl = FindDialogTemplate(static_cast<int>(m_nIDTemplate));
  if (!tmpl) {
    // Never nothing: the person learns the window cannot open, the log says which.
    const std::string n = std::to_string(m_nIDTemplate);
    win::OutputDebugString("DoModal: no dialog template " + n + " in the resources");
    AfxMessageBox(FormatMessageArgs(LoadString(AFX_IDP_NO_DIALOG_TEMPLATE), n).c_str(), MB_OK | MB_ICONEXCLAMATION);
    return -1;
  }
  return detail::OnUi([&]() -> int {
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    if (parent && !parent->m_hWnd) parent = nullptr;
    CWnd* owner = parent ? parent->GetTopLevelParent() : nullptr;
    // The handle is kept because the owner can be destroyed while the dialog runs; the pointer
    // could not be checked afterwards, the handle can.
    const HWND owner_h = owner ? owner->m_hWnd : 0;
    // The owner takes no input while the dialog runs.
    const bool disable_owner = owner && owner->IsWindowEnabled();
    // An owner that was already disabled, for instance by another modal dialog, is left alone here
    // and is not enabled at the end either.
    if (disable_owner) owner->EnableWindow(false);
    // Reset before creation, because OnInitDialog may already call EndDialog and because the same
    // object can be run again. `r` stays -1 when creation fails.
    end_requested_ = false;
    result_ = IDCANCEL;
    int r = -1;
    if (CreateFromTemplate(this, tmpl, parent, false, true)) {
      if (!end_requested_ && m_hWnd) {
        ShowWindow(SW_SHOW);
        // Showing the window runs handlers that may end the dialog, in which case the loop is not
        // entered. After the loop, a result given to EndDialog takes precedence over the loop's
        // own value.
        r = end_requested_ ? result_ : RunModalLoop();
        if (end_requested_) r = result_;
      } else {
        r = result_;
      }
    }
    if (m_hWnd) ShowWindow(SW_HIDE);
    // The owner is enabled and activated before the dialog is destroyed. With the owner still
    // disabled at that moment, the platform would have to hand the activation to some other
    // window.
    if (disable_owner && detail::Exists(owner_h)) CWnd::FromHandle(owner_h)->EnableWindow(true);
    if (owner_h && detail::Exists(owner_h)) detail::SetActiveWindowHandle(owner_h);
    if (m_hWnd) DestroyWindow();
    modal_ = false;
    return r;
  });
}

// Creates a modeless dialog under the given parent, the one stored earlier or the main window, in
// that order. A missing template just returns false, without the message DoModal shows.
bool CDialog::Create(UINT template_id, CWnd* parent) {
  m_nIDTemplate = template_id;
  if (parent) m_pParentWnd = parent;
  const win::ResDialog* tmpl = FindDialogTemplate(static_cast<int>(template_id));
  if (!tmpl) return false;
  return CreateFromTemplate(this, tmpl, m_pParentWnd ? m_pParentWnd : AfxGetMainWnd(), false, false);
}

// Unlike Create, this does not fall back to the main window: with no parent given or stored, the
// dialog has none.
bool CDialog::CreateIndirect(const win::ResDialog* tmpl, CWnd* parent) {
  if (parent) m_pParentWnd = parent;
  return CreateFromTemplate(this, tmpl, m_pParentWnd, false, false);
}

bool CDialog::OnWndMsg(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (msg == WM_INITDIALOG) {
    *result = OnInitDialog() ? 1 : 0;
    return true;
  }
  return CWnd::OnWndMsg(msg, wparam, lparam, result);
}

bool CDialog::OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe) {
  if (CWnd::OnCmdMsg(id, code, extra, probe)) return true;
  // Commands and their update requests travel further; other codes, such as an edit field's
  // EN_CHANGE, stop at this dialog.
  if (code != CN_COMMAND && code != CN_UPDATE_COMMAND_UI) return false;
  // A page or a form-like child passes commands on to its parent (page, sheet, view);
  // a top-level dialog to the application.
  if (GetStyle() & WS_CHILD) {
    if (CWnd* parent = GetParent()) return parent->OnCmdMsg(id, code, extra, probe);
    return false;
  }
  if (CWinThread* app = AfxGetThread()) return app->OnCmdMsg(id, code, extra, probe);
  return false;
}

bool CDialog::PreTranslateMessage(MSG* msg) { return detail::DialogKeys(this, msg); }

// With lParam 0 the message moves by direction, wParam 0 forward and 1 back; with lParam 1, as in
// GotoDlgCtrl, wParam is the handle of the control to go to.
void CDialog::NextDlgCtrl() { SendMessage(WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() { SendMessage(WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* ctl) {
  if (ctl) SendMessage(WM_NEXTDLGCTL, ctl->m_hWnd, 1);
}
void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }
DWORD CDialog::GetDefID() { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }
void CDialog::MapDialogRect(CRect* rect) const {
  *rect = DialogUnitsToPixels(TemplateBaseUnits(template_), rect->left, rect->top, rect->Width(), rect->Height());
}

// ---- The dialog manager

namespace detail {

bool g_shift_down = false;

namespace {

// The letter a control's text marks as its access key ("正転(&F)": 'F'), 0 for none.
char AccessLetter(const std::string& text) {
  // Stopping one short of the end keeps text[i + 1] valid and lets a lone "&" at the end mark
  // nothing. In "A&&B(&n)" the double "&&" is skipped as a literal ampersand and the result is
  // 'N'. A double-byte character after "&" ends the search with 0.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '&') {
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      const auto next = static_cast<unsigned char>(text[i + 1]);
      return next < 0x80 ? static_cast<char>(std::toupper(next)) : 0;
    }
    if (win::Cp932CharLength(text, i) == 2) ++i;
  }
  return 0;
}

bool MarksLetter(CWnd* ctl, UINT letter) {
  WindowState* ws = Lookup(ctl->m_hWnd);
  if (!ws || (ws->kind == WndKind::kStatic && (ws->style & SS_NOPREFIX))) return false;
  const char marked = AccessLetter(ws->text);
  // Both sides are compared in upper case. The test for 0 keeps a control without an access key
  // from matching a letter code of 0.
  return marked != 0 && static_cast<unsigned char>(marked) == std::toupper(static_cast<int>(letter & 0xFF));
}

// The controls of a dialog in the order the access keys search them: after
// the focus, round to it.
std::vector<CWnd*> AccessKeyOrder(CWnd* dlg, HWND focus) {
  std::vector<CWnd*> all;
  for (CWnd* c = dlg->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) all.push_back(c);
  // The focus may sit deeper, inside one of the dialog's direct children; that child then counts
  // as the position. For A, B, C, D with the focus in B the order becomes C, D, A, B. A focus
  // outside all of them leaves the order unchanged.
  auto at = std::find_if(all.begin(), all.end(), [focus](CWnd* c) { return c->m_hWnd == focus || c->IsChild(CWnd::FromHandle(focus)); });
  if (at != all.end()) std::rotate(all.begin(), at + 1, all.end());
  return all;
}

// A letter with Alt: the control the letter marks acts as its access key
// (a letter alone clicks a button only, below, while the focus takes no
// characters). A button is clicked (a
// push button by BM_CLICK, whatever holds the mouse), a label or group box
// gives the focus to the control after it; with more than one control of
// that letter the focus moves to the next instead. False when no control of
// the dialog marks the letter.
bool DoAccessKey(CWnd* dlg, HWND focus, UINT letter) {
  std::vector<CWnd*> marked;
  for (CWnd* c : AccessKeyOrder(dlg, focus))
    if (c->IsWindowVisible() && MarksLetter(c, letter)) marked.push_back(c);
  if (marked.empty()) return false;
  CWnd* ctl = marked.front();
  const LRESULT code = Dispatch(ctl->m_hWnd, WM_GETDLGCODE, 0, 0);
  const WindowState* ws = Lookup(ctl->m_hWnd);
  const bool label = (code & DLGC_STATIC) != 0 ||
                     (ws && ws->kind == WndKind::kButton && (ws->style & BS_TYPEMASK) == BS_GROUPBOX);
  if (label) {
    CWnd* next = dlg->GetNextDlgTabItem(ctl);
    if (next && next->IsWindowEnabled()) {
      SetFocusWindow(next->m_hWnd);
      if (Exists(next->m_hWnd) && (Dispatch(next->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        Dispatch(next->m_hWnd, EM_SETSEL, 0, -1);
    }
    return true;
  }
  if (!ctl->IsWindowEnabled()) {
    GetBackend().Beep(0);
    return true;
  }
  // Moving the focus also moves the starting point of the next search, so pressing the key again
  // goes round the controls that share the letter. A control that is no button just takes the
  // focus.
  if (marked.size() > 1 || !(code & DLGC_BUTTON)) {
    SetFocusWindow(ctl->m_hWnd);
    return true;
  }
  Dispatch(ctl->m_hWnd, BM_CLICK, 0, 0);
  return true;
}

// The first shown, enabled button under `parent` (its own controls and those
// of the pages inside it) whose access letter is `letter`.
CWnd* ButtonOfLetter(HWND parent, char letter) {
  WindowState* ps = Lookup(parent);
  if (!ps) return nullptr;
  // Searches depth first in z-order. A hidden or disabled window is skipped together with
  // everything inside it, so buttons on a page that is not shown do not answer. `letter` must be
  // upper case, as AccessLetter returns it.
  for (const HWND h : ps->children) {
    WindowState* ws = Lookup(h);
    if (!ws || !(ws->style & WS_VISIBLE) || (ws->style & WS_DISABLED)) continue;
    if (ws->kind == WndKind::kButton && (ws->style & BS_TYPEMASK) != BS_GROUPBOX && AccessLetter(ws->text) == letter)
      return CWnd::FromHandle(h);
    if (CWnd* inner = ButtonOfLetter(h, letter)) return inner;
  }
  return nullptr;
}

}  // namespace

// True means the message is used up; false lets it continue to the focus control in the usual way.
bool IsDialogMessage(HWND dialog, MSG& msg) {
  WindowState* dws = Lookup(dialog);
  if (!dws) return false;
  CWnd* dlg = CWnd::FromHandle(dialog);
  const HWND focus = msg.hwnd;
  if (msg.message == WM_SYSCHAR) {
    // The dialog has no menu: a letter no control marks only beeps.
    if (!DoAccessKey(dlg, focus, static_cast<UINT>(msg.wParam))) GetBackend().Beep(0);
    return true;
  }
  // The control is asked with the message itself, so its answer can depend on the key. A focus
  // window that is gone counts as wanting nothing.
  const LRESULT code = Exists(focus) ? Dispatch(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;
  if (code & DLGC_WANTALLKEYS) return false;
  if (msg.message == WM_CHAR) {
    // These characters follow key presses that the switch below deals with as WM_KEYDOWN. They are
    // swallowed here, Escape being 27, so that they do not reach the focus control as text.
    if (msg.wParam == '\t' && !(code & DLGC_WANTTAB)) return true;
    if (msg.wParam == '\r' || msg.wParam == 27) return true;
    // A letter or digit that the focus control does not take is an access
    // key without Alt, as the platform's dialog manager has it: "N" answers
    // いいえ(&N) while a button or a check box has the focus.
    const UINT c = static_cast<UINT>(msg.wParam);
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (alnum && !(code & DLGC_WANTCHARS)) {
      CWnd* button = ButtonOfLetter(dialog, static_cast<char>(std::toupper(static_cast<int>(c))));
      if (!button) return false;
      const HWND h = button->m_hWnd;
      // A push button is clicked without taking the focus; other buttons, such as check boxes, get
      // it first. The focus change runs handlers, hence the check before the click.
      if (!(Dispatch(h, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) SetFocusWindow(h);
      if (Exists(h)) Dispatch(h, BM_CLICK, 0, 0);
      return true;
    }
    return false;
  }
  auto find_button = [&](int id) -> CWnd* { return dlg->GetDescendantWindow(id); };
  switch (msg.wParam) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      // Ctrl+Tab in a form or page inside a window is its frame's (the multi-document keys).
      if (GetKeyState(VK_CONTROL) < 0 && dws->IsChild()) return false;
      // Tab goes round the outermost dialog of nested pages.
      WindowState* root = dws;
      // Climbs while the parent is itself a dialog, so Tab can leave a page for the controls of
      // the sheet around it; it stops below a parent that is an ordinary window.
      while (root->IsChild()) {
        WindowState* p = Lookup(root->parent);
        if (!p || !(p->kind == WndKind::kDialog || p->dialog_manager)) break;
        root = p;
      }
      CWnd* next = CWnd::FromHandle(root->hwnd)->GetNextDlgTabItem(CWnd::FromHandle(focus), g_shift_down);
      if (next) {
        SetFocusWindow(next->m_hWnd);
        if (Exists(next->m_hWnd) && (Dispatch(next->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
          Dispatch(next->m_hWnd, EM_SETSEL, 0, -1);
      }
      return true;
    }
    case VK_RETURN: {
      int id = 0;
      CWnd* button = nullptr;
      // A focused push button answers Enter itself; from another control the dialog's default
      // button does. The platform's DM_GETDEFID answer carries a marker in its high word, so
      // 0x534B0001 stands for id 1 and LOWORD takes that part.
      if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        button = CWnd::FromHandle(focus);
        id = button ? button->GetDlgCtrlID() : 0;
      } else {
        id = LOWORD(static_cast<std::uintptr_t>(Dispatch(dialog, DM_GETDEFID, 0, 0)));
        button = find_button(id);
      }
      if (button && !button->IsWindowEnabled()) {
        GetBackend().Beep(0);
        return true;
      }
      // The command is sent even when no control has this id, with 0 as the handle, so Enter still
      // reaches OnOK in a dialog that has no OK button.
      Dispatch(dialog, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
               static_cast<LPARAM>(button ? button->m_hWnd : 0));
      return true;
    }
    case VK_ESCAPE: {
      // Escape is the dialog's Cancel even when its Cancel button is hidden or disabled.
      CWnd* cancel = find_button(IDCANCEL);
      Dispatch(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(cancel ? cancel->m_hWnd : 0));
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) return false;
      CWnd* cur = CWnd::FromHandle(focus);
      if (!cur) return false;
      const bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
      // For radio buttons the search below repeats until it finds another one or comes back to the
      // start. The limit of 256 steps ends it if the walk circles without meeting either.
      CWnd* next = dlg->GetNextDlgGroupItem(cur, back);
      // From a radio button the arrows go round the group's radio buttons
      // only, past the labels and lists that share its group.
      if (code & DLGC_RADIOBUTTON)
        for (int guard = 0; guard < 256 && next && next != cur &&
                            !(Dispatch(next->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON);
             ++guard)
          next = dlg->GetNextDlgGroupItem(next, back);
      if (next && next != cur) {
        SetFocusWindow(next->m_hWnd);
        // The automatic radio button that receives the focus is clicked, so the selection follows
        // the arrows; other controls just get the focus.
        if (WindowState* ns = Lookup(next->m_hWnd);
            ns && ns->kind == WndKind::kButton && (ns->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          Dispatch(next->m_hWnd, BM_CLICK, 0, 0);
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace detail

}  // namespace fw
