#pragma once
// The parameter editor's document: one parameter set, created from the
// amplifier or from the definition table, opened from and saved to parameter
// files and CSV exports, titled from the set's identity, and the one path
// through which the pages change a value (each change reaches the views as a
// hint naming the parameter and the set).
//
// Threads: user-interface thread only (the transfers wait in their dialog).
#include <memory>
#include <string>
#include <vector>

#include "editors/prm_data_set.h"
#include "editors/prm_pages.h"
#include "platform/fw/doc.h"

class CPrmNewEditDoc : public fw::CDocument, public IPrmPageDocument {
  FW_DECLARE_DYNCREATE(CPrmNewEditDoc)
 public:
  explicit CPrmNewEditDoc(int kind = kPrmKindSdp);
  ~CPrmNewEditDoc() override;

  // The set of that index (null outside the sets).
  CPrmNewDataSet* GetDataSet(int index) override;
  SPrdParaItem_Data& GetParam(int number, int set_index) { return GetDataSet(set_index)->GetParam(number); }
  std::string GetDataSetLabel(int set_index) const;
  int GetDataSetCount() override { return data_set_count_; }
  int GetKind() const { return kind_; }
  // The display name of parameter n (1..693).
  const std::string& GetParamName(int number) const;

  // Sets a value through the data set; on 0 marks the document modified and
  // tells every view with PrmChangeHint. A refused value changes nothing.
  int ChangeValue(int number, double value, int set_index, int base) override;
  void BuildParamNames();

  void SetTitle(const char* title) override;
  bool OnNewDocument() override;
  bool OnOpenDocument(const char* path) override;
  bool OnSaveDocument(const char* path) override;
  bool SaveModified() override;

 private:
  void ShowStatusBox(int status);

  std::vector<std::unique_ptr<CPrmNewDataSet>> data_sets_;
  int kind_ = kPrmKindSdp;
  int data_set_count_ = 1;
  std::vector<std::string> names_;
};
