#pragma once
// What the communication library left out of a link's settings, for the
// caller's debug log.
#include <string>

namespace qli {

// The notes since the last call (a parity that a pseudo-terminal cannot hold,
// for one), one line each; empty when there were none.
std::string TakeNotes();

}  // namespace qli
