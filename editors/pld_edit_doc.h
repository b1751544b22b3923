#pragma once
// The positioning data editor's documents, one per record layout: new from
// the amplifier (upload) or from the initial data, opened from and saved to
// positioning files and CSV exports, saved under another name, titled from
// the record's station and kind, and asked before closing whether the changes
// go to the amplifier and to a file.
//
// Threads: user-interface thread only (the transfers wait in their dialog).
#include <memory>

#include "editors/pld_data_set.h"
#include "platform/fw/doc.h"

class CPldEditDocBase : public fw::CDocument {
  FW_DECLARE_DYNAMIC(CPldEditDocBase)
 public:
  explicit CPldEditDocBase(std::unique_ptr<CPldDataSetBase> set);
  ~CPldEditDocBase() override;

  CPldDataSetBase* GetDataSetBase() const { return set_.get(); }
  const PldLayout& Layout() const { return set_->Layout(); }
  // The station a send goes to: the record's, else the default station with
  // the selected station's row preferred; 0 when there is none.
  int SendStation() const;

  void SetTitle(const char* title) override;
  bool OnNewDocument() override;
  bool OnOpenDocument(const char* path) override;
  bool OnSaveDocument(const char* path) override;
  bool SaveModified() override;
  // Save under another name (57604).
  void OnSaveAs();

 private:
  std::unique_ptr<CPldDataSetBase> set_;
};

class CPldEditDoc : public CPldEditDocBase {
  FW_DECLARE_DYNCREATE(CPldEditDoc)
 public:
  CPldEditDoc();
  CPldDataSet* GetDataSet() const { return static_cast<CPldDataSet*>(GetDataSetBase()); }
};

class CPldTqEditDoc : public CPldEditDocBase {
  FW_DECLARE_DYNCREATE(CPldTqEditDoc)
 public:
  CPldTqEditDoc();
  CPldTqDataSet* GetDataSet() const { return static_cast<CPldTqDataSet*>(GetDataSetBase()); }
};
