#include "trace/engine/trace_engine.h"

#include "link/core/connection.h"

CTrgAcs theTrgAcs;

int TrgNetOpen() {
  const OncStatus st = srvPrd_Onc_Net_Open();
  if (st != 0) return static_cast<std::int16_t>(st);
  theTrgAcs.net_opened = true;
  return 0;
}

int TrgNetClose() {
  if (!theTrgAcs.net_opened) return 0;
  Onc_Net_Close();
  theTrgAcs.net_opened = false;
  return 1;
}

int TrgComPortLock() { return 0; }

int TrgComPortUnLock(int) { return 0; }
