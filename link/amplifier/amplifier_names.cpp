/*
 * Keeps the two names and the flag as process-wide state behind one mutex. Each reader returns a
 * copy made under the lock.
 */
#include "link/amplifier/amplifier_names.h"

#include <mutex>

#include "platform/win/codepage.h"

namespace {

constexpr std::size_t kNameMax = 99;

std::mutex gMutex;
std::string gActive;
std::string gFile;
int gFileFlag = 0;

// Ends the name at its first NUL, then limits it to kNameMax bytes on a CP932 boundary.
std::string Bounded(std::string_view name) {
  std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  return std::string(name.substr(0, win::Cp932SafePrefix(name, kNameMax)));
}

}  // namespace

std::string srvPrd_AmpName_Rd() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gActive;
}

void srvPrd_AmpName_Wt(std::string_view name) {
  std::string text = Bounded(name);
  std::lock_guard<std::mutex> lock(gMutex);
  gActive = std::move(text);
}

std::string srvPrd_FileAmpName_Rd() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gFile;
}

void srvPrd_FileAmpName_Wt(std::string_view name) {
  std::string text = Bounded(name);
  std::lock_guard<std::mutex> lock(gMutex);
  gFile = std::move(text);
}

int srvPrd_FileAmpNameFlg_Rd() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gFileFlag;
}

// Independent of gFile: writing the name does not raise the flag, and reading it does not clear
// it.
void srvPrd_FileAmpNameFlg_Wt(int flag) {
  std::lock_guard<std::mutex> lock(gMutex);
  gFileFlag = flag;
}
