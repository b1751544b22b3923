#include "platform/fw/msgbox.h"

#include <vector>

#include "platform/fw/backend.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/loop.h"
#include "platform/fw/resources.h"
#include "platform/fw/thread.h"

namespace fw {

namespace {
// The owners of the boxes standing, innermost last: a box that comes up over
// a standing one (a timer's) belongs where that one does, not to whichever
// window the window system activated as the other went.
std::vector<HWND> g_box_owners;
}  // namespace

int ShowMessageBox(HWND owner, std::string_view text, const char* caption, UINT type, UINT help_id) {
  MessageBoxRequest req;
  req.text = std::string(text);
  req.caption = caption ? std::string(caption) : AfxGetAppName();
  req.type = type;
  req.help_id = help_id;
  req.unattended = SessionEnding();
  // A worker's box is shown by the user-interface thread; the worker waits for the answer.
  return detail::OnUi([&]() -> int {
    if (!req.unattended) GetBackend().DeliverQueuedInput();
    HWND o = owner;
    if (!o && !g_box_owners.empty() && detail::Exists(g_box_owners.back())) o = g_box_owners.back();
    if (!o) {
      if (CWnd* a = CWnd::GetActiveWindow()) o = a->m_hWnd;
      else if (CWnd* m = AfxGetMainWnd()) o = m->m_hWnd;
    }
    if (o && detail::Exists(o))
      if (CWnd* top = CWnd::FromHandle(o)->GetTopLevelParent()) o = top->m_hWnd;
    req.owner = o;
    CWnd* ow = o ? CWnd::FromHandle(o) : nullptr;
    const bool disable = ow && ow->IsWindowEnabled();
    detail::CancelModesForOutsideWindow();
    if (disable) ow->EnableWindow(false);
    g_box_owners.push_back(o);
    const int r = GetBackend().MessageBox(req);
    g_box_owners.pop_back();
    if (disable && detail::Exists(o)) CWnd::FromHandle(o)->EnableWindow(true);
    // The activation goes back to the window that showed the box, so that the
    // person's next key (Esc to close a dialog) reaches it, not whichever
    // window the window system chose when the box went.
    if (o && detail::Exists(o) && CWnd::FromHandle(o)->IsWindowVisible() && CWnd::FromHandle(o)->IsWindowEnabled())
      detail::SetActiveWindowHandle(o);
    return r;
  });
}

bool ShowHelpFile(HWND owner, const std::string& path, UINT command) {
  return detail::OnUi([&] { return GetBackend().ShowHelpFile(owner, path, command); });
}

int AfxMessageBox(const char* text, UINT type, UINT help_id) {
  return ShowMessageBox(0, text ? text : "", nullptr, type, help_id);
}

int AfxMessageBox(UINT text_id, UINT type, UINT help_id) {
  const std::string text = LoadString(static_cast<int>(text_id));
  return ShowMessageBox(0, text, nullptr, type, help_id == static_cast<UINT>(-1) ? text_id : help_id);
}

}  // namespace fw
