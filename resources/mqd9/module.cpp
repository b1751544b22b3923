// The entry point of the module: the one exported symbol.
#include "resources/mqd9/detail/tables.h"

V9_RESOURCE_ENTRY {
  using namespace rsc::mqd9;
  static const win::ResModule module = {
      win::kResModuleMagic, win::kResModuleVersion, 0x0411,
      kStrings, kStringCount,
      kDialogs, kDialogCount,
      kMenus, kMenuCount,
      kBitmaps, kBitmapCount,
      nullptr, 0,
      kNamedBitmaps, kNamedBitmapCount,
  };
  return &module;
}
