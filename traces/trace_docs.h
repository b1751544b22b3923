#pragma once
// The trace windows' documents: the real-time trace document `CRtmDoc`
// (".V9R"), its historical twin `CHtmDoc` (".V9H"), and the container
// `CTraceDoc` of the one trace window, which owns one of each and shows the
// real-time or the historical view in one frame.
//
// The two trace documents are thin: the trace itself lives in the shared state
// of its kind (gRtmTrace, gHtmTrace; traces/trace_state.h). They load and store
// it in the trace file format (traces/trace_file.h), export it as CSV, load a
// file as the reference trace, refuse to close or save while a trace of their
// kind runs, and feed the print information of their kind when a file is
// loaded. All of it runs on the user-interface thread.
#include <cstdint>
#include <string>

#include "platform/fw/doc.h"
#include "platform/fw/view.h"
#include "traces/trace_state.h"
#include "uikit/frames.h"

enum TRACE_TYPE {
  TRACE_TYPE_REALTIME = 0,
  TRACE_TYPE_HISTORICAL = 1,
};

class CTraceDoc;

// The part of a trace document that links it back to its container.
class CChildDoc {
 public:
  virtual ~CChildDoc() = default;
  CTraceDoc* m_pTraceDoc = nullptr;  // null when the document is not a sub-document
};

// What the two trace documents share; each kind fills in its differences.
class CTraceFileDoc : public fw::CDocument, public CChildDoc, public IFrameTitleSource {
  FW_DECLARE_DYNAMIC(CTraceFileDoc)
 public:
  // Save kinds of the last OnSaveDocument.
  static constexpr std::int16_t kSaveOther = 0;
  static constexpr std::int16_t kSaveCsv = 3;

  void Serialize(fw::CArchive& ar) override;
  bool OnOpenDocument(const char* path) override;
  bool OnSaveDocument(const char* path) override;
  // The framework's save, but a CSV export (which cannot be read back) leaves
  // the document's name and modified state as they were.
  bool DoSave(const char* path, bool replace = true) override;
  bool CanCloseFrame(fw::CFrameWnd* frame) override;
  bool SaveModified() override;
  void ReportSaveLoadException(const char* path, std::exception_ptr error, bool saving, fw::UINT prompt) override;
  std::string GetFrameTitle() override;

  void OnFileSave();
  void OnFileSaveAs();

  void SetDataPresent(bool present) { m_bDataPresent = present ? 1 : 0; }
  void SetRefLoading() { m_bRefLoading = 1; }
  void ClearRefLoading() { m_bRefLoading = 0; }
  // The load of a file as the reference trace (Serialize while the
  // reference-load flag is set): the current trace stays as it is.
  void LoadReferenceTrace(fw::CArchive& ar);

  // The rows a store or a CSV export writes: all samples in memory, or for save
  // range 1 the displayed screen; `first` the first row's sample and
  // `trigger_index` the header's trigger index counted from it. Notes the
  // samples in memory and puts the save range into the header's configuration.
  std::uint32_t GetSaveCount(std::uint32_t* first = nullptr, std::uint32_t* trigger_index = nullptr);
  // Sampling time and time per screen of the current configuration, in ms.
  virtual double GetSamplingMs() = 0;
  virtual double GetTimeAxisMs() = 0;
  // The CSV form of the current trace (the save range goes back to 0): 1
  // written, 0 when the file could not be made (after message 12010).
  int ExportCsv(const char* path);

  STrace_Data& Trace() const { return trace_; }
  std::int16_t m_nSaveKind = kSaveOther;
  std::uint32_t m_nSamplesInMemory = 0;
  std::int32_t m_bRefLoading = 0;
  std::int32_t m_bDataPresent = 0;

 protected:
  struct Kind {
    bool realtime;
    int engine_kind;            // of the engine's and the print functions
    const char* extension;      // the own extension without its dot, upper case
    std::int16_t own_save_kind;
    int title_id;               // frame caption without a file
    const char* record_name;    // of the loaded current record
    const char* ref_record_name;
    std::uint32_t capacity;
  };
  CTraceFileDoc(STrace_Data& trace, const Kind& kind);

  // The text of the sampling and time-axis lengths for the print information.
  virtual std::string PrintTimeText(double ms, bool sampling) = 0;
  // Samples per screen for the displayed-screen save.
  virtual std::uint32_t PerScreen() = 0;
  // The sample at the display start.
  virtual std::uint32_t FirstShown() = 0;
  // The twins' differences in the Save command.
  virtual bool AsksBeforeSave() = 0;
  virtual void SaveWithoutPath() = 0;
  virtual void ShowSaveResult(bool saved) = 0;
  // The allocation failure's message (none for the historical document).
  virtual void ReportNoMemory(bool bank_buffer) {}

 private:
  void SerializeTrace(fw::CArchive& ar);
  void StoreTrace(fw::CArchive& ar);
  void LoadTrace(fw::CArchive& ar, bool reference);
  // Arrays (and the real-time bank buffer) for the header just read, those of
  // the previous load kept when they fit: false after the kind's message when
  // they cannot be had (nothing stays allocated). `kept` tells which were kept
  // (their old samples are still in them).
  struct KeptAreas {
    bool arrays = false, bank = false;
  };
  bool AllocTraceArea(bool reference, const TRACE_FILE_HEADER& header, KeptAreas& kept);
  void FreeTraceArea(bool reference);
  void SetPrintInfo(const fw::CFile& file, const TRACE_FILE_HEADER& header, const TRACE_CHANNEL_CONFIG& edges);
  void SetPrintTriggerInfo();
  bool SaveAsTraceFile(const char* path);
  bool Running() const { return trace_.state == 1; }
  // Refuses a save while tracing or without data (after its message).
  bool MaySave();

  STrace_Data& trace_;
  Kind kind_;
  bool load_reported_ = false;  // the failed load has shown its own message
  std::string saved_path_;      // the name the last OnSaveDocument was given
};

class CRtmDoc : public CTraceFileDoc {
  FW_DECLARE_DYNCREATE(CRtmDoc)
 public:
  CRtmDoc();
  double GetSamplingMs() override;
  double GetTimeAxisMs() override;

 protected:
  std::string PrintTimeText(double ms, bool sampling) override;
  std::uint32_t PerScreen() override;
  std::uint32_t FirstShown() override;
  bool AsksBeforeSave() override { return true; }
  void SaveWithoutPath() override;
  void ShowSaveResult(bool saved) override;
  void ReportNoMemory(bool bank_buffer) override;
};

class CHtmDoc : public CTraceFileDoc {
  FW_DECLARE_DYNCREATE(CHtmDoc)
 public:
  CHtmDoc();
  double GetSamplingMs() override;
  double GetTimeAxisMs() override;

 protected:
  std::string PrintTimeText(double ms, bool sampling) override;
  std::uint32_t PerScreen() override;
  std::uint32_t FirstShown() override;
  bool AsksBeforeSave() override { return false; }
  void SaveWithoutPath() override { OnFileSaveAs(); }
  void ShowSaveResult(bool saved) override;
};

// The container of the trace window (template 155): sub-document 0 the
// `CRtmDoc`, 1 the `CHtmDoc`, views 0xE900 `CRtmView` and 0xE901 `CHtmView`,
// one shown at a time. Saving, titles and paths go to the sub-document of the
// view shown (the active type, -1 until a view was chosen).
class CTraceDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CTraceDoc)
 public:
  CTraceDoc();
  ~CTraceDoc() override;

  // True with the type when the path's extension is ".V9R" or ".V9H" (any case).
  static bool GetTraceTypeFromPath(const char* path, TRACE_TYPE& type);
  static bool GetTraceTypeFromPath(const char* path, int* index = nullptr);
  // Shows the view of the type in the trace frame: false when no trace frame was found.
  bool SetTraceType(int type);
  int GetTraceType() const { return m_nTraceType; }
  CTraceFileDoc* GetChildDoc(int type) const;
  std::string GetFrameTitle() override;
  // While the container's SaveModified asks its sub-documents.
  bool InSaveCheck() const { return m_nClosing != 0; }

  bool OnNewDocument() override;
  bool OnOpenDocument(const char* path) override;
  void Serialize(fw::CArchive& ar) override;
  bool SaveModified() override;
  bool IsModified() override;
  bool DoSave(const char* path, bool replace = true) override;
  bool DoFileSave() override;
  void SetPathName(const char* path, bool add_to_mru = true) override;
  void ReportSaveLoadException(const char* path, std::exception_ptr error, bool saving, fw::UINT prompt) override;

  std::int32_t m_nClosing = 0;
  std::int32_t m_nTraceType = -1;

 private:
  bool CreateChildDocs();
  bool CreateChildDoc(int type);
  bool CreateViews();
  // The view class of a type, from its sub-document's template; null without one.
  const fw::CRuntimeClass* ViewClass(int type) const;
  bool IsViewOf(const fw::CView* view, int type) const;
  void OnSaveCommand(bool save_as);
  bool child_reported_ = false;  // a sub-document's failed open has shown its message
  CTraceFileDoc* docs_[2] = {};
};

