#pragma once
// The trace engine's object and its link functions, as far as the plug-in's
// shell uses them now; the trace memory and the trace thread join them later.
#include <cstdint>

class CTrgAcs {
 public:
  CTrgAcs() = default;
  virtual ~CTrgAcs() = default;
  CTrgAcs(const CTrgAcs&) = delete;
  CTrgAcs& operator=(const CTrgAcs&) = delete;

  bool net_opened = false;  // TrgNetOpen opened the link
};

// The one trace engine of the plug-in, alive as long as the library.
extern CTrgAcs theTrgAcs;

// Opens the link with the setup file's settings and marks it as the trace
// engine's: 0, else the status of the open (the link then stays closed).
int TrgNetOpen();
// Closes the link when TrgNetOpen opened it: 1 when it closed it, 0 when nothing was open.
int TrgNetClose();
// The port interlock with the other users of the link: always granted. The
// result is the lock's handle (0).
int TrgComPortLock();
// Releases the interlock; always 0.
int TrgComPortUnLock(int lock);
