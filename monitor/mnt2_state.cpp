/*
 * Holds the monitoring switch, first-time flags and alarm data shared by the monitor pages, and
 * turns channel table rows and raw values into display text. Mnt2LookupChannel fills a channel
 * record; Mnt2ValueText then uses its scale and decimals. Mnt2ResetState puts the shared data back
 * to its initial values.
 */
#include "monitor/mnt2_state.h"

#include <cstring>

#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_montable.h"
#include "uikit/uie_settings.h"

std::uint8_t gbMnt2Monitoring = 0;
std::uint8_t gbMnt2FirstTime[kMnt2FirstTimeCount] = {};
SMnt2AlarmHisTable_Data gMnt2AlarmHis;
SMnt2Channel_Data gMnt2AlarmChannel[kMnt2AlarmChannels];
int gnMnt2AlarmChannelCount = 0;
SPrdAmpIdentity_Data gMnt2AlarmIdentity = {};

void Mnt2ClearFirstTimeFlags() { std::memset(gbMnt2FirstTime, 0, sizeof gbMnt2FirstTime); }

namespace {

template <std::size_t N>
void CopyField(char (&to)[N], const char* from, std::size_t from_size) {
  // The source may lack a terminator. Longer text is cut to N - 1 characters: 10 characters into
  // char[8] keep 7.
  const std::size_t n = strnlen(from, from_size);
  const std::size_t k = n < N - 1 ? n : N - 1;
  std::memcpy(to, from, k);
  to[k] = '\0';
}

}  // namespace

std::string Mnt2UnitText(int index) {
  // Index 1 is the first unit string; 0 or less means no unit.
  if (index <= 0) return {};
  return fw::LoadString(mqd9::IDS_UNIT_BASE + index - 1);
}

bool Mnt2LookupChannel(const SUieMonTable_Data& table, int channel_id, SMnt2Channel_Data& out, int unit_index) {
  if (channel_id < 0 || channel_id > 0xFF) return false;
  // The row's third column is its scale text, the fifth its name, the eleventh its unit index.
  char scale[sizeof(SUieMonRow_Data::Name)] = {};
  char name[sizeof(SUieMonRow_Data::Text2)] = {};
  std::int16_t unit = 0;
  // A missing row returns before out is touched.
  if (!srvUieMonItemGet(table, static_cast<std::uint8_t>(channel_id), nullptr, scale, nullptr, name, nullptr, nullptr,
                        nullptr, nullptr, nullptr, &unit, nullptr, nullptr, nullptr))
    return false;
  out.nId = channel_id;
  CopyField(out.szName, name, sizeof name);
  std::int16_t decimals = 0;
  float factor = 0;
  // The extra zero byte guarantees a terminator for the parser.
  char scale_text[sizeof scale + 1] = {};
  std::memcpy(scale_text, scale, sizeof scale);
  srvUieScaleParse(scale_text, 0, 0, factor, decimals);
  out.fScale = factor;
  out.nDecimals = decimals;
  // A caller's unit index of 0 or more overrides the table's, and 0 gives an empty unit.
  const std::string u = Mnt2UnitText(unit_index >= 0 ? unit_index : unit);
  CopyField(out.szUnit, u.c_str(), u.size() + 1);
  return true;
}

std::string Mnt2ValueText(std::int64_t raw, const SMnt2Channel_Data& channel) {
  std::string text;
  srvUieDoubleToText(static_cast<double>(raw) * static_cast<double>(channel.fScale), channel.nDecimals, text);
  return text;
}

void Mnt2ResetState() {
  gbMnt2Monitoring = 0;
  Mnt2ClearFirstTimeFlags();
  gMnt2AlarmHis = SMnt2AlarmHisTable_Data{};
  for (SMnt2Channel_Data& c : gMnt2AlarmChannel) c = SMnt2Channel_Data{};
  gnMnt2AlarmChannelCount = 0;
  gMnt2AlarmIdentity = SPrdAmpIdentity_Data{};
}
