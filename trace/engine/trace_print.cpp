// The print information of the three print kinds, the texts of the sequence
// monitor and of the alarm sub-codes, and the pass-throughs of the system
// condition and the parameter read.
#include <cstdio>
#include <cstring>
#include <string>

#include "link/amplifier/connected_amplifier.h"
#include "link/parameters/parameter_transfer.h"
#include "link/texts/languages.h"
#include "platform/win/codepage.h"
#include "resources/oth9/ids.h"
#include "trace/engine/alarm_table.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"

namespace {

// Shown in place of a text when a code has no known meaning.
constexpr char kUnknown[] = "********";

// The record of a print kind: 1 real-time, 0 historical, 3 servo analysis.
SWaveInf_Data* Record(int kind) {
  // The index in the engine's array differs from the kind: 1, 0 and 3 map to 0, 1 and 2. Other
  // kinds give nullptr, which callers passing a raw kind must check.
  CTrgAcs& e = TrgEngine();
  switch (kind) {
    case 1: return &e.print[0];
    case 0: return &e.print[1];
    case 3: return &e.print[2];
    default: return nullptr;
  }
}
// Kind 1 the real-time record, every other kind the historical one.
SWaveInf_Data* TraceRecord(int kind) { return Record(kind == 1 ? 1 : 0); }

// Copies a text into a field of `size` bytes, cut on a character boundary.
void Put(char* field, std::size_t size, const char* text) {
  if (field == nullptr || size == 0) return;
  // A null text empties the field instead of leaving its old content.
  const std::string_view t = text ? text : "";
  // One byte is held back for the terminator, and the prefix may be shorter still so that a
  // double-byte character is not split.
  const std::size_t n = win::Cp932SafePrefix(t, size - 1);
  std::memcpy(field, t.data(), n);
  field[n] = '\0';
}
// Takes the size from the array itself, so a record field cannot be given a wrong length.
template <std::size_t N>
void Put(char (&field)[N], const char* text) {
  Put(field, N, text);
}
// The caller's buffer must hold kTrgTextSize bytes; a null buffer is skipped.
void PutText(char* out, const std::string& text) { Put(out, kTrgTextSize, text.c_str()); }

// Whether a format takes exactly an edge text, two integers and a unit text
// ("%s", "%d", "%d", "%s" with flags and widths, "%%" anywhere).
bool IsTriggerLineFormat(const std::string& f) {
  // The order must match the arguments given to snprintf in setWaveInfForPrintTrgInf, since a
  // mismatch there would be undefined behaviour.
  static const char kWanted[] = {'s', 'd', 'd', 's'};
  std::size_t seen = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    ++i;
    if (i < f.size() && f[i] == '%') continue;
    while (i < f.size() && std::strchr("-+ #0", f[i])) ++i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    // Precisions, "*" and length modifiers fail here too, because the character after the flags
    // and width must be the conversion itself: "%5d" passes as an integer, "%ld" and "%.2d" do
    // not.
    if (i >= f.size() || seen >= 4 || f[i] != kWanted[seen]) return false;
    ++seen;
  }
  // Too few conversions are refused as well, so an empty text is never accepted.
  return seen == 4;
}

}  // namespace

// ---- Texts -----------------------------------------------------------------------------

std::string CTrgAcs::Text(int id) {
  // The language library is looked for once. If that gives 0, it is not tried again and each text
  // comes back empty.
  std::call_once(texts_once_, [this] {
    CICMCountry country;
    oth9_ = country.LoadLangDll("Oth9");
  });
  if (oth9_ == 0) return {};
  return win::LoadString(oth9_, id).value_or(std::string());
}

CTrgAlarmTable& CTrgAcs::Alarms() { return *alarms_; }

extern "C" {

// ---- Print information -------------------------------------------------------------------

int setWaveInfForPrintFileName(int kind, const char* text) {
  // An unknown kind is ignored and still answers 1. Kind 3 has its own record here, unlike in the
  // setters that go through TraceRecord.
  if (SWaveInf_Data* r = Record(kind)) Put(r->file_name, text);
  return 1;
}

int setWaveInfForPrintTimeStamp(int kind, const char* text) {
  if (SWaveInf_Data* r = Record(kind)) Put(r->time_stamp, text);
  return 1;
}

int setWaveInfForPrintMcnType(int kind, const char* text) {
  // TraceRecord passes only 1 or 0 on to Record, so its result is not null and needs no check;
  // kind 3 lands in the historical record.
  Put(TraceRecord(kind)->machine_type, text);
  return 1;
}

// A null argument leaves its field unchanged, so the parts can be set in separate calls. The edge
// codes must be an array of ten values.
int setWaveInfForPrintGraph(int kind, const char* time_axis, const char* sampling, const std::int16_t* edge_codes) {
  SWaveInf_Data* r = TraceRecord(kind);
  if (time_axis) Put(r->time_axis, time_axis);
  if (sampling) Put(r->sampling_time, sampling);
  if (edge_codes) std::memcpy(r->edge_codes, edge_codes, sizeof r->edge_codes);
  return 1;
}

// Composes the trigger line of one channel: type 1 is an analogue level with two values and a
// unit, type 2 a digital condition shown by its name alone. A disabled trigger or an unlisted
// condition keeps the line's earlier text; only another type empties it.
int setWaveInfForPrintTrgInf(int kind, int channel, int type, int enabled, int condition, int value1, int value2,
                             const char* unit) {
  if (channel < 0 || channel > 9) return 1;
  CTrgAcs& e = TrgEngine();
  char* line = TraceRecord(kind)->trigger_text[channel];
  constexpr std::size_t kLine = sizeof SWaveInf_Data::trigger_text[0];
  if (type != 1 && type != 2) {
    line[0] = '\0';
    return 1;
  }
  if (!enabled) return 1;
  if (type == 2) {
    // The four condition texts must have consecutive ids: condition 3 takes the rising edge id
    // plus 2.
    if (condition >= 1 && condition <= 4) Put(line, kLine, e.Text(oth9::IDS_TRIGGER_RISING_EDGE + condition - 1).c_str());
    return 1;
  }
  if (condition != 1 && condition != 2) return 1;
  const std::string edge = e.Text(condition == 1 ? oth9::IDS_TRIGGER_RISING_EDGE : oth9::IDS_TRIGGER_FALLING_EDGE);
  // The installed format is used only when it takes these four values.
  std::string format = e.Text(oth9::IDS_TRIGGER_ANALOG_LINE);
  // This also covers a missing language library, whose empty text fails the test.
  if (!IsTriggerLineFormat(format)) format = "%s  %d / %d %s";
  char text[kLine];
  // Only the low 16 bits of each value count, read as signed: 65535 prints as -1.
  std::snprintf(text, sizeof text, format.c_str(), edge.c_str(), static_cast<int>(static_cast<std::int16_t>(value1)),
                static_cast<int>(static_cast<std::int16_t>(value2)), unit ? unit : "");
  Put(line, kLine, text);
  return 1;
}

int setWaveInfForPrintModeName(int kind, const char* text) {
  // The servo analysis setters ignore other kinds but still answer 1.
  if (kind == 3) Put(Record(3)->mode_name, text);
  return 1;
}
int setWaveInfForPrintTorque(int kind, const char* text) {
  if (kind == 3) Put(Record(3)->torque, text);
  return 1;
}
int setWaveInfForPrintKyoyou(int kind, const char* text) {
  if (kind == 3) Put(Record(3)->allowed_stroke, text);
  return 1;
}
int setWaveInfForPrintNocchi(int kind, const char* text) {
  if (kind == 3) Put(Record(3)->notch_filter, text);
  return 1;
}

// Copies the whole record and returns the kind, not a success flag. For an unknown kind the output
// is left untouched.
int getWaveInfForPrint(int kind, SWaveInf_Data* out) {
  if (const SWaveInf_Data* r = Record(kind); r && out) std::memcpy(out, r, sizeof *out);
  return kind;
}

// ---- Texts ---------------------------------------------------------------------------------

int getSqMonitor2(const std::uint8_t* answer, char* state, char* mode, char* third) {
  CTrgAcs& e = TrgEngine();
  // The state is the third byte of the answer and the mode the fourth, so at least four bytes must
  // be readable. A null answer gives -1, which takes the unknown path below.
  const int s = answer ? answer[2] : -1;
  const int k = answer ? answer[3] : -1;
  if (s < 0 || s > 2) {
    for (char* out : {state, mode, third}) PutText(out, kUnknown);
    return 0;
  }
  PutText(state, e.Text(oth9::IDS_SEQ_CONTROL_MODE_BASE + s));
  // Modes 0 to 10 have consecutive text ids; 11 has an id of its own. An unknown mode alone does
  // not make the call fail.
  if (k >= 0 && k <= 10) {
    PutText(mode, e.Text(oth9::IDS_SEQ_MODE_BASE + k));
  } else if (k == 11) {
    PutText(mode, e.Text(oth9::IDS_SEQ_MODE_FORCED_STOP));
  } else {
    PutText(mode, kUnknown);
  }
  PutText(third, kUnknown);
  return 1;
}

int getSqMonitor(char* state, char* mode, char* third) {
  const auto& b = TrgEngine().sq_monitor;
  // The two leading zeros only move the stored bytes to positions 2 and 3, where getSqMonitor2
  // reads them.
  const std::uint8_t answer[4] = {0, 0, b[0], b[1]};
  return getSqMonitor2(answer, state, mode, third);
}

int getSubCode2(int alarm, int sub_code, char* text) {
  std::string found;
  const bool ok = TrgEngine().Alarms().Lookup(alarm, sub_code, found);
  // The text is filled in on failure too, so the caller can show it without looking at the result.
  PutText(text, ok ? found : kUnknown);
  return ok ? 1 : 0;
}

// ---- Pass-throughs -------------------------------------------------------------------------

std::uint16_t readSysCondition(SPrdAmpIdentity_Data* identity) {
  // Without the engine's link nothing is read, which is not a success.
  if (!TrgEngine().NetOpened() || identity == nullptr) return kOncNotStarted;
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  return srvPrd_SysCondition_Rd(station, *identity);
}

int getParamInf(const char* station, SPrdNewPara_Data* set) {
  if (set == nullptr) return 0;
  // The read reports success as 0, which is turned into 1 for the caller.
  return srvPrd_NewPara_Amp_Rd(station, set, 0, 0, 0, 0) == 0 ? 1 : 0;
}

int setDigitalFlg(int) { return 0; }

}  // extern "C"
