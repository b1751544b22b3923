#pragma once
// What the two trace windows' channel configurations share: the installed
// tables of the window (the signal sources "RSC/V9_LTRSPRM<lang>.MNT" and the
// digital flag groups "RSC/V9_DIGIFLG<lang>.TBL") in the window's shared
// state, the look-ups and the lists the channel grid offers, the conversion
// between a flag's bit and its place in its group's list, the rule that keeps
// rows when the channel counts change, and the channel helper bound to them.
// Each window's configuration (CHtmChannelConfig, CRtmChannelConfig) adds its
// file, its defaults and its parameter block. No window; user-interface
// thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "traces/trace_channels.h"
#include "traces/trace_state.h"

// The fields of a comma-separated line (the tables' and the language texts' lists).
std::vector<std::string> TraceCommaFields(const std::string& line);
// The index of the first line that begins with `header`, -1 when none.
int TraceFindLine(const std::vector<std::string>& lines, const char* header);
// One row of the signal table's [ANALOGUE] section: false when the line does
// not scan (a text longer than its field, a missing field).
bool TraceScanSignalLine(const std::string& line, TRACE_SIGNAL_SOURCE& out);
// The file of the current language in the program folder's "RSC" folder; "" without a folder.
std::string TraceTablePath(const char* name);
// The flag table's text into `groups`: 0, or the message the failure shows.
// The table is sized by this text's group count (at most 256), so a larger
// count or a repeated group never writes past it.
int TraceParseFlagTable(const std::string& text, std::vector<TRACE_DIGITAL_GROUP>& groups, std::int32_t& count);

class CTraceChannelTables {
 public:
  // How the two windows differ in the flag look-ups.
  struct Rules {
    int noFlagBit;           // the bit of the first entry of a group without listed flags
    bool unlistedGivesAll;   // the list place of a bit that is not listed: all listed flags
    int sourceRows;          // the rows of the signal table the source list looks at; 0 all
    std::size_t groupNameMin;  // the shortest group name the group list offers, in bytes
  };
  CTraceChannelTables(STrace_Data& trace, const Rules& rules);
  virtual ~CTraceChannelTables() = default;

  // Reads the flag table again (its messages: 12075, 12076, 12077).
  void ReadFlagTable();
  // The record of a source code, or null.
  const TRACE_SIGNAL_SOURCE* LookupSignalSource(int code) const;
  // Display names of the selectable sources, in table order; positions map to
  // codes and back through the channel helper.
  std::vector<std::string> GetSourceList() const;
  std::vector<std::string> GetGroupList() const;
  // Flag names of a group from bit 0 up, the unused and unnamed ones left out.
  std::vector<std::string> GetFlagList(int group) const;
  // Listed flags of the group below `bit`; the bit of the listed flag at a position.
  int FlagBitToIndex(int group, int bit) const;
  int FlagIndexToBit(int group, int position) const;
  // The name of bit 0..15 of a group; false for a bit or group out of range.
  bool GetFlagName(int group, int bit, std::string& name) const;

  // New channel counts (0..5 each): rows below the smaller analogue count are
  // kept, a digital row keeps the settings of the old digital row of its number.
  void ChangeChannelCounts(int analog, int digital);

  CTraceChannelHelper& Channels() { return channels_; }
  const CTraceChannelHelper& Channels() const { return channels_; }

 protected:
  // Points the channel helper at the tables and the configuration again.
  void BindHelper();
  // The installed tables let go, and the helper pointed at none (a closing view).
  void LetGoTables();
  bool FlagListed(int group, int bit) const;

  STrace_Data& tables_;
  CTraceChannelHelper channels_;

 private:
  Rules rules_;
};
