#pragma once
// The servo analysis window's document (template 365, ".V9B"): the result in
// the process's one result store (analysis/sana_result.h), from a measurement
// or read from a ".V9B" file. Saving writes the ".V9B" layout, or the CSV
// export when the name's extension says CSV; a name with neither extension is
// warned about and written as ".V9B". Closing asks to save only while the
// result is new (bModified); a window without a result closes at once.
//
// Before the store lets its arrays go (a file opened, the document closed) the
// views let go of them, and a measurement still running is stopped and waited
// out, so that the motor ends servo off and online.
//
// Threads: user-interface thread only.
#include <string>

#include "analysis/sana_file.h"
#include "platform/fw/doc.h"
#include "uikit/frames.h"

class CSanaDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CSanaDoc)
 public:
  CSanaDoc();

  // The window's fixed title (text 12003).
  std::string GetTitle() const;
  std::string GetFrameTitle() override { return GetTitle(); }

  bool OnNewDocument() override;
  bool OnOpenDocument(const char* path) override;
  bool OnSaveDocument(const char* path) override;
  void OnCloseDocument() override;
  bool SaveModified() override;
  void Serialize(fw::CArchive& ar) override;

  // Save (57603) and save under a new name (57604).
  void OnFileSave();
  void OnFileSaveAs();

  // Writes the CSV export; false (after message 12010) when the file cannot be written.
  bool ExportCsv(const char* path);

 private:
  void Save(bool ask);
  // The views stop a measurement and let go of the store's arrays.
  void LetGoOfStore();
  // The print information of kind 3 for a file just read.
  void SetPrintInfoFromFile(const char* path);

  SanaFileSettings read_;  // the settings the last read took
};
