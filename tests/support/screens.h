#pragma once
// What the Qt screen tests of the plug-in's windows share: Qt's offscreen
// platform with the Qt backend, the windows brought to rest, and screenshots
// in <build>/screenshots/.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/fw/loop.h"
#include "platform/fw/qt/qt.h"
#include "tests/support/test_paths.h"

namespace v9test {

// Qt's offscreen platform and the Qt backend, once a suite; false when it did not install.
inline bool InstallOffscreenBackend() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return fw::qt::InstallBackend();
}

inline std::string ShotDir() {
  const std::filesystem::path dir = std::filesystem::path(TestDir()).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The messages handled and Qt's painting done, three times over, so that
// what a handler posts is painted too.
inline void SettleWindows() {
  for (int i = 0; i < 3; ++i) {
    fw::PumpUntilIdle();
    fw::qt::Sync();
  }
}

// The messages handled while `busy` holds (a worker's run; a minute at the
// most, a guard against a hang), then the windows brought to rest; false when
// the minute ran out.
template <class Busy>
bool PumpWhile(Busy busy) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (busy()) {
    if (std::chrono::steady_clock::now() > until) return false;
    if (!fw::PumpMessage()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  SettleWindows();
  return true;
}

// `wnd`'s picture as <ShotDir>/<name>.png; false when it could not be written.
inline bool SaveShot(fw::CWnd* wnd, const std::string& name) {
  return fw::qt::SaveScreenshot(wnd, ShotDir() + "/" + name + ".png");
}

}  // namespace v9test
