#pragma once
// The shell's main window: a multi-document frame with the shell's File,
// Window and Help menus around the plug-in's menus, a status bar with the
// message, station and alarm panes, and the plug-in's frame object behind it.
// Menu commands and their update requests, the frame's timers, the
// programming tool's request and the closing go to the plug-in.
#include <map>
#include <string>

#include "platform/fw/frame.h"
#include "platform/fw/menu.h"
#include "platform/loader/motiqif.h"

namespace motiq {

class CShellApp;

class CShellFrame : public fw::CMDIFrameWnd {
 public:
  explicit CShellFrame(const IF::PluginExports& plugin);
  ~CShellFrame() override;

  // Creates the window (its WM_CREATE builds menu and status bar and creates
  // the plug-in's frame object); false when that failed.
  bool CreateShellWindow(const char* title);

  IF::IMainFrameDLL* PluginFrame() const { return plugin_frame_; }
  fw::CStatusBar& StatusBar() { return status_; }
  // Times each timer reached the plug-in, by id (the transcript reports them).
  std::map<fw::UINT_PTR, int>& TimerCounts() { return timer_counts_; }
  int StatusRefreshes() const { return status_refreshes_; }

  // Arranges the child frames.
  void Cascade();
  void TileHorizontally();

  // The window is closing for good (closing accepted): for the shell's loop.
  bool Closed() const { return closed_; }

  int OnCreate(fw::CREATESTRUCT* cs) override;
  void OnClose() override;
  void OnDestroy() override;
  void OnTimer(fw::UINT_PTR id) override;

 private:
  void BuildMenu();
  void MapPluginCommands();
  static void StatusBarSetText(const char* text, int pane, unsigned flags);
  static void StatusBarRefresh();

  const IF::PluginExports& plugin_;
  IF::IMainFrameDLL* plugin_frame_ = nullptr;
  fw::CStatusBar status_;
  fw::CMenu menu_;
  std::map<fw::UINT_PTR, int> timer_counts_;
  int status_refreshes_ = 0;
  bool closed_ = false;
  bool closing_ = false;
};

// The shell's frame while its window lives (the status-bar functions write through it).
CShellFrame* ShellFrame();
// Whether the plug-in can carry out a menu command now (its window is there).
bool PluginCommandReady(const IF::PluginExports& plugin, fw::UINT id);
// Whether the frame object still exists (a window that failed in its creation deletes its object).
bool ShellFrameObjectExists(const CShellFrame* frame);

}  // namespace motiq
