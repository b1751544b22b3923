/*
 * Holds the alarm watch's shared flag and the replaceable reader of the search state.
 */
#include "onc/alarm_watch.h"

std::uint8_t gbAlarmAnnounced = 0;

namespace {
AmpSearchRunningProbe g_search_probe = nullptr;
}

void SetAmpSearchRunningProbe(AmpSearchRunningProbe probe) { g_search_probe = probe; }
bool IsAmpSearchRunning() { return g_search_probe && g_search_probe(); }
