#pragma once
// The amplifier session: what every flow that talks to an amplifier does
// around its requests, written once. The parameter and the positioning
// transfers run in one; the trace engine, the monitors, the test runs and the
// analyses open the link the same way.
//
//   PrdAmpSession session;                  // the setup record (its defaults without a file)
//   int station = 0;
//   status = PrdStation_OfRow(text, station);   // or PrdStation_Current(station)
//   status = session.Open(station, {...});   // port interlock, switch files, link
//                                           // open, system condition, series check
//   ... requests to `station`, session.condition() ...
//                                           // leaving the scope closes the link and
//                                           // releases the interlock, on every path
//
// A session belongs to the thread that opened it (a flow runs whole on the
// progress dialog's worker). Opens nest (link/core/connection.h), so a session
// inside an outer open leaves the outer link open.
#include <cstdint>
#include <optional>
#include <string>

#include "link/core/status.h"
#include "link/files/setup_files.h"
#include "platform/qli/qli_records.h"

// ---- The system condition -------------------------------------------------------------

// The system-condition answer (17 bytes from STR1 on; its layout:
// platform/qli/qli_records.h), decoded. The fields carry the names of the
// records' identity fields that take them.
struct PrdSysCondition {
  static constexpr int kSize = qli_rec::kSysConditionSize;

  std::uint8_t bytes[kSize] = {};  // as answered
  std::uint8_t ModelKind = 0;
  std::uint8_t SeriesCode = 0;
  std::uint8_t AmpCode5 = 0;       // the amplifier's model, option and capacity selectors,
  std::uint8_t AmpCode6 = 0;
  std::uint8_t AmpCode7 = 0;
  std::uint8_t AmpCode8 = 0;       // and the series flag
  std::uint8_t MotorCode9 = 0;     // the motor, its option and capacity selectors,
  std::uint8_t MotorCode10 = 0;
  std::uint8_t MotorCode11 = 0;
  std::uint8_t MotorCode12 = 0;    // and the encoder
  std::uint8_t AmpCode13 = 0;      // the amplifier kind: the motor (interface) type
  std::uint8_t AmpFlags14 = 0;     // the option bits
  std::int16_t AmpWord11 = 0;      // the motor's capacity and encoder bytes, little-endian

  static PrdSysCondition Decode(const std::uint8_t (&answer)[kSize]);

  // Whether the amplifier belongs to the served series (srvPrd_AmpCode_Chk).
  bool Served() const;
  // Whether its positioning runs in the second layout (qli_rec::SecondLayout).
  bool SecondLayout() const { return qli_rec::SecondLayout(ModelKind, AmpCode13, AmpFlags14); }
  // The refusal of a write whose data was made for another model kind
  // (-56 VEL, -57 ROR, -58 LIN, -59 other) or motor type (-63 type 0, -64 1,
  // -72 2, -73 3, -65 other): the status names what the amplifier is.
  OncStatus ModelMismatch() const;
  OncStatus MotorMismatch() const;

  // The identity fields of a parameter set or a positioning record.
  template <typename R>
  void CopyIdentity(R& rec) const {
    rec.ModelKind = ModelKind;
    rec.AmpCode5 = AmpCode5;
    rec.AmpCode6 = AmpCode6;
    rec.AmpCode7 = AmpCode7;
    rec.AmpCode8 = AmpCode8;
    rec.MotorCode9 = MotorCode9;
    rec.MotorCode10 = MotorCode10;
    rec.MotorCode11 = MotorCode11;
    rec.MotorCode12 = MotorCode12;
    rec.AmpCode13 = AmpCode13;
    rec.AmpFlags14 = AmpFlags14;
    rec.AmpWord11 = AmpWord11;
  }
};

// ---- Stations -------------------------------------------------------------------------

// The one reader of a station argument: the decimal text of a connection-file
// row (blanks around it allowed, at most four digits). Nothing for any other text.
std::optional<int> PrdStationRow_Parse(const char* text);
// The station of the row a station argument names: the row's status, -1 for a
// text that names no row, -19 for an unused row (station 999).
OncStatus PrdStation_OfRow(const char* text, int& station);
// The station of the connection file's current row: the status of the row
// reads, -19 for an unused row.
OncStatus PrdStation_Current(int& station);
// A station as the records keep it: "%03d"; "000" after a read through a bus
// unit (the open link has a unit number), which answers for its station.
std::string PrdStation_Text(int station);
std::string PrdStation_TextAfterRead(int station);
// The name a record read from an amplifier gets: the local date in the short
// date format, " - ", the local time in 24-hour format.
std::string PrdAmpName_Now();

// ---- The session ----------------------------------------------------------------------

// What Open does besides the port interlock and the link open.
struct PrdSessionSteps {
  // The data flows' look at the switch files, which also sets the debug level
  // of the parameter services (srvPrd_DebugFile_Chk with the data-flow switch).
  bool data_flow_switches = false;
  // The system-condition read at the station and the series check (-22).
  bool condition = true;
};

class PrdAmpSession {
 public:
  // Reads the setup record; a missing or damaged file leaves its defaults,
  // which the link open takes as well.
  PrdAmpSession();
  ~PrdAmpSession();
  PrdAmpSession(const PrdAmpSession&) = delete;
  PrdAmpSession& operator=(const PrdAmpSession&) = delete;

  const SPrdSup_Data& setup() const { return setup_; }
  // A USB medium: the link reaches the amplifier it is plugged into.
  bool usb() const { return setup_.Medium == 0; }

  // Takes the port interlock (-18 when busy), looks at the switch files when
  // asked, opens the link (its status), reads the system condition at
  // `station` (its status) and refuses an amplifier of another series (-22).
  // Whatever fails, a link that was opened closes when the session ends.
  OncStatus Open(int station, const PrdSessionSteps& steps = {});
  // Closes the link now; the end of the session does it otherwise.
  void Close();

  bool is_open() const { return link_open_; }
  int station() const { return station_; }
  // The decoded system condition once Open read it.
  const PrdSysCondition& condition() const { return condition_; }

 private:
  SPrdSup_Data setup_;
  PrdSysCondition condition_;
  int station_ = 0;
  bool link_open_ = false;
};

// ---- Answers ----------------------------------------------------------------------------

// The STR1 code of an answer's STR word (STR1 low byte, STR2 high byte).
OncStatus PrdStrWord_Code(std::uint16_t word);
// A write's command status: an echo mismatch reports the answer's STR1 code
// when it has one.
OncStatus PrdWrite_Status(OncStatus status, std::uint16_t word);
