#include "link/prd_pld_names.h"

// Until the shared name store of the amplifier services is available the
// positioning files carry no name.
std::string PrdPld_ActiveAmpName() { return std::string(); }
void PrdPld_FileAmpName_Store(const std::string&, bool) {}
