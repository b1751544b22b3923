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

constexpr int kHtmTraceSamples = 500;  // the amplifier's trace
constexpr int kHtmDigitalLines = 8;    // lines of the parameter block
constexpr int kHtmTraceChannels = 5;   // channels a run records, analogue and digital together

// Milliseconds of a sampling code (0..10; others 1 ms) and of a time-axis code
// per screen (0..13; others 1000 ms).
double HtmSamplingMs(int code);
double HtmTimeAxisMs(int code);

// The fields of a comma-separated line (the tables' and the language texts' lists).
std::vector<std::string> HtmCommaFields(const std::string& line);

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
int HtmParseFlagTable(const std::string& text, std::vector<TRACE_DIGITAL_GROUP>& groups, std::int32_t& count);

class CHtmChannelConfig {
 public:
  explicit CHtmChannelConfig(SHtmTrace_Data& trace = gHtmTrace);
  virtual ~CHtmChannelConfig() = default;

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

  // New channel counts (0..5 each): rows below the smaller analogue count are
  // kept, a digital row keeps the settings of the old digital row of its number.
  void ChangeChannelCounts(int analog, int digital);

  // ---- The tables
  // Each re-reads its file; a missing signal table leaves the table as it was.
  void ReadSignalTable();
  void ReadFlagTable();
  // The record of a source code, or null.
  const TRACE_SIGNAL_SOURCE* LookupSignalSource(int code) const;
  // Display names of the selectable sources, in table order; positions map to
  // codes and back through the channel helper.
  std::vector<std::string> GetSourceList() const;
  std::vector<std::string> GetGroupList() const;
  // Flag names of a group from bit 0 up, the unused and unnamed ones left out.
  std::vector<std::string> GetFlagList(int group) const;
  // Listed flags of the group below `bit`; the bit of the listed flag at a
  // position (0 when there is none).
  int FlagBitToIndex(int group, int bit) const;
  int FlagIndexToBit(int group, int position) const;
  // The name of bit 0..15 of a group; false for a bit or group out of range.
  bool GetFlagName(int group, int bit, std::string& name) const;

  CTraceChannelHelper& Channels() { return channels_; }
  const CTraceChannelHelper& Channels() const { return channels_; }
  SHtmTrace_Data& Trace() const { return trace_; }

 protected:
  // Points the channel helper at the tables and the configuration again.
  void BindHelper();

 private:
  bool FlagListed(int group, int bit) const;
  void SetDefaults(bool block);

  SHtmTrace_Data& trace_;
  CTraceChannelHelper channels_;
};
