/*
 * Defines the interfaces' destructors and the shared globals; the status bar hooks start on
 * do-nothing functions, so a call before the shell sets them never meets null.
 */
#include "platform/loader/motiqif.h"

namespace IF {

IMotiqAppDLL::~IMotiqAppDLL() = default;
IMainFrameDLL::~IMainFrameDLL() = default;

namespace {
void NoStatusBarRefresh() {}
void NoStatusBarText(const char*, int, unsigned) {}
}  // namespace

void (*updateStatusBar)() = &NoStatusBarRefresh;
void (*srvUieStatusBarSetText)(const char* text, int pane, unsigned flags) = &NoStatusBarText;

}  // namespace IF

int gnTtoolCmdType = 0;
int gnTtoolRun = 0;
int gnTtoolAct = 0;
int gnTtoolCase = 0;
unsigned long dwDlgBackColor = 0;
