// A shared object that is not a usable resource module; the FAKE_ definition
// of the build picks the fault.
#include "platform/win/resource.h"

namespace {
const win::ResString kStrings[] = {{1, "one"}};
}

#ifndef FAKE_noentry
extern "C" __attribute__((visibility("default"))) const win::ResModule* V9ResourceModule() {
#if defined(FAKE_nulltable)
  return nullptr;
#else
  static const win::ResModule m = {
#if defined(FAKE_badmagic)
      0x12345678, win::kResModuleVersion,
#elif defined(FAKE_badversion)
      win::kResModuleMagic, win::kResModuleVersion + 1,
#else
      win::kResModuleMagic, win::kResModuleVersion,
#endif
      0x0411,
#if defined(FAKE_badcounts)
      nullptr, 5,
#else
      kStrings, 1,
#endif
      nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};
  return &m;
#endif
}
#endif

extern "C" __attribute__((visibility("default"))) int FakeModuleMarker() { return 42; }
