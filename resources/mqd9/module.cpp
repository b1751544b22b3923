// The entry point of the module: the one exported symbol.
#include "resources/mqd9/detail/tables.h"

V9_RESOURCE_MODULE(0x0411, rsc::mqd9, rsc::mqd9::kNamedBitmaps, rsc::mqd9::kNamedBitmapCount)
