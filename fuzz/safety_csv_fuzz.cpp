// The safety loader's delimited text: the input as a CSV import and as the
// definition table. A refused import is reported (the document imports into a
// copy); an accepted one sets settings that, written as a CSV and imported
// again, stay as they are. The table's entries take grid rows 2, 3, ...
// without a gap, and every field of an entry comes from the input.
#include "fuzz/fuzz.h"
#include "safety/sfd_file.h"

namespace {

SfParamList Entries() {
  SfParamList list;
  int row = 2;
  struct Def {
    const char* number;
    int decimals;
    int bcd;
  };
  for (const Def& d : {Def{"01", 1, 0}, Def{"04", 0, 0}, Def{"06", 2, 0}, Def{"22", 0, 1}}) {
    SfParamEntry e;
    e.prefix = "SF";
    e.number = d.number;
    e.decimals = d.decimals;
    e.bcd = d.bcd;
    e.setting = "keep";
    e.gridRow = row++;
    list.push_back(e);
  }
  return list;
}

std::string Csv(const SfParamList& list) {
  std::string text = "No.,x\r\n";
  for (const SfParamEntry& e : list) text += MakeParamName(e) + "," + e.setting + "\r\n";
  return text;
}

int Run(std::string_view input) {
  const std::string path = fuzz::WorkPath("in.csv");
  if (!fuzz::WriteFile(path, input)) fuzz::Fail(__FILE__, __LINE__, "cannot write the input");

  // The definition table.
  for (const int scp : {0, 1}) {
    SfParamList table;
    const bool loaded = LoadParameterTableFile(path, scp, table);
    V9_FUZZ_CHECK(loaded || table.empty(), "a table that failed gave entries");
    for (std::size_t i = 0; i < table.size(); ++i) {
      V9_FUZZ_CHECK(table[i].gridRow == static_cast<int>(i) + 2, "grid rows with a gap");
      V9_FUZZ_CHECK(scp == 1 || table[i].hidden == 0, "a hidden row without Scp");
      V9_FUZZ_CHECK(table[i].current.empty() && table[i].setting.empty(), "an entry with a value from the table");
    }
  }

  SfParamList list = Entries();
  if (!ReadCsvFile(path, list)) return 1;
  bool kept_all = true;
  for (const SfParamEntry& e : list) kept_all = kept_all && e.setting == "keep";
  if (kept_all) return 0;
  // Only the settings the file gave, written and imported again.
  SfParamList given;
  for (const SfParamEntry& e : list)
    if (e.setting != "keep") given.push_back(e);
  const std::string text = Csv(given);
  const std::string again_path = fuzz::WorkPath("again.csv");
  if (!fuzz::WriteFile(again_path, text)) fuzz::Fail(__FILE__, __LINE__, "cannot write the CSV");
  SfParamList again = given;
  for (SfParamEntry& e : again) e.setting = "keep";
  V9_FUZZ_CHECK(ReadCsvFile(again_path, again), "a written CSV does not import");
  V9_FUZZ_CHECK(again == given, "an imported setting changes when imported again");
  return 0;
}

std::vector<std::string> Seeds() {
  return {"No.,x\r\nSF01,1.5\r\nSF04, 2 \r\n\"SF06\",\"7.26\"\r\n// note\r\n\r\nSF22,12\r\n",
          "name\titem\ttext\tmin\tmax\tunit\tinitial\ttext\tdecimals\tbcd\thidden\tpicture\n"
          "SF04\tSS1\tx\t0\t1\t-\t0\ty\t0\t0\t0\ta.png\nSF05\th\tx\t0\t9\t-\t1\ty\t1\t0\t1\tb.png\n"};
}

}  // namespace

V9_FUZZ_TARGET(.name = "safety_csv", .run = Run, .seeds = Seeds, .separators = ",\t\n",
               .refused_note = "the import reported as failed");
