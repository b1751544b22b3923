#pragma once
// Documents: the data behind views, with the modified flag, path and title,
// new, open, save, save-as and close (asking to save changes first), and the
// update of all its views with a hint.
#include <exception>
#include <string>
#include <vector>

#include "platform/fw/archive.h"
#include "platform/fw/cmdtarget.h"

namespace fw {

class CView;
class CFrameWnd;
class CDocTemplate;

class CDocument : public CCmdTarget {
  FW_DECLARE_DYNAMIC(CDocument)
 public:
  CDocument();
  ~CDocument() override;

  const std::string& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const char* title);
  const std::string& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(const char* path, bool add_to_mru = true);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  void SetDocTemplate(CDocTemplate* tmpl) { m_pDocTemplate = tmpl; }
  virtual bool IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

  // ---- Views
  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& GetViews() const { return views_; }
  CView* GetFirstView() const { return views_.empty() ? nullptr : views_.front(); }
  // Tells every view but `sender` about a change (OnUpdate with the hint).
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hint_object = nullptr);
  // Renumbers the frames of the document (":1", ":2" when there are several) and retitles them.
  void UpdateFrameCounts();
  virtual void OnChangedViewList();

  // ---- Life cycle
  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const char* path);
  // OnOpenDocument's work with more open flags of CFile (as CFile::osNoBuffer
  // for a document that reads in large blocks of its own).
  bool OpenDocumentFile(const char* path, UINT extra_open_flags);
  virtual bool OnSaveDocument(const char* path);
  virtual void OnCloseDocument();
  virtual void DeleteContents();
  // Asks to save changes: false when the user cancels (or the save failed).
  virtual bool SaveModified();
  virtual bool CanCloseFrame(CFrameWnd* frame);
  virtual void PreCloseFrame(CFrameWnd* frame);
  // Saves under `path` (null: asks for a name); `replace` makes it the document's name.
  virtual bool DoSave(const char* path, bool replace = true);
  virtual bool DoFileSave();
  // Tells the user why a file could not be read or written.
  virtual void ReportSaveLoadException(const char* path, std::exception_ptr error, bool saving, UINT default_prompt);

  bool OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe = nullptr) override;
  void OnFileSave();
  void OnFileSaveAs();
  void OnFileClose();

  bool m_bAutoDelete = true;
  std::string m_strTitle;
  std::string m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  bool m_bModified = false;
  bool m_bEmbedded = false;

 private:
  std::vector<CView*> views_;
  bool closing_ = false;
};

}  // namespace fw
