#pragma once
// The FFT window's document: one FFT result, from a run (the FFT job fills the
// result store and opens a new document, which takes the store's result over)
// or read from a ".V9F" file. Saving writes the ".V9F" form, or the CSV export
// when the chosen name's extension says CSV. Only a comment edit marks the
// document modified; the display settings the view changes are kept with the
// result and saved with it, but ask nothing on closing.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fw/doc.h"
#include "trace/engine/fft_store.h"
#include "uikit/frames.h"

class CFftDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CFftDoc)
 public:
  CFftDoc();

  // The window's fixed title (mqd9::IDS_FFT_TITLE).
  std::string GetTitle() const;
  std::string GetFrameTitle() override { return GetTitle(); }

  // The document's result (an empty one before it has any).
  FftResult& Result() { return *m_pResult; }
  // The same shared: a view keeps the result whose arrays it draws alive.
  std::shared_ptr<FftResult> SharedResult() const { return m_pResult; }
  // 1 when the result was read from a file, 0 for a new result of a run.
  std::int32_t m_nFromFile = 0;

  // A new comment; a change marks the document modified.
  void SetComment(const std::string& text);

  bool OnNewDocument() override;
  bool OnOpenDocument(const char* path) override;
  bool OnSaveDocument(const char* path) override;
  void OnCloseDocument() override;
  void Serialize(fw::CArchive& ar) override;

  // Save (57603) and save under a new name (57604).
  void OnFileSave();
  void OnFileSaveAs();

  // Writes the CSV export; 0 (after message 12010) when the file cannot be written.
  int ExportCsv(const char* path);

 private:
  bool AskPath(std::string& path);
  std::shared_ptr<FftResult> m_pResult;
};
