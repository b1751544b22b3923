/*
 * Turns the table file into the entry list that the window shows, and that list into CSV.
 * LoadTable reads the whole file and ObjMonParseTable builds the entries, asking StoredExpanded
 * for the state of each group as its heading is met; SaveExpand stores a changed state under the
 * same key. Save and Save as both end in WriteCsv, which writes the values the entries hold at
 * that moment.
 */
#include "monitor/omn_doc.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "link/files/text_files.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/win/time.h"
#include "resources/mqd9/ids.h"
#include "uikit/app_services.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNCREATE(CObjectMonitorDoc, fw::CDocument)

namespace {

// Empty fields are kept and the result has at least one field, so f[0] may be read without a
// check: a line that starts with a TAB gives an empty first field, which marks an entry line.
std::vector<std::string> OmnTabFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) return fields;
    from = tab + 1;
  }
}

std::int32_t OmnSignedField(const std::string& f) { return static_cast<std::int32_t>(std::strtol(f.c_str(), nullptr, 0)); }
// strtoul keeps the full unsigned range: 0xFFFFFFFF is stored with the bits of -1, where strtol
// with a 32-bit long would stop at 0x7FFFFFFF.
std::int32_t OmnUnsignedField(const std::string& f) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::strtoul(f.c_str(), nullptr, 0)));
}

// A text of the language module with its "%s" filled in order; nothing else
// of it is taken as a conversion.
std::string OmnFilled(int text_id, std::initializer_list<std::string_view> values) {
  const std::string form = fw::LoadString(static_cast<fw::UINT>(text_id));
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (form[i] == '%' && i + 1 < form.size() && form[i + 1] == 's') {
      // A "%s" beyond the supplied values is dropped, and an inserted value is not searched for
      // "%s" itself.
      if (next != values.end()) out += *next++;
      ++i;
    } else {
      out += form[i];
    }
  }
  return out;
}

}  // namespace

// A heading sets the group index and state, and the entry lines after it inherit both until the
// next heading. Entries ahead of the first heading get index 0 and count as collapsed.
ObjMonTableResult ObjMonParseTable(std::string_view text, const std::function<bool(unsigned)>& expanded,
                                   ObjMonEntries& entries) {
  entries.clear();
  const std::vector<std::string> lines = PrdText_Lines(text);
  if (lines.empty()) return {false, 1};
  unsigned group = 0;
  bool group_expanded = false;
  int row = 0;
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (!line.empty() && line[0] == ';') continue;
    const std::vector<std::string> f = OmnTabFields(line);
    auto e = std::make_unique<CObjectMonitorData>();
    // Row r therefore ends up at entries[r - 1], which the view relies on to find an entry from
    // its grid row.
    e->row = ++row;
    if (!f[0].empty()) {
      if (f.size() < 3) {
        entries.clear();
        return {false, static_cast<int>(n + 1)};
      }
      group = static_cast<unsigned>(std::strtoul(f[0].c_str(), nullptr, 0));
      group_expanded = expanded ? expanded(group & 0xFFFF) : true;
      e->index = static_cast<std::uint16_t>(group);
      e->subIndex = kObjMonGroupSubIndex;
      e->name = f[2];
      e->expanded = group_expanded ? 1 : 0;
    } else {
      if (f.size() < 10) {
        entries.clear();
        return {false, static_cast<int>(n + 1)};
      }
      e->index = static_cast<std::uint16_t>(group);
      e->expanded = group_expanded ? 1 : 0;
      e->subIndex = static_cast<std::uint8_t>(std::strtol(f[1].c_str(), nullptr, 0) & 0xFF);
      e->name = f[2];
      e->unit = f[5];
      // The type must be known before the limits and the initial value are read, because IsSigned
      // chooses how those fields are converted.
      e->SetTypeByName(f[6].c_str());
      e->value = OmnSignedField(f[7]);
      e->attribute = f[9];
      // The spelling of the initial value decides the display of the whole entry: "0x10" shows its
      // numbers in hexadecimal, "16" in decimal.
      e->hexDisplay = f[8].size() >= 2 && f[8][0] == '0' && (f[8][1] == 'x' || f[8][1] == 'X') ? 1 : 0;
      const bool is_signed = e->IsSigned() == 1;
      e->minimum = is_signed ? OmnSignedField(f[3]) : OmnUnsignedField(f[3]);
      e->maximum = is_signed ? OmnSignedField(f[4]) : OmnUnsignedField(f[4]);
      e->initialValue = is_signed ? OmnSignedField(f[8]) : OmnUnsignedField(f[8]);
    }
    entries.push_back(std::move(e));
  }
  return {true, 0};
}

CObjectMonitorDoc::CObjectMonitorDoc() {
  MapCommand(fw::ID_FILE_SAVE, [this] { OnFileSave(); });
  MapCommand(fw::ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
}

CObjectMonitorDoc::~CObjectMonitorDoc() = default;

void CObjectMonitorDoc::DeleteContents() { m_Entries.clear(); }

std::string CObjectMonitorDoc::TablePath() { return srvUieModuleFolder() + kObjMonTable; }

bool CObjectMonitorDoc::StoredExpanded(unsigned group_index) {
  return srvUieIniIntGet(kObjMonExpandSection, ObjMonHex("0x%04x", group_index).c_str(), 1) != 0;
}

bool CObjectMonitorDoc::LoadTable() {
  // The document owns the entries, so pointers taken from the list earlier are invalid after this.
  m_Entries.clear();
  const std::string path = TablePath();
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  if (!in) {
    srvUieWarnBox(OmnFilled(mqd9::IDS_OBJMON_TABLE_UNREADABLE, {path}).c_str());
    return false;
  }
  const ObjMonTableResult r = ObjMonParseTable(text.str(), &CObjectMonitorDoc::StoredExpanded, m_Entries);
  if (!r.ok) {
    srvUieWarnBox(OmnFilled(mqd9::IDS_OBJMON_TABLE_BAD_LINE, {path, std::to_string(r.line)}).c_str());
    return false;
  }
  return true;
}

// The index is cut to 16 bits as in the parser, so that reading and storing meet at one key, such
// as "0x1a00" for 0x1A00.
void CObjectMonitorDoc::SaveExpand(unsigned group_index, bool expanded) {
  srvUieIniIntSet(kObjMonExpandSection, ObjMonHex("0x%04x", group_index & 0xFFFF).c_str(), expanded ? 1 : 0);
}

int CObjectMonitorDoc::WriteCsv(const char* path) {
  const win::SystemTime now = win::GetLocalTime();
  std::string csv = fw::LoadString(mqd9::IDS_OBJMON_CSV_DATE);
  // The joined text is a temporary that OmnFilled sees through a string_view; it lives until the
  // end of this statement, so the list must not be kept in a variable.
  csv += OmnFilled(mqd9::IDS_OBJMON_CSV_DATE_LINE, {win::FormatShortDate(now) + " - " + win::FormatTime24(now)});
  csv += "\n";
  csv += fw::LoadString(mqd9::IDS_OBJMON_CSV_COLUMNS);
  for (const auto& e : m_Entries) {
    if (e->IsGroup())
      csv += OmnFilled(mqd9::IDS_OBJMON_CSV_LINE, {ObjMonHex("0x%04X", e->index), "", e->name, "", ""});
    else
      csv += OmnFilled(mqd9::IDS_OBJMON_CSV_LINE, {"", ObjMonHex("0x%02X", e->subIndex), e->name, e->ValueText(), e->unit});
  }
  // The text is complete before the file is touched; a null or empty path counts as a failed save.
  if (!path || !*path || !PrdTextFile_WriteCrLf(path, csv)) {
    srvUieWarnBoxId(mqd9::IDS_SAVE_CREATE_FAILED);
    return 0;
  }
  return 1;
}

std::string CObjectMonitorDoc::GetTitle() {
  static const std::string title = fw::LoadString(mqd9::IDS_OBJMON_TITLE);
  return title;
}

// The chosen name is used for this one file and does not become the document's path.
void CObjectMonitorDoc::OnFileSaveAs() {
  const std::string name = srvUieSaveFileSel(this);
  if (!name.empty()) WriteCsv(name.c_str());
}

// Without a path it asks for one and keeps it, so that the next Save writes there without asking.
// An empty name ends the command with nothing written.
void CObjectMonitorDoc::OnFileSave() {
  if (GetPathName().empty()) {
    const std::string name = srvUieSaveFileSel(this);
    if (name.empty()) return;
    WriteCsv(name.c_str());
    SetPathName(name.c_str(), false);
    return;
  }
  const std::string path = GetPathName();
  const bool written = WriteCsv(path.c_str()) == 1;
  srvUieMsgBoxId(written ? mqd9::IDS_SAVE_DONE : mqd9::IDS_SAVE_FAILED, fw::MB_OK);
}
