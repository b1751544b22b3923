/*
 * Holds two plain globals, the thread object and the wait-cursor depth, without a lock, so their
 * users must keep to one thread.
 */
#include "platform/fw/thread.h"

#include "platform/fw/backend.h"
#include "platform/fw/resources.h"

namespace fw {

FW_IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

namespace {
CWinThread* g_thread = nullptr;
int g_wait_cursor = 0;
}  // namespace

CWinThread* AfxGetThread() { return g_thread; }
void AfxSetThread(CWinThread* thread) { g_thread = thread; }
CWnd* AfxGetMainWnd() { return g_thread ? g_thread->m_pMainWnd : nullptr; }
std::string AfxGetAppName() { return g_thread ? g_thread->GetAppName() : LoadString(AFX_IDS_APP_TITLE); }

CWinThread::CWinThread() {
  if (!g_thread) g_thread = this;
}

CWinThread::~CWinThread() {
  // Another object's end leaves the registered one in place.
  if (g_thread == this) g_thread = nullptr;
}

bool CWinThread::PreTranslateMessage(MSG*) { return false; }
void CWinThread::WinHelp(UINT_PTR, UINT) {}
std::string CWinThread::GetAppName() const { return LoadString(AFX_IDS_APP_TITLE); }

CWaitCursor::CWaitCursor() {
  if (g_wait_cursor++ == 0) GetBackend().SetCursor(IDC_WAIT);
}
CWaitCursor::~CWaitCursor() {
  // Two nested scopes count 1, 2, 1, 0; the arrow returns at 0, whatever cursor was shown before.
  if (g_wait_cursor > 0 && --g_wait_cursor == 0) GetBackend().SetCursor(IDC_ARROW);
}

}  // namespace fw
