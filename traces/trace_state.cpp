#include "traces/trace_state.h"

#include <cstring>

SRtmTrace_Data gRtmTrace;
SHtmTrace_Data gHtmTrace;

void STrace_Data::ShowParams(const TRACE_PARAM_ENTRY (&entries)[kTraceParamEntries]) {
  std::memcpy(static_cast<void*>(shownParams), entries, sizeof shownParams);
  paramEntries = shownParams;
}
