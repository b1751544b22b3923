// The parameter definition tables: the table of the default setup, installed
// from the input and read as the data services read it. Every text of the set
// stays within its field, the Edited flags stay when they are to be kept, and
// what the tables feed (value texts, print lines) takes whatever they hold.
// The status is -5 when a parameter line has a column missing, else the reader's.
#include <memory>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "link/files/file_ids.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/definition_table.h"

namespace {

std::unique_ptr<SPrdNewPara_Data> g_caller, g_set;
std::string g_table, g_installed;

void Init() {
  fuzz::InstallProgramFolder();
  const int id = PrdParaTable_FileId(0, 0, kPrmKindSdp);
  if (srvPrd_FullPath_Get(id, g_table) != 0) fuzz::Fail(__FILE__, __LINE__, "no definition table path");
  g_installed = fuzz::ReadFile(g_table);
  g_caller = std::make_unique<SPrdNewPara_Data>();
  g_set = std::make_unique<SPrdNewPara_Data>();
  if (srvPrd_NewParaIni_Rd(0, 0, kPrmKindSdp, g_caller.get(), false) != 0)
    fuzz::Fail(__FILE__, __LINE__, "the installed table does not read");
  for (int i = 0; i < kPrdParaCount; ++i) g_caller->Items[i].Edited = (i % 3 == 0) ? 1 : 0;
}

void CheckTexts(const SPrdNewPara_Data& s) {
  using fuzz::Terminated;
  bool ok = Terminated(s.TablePath) && Terminated(s.Title);
  for (const auto& g : s.Groups) ok = ok && Terminated(g.GroupName);
  for (const auto& r : s.Items) {
    ok = ok && Terminated(r.Name) && Terminated(r.Description) && Terminated(r.BitmapName) &&
         Terminated(r.TableText) && Terminated(r.ClassCode) && Terminated(r.RangeText) && Terminated(r.HelpText) &&
         Terminated(r.ChoiceTitle) && Terminated(r.PictureKey) && Terminated(r.Comment);
    for (const auto& c : r.Choice) ok = ok && Terminated(c);
  }
  V9_FUZZ_CHECK(ok, "a text field of the set lost its terminator");
}

// Whether a parameter line of the input lacks a column the reader needs.
bool Damaged(std::string_view input) {
  auto item = std::make_unique<SPrdParaItem_Data>();
  std::size_t pos = input.find('\n');
  for (int k = 0; k < kPrdParaCount && pos != std::string_view::npos && pos + 1 < input.size(); ++k) {
    const std::size_t end = input.find('\n', pos + 1);
    const std::string line(input.substr(pos + 1, end == std::string_view::npos ? end : end - pos - 1));
    if (!PrdParaTable_ParseLine(line, *item, false)) return true;
    pos = end;
  }
  return false;
}

int Run(std::string_view input) {
  fuzz::WriteFile(g_table, input);
  *g_set = *g_caller;
  const std::int16_t status = srvPrd_NewParaIni_Rd(0, 0, kPrmKindSdp, g_set.get(), true);
  CheckTexts(*g_set);
  for (int i = 0; i < kPrdParaCount; ++i)
    V9_FUZZ_CHECK(g_set->Items[i].Edited == g_caller->Items[i].Edited, "a kept Edited flag changed");

  // What the table's attributes and texts feed.
  for (const auto& r : g_set->Items)
    for (int kind = 0; kind <= 4; ++kind) r.GetValueText(kind);
  auto block = std::make_unique<SPrdNewParaPrint_Data>();
  srvPrd_NewParaPrint_Mak(g_set.get(), block.get(), 1, 0, 0, nullptr);
  if (status != 0) return status;
  return Damaged(input) ? -5 : 0;
}

std::vector<std::string> Seeds() { return {g_installed}; }

}  // namespace

V9_FUZZ_TARGET(.name = "para_table", .run = Run, .seeds = Seeds, .init = Init, .separators = "\t",
               .refused_note = "texts within their fields, kept Edited flags unchanged");
