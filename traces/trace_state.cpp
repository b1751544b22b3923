/*
 * Defines the two global trace objects and how trace data takes over shown parameters, drops its
 * tables and frees its arrays.
 */
#include "traces/trace_state.h"

#include <cstring>

#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"

SRtmTrace_Data gRtmTrace;
SHtmTrace_Data gHtmTrace;

void STrace_Data::ShowParams(const TRACE_PARAM_ENTRY (&entries)[kTraceParamEntries]) {
  // The entries are copied, so the caller's array need not outlive the call.
  std::memcpy(static_cast<void*>(shownParams), entries, sizeof shownParams);
  paramEntries = shownParams;
}

void STrace_Data::ForgetTables() {
  signalTable.clear();
  signalCount = 0;
  flagTable.clear();
  flagGroupCount = 0;
}

void STrace_Data::FreeAreas(int kind) {
  if (TrgArray(&record, 0)) {
    DeleteIDTraceArea(1, kind);
    TrgEngine().FreeArrays(&record);
    // Resetting the record leaves no pointer to the freed arrays behind.
    record = STrgTrace_Data{};
  }
  if (TrgArray(&refRecord, 0)) {
    DeleteRefIDTraceArea(1, kind);
    TrgEngine().FreeArrays(&refRecord);
    refRecord = STrgTrace_Data{};
  }
}
