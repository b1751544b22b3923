#pragma once
// The historical trace's channel configuration and its installed tables:
// the configuration file "V9_HIMWAVE.DAT" (one TRACE_CHANNEL_CONFIG of 734
// bytes in the program folder), the signal-source table "RSC/V9_LTRSPRM<lang>.MNT"
// and the digital flag table "RSC/V9_DIGIFLG<lang>.TBL", the translation
// between the configuration and the amplifier's 30-byte trace parameter block
// (both ways), the rule that keeps rows when the channel counts change, the
// lists the channel grid offers, and the trigger settings of the engine's
// trigger search.
//
// CHtmChannelConfig works on the historical shared state it is given
// (gHtmTrace for the view): its configuration, applied copy, header copy,
// parameter block and tables. No window; the failures show their messages
// with the warning box and never stop the caller. User-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "trace/engine/trace_engine.h"
#include "traces/trace_channels.h"
#include "traces/trace_state.h"
#include "traces/trace_tables.h"

constexpr int kHtmTraceSamples = 500;  // the amplifier's trace
constexpr int kHtmDigitalLines = 8;    // lines of the parameter block
constexpr int kHtmTraceChannels = 5;   // channels a run records, analogue and digital together

// Milliseconds of a sampling code (0..10; others 1 ms) and of a time-axis code
// per screen (0..13; others 1000 ms).
double HtmSamplingMs(int code);
double HtmTimeAxisMs(int code);

// The default configuration over `config` (fields it does not name stay), and
// the default parameter block.
void HtmDefaultConfig(TRACE_CHANNEL_CONFIG& config);
void HtmDefaultParaBlock(STrsPara_Data& block);

// A trigger level in the source's display units as the amplifier takes it:
// level / (scale value x factor) x scale value, truncated; 0 when the scale
// value or the factor of the scale text is 0.
std::int16_t HtmLevelToAmp(int level, const TRACE_SIGNAL_SOURCE& source);

// The readers of the two tables' texts (the file readers' work): 0, or the
// message the failure shows. A failed signal table keeps `table` as it was.
int HtmParseSignalTable(const std::string& text, std::vector<TRACE_SIGNAL_SOURCE>& table, std::int32_t& count,
                        std::int16_t& list_mode);
inline int HtmParseFlagTable(const std::string& text, std::vector<TRACE_DIGITAL_GROUP>& groups, std::int32_t& count) {
  return TraceParseFlagTable(text, groups, count);
}

class CHtmChannelConfig : public CTraceChannelTables {
 public:
  explicit CHtmChannelConfig(SHtmTrace_Data& trace = gHtmTrace);

  // ---- The configuration file
  // Reads it (creates it with the defaults when missing, replaces a damaged
  // one by them); copies the result into the applied configuration and the header.
  void ReadConfigFile();
  // Writes the configuration over the existing file (none is created here).
  void WriteConfigFile();

  // ---- The parameter block
  void BuildParaBlock();
  void ParaBlockToConfig();
  // The settings WriteSourceInf takes, from the configuration, and handing them over.
  TrgSourceSettings TriggerSettings() const;
  void WriteSourceInf() const;

  // Re-reads the signal table; a missing one leaves the table as it was.
  void ReadSignalTable();

  SHtmTrace_Data& Trace() const { return trace_; }

 private:
  void SetDefaults(bool block);

  SHtmTrace_Data& trace_;
};
