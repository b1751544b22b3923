// Dialog templates of the "oth9" module: see mqd9/dialogs.cpp for the form.
#include "resources/oth9/detail/tables.h"

namespace rsc::oth9 {
const win::ResDialog* const kDialogs = nullptr;
const std::int32_t kDialogCount = 0;
}  // namespace rsc::oth9
