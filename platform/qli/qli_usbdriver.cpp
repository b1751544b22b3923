#include "platform/qli/qli_usbdriver.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/win/process.h"

namespace qli {

void SyncUsbDriverStandIn() {
  static std::mutex mu;
  static int pid = 0;
  static std::string version;
  const char* setting = std::getenv("V9_QLI_USB_DRIVER");
  std::lock_guard lock(mu);
  if (setting != nullptr && pid != 0 && version == setting) return;
  // A changed version withdraws the old process first.
  if (pid != 0) win::UnregisterStandInProcess(pid);
  pid = 0;
  version.clear();
  if (setting == nullptr) return;
  version = setting;
  pid = win::RegisterStandInProcess({{kUsbDriverHostName, {}}, {kUsbDriverModuleName, {{kUsbDriverVersionQuery, version}}}});
}

}  // namespace qli
