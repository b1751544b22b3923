#pragma once
// The Qt presentation under a real window manager: one X server of the test
// program's own (Xvfb on a display it chooses itself) with openbox on it,
// and the presentation there, for the whole program (scripts/test.sh
// installs both). Xlib stays in wm_desktop.cpp: its macros (None, Bool,
// Status) would break Qt's headers.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/fw/loop.h"
#include "platform/fw/qt/qt.h"

namespace wmtest {

// A program run to its end (the presentation's events wait meanwhile); true when it ended with 0.
bool Run(const std::vector<std::string>& args);
// Runs the presentation's events until `done` holds, at most `ms`; whether it held.
bool Until(const std::function<bool()>& done, int ms = 5000);
// The 32-bit values of a property of the widget's window (empty when it has none).
std::vector<long> Property(const QWidget* window, const char* name);
// The window manager asked to minimise the widget's window, as its minimise button does.
void Minimise(const QWidget* window);
// The X key code of a key symbol's name ("space").
unsigned KeyCode(const char* keysym);

class WindowManagerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    fw::ShutdownWindows();
    fw::qt::Sync();
  }
};

}  // namespace wmtest
