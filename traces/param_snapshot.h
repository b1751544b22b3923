#pragma once
// The parameter snapshot of the trace windows: the values that the connected
// amplifier's parameters 1 to 99 had when a trace was taken, into the 99
// parameter entries of a trace header. It runs on the calling thread (the
// historical acquisition's worker, or the user-interface thread at the end of
// a real-time trace) and talks to the amplifier over the link.
#include <cstdint>

#include "traces/trace_file.h"

// Fills the header's 99 entries: show flag, number, name (at most 49
// characters) and value text with the parameter's decimals. When the read
// fails the entries are left empty (nothing to show, nothing to mistake for
// a value read). The read's status: 0, or the link's.
std::int16_t srvUieParamSnapshot(TRACE_FILE_HEADER& header);
inline std::int16_t srvUieParamSnapshot(TRACE_FILE_HEADER* header) { return header ? srvUieParamSnapshot(*header) : 0; }
// Empties the entries the real-time parameter page shows (its own copy: the
// header a later save writes keeps its snapshot).
void srvUieParamEntriesClear();
