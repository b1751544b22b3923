/*
 * Keeps the list of safety parameters and answers the form's questions about it, handing out
 * copies so that callers never hold a reference into the locked list. The lock is not recursive:
 * methods that touch the list take it themselves, and those built from several such steps, like
 * Validate and ImportFile, must not hold it while calling them. An import reads the file into a
 * copy, writes the entries back one by one and then validates, which marks the rows in error.
 */
#include "safety/wardlok_doc.h"

#include <cstdlib>

#include "platform/fw/msgbox.h"
#include "platform/win/codepage.h"
#include "resources/wdl/ids.h"
#include "safety/sfd_file.h"

FW_IMPLEMENT_DYNCREATE(CWardlokDoc, fw::CDocument)

CWardlokDoc::CWardlokDoc() = default;
CWardlokDoc::~CWardlokDoc() = default;

// Resets the flags only; the parameter list is left as it is.
bool CWardlokDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  abortFlag = 0;
  uiState = 0;
  return true;
}

void CWardlokDoc::SetEntries(SfParamList entries) {
  std::lock_guard lock(mutex_);
  entries_ = std::move(entries);
}

std::size_t CWardlokDoc::EntryCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

SfParamList CWardlokDoc::GetEntries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

int CWardlokDoc::UpdateEntry(const SfParamEntry& entry) {
  std::lock_guard lock(mutex_);
  for (SfParamEntry& e : entries_) {
    if (e.gridRow != entry.gridRow) continue;
    const int row = e.gridRow;
    // The assignment below overwrites the whole entry, so the picture is moved out first and put
    // back after it.
    std::string picture = std::move(e.picture);
    e = entry;
    e.gridRow = row;
    e.picture = std::move(picture);
    break;
  }
  return 1;
}

SfParamEntry CWardlokDoc::GetEntryByRow(int row) const {
  std::lock_guard lock(mutex_);
  for (const SfParamEntry& e : entries_)
    if (e.gridRow == row) return e;
  // A row without an entry gives a default entry, not an error.
  return SfParamEntry{};
}

int CWardlokDoc::FindEntryByName(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (MakeParamName(entries_[i]) == name) return static_cast<int>(i);
  return -1;
}

// Clearing confirm2 makes the current value count as the one in force again, so HasUnsavedSettings
// is false after this.
int CWardlokDoc::AdoptCurrentValues() {
  std::lock_guard lock(mutex_);
  for (SfParamEntry& e : entries_) {
    e.setting = e.current;
    e.confirm1.clear();
    e.confirm2.clear();
  }
  return 1;
}

bool CWardlokDoc::HasUnsavedSettings() const {
  std::lock_guard lock(mutex_);
  for (const SfParamEntry& e : entries_) {
    // After a Save the amplifier holds what was read back then.
    const std::string& in_force = e.confirm2.empty() ? e.current : e.confirm2;
    // An empty setting does not count as unsaved. With current "10" and confirm2 "12", the setting
    // "12" is saved and "10" is not. Texts are compared, so "1" and "1.0" differ.
    if (!e.setting.empty() && e.setting != in_force) return true;
  }
  return false;
}

bool CWardlokDoc::HasFlaggedEntries() const {
  std::lock_guard lock(mutex_);
  for (const SfParamEntry& e : entries_)
    if (e.error || e.mismatch) return true;
  return false;
}

// Unlike HasUnsavedSettings, this ignores values read back after a Save, and an empty setting
// counts as different from a current value that is not empty.
bool CWardlokDoc::SettingsDifferFromCurrent() const {
  std::lock_guard lock(mutex_);
  for (const SfParamEntry& e : entries_)
    if (e.setting != e.current) return true;
  return false;
}

// Both checks only set error flags, so the flags are cleared once beforehand. Both run even when
// the first fails, so that all rows concerned are marked; a range error is then reported ahead of
// a rule.
int CWardlokDoc::Validate() {
  {
    // The block ends before the checks run, since each locks the mutex again and would otherwise
    // deadlock.
    std::lock_guard lock(mutex_);
    for (SfParamEntry& e : entries_) e.error = 0;
  }
  const int range = CheckRanges();
  const int rules = CheckCrossRules();
  return range != 0 ? range : rules;
}

int CWardlokDoc::CheckRanges() {
  std::lock_guard lock(mutex_);
  int result = 0;
  for (SfParamEntry& e : entries_) {
    const double min = std::atof(e.minimum.c_str()), max = std::atof(e.maximum.c_str());
    const double value = std::atof(e.setting.c_str());
    // Both limits are allowed values. An empty text counts as 0, so an empty setting fails where
    // the minimum is above 0.
    if (min > value || value > max) {
      e.error = 1;
      result = wdl::IDS_RULE_OUT_OF_RANGE;
    }
  }
  return result;
}

int CWardlokDoc::CheckCrossRules() { return EvaluateCrossRules(); }

// The rules are tested one after another without stopping: each one that fires marks its own
// parameters and overwrites the result. With SF04, SF11 and SF17 at 0 and SF12 and SF13 both 1,
// IDS_RULE_TERMINAL_TWICE is set first and IDS_RULE_SS1_ENCODER is returned.
int CWardlokDoc::EvaluateCrossRules() {
  std::lock_guard lock(mutex_);
  // The pointers lead into entries_ and are good only while the lock is held and the list keeps
  // its size.
  auto find = [&](const char* name) -> SfParamEntry* {
    for (SfParamEntry& e : entries_)
      if (MakeParamName(e) == name) return &e;
    return nullptr;
  };
  SfParamEntry* sf04 = find("SF04");
  SfParamEntry* sf06 = find("SF06");
  SfParamEntry* sf09 = find("SF09");
  SfParamEntry* sf11 = find("SF11");
  SfParamEntry* sf12 = find("SF12");
  SfParamEntry* sf13 = find("SF13");
  SfParamEntry* sf15 = find("SF15");
  SfParamEntry* sf17 = find("SF17");
  auto i = [](const SfParamEntry* e) { return std::atoi(e->setting.c_str()); };
  auto d = [](const SfParamEntry* e) { return std::atof(e->setting.c_str()); };
  auto flag = [](std::initializer_list<SfParamEntry*> list) {
    for (SfParamEntry* e : list) e->error = 1;
  };
  // A rule whose parameters are not all in the list is not evaluated.
  int result = 0;
  if (sf06 && sf15 && d(sf15) > d(sf06)) {
    flag({sf06, sf15});
    result = wdl::IDS_RULE_SLS_WAIT_TIME;
  }
  if (sf12 && sf13 && i(sf12) == i(sf13) && i(sf12) != 0) {
    flag({sf12, sf13});
    result = wdl::IDS_RULE_TERMINAL_TWICE;
  }
  if (sf09 && sf17 && i(sf09) == 1 && i(sf17) == 0) {
    flag({sf09, sf17});
    result = wdl::IDS_RULE_SSM_ENCODER;
  }
  if (sf17 && sf04 && sf12 && sf13 && i(sf17) == 0 && i(sf04) == 0 && (i(sf12) == 1 || i(sf13) == 1)) {
    flag({sf04, sf12, sf13, sf17});
    result = wdl::IDS_RULE_SS1_ENCODER;
  }
  if (sf17 && sf12 && sf13 && i(sf17) == 0 && (i(sf12) == 2 || i(sf13) == 2)) {
    flag({sf12, sf13, sf17});
    result = wdl::IDS_RULE_SLS_ENCODER;
  }
  // Works both ways: a 3 in SF12 or SF13 needs SF11 to be other than 0, and SF11 at 1 needs a 3 in
  // one of the two.
  if (sf11 && sf12 && sf13 &&
      (((i(sf12) == 3 || i(sf13) == 3) && i(sf11) == 0) || (i(sf11) == 1 && i(sf12) != 3 && i(sf13) != 3))) {
    flag({sf11, sf12, sf13});
    result = wdl::IDS_RULE_SBC_ASSIGNMENT;
  }
  return result;
}

bool CWardlokDoc::SaveModified() {
  // Skips the base class as well as the questions.
  if (abortFlag == 1) return true;
  if (HasUnsavedSettings()) {
    if (fw::AfxMessageBox(fw::LoadString(wdl::IDS_DOC_DISCARD_ASK).c_str(), fw::MB_OKCANCEL | fw::MB_ICONWARNING) !=
        fw::IDOK)
      return false;
  } else if (uiState >= 1 && uiState <= 4) {
    if (fw::AfxMessageBox(fw::LoadString(wdl::IDS_DOC_EXIT_ASK).c_str(), fw::MB_OKCANCEL | fw::MB_ICONINFORMATION) !=
        fw::IDOK)
      return false;
  }
  return CDocument::SaveModified();
}

bool CWardlokDoc::ExportFile(const std::string& path, int csv) {
  const SfParamList copy = GetEntries();
  return csv == 1 ? WriteCsvFile(path, copy) : WriteSfdFile(path, copy);
}

bool CWardlokDoc::ImportFile(const std::string& path, int csv) {
  // The last three characters outweigh the argument: "data.csv" is read as CSV even with csv 0.
  // With other endings `csv` decides.
  const std::string ending = win::Cp932ToUpper(path.size() >= 3 ? std::string_view(path).substr(path.size() - 3) : path);
  bool as_csv = csv == 1;
  if (ending == "CSV") as_csv = true;
  else if (ending == "SFD") as_csv = false;
  // The CSV reader may fail after changing some entries; working on a copy keeps the document as
  // it was.
  SfParamList copy = GetEntries();
  if (!(as_csv ? ReadCsvFile(path, copy) : ReadSfdFile(path, copy))) return false;
  for (const SfParamEntry& e : copy) UpdateEntry(e);
  // The result is not passed on: an import with values out of range still succeeds, with the rows
  // flagged.
  Validate();
  return true;
}
