#pragma once
// The safety loader's one document: the list of safety parameters in table
// order, the form's UI state and the abort flag, with what the form asks of
// the list: copies, replacement and look-up by grid row, look-up by name,
// adoption of the amplifier's values, the queries behind the buttons, the
// validation (ranges, then the cross-parameter rules), the questions before
// the program closes, and the file kind of an import or export.
//
// Threads: the user-interface thread, except GetEntries and UpdateEntry,
// which the transfer workers call while the user-interface thread waits in
// the progress dialog (no other operation runs on the list meanwhile; the
// list's lock keeps the two calls whole).
#include <mutex>
#include <string>

#include "platform/fw/doc.h"
#include "safety/param_entry.h"

class CWardlokDoc : public fw::CDocument {
  FW_DECLARE_DYNCREATE(CWardlokDoc)
 public:
  CWardlokDoc();
  ~CWardlokDoc() override;

  bool OnNewDocument() override;
  // The exit questions; false keeps the program open.
  bool SaveModified() override;

  SfParamList GetEntries() const;
  // Replaces the first entry of the same grid row, all but its row and
  // picture; 1 whether or not one was found.
  int UpdateEntry(const SfParamEntry& entry);
  SfParamEntry GetEntryByRow(int row) const;
  // Index of the first entry named `name` ("SF04", case-sensitive), -1 when none.
  int FindEntryByName(const std::string& name) const;
  int AdoptCurrentValues();
  // Whether some setting differs from what the amplifier holds in force: its
  // value read after the last Save, else its current value. False with no entries.
  bool HasUnsavedSettings() const;
  bool HasFlaggedEntries() const;
  bool SettingsDifferFromCurrent() const;
  // 0, 500 (a setting out of its range) or 501-506 (the last cross rule that fired).
  int Validate();
  bool ExportFile(const std::string& path, int csv);
  bool ImportFile(const std::string& path, int csv);

  // Filled once by the form, at its start.
  void SetEntries(SfParamList entries);
  std::size_t EntryCount() const;

  int abortFlag = 0;  // 1: the program closes without a question
  int uiState = 0;    // the form's state, 0-5

 private:
  int CheckRanges();
  int CheckCrossRules();
  int EvaluateCrossRules();

  mutable std::mutex mutex_;
  SfParamList entries_;
};
