#pragma once
// The plug-in's program on Qt's offscreen platform: the MdiProgram set-up,
// its end with the Qt windows gone before the module, and the screen tests'
// settling and screenshots.
#include <gtest/gtest.h>

#include <string>

#include "platform/fw/loop.h"
#include "platform/fw/qt/qt.h"
#include "tests/support/mdi_program.h"
#include "tests/support/screens.h"

namespace v9test {

class ScreenProgram : public MdiProgram {
 protected:
  // The main window closed, every window gone and Qt's painting done, then
  // the application and the module gone.
  void EndScreenProgram() {
    CloseMainWindow();
    fw::ShutdownWindows();
    fw::qt::Sync();
    EndProgram();
  }
  static void Settle() { SettleWindows(); }
  static void Shot(fw::CWnd* wnd, const std::string& name) { EXPECT_TRUE(SaveShot(wnd, name)) << name; }
};

}  // namespace v9test
