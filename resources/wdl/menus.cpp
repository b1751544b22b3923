// Menus of the "wdl" module.
//
// A menu is flattened: each item has its depth (0 = the menu bar) and a popup
// opens the items after it at depth + 1. To add one:
//   constexpr win::ResMenuItem kMenu131[] = {
//       {0, "ファイル(&F)", win::kMenuPopup, 0},
//       {ID_FILE_NEW, "新規作成(&N)\tCtrl+N", 0, 1},
//       {0, nullptr, win::kMenuSeparator, 1},
//   };
//   constexpr win::ResMenu kMenuTable[] = {{IDR_..., kMenu131, rsc::Count(kMenu131)}};
// with its name in ids.h, and point kMenus at kMenuTable with
// rsc::Count(kMenuTable) as the count.
#include "resources/wdl/detail/tables.h"

namespace rsc::wdl {
const win::ResMenu* const kMenus = nullptr;
const std::int32_t kMenuCount = 0;
}  // namespace rsc::wdl
