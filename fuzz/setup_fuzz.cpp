// The setup file "V9_SERVO.SET". The reader keeps what it could read of a
// damaged file, by design; what it accepts, its writers write back so that it
// reads as the same record.
#include <cstring>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "link/files/setup_files.h"

namespace {

std::string Path() { return fuzz::ProgramPath("V9_SERVO.SET"); }

std::string Bytes(const SPrdSup_Data& s) { return std::string(reinterpret_cast<const char*>(&s), sizeof s); }

// Writes the record through both writers, as the link settings and the
// model choice do.
void WriteBack(const SPrdSup_Data& s) {
  V9_FUZZ_CHECK(srvPrd_SetOnc_Wt(s) == 0, "the communication settings cannot be written");
  V9_FUZZ_CHECK(srvPrd_SetKisyu_Wt2(s.ModelKind, s.MotorType, s.MotorValue2, s.MotorValue3) == 0,
                "the model kind and motor line cannot be written");
}

int Run(std::string_view input) {
  fuzz::WriteFile(Path(), input);
  SPrdSup_Data read;
  const std::int16_t status = srvPrd_Set_Rd(read);
  V9_FUZZ_CHECK(status == 0 || status == -5, "the reader gives " + std::to_string(status) + " for a file that exists");
  V9_FUZZ_CHECK(fuzz::Terminated(read.AddressText) && fuzz::Terminated(read.CustomText),
                "a text field of the record lost its terminator");
  if (status != 0) return status;

  WriteBack(read);
  SPrdSup_Data back;
  const std::int16_t again = srvPrd_Set_Rd(back);
  V9_FUZZ_CHECK(again == 0, "the written file of an accepted record is damaged: status " + std::to_string(again));
  V9_FUZZ_CHECK(Bytes(back) == Bytes(read),
                "the written record reads back otherwise (" + fuzz::FirstDifference(Bytes(back), Bytes(read)) + ")");
  const std::string written = fuzz::ReadFile(Path());
  WriteBack(back);
  V9_FUZZ_CHECK(fuzz::ReadFile(Path()) == written, "writing the record read back gives another file");
  return 0;
}

// Files the writers make: the defaults, and a record with every field set.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  SPrdSup_Data s;
  fuzz::WriteFile(Path(), "SERVO\n");
  WriteBack(s);
  seeds.push_back(fuzz::ReadFile(Path()));
  s.ModelKind = 4;
  s.ComIndex = 11;
  s.BaudCode = 6;
  s.RetryCount = 3;
  s.TimeOut = 7;
  s.DataBits = 1;
  s.ParityCode = 2;
  s.StopCode = 1;
  s.SerialValue4 = 9;
  s.MotorType = 2;
  s.MotorValue2 = 5;
  s.MotorValue3 = 8;
  s.Medium = 2;
  s.RouteKind = 3;
  s.Station = 12;
  s.Unit = 3;
  s.EqxFlag = 1;
  s.BusStation = 17;
  std::strcpy(s.AddressText, "192.168.0.10:5010");
  std::strcpy(s.CustomText, " ETHER 10.0.0.1, \"x\"");
  s.CustomFlag = 1;
  s.ToolStartFlag = 1;
  WriteBack(s);
  seeds.push_back(fuzz::ReadFile(Path()));
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "setup", .run = Run, .seeds = Seeds, .init = fuzz::InstallProgramFolder, .separators = ",",
               .refused_note = "texts within their fields (the reader keeps what it could read)");
