#pragma once
// What the main frame's alarm watch shares with the windows that show alarms
// and with the station search.
#include <cstdint>

// The alarm state the watch saw at its last tick (1 alarm). The watch asks
// whether to open monitor 2 when an alarm comes while it is 0; the monitor
// pages that show the alarms set it to 1 while they exist, so an alarm that is
// there while they are open is not asked about again.
extern std::uint8_t gbAlarmAnnounced;

// Whether the station search runs its search: the watch does nothing then.
// The station search sets the reader; without one no search runs.
using AmpSearchRunningProbe = bool (*)();
void SetAmpSearchRunningProbe(AmpSearchRunningProbe probe);
bool IsAmpSearchRunning();
