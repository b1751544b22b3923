/*
 * Surrounds an amplifier's requests with their common steps. A connection-file row or the current
 * row is turned into a station, Open takes that station, opens the link and decodes the system
 * condition, and the destructor closes what Open opened. The first step that fails ends Open with
 * its status, while link_open_ remembers whether there is a link to close. The last two functions
 * turn the STR word of an answer into a status.
 */
#include "link/amplifier/session.h"

#include <cstdio>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/debug_log.h"
#include "link/core/generic_access.h"
#include "platform/win/time.h"

// ---- The system condition -------------------------------------------------------------

PrdSysCondition PrdSysCondition::Decode(const std::uint8_t (&answer)[kSize]) {
  using namespace qli_rec;
  // A capacity byte of 0x34 and an encoder byte of 0x12 give AmpWord11 0x1234; an encoder byte
  // from 0x80 on makes it negative.
  PrdSysCondition c;
  for (int i = 0; i < kSize; ++i) c.bytes[i] = answer[i];
  c.ModelKind = answer[kCondModelKind];
  c.SeriesCode = answer[kCondSeries];
  c.AmpCode5 = answer[kCondAmpModel];
  c.AmpCode6 = answer[kCondAmpOption];
  c.AmpCode7 = answer[kCondAmpCapacity];
  c.AmpCode8 = answer[kCondSeriesFlag];
  c.MotorCode9 = answer[kCondMotor];
  c.MotorCode10 = answer[kCondMotorOption];
  c.MotorCode11 = answer[kCondMotorCapacity];
  c.MotorCode12 = answer[kCondEncoder];
  c.AmpCode13 = answer[kCondAmpKind];
  c.AmpFlags14 = answer[kCondOptionBits];
  // The motor's capacity and encoder codes as one word, as the records keep them.
  c.AmpWord11 = static_cast<std::int16_t>(answer[kCondMotorCapacity] | (answer[kCondEncoder] << 8));
  return c;
}

bool PrdSysCondition::Served() const { return srvPrd_AmpCode_Chk(SeriesCode, AmpCode8) != 0; }

// No case yields success, so the caller must already have found the kinds to differ.
OncStatus PrdSysCondition::ModelMismatch() const {
  switch (ModelKind) {
    case 0: return kOncModelIsVel;
    case 1: return kOncModelIsRor;
    case 2: return kOncModelIsLin;
    default: return kOncModelIsOther;
  }
}

OncStatus PrdSysCondition::MotorMismatch() const {
  switch (AmpCode13) {
    case 0: return kOncMotorIs0;
    case 1: return kOncMotorIs1;
    case 2: return kOncMotorIs2;
    case 3: return kOncMotorIs3;
    default: return kOncMotorIsOther;
  }
}

// ---- Stations -------------------------------------------------------------------------

std::optional<int> PrdStationRow_Parse(const char* text) {
  if (text == nullptr) return std::nullopt;
  while (*text == ' ' || *text == '\t') ++text;
  int row = 0, digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // Leading zeros count as digits: "0012" gives 12, "00012" is refused. The limit also keeps row
    // at 9999 or below.
    if (++digits > 4) return std::nullopt;
    row = row * 10 + (*text - '0');
  }
  while (*text == ' ' || *text == '\t') ++text;
  // Blank text fails on the digit count, "12a" and "1 2" on the character left over.
  if (digits == 0 || *text != '\0') return std::nullopt;
  return row;
}

OncStatus PrdStation_OfRow(const char* text, int& station) {
  // A text that names no row reads as row -1, which the row look-up refuses.
  const int row = PrdStationRow_Parse(text).value_or(-1);
  int count = 0, flag = 0, found = 0;
  std::string name;
  const OncStatus status = OncOf(srvPrd_AmpData_Rd(row, 0, count, found, name, flag));
  if (status != kOncSuccess) return status;
  // The row can be read without error and still name no amplifier. station is written only after
  // this check, so a refusal leaves the caller's value alone.
  if (found == kPrdStationUnused) return kOncRowUnused;
  station = found;
  return kOncSuccess;
}

OncStatus PrdStation_Current(int& station) {
  int found = 0;
  const OncStatus status = srvPrd_TargetAmpKyoku_Rd(found);
  if (status != kOncSuccess) return status;
  if (found == kPrdStationUnused) return kOncRowUnused;
  station = found;
  return kOncSuccess;
}

std::string PrdStation_Text(int station) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", station);
  return text;
}

std::string PrdStation_TextAfterRead(int station) {
  return srvPrd_LinkUnit_Rd() != 0 ? std::string("000") : PrdStation_Text(station);
}

std::string PrdAmpName_Now() {
  // Date and time come from one clock reading, so they cannot straddle midnight.
  const win::SystemTime now = win::GetLocalTime();
  return win::FormatShortDate(now) + " - " + win::FormatTime24(now);
}

// ---- The session ----------------------------------------------------------------------

PrdAmpSession::PrdAmpSession() { srvPrd_Set_Rd(setup_); }

PrdAmpSession::~PrdAmpSession() { Close(); }

OncStatus PrdAmpSession::Open(int station, const PrdSessionSteps& steps) {
  station_ = station;
  // The interlock with the trace engine's port: always granted in this system,
  // with nothing to release afterwards.
  if (srvPrd_ComPortLock_motiq(0) != 0) return kOncLockBusy;
  if (steps.data_flow_switches) srvPrd_DebugFile_Chk(true);
  const OncStatus open = srvPrd_Onc_Net_Open();
  if (open != kOncSuccess) return open;
  // Set before the condition read, so that its early returns still leave a link that Close will
  // close.
  link_open_ = true;
  if (!steps.condition) return kOncSuccess;
  std::uint8_t answer[PrdSysCondition::kSize] = {};
  const OncStatus read = Onc_SysCondition_Rd(station, PrdSysCondition::kSize, answer);
  if (read != kOncSuccess) return read;
  // Stored before the series check: after kOncModelRefused, condition() still tells which
  // amplifier answered.
  condition_ = PrdSysCondition::Decode(answer);
  return condition_.Served() ? kOncSuccess : kOncModelRefused;
}

void PrdAmpSession::Close() {
  // The flag lets the destructor follow an explicit Close without a second Onc_Net_Close, which
  // would count against an outer open.
  if (link_open_) Onc_Net_Close();
  link_open_ = false;
}

// ---- Answers ----------------------------------------------------------------------------

OncStatus PrdStrWord_Code(std::uint16_t word) {
  const std::uint8_t answer[2] = {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
  return srvPrd_Onc_STR_ERR_Chk(answer);
}

OncStatus PrdWrite_Status(OncStatus status, std::uint16_t word) {
  // Only an echo mismatch is looked into further. Without an STR1 code the mismatch itself is
  // returned, so this failure never turns into success.
  if (status != kOncEchoMismatch) return status;
  const OncStatus code = PrdStrWord_Code(word);
  return code != kOncSuccess ? code : status;
}
