/*
 * Works on records lent by pointer: the setters store the addresses, so later changes by the
 * window count at the next call and the records must outlive the helper's use of them. Lookups and
 * conversions walk the signal table from its start, and the list position of a source counts only
 * entries that pass `Selectable`. The digital half edits the parameter block in place:
 * SetDigitalLines fills lines from the configuration, and ClearUnusedDigitalLines empties those
 * past the applied count.
 */
#include "traces/trace_channels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/parameters/parameter_set.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

namespace {

constexpr int kUnitCount = 16;
constexpr int kDigitalLines = 8;

// Words of the parameter block: level and edge triggers and the source bytes
// of lines 0..7 (platform/qli/qli_records.h).
constexpr int kWordLevel = qli_rec::kTraceWordLevel;
constexpr int kWordEdge = qli_rec::kTraceWordEdge;

// Changes one bit and keeps the rest of the word, which holds the trigger bits of the other lines
// too.
void SetBit(STrsPara_Data& b, int word, int bit, bool on) {
  const auto mask = static_cast<std::uint16_t>(1u << bit);
  b.word[word] = static_cast<std::uint16_t>(on ? (b.word[word] | mask) : (b.word[word] & ~mask));
}

void SetSourceByte(STrsPara_Data& b, int line, std::uint8_t value) {
  std::uint16_t& w = b.word[qli_rec::TraceLineWord(line)];
  w = qli_rec::TraceLineByte(line).With(w, value);
}

// The four trigger bits of a line: level mask and pattern, edge mask and pattern.
void SetTriggerBits(STrsPara_Data& b, int line, bool level, bool level_high, bool edge, bool rising) {
  SetBit(b, kWordLevel, qli_rec::TraceLineTaken(line).shift, level);
  SetBit(b, kWordLevel, qli_rec::TraceLineHigh(line).shift, level_high);
  SetBit(b, kWordEdge, qli_rec::TraceLineTaken(line).shift, edge);
  SetBit(b, kWordEdge, qli_rec::TraceLineHigh(line).shift, rising);
}

}  // namespace

CTraceChannelHelper::CTraceChannelHelper() {
  for (int i = 0; i < kUnitCount; ++i) {
    // Room for 21 bytes of unit text between the brackets; snprintf cuts a longer one, and the
    // closing bracket goes with it.
    char label[24];
    std::snprintf(label, sizeof label, "[%s]", fw::LoadString(mqd9::IDS_UNIT_BASE + i).c_str());
    unit_labels_[i] = label;
  }
  ratio_label_ = fw::LoadString(mqd9::IDS_TRACE_UNIT_RATIO);
}

// A null table gets count 0, so the loops over it need no null check of their own.
void CTraceChannelHelper::SetSignalTable(const TRACE_SIGNAL_SOURCE* table, int count) {
  table_ = table;
  table_count_ = table ? std::max(0, std::min(count, kTraceSignalSourcesMax)) : 0;
}

void CTraceChannelHelper::SetFlagTable(const TRACE_DIGITAL_GROUP* groups, int count) {
  groups_ = groups;
  group_count_ = groups ? std::max(0, count) : 0;
}

void CTraceChannelHelper::SetConfig(const TRACE_CHANNEL_CONFIG* config, const TRACE_CHANNEL_CONFIG* applied) {
  config_ = config;
  applied_ = applied;
}

void CTraceChannelHelper::SetParamBlock(STrsPara_Data* block) { block_ = block; }

// An index outside 0..15 yields a shared empty string, so the returned reference stays valid.
const std::string& CTraceChannelHelper::UnitLabel(int i) const {
  static const std::string none;
  return i >= 0 && i < kUnitCount ? unit_labels_[i] : none;
}

// List mode 0 goes by the source's kind; every other mode goes by its name, which must differ from
// the "none" text and be longer than one byte.
bool CTraceChannelHelper::Selectable(const TRACE_SIGNAL_SOURCE& s) const {
  const int mode = config_ ? config_->source_list_mode : 0;
  if (mode == 0) return s.kind == 1 || s.kind == 3;
  const std::string name = PrdGetText(s.name);
  return name != fw::LoadString(mqd9::IDS_TRACE_NONE) && name.size() > 1;
}

// Counts the selectable entries before the match: if table places 0, 2 and 5 are selectable, the
// code at place 5 gives 2. A result of 0 can mean the first entry or no match.
int CTraceChannelHelper::SourcePosition(int code) const {
  int position = 0;
  for (int i = 0; i < table_count_; ++i) {
    if (!Selectable(table_[i])) continue;
    if (table_[i].code == code) return position;
    ++position;
  }
  return 0;
}

// Inverse of SourcePosition under the same list mode. When nothing is found, `name` keeps its old
// text.
int CTraceChannelHelper::SourceCode(int position, std::string* name) const {
  int at = 0;
  for (int i = 0; i < table_count_; ++i) {
    if (!Selectable(table_[i])) continue;
    if (at++ != position) continue;
    if (name) *name = PrdGetText(table_[i].name);
    return table_[i].code;
  }
  return 0;
}

std::string CTraceChannelHelper::UnitText(int unit_index, bool label) const {
  if (unit_index <= 0 || unit_index > kUnitCount) return {};
  return label ? unit_labels_[unit_index - 1] : fw::LoadString(mqd9::IDS_UNIT_BASE + unit_index - 1);
}

// Searches the whole table, selectable or not. The raw value enters as a magnitude, so its sign
// only picks the divisor, and a negative divisor makes the result negative: raw -500, scale 3000
// and divisor -1000 give -1500 before the factor.
double CTraceChannelHelper::RawToPhysical(int raw, int code, std::string* unit, bool label) const {
  if (unit) unit->clear();
  for (int place = 0; place < table_count_; ++place) {
    const TRACE_SIGNAL_SOURCE& s = table_[place];
    if (s.code != code) continue;
    const double scale = static_cast<std::uint16_t>(s.scale_value);
    const double factor = srvUieScaleFactor(PrdGetText(s.scale_text).c_str());
    const double divisor = raw < 0 ? s.negative_divisor : s.positive_divisor;
    const double magnitude = std::abs(raw);
    // A table line without a divisor gives 0 rather than an infinite value.
    double value = divisor != 0.0 ? scale * magnitude / divisor : 0.0;
    // Drops the fraction, then wraps to 16 bits: 40000.7 becomes -25536. The factor comes
    // afterwards, so decimals it brings in survive.
    if (s.signed_flag == 1) value = static_cast<std::int16_t>(static_cast<std::int64_t>(value));
    if (unit) *unit = UnitText(SourceUnit(place, s.unit_index), label);
    return value * factor;
  }
  return 0.0;
}

bool CTraceChannelHelper::FlagChosen(int group, int bit) const {
  if (!groups_ || group < 0 || group >= group_count_ || bit < 0 || bit >= kTraceFlagsPerGroup) return false;
  const std::string name = PrdGetText(groups_[group].flag_name[kTraceFlagsPerGroup - 1 - bit]);
  return name != fw::LoadString(mqd9::IDS_CMP_UNUSED) && name != fw::LoadString(mqd9::IDS_TRACE_SOURCE_NONE) &&
         name.size() > 1;
}

void CTraceChannelHelper::ClearUnusedDigitalLines() {
  if (!block_ || !applied_) return;
  for (int line = std::max<int>(0, applied_->digital_count); line < kDigitalLines; ++line) {
    SetSourceByte(*block_, line, 0);
    SetTriggerBits(*block_, line, false, false, false, false);
  }
}

void CTraceChannelHelper::SetDigitalLines() {
  if (!block_ || !config_ || !applied_) return;
  const int analog = applied_->analog_count, digital = applied_->digital_count;
  if (digital <= 0) return;
  const int rows = std::min<int>(kTraceChannelRows, std::max(0, config_->analog_count + config_->digital_count));
  for (int c = 0; c < rows; ++c) {
    if (config_->kind[c] != kTraceChannelDigital) continue;
    const int line = c - analog;
    if (line < 0 || line >= kDigitalLines) continue;
    const int group = config_->flag_group[c], bit = config_->source[c];
    const int low = FlagChosen(group, bit) ? bit : 0;
    // Group in the high four bits, flag bit in the low four: group 3, bit 10 gives 0x3A. A flag
    // that cannot be chosen keeps its group but is sent as bit 0, here 0x30.
    SetSourceByte(*block_, line, static_cast<std::uint8_t>(((group & 0x0F) << 4) | (low & 0x0F)));
    if (config_->trigger_flag[c] == 0) {
      SetTriggerBits(*block_, line, false, false, false, false);
      continue;
    }
    // Codes 1 and 2 trigger on the rising and falling edge, 3 and 4 on low and high level. Each
    // case also clears the mask of the other trigger type, so a line never keeps both; any other
    // code leaves the block's bits unchanged.
    switch (config_->edge[c]) {
      case 1: SetTriggerBits(*block_, line, false, false, true, true); break;
      case 2: SetTriggerBits(*block_, line, false, false, true, false); break;
      case 3: SetTriggerBits(*block_, line, true, false, false, false); break;
      case 4: SetTriggerBits(*block_, line, true, true, false, false); break;
      default: break;
    }
  }
}
