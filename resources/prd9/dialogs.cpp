// Dialog templates of the "prd9" module: see mqd9/dialogs.cpp for the form.
#include "resources/prd9/detail/tables.h"

namespace rsc::prd9 {
const win::ResDialog* const kDialogs = nullptr;
const std::int32_t kDialogCount = 0;
}  // namespace rsc::prd9
