/*
 * Shows one picture, scaled and scrollable. SetPictureFile turns a name into a path and restarts a
 * timer; the tick loads the file and invalidates, and OnDraw scales, paints and sets the scroll
 * sizes. path_ holds the last path asked for and decides whether a request is new. scroll_home_
 * carries the return to the top left corner from a load or clear to the next paint, where the new
 * sizes are known.
 */
#include "editors/prm_param_info.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "link/texts/languages.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "uikit/uie_settings.h"

using namespace fw;

FW_IMPLEMENT_DYNCREATE(CPrmParamInfo, fw::CScrollView)

namespace {

constexpr int kDefaultImageDpi = 120;
constexpr int kLineSize = 48;

// A name from a definition table names a file of the picture folder, and
// nothing outside it: no separator (a '\\' that ends a double-byte character
// is none), not "." or "..".
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // The second byte of a double-byte character can have the value of a backslash, so both bytes
    // are skipped together.
    if (win::IsDbcsLeadByte(c) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') return false;
  }
  return true;
}

// A picture size at the screen's resolution, kept within what a window can scroll.
int Scaled(int pixels, int screen_dpi, int image_dpi) {
  // 600 pixels of a 120 dpi picture on a 96 dpi screen give 600 * 96 / 120 = 480. The product is
  // taken in 64 bits, and image_dpi must not be 0.
  const long long v = static_cast<long long>(pixels) * screen_dpi / image_dpi;
  return static_cast<int>(std::clamp(v, 0LL, static_cast<long long>(INT_MAX / 2)));
}

}  // namespace

std::string CPrmParamInfo::GetPicturePath(const char* name) {
  const std::string n = name ? name : "";
  if (!IsPlainFileName(n)) return "";
  char lang[16];
  // The folder is the language ID as four hex digits: 0x411 gives "0411".
  std::snprintf(lang, sizeof lang, "%04X", static_cast<unsigned>(CICMCountry().GetLangID()) & 0xFFFFu);
  return win::ProgramFolder() + "\\RSC\\ParamaterInfo\\" + lang + "\\" + n;
}

void CPrmParamInfo::OnInitialUpdate() {
  SetScrollSizes(MM_TEXT, CSize(0, 0));
  image_dpi_ = srvUieIniIntGet("PrmInfo", "ImageDPI", kDefaultImageDpi);
  screen_dpi_ = srvUieIniIntGet("PrmInfo", "ScreenDPI", 0);
  CScrollView::OnInitialUpdate();
}

// A running load timer is left alone: with the name forgotten its tick finds an empty path and
// loads nothing, with the name kept it still loads that picture.
void CPrmParamInfo::ClearPicture(int forget_name) {
  if (!picture_.IsNull()) {
    picture_.Destroy();
    scroll_home_ = true;
  }
  // Forgotten whether or not a picture was loaded, so that the next selection loads again.
  if (forget_name == 1) path_.clear();
  if (m_hWnd) Invalidate();
}

void CPrmParamInfo::SetPictureFile(const char* name) {
  const std::string path = GetPicturePath(name);
  // The same path again, whatever its case, keeps the picture and any running timer. An empty path
  // goes through the timer too, so the old picture stays up until the tick.
  if (win::Cp932EqualsNoCase(path, path_)) return;
  path_ = path;
  if (!m_hWnd) return;
  if (timer_) KillTimer(timer_);
  timer_ = SetTimer(kLoadTimer, kLoadDelayMs);
}

void CPrmParamInfo::OnTimer(UINT_PTR id) {
  if (id != kLoadTimer) {
    CScrollView::OnTimer(id);
    return;
  }
  LoadPicture();
  // The timer repeats by itself; left running, it would load the file and scroll home again every
  // 250 ms.
  KillTimer(kLoadTimer);
  timer_ = 0;
}

void CPrmParamInfo::LoadPicture() {
  // The old picture goes first, so a failed load cannot leave the previous parameter's picture
  // standing.
  picture_.Destroy();
  scroll_home_ = true;
  Invalidate();
  if (!path_.empty() && win::FileExists(path_) && picture_.Load(path_)) Invalidate();
}

void CPrmParamInfo::OnDraw(CDC* dc) {
  CSize total(0, 0);
  if (!picture_.IsNull() && dc) {
    const int xdpi = screen_dpi_ ? screen_dpi_ : dc->GetDeviceCaps(LOGPIXELSX);
    const int ydpi = screen_dpi_ ? screen_dpi_ : dc->GetDeviceCaps(LOGPIXELSY);
    // A resolution of 0 or below would divide by zero: the default stands in.
    const int image_dpi = image_dpi_ > 0 ? image_dpi_ : kDefaultImageDpi;
    total = CSize(Scaled(picture_.GetWidth(), xdpi, image_dpi), Scaled(picture_.GetHeight(), ydpi, image_dpi));
    picture_.Draw(dc, 0, 0, total.cx, total.cy);
  }
  int mode = 0;
  CSize now, page, line;
  GetDeviceScrollSizes(mode, now, page, line);
  const CRect client = GetClientRect();
  const CSize want_page = total.cx || total.cy ? CSize(client.Width(), client.Height()) : CSize(0, 0);
  // Only a change of sizes touches the bars (which may resize the pane and paint again).
  if (total != now || (want_page != page && (total.cx || total.cy)))
    SetScrollSizes(MM_TEXT, total, want_page, total.cx || total.cy ? CSize(kLineSize, kLineSize) : CSize(0, 0));
  // This follows SetScrollSizes so that the new range applies, and the flag is cleared first so
  // that a paint caused by the scrolling does not scroll again.
  if (scroll_home_) {
    scroll_home_ = false;
    ScrollToPosition(CPoint(0, 0));
  }
}

void CPrmParamInfo::OnKeyDown(UINT ch, UINT rep, UINT flags) {
  switch (ch) {
    case VK_PRIOR: SendMessage(WM_VSCROLL, SB_PAGEUP); break;
    case VK_NEXT: SendMessage(WM_VSCROLL, SB_PAGEDOWN); break;
    case VK_END: SendMessage(WM_VSCROLL, SB_BOTTOM); break;
    case VK_HOME: SendMessage(WM_VSCROLL, SB_TOP); break;
    case VK_UP: SendMessage(WM_VSCROLL, SB_LINEUP); break;
    case VK_DOWN: SendMessage(WM_VSCROLL, SB_LINEDOWN); break;
    case VK_LEFT: SendMessage(WM_HSCROLL, SB_LINELEFT); break;
    case VK_RIGHT: SendMessage(WM_HSCROLL, SB_LINERIGHT); break;
    default: CScrollView::OnKeyDown(ch, rep, flags); break;
  }
}

bool CPrmParamInfo::OnMouseWheel(UINT flags, short delta, CPoint pt) {
  // The sign alone counts: a delta of 120 or 360 moves one line here.
  if (delta > 0) ScrollBy(SB_VERT, SB_LINEUP, 0);
  else if (delta < 0) ScrollBy(SB_VERT, SB_LINEDOWN, 0);
  return CScrollView::OnMouseWheel(flags, delta, pt);
}

void CPrmParamInfo::OnSize(UINT type, int cx, int cy) {
  CScrollView::OnSize(type, cx, cy);
  if (auto* frame = dynamic_cast<CPrmChildFrame*>(GetParentFrame())) frame->SetInfoHeight(cy);
}

void CPrmParamInfo::OnDestroy() {
  if (timer_) KillTimer(timer_);
  timer_ = 0;
  CScrollView::OnDestroy();
}
