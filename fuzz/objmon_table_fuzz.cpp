// The object monitor's table "RSC/V9_ObjMon.tbl": whatever the file holds,
// the reader either refuses it with the number of a line it has and no
// entries, or gives one entry per line that is neither the title nor a
// comment, numbered in order, each of a type of the table, shown without
// fault in both its formats.
#include <algorithm>

#include "fuzz/fuzz.h"
#include "monitor/omn_doc.h"

namespace {

int Run(std::string_view input) {
  ObjMonEntries entries;
  const ObjMonTableResult r = ObjMonParseTable(input, [](unsigned group) { return group % 2 == 0; }, entries);
  const auto lines = static_cast<int>(std::count(input.begin(), input.end(), '\n')) + 1;
  if (!r.ok) {
    V9_FUZZ_CHECK(entries.empty(), "a refused table kept entries");
    V9_FUZZ_CHECK(r.line >= 1 && r.line <= lines, "a refusal names a line the file does not have");
    return 1;
  }
  int row = 0;
  for (const auto& e : entries) {
    V9_FUZZ_CHECK(e->row == ++row, "the rows are not numbered in order");
    V9_FUZZ_CHECK(e->typeIndex >= 0 && e->typeIndex < kObjMonTypeCount, "a type outside the table");
    V9_FUZZ_CHECK(e->size == gObjMonTypes[e->typeIndex].bytes, "a size that is not its type's");
    for (int hex = 0; hex < 2; ++hex) {
      CObjectMonitorData shown = *e;
      shown.hexDisplay = hex;
      V9_FUZZ_CHECK(!shown.FormatNumber(shown.minimum).empty() && !shown.FormatNumber(shown.initialValue).empty(),
                    "a number without a text");
      (void)shown.ValueText();
    }
  }
  V9_FUZZ_CHECK(static_cast<int>(entries.size()) < lines, "more entries than lines after the title");
  return 0;
}

std::vector<std::string> Seeds() {
  return {"title\n;c\n0x1000\t\tgroup\n\t0x01\tname\t-100\t100\tunit\tINT16\t-5\t0x10\trw\n"
          "\t2\ttext\t0\t0\t-\tVisible String\t0\t0x41424344\tro\n"};
}

}  // namespace

V9_FUZZ_TARGET(.name = "objmon_table", .run = Run, .seeds = Seeds, .separators = "\t\n",
               .refused_note = "a line of too few fields, or no line");
