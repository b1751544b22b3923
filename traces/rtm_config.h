#pragma once
// The real-time trace's channel configuration and its installed tables: the
// configuration file "V9_MNTWAVE.DAT" (one TRACE_CHANNEL_CONFIG of 734 bytes
// in the program folder), the signal table "RSC/V9_LTRSPRM<lang>.MNT" with its
// [TRACE] values (the engine's block value, the poll period, the list mode),
// the digital flag table, the sampling and time-axis tables, the amplifier's
// 30-byte trace parameter block built from the configuration, and the
// settings of the engine's trigger search.
//
// CRtmChannelConfig works on the real-time shared state (gRtmTrace for the
// view). No window; failures show their warning and never stop the caller.
// User-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "trace/engine/trace_engine.h"
#include "traces/trace_state.h"
#include "traces/trace_tables.h"

constexpr int kRtmSamplingCodes = 8;
constexpr int kRtmTimeAxisCodes = 8;
constexpr int kRtmDigitalLines = 8;  // lines of the parameter block
constexpr std::uint32_t kRtmMaxSamples = 61440;

// Milliseconds of a sampling code (0..7; others 50) and per screen of a time-axis code (0..7; others 100).
double RtmSamplingMs(int code);
double RtmTimeAxisMs(int code);

// The defaults over `config` (only the fields they name), and the default parameter block.
void RtmDefaultConfig(TRACE_CHANNEL_CONFIG& config);
void RtmDefaultParaBlock(STrsPara_Data& block);
// A configuration that is not usable made usable: the defaults over it, and
// the conditions its rows' kinds do not have dropped with their triggers.
void RtmResetConfig(TRACE_CHANNEL_CONFIG& config);
// Whether a configuration read from a file can be used as it is: the counts,
// the kinds of the rows, the sampling code, the digital rows' flags, the
// conditions, positions, Div values and the post-trigger count in range.
bool RtmConfigUsable(const TRACE_CHANNEL_CONFIG& config);
// The trigger level in engine units: |level| x full scale / limit, the lower
// limit for a negative level, else the upper one; 0 when the limit is 0.
std::int16_t RtmLevelToEngine(int level, const TRACE_SIGNAL_SOURCE& source);

// The signal table's text: the [TRACE] values (kept when in range), the rows
// of [ANALOGUE] (room for the [LAST] value + 1 rows). `messages` gets 12073
// for each missing section. False for a [LAST] of 0, which leaves the table as it was.
struct SRtmTableValues {
  std::int16_t engineBlock = 100;
  std::int16_t pollMs = 50;
  std::int16_t listMode = 0;
  bool listModeRead = false;
};
bool RtmParseSignalTable(const std::string& text, std::vector<TRACE_SIGNAL_SOURCE>& table, std::int32_t& count,
                         SRtmTableValues& values, std::vector<int>& messages);

class CRtmChannelConfig : public CTraceChannelTables {
 public:
  explicit CRtmChannelConfig(SRtmTrace_Data& trace = gRtmTrace);

  // ---- The configuration file
  // Fills the live configuration from the file (created with the defaults
  // when missing; a damaged one takes the defaults and is written back); then
  // the previous configuration and the header's copy: false when the folder
  // is unknown or the file cannot be made.
  bool ReadChannelConfig();
  // Writes the live configuration over the existing file (none is created).
  bool WriteChannelConfig();
  void SetDefaultChannelConfig() { RtmDefaultConfig(trace_.config); }
  void SetDefaultTraceParameter() { RtmDefaultParaBlock(trace_.para); }

  // ---- The tables
  bool ReadSignalTable();
  bool ReadDigitalFlagTable();
  int FlagPositionToIndex(int group, int position) const { return FlagBitToIndex(group, position); }
  int FlagIndexToPosition(int group, int index) const { return FlagIndexToBit(group, index); }
  // 0 the group names, 1 the listed flags of a group, 2 the selectable analogue sources.
  std::vector<std::string> BuildChoiceList(int kind, int group = 0) const;

  // ---- Times
  double GetSamplingTime() const { return RtmSamplingMs(trace_.config.sampling_code); }
  // The time per screen; a code outside 0..7 is set to 0 in the live
  // configuration and the header's copy, and gives 100 at once.
  double GetTimeAxisWidth();

  // ---- The run's settings
  // An analogue row and a digital row both with a trigger.
  bool BothTriggerKinds() const;
  // The parameter block from the live configuration (the tables read again).
  void BuildTraceParameter();
  // The trigger search's settings from the live configuration.
  TrgSourceSettings PrepareTriggerSearch() const;

  SRtmTrace_Data& Trace() const { return trace_; }

 private:
  SRtmTrace_Data& trace_;
};
