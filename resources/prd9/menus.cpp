// Menus of the "prd9" module.
//
// A menu is flattened: each item has its depth (0 = the menu bar) and a popup
// opens the items after it at depth + 1. To add one:
//   constexpr win::ResMenuItem kMenu131[] = {
//       {0, "ファイル(&F)", win::kMenuPopup, 0},
//       {57600, "新規作成(&N)\tCtrl+N", 0, 1},
//       {0, nullptr, win::kMenuSeparator, 1},
//   };
//   constexpr win::ResMenu kMenuTable[] = {{131, kMenu131, rsc::Count(kMenu131)}};
// and point kMenus at kMenuTable with rsc::Count(kMenuTable) as the count.
#include "resources/prd9/detail/tables.h"

namespace rsc::prd9 {
const win::ResMenu* const kMenus = nullptr;
const std::int32_t kMenuCount = 0;
}  // namespace rsc::prd9
