// The safety loader's SFD files: a refused file leaves every setting of the
// list as it was; an accepted one sets settings that the writer writes into a
// file the reader takes again, and that file reads back to itself.
#include "fuzz/fuzz.h"
#include "safety/sfd_file.h"

namespace {

// The kinds of entry the installed table has: decimals, a negative minimum, BCD.
SfParamList Entries() {
  SfParamList list;
  struct Def {
    const char* number;
    const char* min;
    int decimals;
    int bcd;
  };
  int row = 2;
  for (const Def& d : {Def{"02", "0.0", 1, 0}, Def{"04", "0", 0, 0}, Def{"06", "0.00", 2, 0},
                       Def{"20", "-100", 0, 0}, Def{"22", "0", 0, 1}}) {
    SfParamEntry e;
    e.prefix = "SF";
    e.number = d.number;
    e.minimum = d.min;
    e.maximum = "9999";
    e.decimals = d.decimals;
    e.bcd = d.bcd;
    e.setting = "keep";
    e.gridRow = row++;
    list.push_back(e);
  }
  return list;
}

int Run(std::string_view input) {
  const std::string path = fuzz::WorkPath("in.SFD");
  if (!fuzz::WriteFile(path, input)) fuzz::Fail(__FILE__, __LINE__, "cannot write the input");
  SfParamList list = Entries();
  if (!ReadSfdFile(path, list)) {
    V9_FUZZ_CHECK(list == Entries(), "a refused file changed a setting");
    return 1;
  }
  const std::string written = SfdFileBytes(list);
  SfParamList again = Entries();
  V9_FUZZ_CHECK(ReadSfdBytes(written, again), "the writer's file is refused");
  V9_FUZZ_CHECK(SfdFileBytes(again) == written, "a written file does not read back to itself");
  return 0;
}

std::vector<std::string> Seeds() {
  SfParamList list = Entries();
  const char* settings[] = {"1.5", "1", "1.15", "-5", "0012"};
  for (std::size_t i = 0; i < list.size(); ++i) list[i].setting = settings[i];
  return {SfdFileBytes(list), SfdFileBytes({})};
}

}  // namespace

V9_FUZZ_TARGET(.name = "safety_sfd", .run = Run, .seeds = Seeds, .separators = "",
               .refused_note = "every setting unchanged");
