// Dialog templates of the "wdl" module: see mqd9/dialogs.cpp for the form.
#include "resources/wdl/detail/tables.h"

namespace rsc::wdl {
const win::ResDialog* const kDialogs = nullptr;
const std::int32_t kDialogCount = 0;
}  // namespace rsc::wdl
