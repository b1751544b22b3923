// The entry point of the module: the one exported symbol.
#include "resources/prd9/detail/tables.h"

V9_RESOURCE_MODULE(0x0411, rsc::prd9, nullptr, 0)
