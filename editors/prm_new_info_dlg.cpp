/*
 * Shows the text and optional picture of one parameter in a window that scrolls in line steps.
 * ShowParam records the set and number, reloads the bitmap and asks for a repaint; Paint then lays
 * out the text from the scroll position and derives the new scroll range from the height it
 * measured. Keys, the wheel and the scroll bar go through ScrollTo, so the position lives in the
 * bar itself. The set is borrowed: OnDataSetGone has to clear the pointer before a later paint
 * could read a set that no longer exists.
 */
#include "editors/prm_new_info_dlg.h"

#include <algorithm>

#include "editors/prm_edit_doc.h"
#include "link/parameters/parameter_set.h"
#include "platform/fw/app.h"
#include "platform/fw/frame.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

using namespace fw;

namespace {

CPrmNewInfoDlg* g_info_dlg = nullptr;

constexpr const char* kSection = "PrmNewInfo";

// A text of the language module with its one "%s" replaced; the module's
// texts are data, never a format of their own.
std::string WithText(int id, const std::string& arg) {
  std::string text = LoadString(id);
  const std::size_t at = text.find("%s");
  // A text without the marker comes back unchanged, and the argument is dropped.
  if (at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

// Whether `set` is the edited set of the document in the main window's active child frame.
bool IsActiveEditedSet(const CPrmNewDataSet* set) {
  auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
  auto* doc = child ? dynamic_cast<CPrmNewEditDoc*>(child->GetActiveDocument()) : nullptr;
  // Only data set 0 counts as the edited set; a further set of the same document gives false.
  return doc && doc->GetDataSet(0) == set;
}

}  // namespace

std::string UnescapeInfoText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // The second byte of a two-byte CP932 character can equal the backslash, so the text is walked
    // by characters, not bytes.
    const std::size_t length = win::Cp932CharLength(text, i);
    if (length == 2 || text[i] != '\\' || i + 1 == text.size()) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    const char next = text[i + 1];
    if (next == '\\') out += '\\';
    else if (next == 'k') out += '\n';
    else if (next == 't') out += '\t';
    // Any other character after the backslash goes with it, both its bytes.
    i += 1 + win::Cp932CharLength(text, i + 1);
  }
  return out;
}

CPrmNewInfoDlg::CPrmNewInfoDlg() {
  g_info_dlg = this;
  show_picture_ = srvUieIniIntGet(kSection, "DisplayPicture", 0) != 0;
  if (show_picture_) {
    // The small pictures live in the plug-in's resource module.
    picture_module_ = AfxGetResourceHandle();
    if (win::ModuleResources(picture_module_) == nullptr) {
      // With the module at zero ShowParam looks up no bitmap, so the text is shown without a
      // picture.
      picture_module_ = 0;
      AfxMessageBox(LoadString(mqd9::IDS_PRM_PICTURE_LIBRARY_MISSING).c_str(), MB_OK);
    }
  }
}

CPrmNewInfoDlg::~CPrmNewInfoDlg() {
  // The window goes while this object is still whole, so messages sent during its destruction
  // still reach this class's WindowProc.
  if (m_hWnd) DestroyWindow();
  if (g_info_dlg == this) g_info_dlg = nullptr;
}

CPrmNewInfoDlg* CPrmNewInfoDlg::Current() { return g_info_dlg; }

bool CPrmNewInfoDlg::Create(CWnd* owner) { return CDialog::Create(mqd9::IDD_PRM_NEW_INFO, owner); }

void CPrmNewInfoDlg::OnDataSetGone(const void* set) {
  // The pointer is only compared, never followed. The parameter number is kept, so a later
  // ShowParam with -1 and a new set shows the same parameter.
  if (!set || set != set_) return;
  set_ = nullptr;
  bitmap_.DeleteObject();
  if (m_hWnd) Invalidate(false);
}

void CPrmNewInfoDlg::SaveLoadPosition(int store) {
  if (!m_hWnd) return;
  if (store) {
    const CRect r = GetWindowRect();
    srvUieIniIntSet(kSection, "WndX", r.left);
    srvUieIniIntSet(kSection, "WndY", r.top);
    srvUieIniIntSet(kSection, "WndW", r.Width());
    srvUieIniIntSet(kSection, "WndH", r.Height());
    return;
  }
  // With nothing stored, x is -500 and w 250; x + w is -250, which fails the test below and
  // selects the fallback position.
  const int x = srvUieIniIntGet(kSection, "WndX", -500);
  const int y = srvUieIniIntGet(kSection, "WndY", -500);
  const int w = srvUieIniIntGet(kSection, "WndW", 250);
  const int h = srvUieIniIntGet(kSection, "WndH", 100);
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  // At least 10 pixels must stay inside the screen's left and right edges: with w 250, x = -240
  // passes (10 > 9) and -241 does not. The limit on y keeps the top edge, where the window is
  // dragged, within reach.
  if (w >= 50 && h >= 20 && x + w > 9 && x <= screen_w - 10 && y >= -2 && y <= screen_h - 10)
    MoveWindow(x, y, w, h);
  else
    SetWindowPos(static_cast<const CWnd*>(nullptr), 300, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPrmNewInfoDlg::ShowParam(int number, CPrmNewDataSet* set) {
  if (set) set_ = set;
  // Zero is stored like any number and leaves the window empty, because Paint draws only from 1
  // up.
  if (number >= 0) number_ = number;
  bitmap_.DeleteObject();
  // The old bitmap is already gone here, so a set that is not the active document's edited one is
  // shown as text alone.
  if (set_ && number_ >= 1 && number_ <= kPrdParaCount && picture_module_ && IsActiveEditedSet(set_)) {
    const std::string name = PrdGetText(set_->GetParam(number_).BitmapName);
    if (!name.empty())
      if (const win::ResNamedBitmap* b = win::FindNamedBitmap(picture_module_, name))
        bitmap_.CreateFromPixels(b->width, b->height, b->argb);
  }
  // A hidden window only keeps the new state; it is drawn when the window is next painted.
  if (m_hWnd && IsWindowVisible()) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE);
}

void CPrmNewInfoDlg::DrawPicture(CDC& dc, const CRect& rect) {
  BITMAP bm;
  int w = 100, h = 100;
  if (bitmap_.GetBitmap(&bm)) {
    w = std::max(bm.bmWidth, 2);
    h = std::max(bm.bmHeight, 2);
  }
  // The tightest of height, width and the factor 2 wins: a 50 x 40 bitmap in a 300 x 60 area gives
  // min(1.5, 6, 2) = 1.5, drawn as 75 x 60.
  const double scale = std::min({static_cast<double>(rect.Height()) / h, static_cast<double>(rect.Width()) / w, 2.0});
  // A very narrow window, or text running past the area's bottom, leaves no room for the picture.
  if (scale <= 0) return;
  const CSize size = bitmap_.GetBitmapDimension();
  dc.DrawBitmap(CRect(rect.left, rect.top, rect.left + static_cast<int>(w * scale), rect.top + static_cast<int>(h * scale)),
                bitmap_.Data(), CRect(0, 0, size.cx, size.cy));
}

void CPrmNewInfoDlg::Paint() {
  CPaintDC dc(this);
  CFont font;
  font.CreatePointFont(90, LoadString(mqd9::IDS_PRM_INFO_FONT).c_str(), &dc);
  CFont* old_font = dc.SelectObject(&font);
  const CRect client = GetClientRect();
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  CRect rect = client;
  rect.DeflateRect(2, 2);
  // The text blocks set their own bottoms; this large value only leaves the picture free in
  // height.
  rect.bottom = 10000;
  SCROLLINFO si{};
  si.fMask = SIF_ALL;
  if (!GetScrollInfo(SB_VERT, &si)) {
    dc.SelectObject(old_font);
    return;
  }
  // A repaint of the same parameter keeps its scroll position; another parameter starts at the
  // top.
  int pos = number_ == last_painted_ ? si.nPos : 0;
  last_painted_ = number_;
  int y = rect.top - kLineHeight * pos;
  int text_height = 0;
  dc.SetBkMode(TRANSPARENT);
  // Each block is measured, drawn and followed by a 4-pixel gap. The height is summed apart from
  // y, because y starts above the window when scrolled: position 3 starts at 2 - 36 = -34.
  auto block = [&](const std::string& text, UINT format) {
    format |= DT_WORDBREAK | DT_NOPREFIX;
    CRect measure(rect.left, y, rect.right, y);
    const int h = dc.DrawText(text, &measure, format | DT_CALCRECT);
    CRect at(rect.left, y, rect.right, y + h);
    dc.DrawText(text, &at, format);
    y += h + 4;
    text_height += h + 4;
  };
  if (set_ && number_ >= 1 && number_ <= kPrdParaCount) {
    const SPrdParaItem_Data& rec = set_->GetParam(number_);
    char heading[200];
    // The number within the group restarts after 99: parameter 102 gives 101 % 99 + 1 = 3, shown
    // as "03".
    std::snprintf(heading, sizeof heading, "%s  %02d:%s", PrmGroupLabel(number_).c_str(), (number_ - 1) % 99 + 1,
                  PrdGetText(rec.Name).c_str());
    block(heading, 0);
    block(WithText(mqd9::IDS_PRM_INFO_RANGE, set_->GetRangeText(number_)), DT_EXPANDTABS);
    block(WithText(mqd9::IDS_PRM_INFO_DESCRIPTION, UnescapeInfoText(PrdGetText(rec.Description))), DT_EXPANDTABS);
    const std::uint16_t attr = rec.Attr;
    // An attribute of 0 gets no note, nor does one with bit 0x0008, which marks a value effective
    // at once.
    if (attr != 0 && (attr & 0x0008) == 0) block(LoadString(mqd9::IDS_PRM_INFO_AT_NEXT_POWER_ON), DT_EXPANDTABS);
    // The picture adds nothing to text_height, so the scroll range follows the text alone.
    if (show_picture_ && bitmap_.Data()) DrawPicture(dc, CRect(rect.left, y, rect.right, rect.bottom));
  }
  dc.SelectObject(old_font);
  const int visible = client.Height() - 6;
  page_step_ = visible / kLineHeight + 1;
  // With 100 visible pixels, 200 of text give 100 / 12 + 1 = 9 positions, and 80 give -20 / 12 + 1
  // = 0, so no scrolling.
  const int max = std::max((text_height - visible) / kLineHeight + 1, 0);
  pos = std::min(pos, max);
  SetScrollRange(SB_VERT, 0, max, true);
  SetScrollPos(SB_VERT, pos, true);
}

void CPrmNewInfoDlg::ScrollTo(int pos) {
  int lo = 0, hi = 0;
  GetScrollRange(SB_VERT, &lo, &hi);
  // The inner max keeps the bounds in order, which std::clamp requires.
  pos = std::clamp(pos, lo, std::max(lo, hi));
  if (pos == GetScrollPos(SB_VERT)) return;
  SetScrollPos(SB_VERT, pos, true);
  Invalidate(false);
}

bool CPrmNewInfoDlg::OnKey(UINT key) {
  int lo = 0, hi = 0;
  GetScrollRange(SB_VERT, &lo, &hi);
  const int pos = GetScrollPos(SB_VERT);
  switch (key) {
    case VK_PRIOR: ScrollTo(pos - page_step_); return true;
    case VK_NEXT: ScrollTo(pos + page_step_); return true;
    case VK_END: ScrollTo(hi); return true;
    case VK_HOME: ScrollTo(lo); return true;
    case VK_UP: ScrollTo(pos - 1); return true;
    case VK_DOWN: ScrollTo(pos + 1); return true;
    default: return false;
  }
}

void CPrmNewInfoDlg::OnScrollBar(UINT code, int thumb) {
  int lo = 0, hi = 0;
  GetScrollRange(SB_VERT, &lo, &hi);
  const int pos = GetScrollPos(SB_VERT);
  switch (code) {
    case SB_LINEUP: if (pos > lo) ScrollTo(pos - 1); break;
    case SB_LINEDOWN: if (pos < hi) ScrollTo(pos + 1); break;
    case SB_PAGEUP: ScrollTo(pos - page_step_); break;
    case SB_PAGEDOWN: ScrollTo(pos + page_step_); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(thumb); break;
    case SB_TOP: ScrollTo(lo); break;
    case SB_BOTTOM: ScrollTo(hi); break;
    default: break;
  }
}

bool CPrmNewInfoDlg::PreTranslateMessage(MSG* msg) {
  // The dialog manager would take the arrows to move between controls.
  if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_UP || msg->wParam == VK_DOWN) &&
      (msg->hwnd == m_hWnd || ::fw::CWnd::FromHandlePermanent(msg->hwnd) == this)) {
    OnKey(static_cast<UINT>(msg->wParam));
    return true;
  }
  return CDialog::PreTranslateMessage(msg);
}

LRESULT CPrmNewInfoDlg::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_KEYDOWN:
      if (OnKey(static_cast<UINT>(wparam))) return 0;
      break;
    case WM_VSCROLL: {
      SCROLLINFO si{};
      // The message carries only 16 bits of thumb position, so dragging uses the tracked position
      // from the bar.
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(SB_VERT, &si);
      const UINT code = LOWORD(wparam);
      OnScrollBar(code, code == SB_THUMBTRACK ? si.nTrackPos : static_cast<int>(HIWORD(wparam)));
      return 0;
    }
    case WM_MOUSEWHEEL: {
      const auto delta = static_cast<short>(HIWORD(wparam));
      int lo = 0, hi = 0;
      GetScrollRange(SB_VERT, &lo, &hi);
      // Each wheel message moves one line whatever its delta; at either end the message passes on
      // to the dialog.
      const int to = GetScrollPos(SB_VERT) + (delta < 0 ? 1 : -1);
      if (delta != 0 && to >= 0 && to <= hi) {
        ScrollTo(to);
        return 0;
      }
      break;
    }
    case WM_SIZE: {
      const LRESULT r = CDialog::WindowProc(msg, wparam, lparam);
      // Word wrapping depends on the width, so a new size needs the whole window drawn again.
      Invalidate(true);
      return r;
    }
    default: break;
  }
  return CDialog::WindowProc(msg, wparam, lparam);
}
