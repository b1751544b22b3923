#pragma once
// The process-wide state of the amplifier link that the transaction uses.
//
// The link open (srvPrd_Onc_Net_Open and its family) fills the library handle,
// retry count, connection type, station, unit, route nibble and the simulation
// flag (the logging flag is the log writers' own, srvPrd_OncLog_IsOn); the
// mode commands set the simulated STR1; the route command keeps its last frame
// here for the route re-ask. The state is guarded by the command mutex
// "Morva_Mutex", as every request holds it.
#include <cstdint>
#include <string>

#include "link/core/frame.h"
#include "platform/qli/qli.h"
#include "platform/win/file.h"

struct OncLinkState {
  qliHandle handle = 0;            // library handle of the open link
  std::uint16_t retry_count = 5;   // setup record's retry value taken at open
  std::int32_t timeout_ms = kQliDefaultTimeoutMs;  // the wait for an answer of each try, taken at open
  std::uint8_t conn_type = kOncLinkDirect;
  std::uint8_t station = 0;
  std::int32_t unit = 0;
  std::uint8_t route_nibble = 0;   // route number << 4
  bool simulation = false;         // the marker "MOTIQ.TIM" existed at open

  std::uint8_t sim_str1 = 0;       // simulated STR1, set by the mode commands
  std::uint32_t sim_counter = 0;   // simulated requests, restarts at 500

  SOncFrame_Data route_frame{};    // the last route frame, resent by the route re-ask

  char last_request_line[256] = {};
  char last_result_line[256] = {};

  win::File lock_file;             // open while the transaction holds the lock
  std::string lock_path;

  // Upper bound of the wait for a lock file held by another request, and the
  // pause between attempts. The command mutex serialises requests of this
  // system, so the lock is busy only while a program that takes the lock file
  // without the mutex is in an exchange.
  std::uint32_t lock_wait_limit_ms = 30000;
  std::uint32_t lock_retry_pause_ms = 2;
};

// The one link state of this process.
OncLinkState& Onc_Link();
