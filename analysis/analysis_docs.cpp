// The placeholders are templates of their header; this unit compiles the
// header on its own and holds the folder's library until the windows' sources
// come.
#include "analysis/analysis_docs.h"
