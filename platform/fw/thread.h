#pragma once
// The user-interface thread's object as windows and dialogs see it: the main
// window, the last look at a message that no window took, the help call, the
// caption of message boxes, and the end of a command route; and the wait
// cursor. The application
// (CWinApp, app.h) is the one such object of a process; windows, dialogs and
// message boxes reach it only through here, never through documents, views or
// templates.
#include <string>

#include "platform/fw/cmdtarget.h"

namespace fw {

class CWnd;

class CWinThread : public CCmdTarget {
  FW_DECLARE_DYNAMIC(CWinThread)
 public:
  // The first one made in a process is the one AfxGetThread returns.
  CWinThread();
  ~CWinThread() override;

  CWnd* m_pMainWnd = nullptr;
  CWnd* GetMainWnd() const { return m_pMainWnd; }

  // After the window and its parents let the message pass; true when taken.
  virtual bool PreTranslateMessage(MSG* msg);
  virtual void WinHelp(UINT_PTR data, UINT cmd = HELP_CONTEXT);
  // The caption of message boxes without one of their own.
  virtual std::string GetAppName() const;
};

// The thread object of the process (the application), or null.
CWinThread* AfxGetThread();
void AfxSetThread(CWinThread* thread);
CWnd* AfxGetMainWnd();
// The caption of message boxes: the application's name, else text 0xE000.
std::string AfxGetAppName();

// Shows the wait cursor for its lifetime (nested ones count).
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};

constexpr int IDC_ARROW = 32512, IDC_WAIT = 32514, IDC_IBEAM = 32513, IDC_SIZEWE = 32644, IDC_SIZENS = 32645;

}  // namespace fw
