#pragma once
// The resource ids of the "Oth9" module, the plug-in's second module (texts
// of the sequence monitor, the trace engine and the trigger): each number
// written once; the module's tables and the code use these names.

namespace oth9 {

// Sequence-monitor, trace start error and trigger texts
constexpr int IDS_SEQ_CONTROL_MODE_BASE = 1001;  // + 0 .. 2
constexpr int IDS_SEQ_MODE_BASE = 1004;  // + 0 .. 10
constexpr int IDS_TRACE_START_NO_LINK = 1015;
constexpr int IDS_TRACE_START_BAD_CHANNELS = 1016;
constexpr int IDS_TRACE_START_NO_MEMORY = 1017;
constexpr int IDS_TRACE_START_NO_THREAD = 1018;
constexpr int IDS_TRACE_START_BAD_CONDITIONS = 1019;
constexpr int IDS_TRIGGER_RISING_EDGE = 1020;
constexpr int IDS_TRIGGER_FALLING_EDGE = 1021;
constexpr int IDS_TRIGGER_LOW_LEVEL = 1022;
constexpr int IDS_TRIGGER_HIGH_LEVEL = 1023;
constexpr int IDS_TRIGGER_ANALOG_LINE = 1024;
constexpr int IDS_SEQ_MODE_FORCED_STOP = 1025;

}  // namespace oth9
