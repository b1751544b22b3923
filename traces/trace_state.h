#pragma once
// The shared state of each trace kind: one record per kind, process-wide for
// the life of the library (gRtmTrace real-time, gHtmTrace historical), used by
// the kind's view and pages, its document and the historical acquisition.
//
// Threads: the user-interface thread owns the state and alone writes it. While
// a trace of the kind runs (state 1) the engine's threads fill the engine's
// own buffers, and the interface thread takes them over
// (trace/engine/trace_engine.h): the real-time trace thread writes the run
// buffer, whose sample arrays `record` points at, and the bank-flag buffer
// `bankBuffer` points at, and each poll copies what the thread published into
// `record`'s counters and moves the digital records along (TakeRealTime); the
// historical worker reads into the engine's historical buffer and takes the
// parameter snapshot into the view's own copy, and the completion copies both
// into `record` and `header` (TakeHistorical). The documents refuse to load or
// save while a trace runs, and nothing else locks the state.
#include <cstdint>
#include <string>
#include <vector>

#include "trace/engine/trace_records.h"
#include "traces/trace_channels.h"
#include "traces/trace_file.h"
#include "traces/trace_readouts.h"

class CHtmView;
class CRtmView;

struct STrace_Data {
  TRACE_FILE_HEADER header{};           // the current trace: stored and loaded as a file's first 7984 bytes
  TRACE_CHANNEL_CONFIG config{};        // the configuration being edited; drives the save
  TRACE_CHANNEL_CONFIG appliedConfig{};  // the configuration as last applied to a run
  STrgTrace_Data record{};              // the current trace (arrays from the engine)
  STrgDigital_Data digitalData{};       // its separated digital lines and their glitch bits
  STrgDigital_Data digitalGlitch{};
  std::uint16_t* bankBuffer = nullptr;  // real-time: the gap flag of each sample (the engine's buffer)
  TRACE_FILE_HEADER refHeader{};        // the reference trace
  TRACE_CHANNEL_CONFIG refConfig{};
  STrgTrace_Data refRecord{};
  STrgDigital_Data refDigitalData{};
  STrgDigital_Data refDigitalGlitch{};
  std::uint16_t* refBankBuffer = nullptr;
  std::string comment;                  // of the current trace
  // The entries the parameter-information page shows: null until a load or a
  // snapshot set them; then `shownParams`, a copy, so that emptying the page
  // never empties the header a save writes.
  TRACE_PARAM_ENTRY* paramEntries = nullptr;
  TRACE_PARAM_ENTRY shownParams[kTraceParamEntries]{};
  std::int32_t completedRead = 0;       // 1 after a trace was recorded and not yet saved
  std::int32_t state = 0;               // 1 while a trace of the kind runs
  std::int32_t openedFromFile = 0;      // set by the application when it opens a file of the kind
  // Selections of the current-trace page (cursor kind, moved cursor, channel)
  // and, historical, the four cursor positions.
  std::int32_t savedSelection[7] = {};
  // The installed tables of the kind's window: the signal sources and the
  // digital flag groups (only the first flagGroupCount groups are complete).
  std::vector<TRACE_SIGNAL_SOURCE> signalTable;
  std::int32_t signalCount = 0;
  std::vector<TRACE_DIGITAL_GROUP> flagTable;
  std::int32_t flagGroupCount = 0;

  // Makes `paramEntries` show a copy of these entries.
  void ShowParams(const TRACE_PARAM_ENTRY (&entries)[kTraceParamEntries]);
  // The installed tables let go (a closing view).
  void ForgetTables();
  // The current and the reference trace's areas of the engine's kind freed,
  // and the records emptied (a closing view).
  void FreeAreas(int kind);
};

// The real-time trace's state, owned by the real-time view.
struct SRtmTrace_Data : STrace_Data {
  std::uint8_t refShown = 0;            // 1 while a reference is shown
  std::int16_t samplingMs = 0;          // sampling time in whole ms
  std::int16_t valueDecimals = 0;       // decimals of the last formatted current value
  std::int32_t vCursorBarPos = 0;       // stored positions of the cursor scroll bars
  std::int32_t hCursorBarPos = 0;
  std::int32_t lastCursorPos = 0;       // display count - 1
  std::uint32_t Cur_ColorA = 0;
  std::uint32_t Cur_ColorB = 0;
  STrsPara_Data para{};             // the 30-byte parameter block, rebuilt before every start
  std::uint8_t monitorBlock[24]{};  // handed to the engine at every start
  // The [TRACE] values of the signal table: the engine's block value and the poll period.
  std::int16_t engineBlock = 100;
  std::int16_t pollMs = 50;
  std::int32_t runCount = 0;        // starts, 1..100 and again from 1
  std::int32_t firstStart = 0;      // a trace was started in this process
  STraceColours colours;            // [RtmColor]
  CRtmView* view = nullptr;         // the one real-time view, or null
};

// The historical trace's state, shared by the historical view, its pages, the
// document and the acquisition worker. The worker reads `stopRequested`
// through std::atomic_ref; everything else it leaves to the states above.
struct SHtmTrace_Data : STrace_Data {
  STrsPara_Data para{};      // the 30-byte parameter block of the historical kind
  STrsPara_Data prevPara{};  // the block as a clear found it
  std::int32_t stopRequested = 0;  // STOP or a failed read: no re-arm, no report
  std::int16_t repeatMode = 0;     // 0 single, 1 normal (copied when the block is built)
  struct {
    std::uint16_t status = 0, position = 0;
    std::int16_t channel = 0;
  } savedTrigger;
  std::int32_t captionSet = 0;  // the frame caption was set for this run
  STraceColours colours;  // [HstColor]
  CHtmView* view = nullptr;     // the one historical view, or null
};

extern SRtmTrace_Data gRtmTrace;
extern SHtmTrace_Data gHtmTrace;

