// The entry point of the module: the one exported symbol.
#include "resources/wdl/detail/tables.h"

V9_RESOURCE_MODULE(0x0411, rsc::wdl, nullptr, 0)
