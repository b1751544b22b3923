// The entry point of the module: the one exported symbol.
#include "resources/oth9/detail/tables.h"

V9_RESOURCE_ENTRY {
  using namespace rsc::oth9;
  static const win::ResModule module = {
      win::kResModuleMagic, win::kResModuleVersion, 0x0411,
      kStrings, kStringCount,
      kDialogs, kDialogCount,
      kMenus, kMenuCount,
      kBitmaps, kBitmapCount,
      nullptr, 0,
      nullptr, 0,
  };
  return &module;
}
