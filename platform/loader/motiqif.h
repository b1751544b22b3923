#pragma once
// The loader shell's interface library: what the shell `motiq` and a series
// plug-in share.
//
// The plug-in implements the two interfaces (its application object and its
// side of the shell's multi-document frame); the shell drives them in this
// order: library start (the application's InitInstance), SetHost,
// InitDocument, the plug-in's frame object constructed on the shell's frame,
// its OnCreate; then the loop (menu commands and their update handlers,
// WM_TIMER of the frame to OnTimer, idle time to OnIdle, the programming
// tool's message to ProsessMessage); at the end SaveAllModified, OnClose,
// ExitInstance (and the library end runs ExitInstance once more).
//
// The slot order of both interfaces is fixed: the shell and the plug-in are
// built separately, so a slot must never move.
#include <cstdint>
#include <string>

#include "platform/fw/types.h"

namespace fw {
class CCmdUI;
class CDocTemplate;
class CDocument;
class CMenu;
class CMDIFrameWnd;
class CWinApp;
struct CREATESTRUCT;
struct HELPINFO;
}  // namespace fw

// A test-run dialog of the plug-in; the shell only passes pointers through.
class COncTrialDrvDlg;

namespace IF {

using fw::UINT;
using fw::UINT_PTR;
using fw::WPARAM;
using fw::LPARAM;
using fw::LRESULT;

// The plug-in's application, as the shell sees it (18 slots).
class IMotiqAppDLL {
 public:
  virtual ~IMotiqAppDLL();                                                 //  1
  virtual void InitDocument() = 0;                                         //  2
  virtual void OnFileOpen() = 0;                                           //  3
  virtual void openFileSel(const char* ext) = 0;                           //  4
  // The chosen path, or "" when the user cancelled.
  virtual std::string saveFileSel(fw::CDocument* doc) = 0;                 //  5
  virtual fw::CDocTemplate* getDocTemplate(const char* ext) = 0;           //  6
  // True while the plug-in wants more idle time.
  virtual bool OnIdle(long count) = 0;                                     //  7
  // True: the shell may close; false: stay.
  virtual bool SaveAllModified() = 0;                                      //  8
  virtual int ExitInstance() = 0;                                          //  9
  virtual void OnFileNew() = 0;                                            // 10
  // Sets *handled to 0 when the shell must open the file itself.
  virtual fw::CDocument* OpenDocumentFile(const char* path, int* handled) = 0;  // 11
  virtual void expandMenu(fw::CMenu* menu) = 0;                            // 12
  virtual bool isSupportScp() = 0;                                         // 13
  virtual bool isConnectType() = 0;                                        // 14
  virtual void LangSelect(UINT command) = 0;                               // 15
  virtual int LoadParaFile(int mode) = 0;                                  // 16
  virtual void ActivateApp() = 0;                                          // 17
  virtual int IsMyExt(const char* ext) = 0;                                // 18
};

// The plug-in's side of the shell's multi-document frame (92 slots).
class IMainFrameDLL {
 public:
  virtual ~IMainFrameDLL();                                                //  1
  virtual int OnCreate(fw::CREATESTRUCT* cs) = 0;                          //  2
  // Nonzero refuses the closing.
  virtual int OnClose() = 0;                                               //  3
  virtual void OnSetupAmpType() = 0;                                       //  4
  virtual void OnSetupAmpTypeInitial() = 0;                                //  5
  virtual void OnSetupComm() = 0;                                          //  6
  virtual void OnTrialDrvDlg(UINT command) = 0;                            //  7
  virtual void OnUpdateTrialDrvDlg(fw::CCmdUI* ui) = 0;                    //  8
  virtual int switchToOffline() = 0;                                       //  9
  virtual int switchToOnlineIfNeed() = 0;                                  // 10
  virtual int switchToOnline() = 0;                                        // 11
  virtual int getShownTrialDrvDlgCount() = 0;                              // 12
  virtual void toggleTrialDlg(COncTrialDrvDlg* dialog) = 0;                // 13
  virtual void ChangeTrialDrvAmpId(int station) = 0;                       // 14
  virtual void OnCreateSdp() = 0;                                          // 15
  virtual void OnCreateSyp() = 0;                                          // 16
  virtual void OnCreateScp() = 0;                                          // 17
  virtual void OnCreatePld() = 0;                                          // 18
  virtual void OnCreatePvd() = 0;                                          // 19
  virtual void createNewWindow(const char* ext) = 0;                       // 20
  virtual void OnSetupConnection() = 0;                                    // 21
  virtual void OnUpdateSetupConnection(fw::CCmdUI* ui) = 0;                // 22
  virtual void OnToolCapacity() = 0;                                       // 23
  virtual int StartOfSelectedApplication(UINT command) = 0;                // 24
  virtual void OnToolShindan() = 0;                                        // 25
  virtual void OnUpdateDebug(fw::CCmdUI* ui) = 0;                          // 26
  virtual void OnMenuDebug() = 0;                                          // 27
  virtual void OnUpdateParaLoadFast(fw::CCmdUI* ui) = 0;                   // 28
  virtual void OnMenuParaLoadFast() = 0;                                   // 29
  virtual int upload(int station, const char* ext) = 0;                    // 30
  virtual int checkSysCondition(void* unused) = 0;                         // 31
  virtual int OpenComPort() = 0;                                           // 32
  virtual void CloseComPort() = 0;                                         // 33
  virtual void OnUpdatePld(fw::CCmdUI* ui) = 0;                            // 34
  virtual void OnUpdateHim(fw::CCmdUI* ui) = 0;                            // 35
  virtual void OnUpdateRtm(fw::CCmdUI* ui) = 0;                            // 36
  virtual void OnUpdateMon2(fw::CCmdUI* ui) = 0;                           // 37
  virtual void OnUpdateSana(fw::CCmdUI* ui) = 0;                           // 38
  virtual void OnMenuMon1Historical() = 0;                                 // 39
  virtual void OnMenuMon1Realtime() = 0;                                   // 40
  virtual void OnMenuMon1Detail() = 0;                                     // 41
  virtual void openRtm() = 0;                                              // 42
  virtual void openHtm() = 0;                                              // 43
  virtual void OnMenuMon2() = 0;                                           // 44
  virtual void openMnt2() = 0;                                             // 45
  virtual void OnViewToolbarTrial() = 0;                                   // 46
  virtual void OnUpdateViewToolbarMain(fw::CCmdUI* ui) = 0;                // 47
  virtual void OnUpdateViewToolbarTrial(fw::CCmdUI* ui) = 0;               // 48
  virtual bool stopAllTrialDrv(bool unused) = 0;                           // 49
  virtual void modifyBackGround() = 0;                                     // 50
  virtual void OnViewInfo() = 0;                                           // 51
  virtual void OnUpdateViewInfo(fw::CCmdUI* ui) = 0;                       // 52
  // 0 for the plug-in's timers 218, 219 and 220, -1 for any other id.
  virtual int OnTimer(UINT_PTR id) = 0;                                    // 53
  virtual int SendKeiroCommand(int mode) = 0;                              // 54
  virtual void resumeWindowSize(int show_command) = 0;                     // 55
  virtual void OnUpdateSetupConchk(fw::CCmdUI* ui) = 0;                    // 56
  virtual void OnSetupConchk() = 0;                                        // 57
  virtual void OnSetupAmpid() = 0;                                         // 58
  virtual void OnUpdateSetupAmpid(fw::CCmdUI* ui) = 0;                     // 59
  virtual void OnSetupAmpsearch() = 0;                                     // 60
  virtual void OnUpdateSetupAmpsearch(fw::CCmdUI* ui) = 0;                 // 61
  virtual void OnSetupAmpname() = 0;                                       // 62
  virtual void OnUpdateSetupAmpname(fw::CCmdUI* ui) = 0;                   // 63
  virtual void OnCreateDgnNomove() = 0;                                    // 64
  virtual void OnUpdateNomove(fw::CCmdUI* ui) = 0;                         // 65
  virtual void OnSetupCommCheck() = 0;                                     // 66
  virtual LRESULT ProsessMessage(WPARAM wparam, LPARAM lparam) = 0;        // 67
  virtual int ProsessAmpDataLoad() = 0;                                    // 68
  virtual int ProsessAmpDataUpload() = 0;                                  // 69
  virtual int ProsessAmpDataDownload() = 0;                                // 70
  virtual int ProsessAmpDataVerify() = 0;                                  // 71
  virtual int SetCmdRetIni(int result) = 0;                                // 72
  virtual int FileOpenMessage() = 0;                                       // 73
  virtual void WinHelpA(UINT_PTR data, UINT command) = 0;                  // 74
  virtual bool OnHelpInfo(fw::HELPINFO* info) = 0;                         // 75
  virtual void OnRunWDL() = 0;                                             // 76
  virtual void OnUpdateWDL(fw::CCmdUI* ui) = 0;                            // 77
  virtual void OnTrialFineTune() = 0;                                      // 78
  virtual void OnUpdateTrialFineTune(fw::CCmdUI* ui) = 0;                  // 79
  virtual void OnUpdateScp(fw::CCmdUI* ui) = 0;                            // 80
  virtual int HideAllTrialDlg() = 0;                                       // 81
  virtual int ShowMessageWardlokRunning() = 0;                             // 82
  virtual int CloseAmpSetupDlgs() = 0;                                     // 83
  virtual int IsShownAmpSetupDlgs() = 0;                                   // 84
  virtual bool SetPlanixLinkageFileName(const char* name) = 0;             // 85
  virtual int isFinetuningOpened() = 0;                                    // 86
  virtual int isOthersOpened() = 0;                                        // 87
  virtual void OnObjectMonitor() = 0;                                      // 88
  virtual void OnUpdateObjectMonitor(fw::CCmdUI* ui) = 0;                  // 89
  virtual int isSanaViewOpened() = 0;                                      // 90
  virtual int isSanaOthersOpened() = 0;                                    // 91
  virtual void Launch() = 0;                                               // 92
};

// ---- The shell's status bar, filled in by the shell while its frame lives.
// Until then (and after) they do nothing, so a plug-in may call them at any time.
// Refreshes the status bar (the online state).
extern void (*updateStatusBar)();
// Puts a CP932 text into a pane: 0 messages, 1 station or route text, 2 alarm
// text; flags are always 0x8000.
extern void (*srvUieStatusBarSetText)(const char* text, int pane, unsigned flags);
constexpr unsigned kStatusBarFlags = 0x8000;
constexpr int kPaneMessage = 0, kPaneStation = 1, kPaneAlarm = 2;

// ---- How the shell finds a plug-in's exports.
// The plug-in exports one C function, MotiqPluginEntry, that hands out this
// table. The version changes whenever an interface or this table changes, so
// a shell never drives a plug-in built against other interfaces.
constexpr std::uint32_t kPluginInterfaceVersion = 2;
constexpr const char* kPluginEntrySymbol = "MotiqPluginEntry";

struct PluginExports {
  std::uint32_t version;         // kPluginInterfaceVersion of the plug-in's build
  std::uint32_t size;            // sizeof(PluginExports) of the plug-in's build
  // The plug-in's application object (theApp) as the framework sees it: the
  // library start runs its InitInstance and the library end its ExitInstance.
  fw::CWinApp* app;
  // Stores the shell's application and returns the plug-in's interface.
  IMotiqAppDLL* (*SetHost)(fw::CWinApp* shell_app);
  // The plug-in's frame object for the shell's frame; the shell deletes it.
  IMainFrameDLL* (*CreateMainFrame)(fw::CMDIFrameWnd* shell_frame);
  void (*initSetupData)();
  // Whether the window of a menu command is there to open: a command the
  // plug-in cannot carry out yet is shown disabled, whatever its update slot says.
  bool (*CommandReady)(UINT id);
};
using PluginEntryFn = const PluginExports* (*)();

}  // namespace IF

// ---- The programming-tool link (owned by the shell, shared with the plug-in).
// Command of the tool's request: 0 none, 1 download, 2 upload, 3 verify.
extern int gnTtoolCmdType;
// 1 once the plug-in has taken a tool request.
extern int gnTtoolRun;
// 1 when the tool wants the route command around its request.
extern int gnTtoolAct;
// 1 when the shell was started by the tool, 2 after a tool message, 0 when handled.
extern int gnTtoolCase;
// Background colour of several dialogs.
extern unsigned long dwDlgBackColor;
