#pragma once
// The trace channel helper of a trace window (`CTraceChannelHelper`): between
// the window's channel configuration and the amplifier's view of the trace.
// It maps a signal-source code to its place among the selectable sources and
// back, converts raw samples into physical values with their unit, and writes
// the digital source and trigger bits of the trace parameter block from the
// configuration before the block is sent.
//
// The helper works on records its window hands it (the signal-source table,
// the digital flag table, the configuration and its applied copy, the
// parameter block); it owns none of them. User-interface thread only.
#include <cstdint>
#include <string>

#include "trace/engine/trace_records.h"
#include "traces/trace_file.h"

constexpr int kTraceSignalSourcesMax = 63;
constexpr int kTraceFlagsPerGroup = 16;

// One selectable signal of the amplifier, a line of the signal-source table.
struct TRACE_SIGNAL_SOURCE {
  std::uint8_t code;             // written into the parameter block (asrcp1 .. asrcp5)
  std::int32_t scale_value;      // multiplier of the conversion, taken as unsigned 16-bit
  char scale_text[32];           // "num/den:dec"; beginning with "0": factor 0
  std::int16_t sign_word;        // non-zero: the samples are signed 16-bit values
  char name[42];                 // shown in the lists; text 10006 marks an entry that cannot be chosen
  char text2[32];
  char text3[32];
  std::int16_t value;
  std::int16_t signed_flag;      // 1: the converted value is cut to a signed 16-bit integer
  char text4[32];
  std::int16_t unit_index;       // 1..16: unit text 12155 + index - 1; 0 or less: none
  float positive_divisor;        // for raw values 0 and above
  float negative_divisor;        // for negative raw values
  std::int16_t kind;             // 1 or 3: an analogue source that can be chosen (list mode 0)
};

// One group of the digital flag table: flag name k belongs to bit 15 - k.
struct TRACE_DIGITAL_GROUP {
  char group_name[40];
  char flag_name[kTraceFlagsPerGroup][40];
};

class CTraceChannelHelper {
 public:
  // Builds the unit labels from the language module's texts.
  CTraceChannelHelper();

  // The window's records (any may be null; the helper then answers 0 or does nothing).
  void SetSignalTable(const TRACE_SIGNAL_SOURCE* table, int count);
  void SetFlagTable(const TRACE_DIGITAL_GROUP* groups, int count);
  // The configuration and the copy last applied (whose counts the parameter block follows).
  void SetConfig(const TRACE_CHANNEL_CONFIG* config, const TRACE_CHANNEL_CONFIG* applied);
  void SetParamBlock(STrsPara_Data* block);

  // Place of the source among the selectable sources, 0 when not found or without a table.
  int SourcePosition(int code) const;
  // Code of the selectable source at the place (its display name into `name`), 0 when none.
  int SourceCode(int position, std::string* name = nullptr) const;
  static std::uint8_t ClampToByte(int value) { return value < 0 ? 0 : static_cast<std::uint8_t>(value & 0xFF); }
  static std::uint8_t ToByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
  // The physical value of a raw sample of the source; its unit into `unit`
  // (bracketed with `label`). 0 and no unit for a code not in the table.
  double RawToPhysical(int raw, int code, std::string* unit = nullptr, bool label = false) const;

  // Clears the source byte and trigger bits of every digital line from the
  // applied digital count up to line 7.
  void ClearUnusedDigitalLines();
  // Writes the source byte and trigger bits of every digital channel of the configuration.
  void SetDigitalLines();

  // "[unit]" of unit index i + 1 (i = 0..15), and the ratio label "[倍]".
  const std::string& UnitLabel(int i) const;
  const std::string& RatioLabel() const { return ratio_label_; }

  // Places of the signal-source table that hold position sources, whose unit
  // is the position unit the windows read from the amplifier.
  static bool IsPositionPlace(int place) { return place == 2 || place == 7 || place == 8; }
  // The position unit (unit index 12 or 13) the amplifier last gave either
  // window, shared by both windows' helpers; 0 until one read it.
  static void SetPositionUnit(int unit) { position_unit_ = unit; }
  // The unit index the source at `place` of the table shows: the position
  // unit for a position source once there is one, else its own `unit_index`.
  static int SourceUnit(int place, int unit_index) {
    return IsPositionPlace(place) && position_unit_ > 0 ? position_unit_ : unit_index;
  }

 private:
  bool Selectable(const TRACE_SIGNAL_SOURCE& s) const;
  // Whether flag `bit` of group `group` can be chosen.
  bool FlagChosen(int group, int bit) const;
  std::string UnitText(int unit_index, bool label) const;

  static inline int position_unit_ = 0;

  std::string unit_labels_[16];
  std::string ratio_label_;
  const TRACE_SIGNAL_SOURCE* table_ = nullptr;
  int table_count_ = 0;
  const TRACE_DIGITAL_GROUP* groups_ = nullptr;
  int group_count_ = 0;
  const TRACE_CHANNEL_CONFIG* config_ = nullptr;
  const TRACE_CHANNEL_CONFIG* applied_ = nullptr;
  STrsPara_Data* block_ = nullptr;
};
