#pragma once
// The parts of the link's process-wide state that have no setter of their
// own, for PrdLink_Reset (link/amplifier/link_reset.h).

// Debug level -1, logging off, the last request and result lines empty.
void PrdDebugLog_Reset();
// No notification window, no progress count posted yet.
void PrdNotify_Reset();
