/*
 * Turns the code bytes an amplifier answers with into texts, and looks up model kinds and motor
 * limits in fixed tables. For the identity, each code is added to a base id to pick a module text,
 * whose comma-separated words are joined into model names or put into fields of their own. Version
 * lines come straight from the ROM answer or, on the other path, from further reads. The rest
 * decides whether an amplifier is accepted, finds the target station and probes single stations;
 * the only state kept between calls is the amplifier-check switch.
 */
#include "link/amplifier/connected_amplifier.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "link/amplifier/session.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/detail/exchange.h"
#include "link/files/file_ids.h"
#include "link/files/setup_files.h"
#include "link/texts/module_texts.h"
#include "link/texts/text_helpers.h"
#include "platform/win/profile.h"
#include "resources/prd9/ids.h"

namespace {

// ---- Texts of the data-services module --------------------------------------------

// The comma-separated words of one text: words[0], words[1], and the text after
// the first and after the second comma.
struct Words {
  std::string first, second, after_first, after_second;
};

// The module's texts, split into words.
class Texts {
 public:
  // The text "a,b,c" gives first "a", second "b", after_first "b,c" and after_second "c". Without
  // a comma the whole text is first and the other three stay empty.
  Words Get(int id) const {
    Words w;
    const std::string t = texts_.Text(id);
    const std::size_t c1 = t.find(',');
    w.first = t.substr(0, c1);
    if (c1 == std::string::npos) return w;
    w.after_first = t.substr(c1 + 1);
    const std::size_t c2 = t.find(',', c1 + 1);
    w.second = t.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    if (c2 != std::string::npos) w.after_second = t.substr(c2 + 1);
    return w;
  }

 private:
  PrdTexts texts_;
};

// Copies a text into a field, cut on a character boundary to leave the terminator.
template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  // The limit of N - 1 keeps field[n] inside the array even when the text fills it.
  const int n = srvPrd_DbcsLen_Get(text, static_cast<int>(N) - 1);
  std::memcpy(field, text.data(), static_cast<std::size_t>(n));
  field[n] = '\0';
}

template <std::size_t N>
void PutF(char (&field)[N], const char* format, ...) __attribute__((format(printf, 2, 3)));
template <std::size_t N>
void PutF(char (&field)[N], const char* format, ...) {
  // Cuts by bytes, not on a character boundary as Put does, so it suits only the ASCII texts
  // formatted here.
  va_list args;
  va_start(args, format);
  std::vsnprintf(field, N, format, args);
  va_end(args);
}

// ---- Amplifier check -------------------------------------------------------------

std::atomic<int> g_ignore_amp_code{-1};  // -1: not read yet

// The index is the model kind number, so the order must agree with srvPrd_KisyuBase_Rd: 4 "LIN_QX"
// has base 2 "LIN", and 5 "VEL_QX" has base 0 "VEL".
const char* const kKinds[] = {"VEL", "ROR", "LIN", "ETC", "LIN_QX", "VEL_QX"};

}  // namespace

// ---- Identity ---------------------------------------------------------------------

void PrdAmpIdentity_Make(const std::uint8_t* o, SPrdAmpIdentity_Data& id) {
  using namespace qli_rec;
  const int kind = o[kCondModelKind], amp_kind = o[kCondAmpKind];
  const int amp_model = o[kCondAmpModel], amp_option = o[kCondAmpOption], amp_capacity = o[kCondAmpCapacity];
  const int motor_code = o[kCondMotor], motor_option = o[kCondMotorOption], motor_capacity = o[kCondMotorCapacity];
  const int encoder_code = o[kCondEncoder];
  std::memset(&id, 0, sizeof id);
  const Texts texts;

  // Amplifier: capacity (400 V table when the model selector is neither 0 nor 3),
  // series and interface words.
  const Words capacity = texts.Get(
      (amp_model != 0 && amp_model != 3 ? prd9::IDS_CAPACITY_400V_BASE : prd9::IDS_CAPACITY_BASE) + amp_capacity);
  // The first word of a text is the piece for the model name; the second, where used, goes to a
  // field of its own.
  const std::string a = capacity.first;
  Put(id.Capacity, capacity.second);
  const std::string b = texts.Get(prd9::IDS_SERIES_BASE + amp_model).first;
  const std::string c = texts.Get(prd9::IDS_MODEL_KIND_BASE + kind).first;
  const std::string d =
      texts.Get((kind == 0 ? prd9::IDS_INTERFACE_BASE : prd9::IDS_INTERFACE_POSITIONING_BASE) + amp_kind).first;
  const Words voltage = texts.Get(prd9::IDS_VOLTAGE_BASE + amp_option);
  const std::string e = voltage.first;
  Put(id.AmpOption, voltage.second);

  // Motor.
  const Words motor = texts.Get(prd9::IDS_MOTOR_SERIES_BASE + motor_code);
  const std::string m1 = motor.first, m2 = motor.second;
  Put(id.MotorRest, motor.after_second);
  Put(id.MotorSeries, texts.Get(prd9::IDS_RATED_SPEED_BASE + motor_code).first);
  // Motor 1 with encoder 0 or 2, capacity 4 and option 2 has a text of its own. Motors 2, 6, 7 and
  // 10 read the 400 V table, the others the common one: motor 6 with capacity 3 takes
  // IDS_CAPACITY_400V_BASE + 3.
  int type_id = 0;
  if (motor_code == 1 && (encoder_code == 0 || encoder_code == 2) && motor_capacity == 4 && motor_option == 2) {
    type_id = prd9::IDS_MOTOR_400W_LOW_INERTIA;
  } else if (motor_code == 2 || motor_code == 6 || motor_code == 7 || motor_code == 10) {
    type_id = prd9::IDS_CAPACITY_400V_BASE + motor_capacity;
  } else {
    type_id = prd9::IDS_CAPACITY_BASE + motor_capacity;
  }
  const Words type = texts.Get(type_id);
  const std::string m3 = type.first;
  Put(id.MotorType, type.second);
  const Words encoder = texts.Get(prd9::IDS_ENCODER_BASE + encoder_code);
  const std::string m4 = encoder.first;
  Put(id.MotorOption, encoder.after_first);
  // The motor option uses the same voltage table as the amplifier option.
  const std::string m5 = texts.Get(prd9::IDS_VOLTAGE_BASE + motor_option).first;

  // With the pieces a to e being "1" to "5", the part after the prefix reads "129 - 34 5".
  Put(id.AmpModel, "DRQ " + a + b + "9 - " + c + d + " " + e);

  std::string model;
  // The motor's second word leads and its first word comes last, after the type word. The encoder
  // code then chooses what follows this head.
  const std::string head = m2 + " " + m3 + m1;
  switch (encoder_code) {
    case 0:
    case 2:
      // rfind at position 0 is a prefix test: an m5 of "60" is appended, one of "50" is left out.
      model = head + "C1 - " + m4 + (m5.rfind("6", 0) == 0 ? m5 : std::string());
      break;
    case 8:
    case 9:
      model = motor_code == 10 ? head + " 6 - " + m4 + "*" + m5 : head + "C2 - " + m4 + m5;
      break;
    default: {
      // Encoders 12 and 13 give a "7" whatever the motor, and motors 8, 11, 12 and 13 give it for
      // any encoder that reaches this branch; the rest give a "5".
      const bool seven = encoder_code == 12 || encoder_code == 13 || motor_code == 8 || motor_code == 11 ||
                         motor_code == 12 || motor_code == 13;
      model = head + " " + (seven ? "7" : "5") + " - " + m4 + "*" + m5;
      break;
    }
  }
  Put(id.MotorModel, model);
  PutF(id.SeriesFlag, "%02X", o[kCondSeriesFlag]);
  id.SeriesCode = o[kCondSeries];
}

OncStatus srvPrd_SysCondition_Rd(int station, SPrdAmpIdentity_Data& identity) {
  std::uint8_t condition[kOncSysConditionSize] = {};
  const OncStatus status = Onc_SysCondition_Rd(station, sizeof condition, condition);
  if (status == kOncSuccess) PrdAmpIdentity_Make(condition, identity);
  return status;
}

OncStatus srvPrd_AmpVersion_Rd(int station, char (*texts)[40]) {
  if (!texts) return kOncInvalid;
  std::uint8_t rom[32] = {};
  int count = 0;
  const OncStatus status = Onc_RomNo_Rd(station, sizeof rom, rom, &count);
  // On this failure the caller's three texts are left as they were.
  if (status != kOncSuccess) return status;

  std::uint8_t op[17] = {};
  // With bit 0x40 clear, the ROM answer itself holds the version and number bytes. They are
  // printed as hex digits, so 0x01 and 0x23 read "V01.23".
  if ((rom[0] & 0x40) == 0) {
    PutF(texts[0], "V%02x.%02x-N%02x%02x %s", rom[2], rom[3], rom[4], rom[5], (rom[7] & 0x01) ? "" : "DBG");
    PutF(texts[1], "%02x%02x / %02x%02x", rom[8], rom[9], rom[10], rom[11]);
    const char* kind = nullptr;
    std::uint8_t n1 = rom[12], n2 = rom[13];
    // The high half of rom[7] names the option card: 0x21 gives 2, "SAFE", with the numbers from
    // rom[12] and rom[13]. Other values, 0 included, need a second read.
    switch (rom[7] >> 4) {
      case 1: kind = "NONE"; break;
      case 2: kind = "SAFE"; break;
      case 4: kind = "DIO "; break;
      default:
        if (Onc_OpNo_Rd(station, sizeof op, op, &count) != kOncSuccess) {
          // A failed option read does not fail the call: the text becomes "ffff / ERR " and the
          // successful ROM status is still returned.
          kind = "ERR ", n1 = 0xFF, n2 = 0xFF;
        } else if (op[2] == 0) {
          kind = "NONE", n1 = 0, n2 = 0;
        } else {
          kind = "????", n1 = op[3], n2 = op[4];
        }
        break;
    }
    PutF(texts[2], "%02x%02x / %-4.4s", n1, n2, kind);
    return status;
  }

  // With bit 0x40 set, the version comes from a read of its own, and what cannot be read shows as
  // "****". All three texts are filled even when a read fails.
  std::uint8_t ver[32] = {};
  const OncStatus ver_status = Onc_VerAndZNo_Rd(station, sizeof ver, ver, &count);
  if (ver_status != kOncSuccess) {
    PutF(texts[0], "****");
  } else {
    PutF(texts[0], "V%02x.%02x", ver[2], ver[3]);
  }
  PutF(texts[1], "****");
  if (Onc_OpNo_Rd(station, sizeof op, op, &count) == kOncSuccess && op[2] != 0) {
    PutF(texts[2], "%02x%02x / %-4.4s", op[3], op[4], "????");
  } else {
    PutF(texts[2], "****");
  }
  // The version read alone decides the status here; a failed option read shows only in the third
  // text.
  return ver_status;
}

// ---- Amplifier check ---------------------------------------------------------------

int srvPrd_AmpCode_Chk(int series_code, int series_flag) {
  if (series_code == 0x70 || (series_code == 0x30 && series_flag == 1)) return 1;
  int ignore = g_ignore_amp_code.load();
  if (ignore < 0) {
    std::string profile;
    srvPrd_FullPath_Get(kPrdFileProfile, profile);
    ignore = win::GetProfileInt(profile, "Motiq", "IgnoreAmpCode", 0);
    int expected = -1;
    // If two threads read the profile at once, the first stored value wins. A failed exchange puts
    // that value into expected, so both callers return the same answer.
    if (!g_ignore_amp_code.compare_exchange_strong(expected, ignore)) ignore = expected;
  }
  return ignore;
}

void PrdAmpCode_Forget() { g_ignore_amp_code.store(-1); }

// ---- Model kinds ----------------------------------------------------------------------

int srvPrd_KisyuStr_to_No(std::string_view text) {
  // The match is exact and case-sensitive, so "vel" gives -1. The bound must follow the size of
  // kKinds, as must the 5 in srvPrd_KisyuNo_to_Str.
  for (int i = 0; i < 6; ++i)
    if (text == kKinds[i]) return i;
  return -1;
}

int srvPrd_KisyuNo_to_Str(int kind, std::string& text) {
  if (kind < 0 || kind > 5) return -1;
  text = kKinds[kind];
  return 0;
}

int srvPrd_KisyuBase_Rd(int kind, int& base, int& bus_flag) {
  switch (kind) {
    case 0: case 1: case 2: case 3: base = kind, bus_flag = 0; return 0;
    case 4: base = 2, bus_flag = 1; return 0;
    case 5: base = 0, bus_flag = 1; return 0;
    default: return -1;
  }
}

int srvPrd_KisyuNo_Mak(int base, int) { return base; }

// ---- Motor limits ----------------------------------------------------------------------

const std::int32_t kPrdMotorTable[kPrdMotorCodes][5] = {
    {0, 5000, 300, 100, 1}, {1, 5000, 300, 100, 1}, {2, 2500, 300, 30, 1},  {3, 6000, 300, 300, 1},
    {4, 6000, 300, 300, 1}, {5, 6000, 300, 300, 1}, {6, 3000, 300, 30, 1},  {7, 3000, 300, 30, 1},
    {8, 6000, 300, 300, 1}, {9, 5000, 300, 300, 1}, {10, 2500, 300, 30, 1},
};

int srvPrd_MotorSpec_Rd(int motor_code, int& speed, int& torque, int& third) {
  // The code is used directly as the row index, so the rows must stay in code order without gaps.
  if (motor_code >= 0 && motor_code < kPrdMotorCodes) {
    speed = kPrdMotorTable[motor_code][1];
    torque = kPrdMotorTable[motor_code][2];
    third = kPrdMotorTable[motor_code][3];
    return 0;
  }
  // Each maximum is taken over its own column; with the present rows the result is 6000, 300 and
  // 300.
  speed = torque = third = 0;
  for (const auto& row : kPrdMotorTable) {
    speed = std::max(speed, row[1]);
    torque = std::max(torque, row[2]);
    third = std::max(third, row[3]);
  }
  return 0;
}

// ---- Stations and the port ---------------------------------------------------------------

OncStatus srvPrd_TargetAmpKyoku_Rd(int& station) {
  // The current row is kept as text, so it is parsed before its data can be read. Text that gives
  // no row number returns kOncWrongKind, and station is written only after every step has
  // succeeded.
  std::string row_text;
  const OncStatus status = OncOf(srvPrd_Amp_Rd(row_text));
  if (status != kOncSuccess) return status;
  const std::optional<int> row = PrdStationRow_Parse(row_text.c_str());
  if (!row) return kOncWrongKind;
  int row_count = 0, row_station = 0, flag = 0;
  std::string name;
  const OncStatus row_status = OncOf(srvPrd_AmpData_Rd(*row, 0, row_count, row_station, name, flag));
  if (row_status != kOncSuccess) return row_status;
  station = row_station;
  return kOncSuccess;
}

bool PrdAmp_StationAnswers(int station) {
  // The range is checked before the link is opened, which also keeps the cast to one byte below
  // from changing the number.
  if (station < 0 || station > kPrdStationMax) return false;
  if (srvPrd_Onc_Net_Open() != kOncSuccess) return false;
  onc_cmd::Exchange x(OncRow::Onc_SysCondition_Rd);
  x.Station(static_cast<std::uint8_t>(station)).Data16(kOncSysConditionSize);
  const OncStatus status = x.Run();
  x.End(status, 0, nullptr, 2, x.answer().bytes() + 25);
  // Reached whether or not the station answered, so each successful open is paired with one close.
  Onc_Net_Close();
  return status == kOncSuccess;
}

namespace {
// The connection file's refresh asks the rows' amplifiers through the link.
const bool g_probe_installed = (srvPrd_AmpData_SetProbe(&PrdAmp_StationAnswers), true);
}  // namespace

int srvPrd_ComPortLock_motiq(int) { return 0; }
