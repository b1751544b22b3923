#pragma once
// Document templates: which document, frame and view classes make a window of
// a kind, with the kind's resource strings (document name, filter, extension).
#include <string>
#include <vector>

#include "platform/fw/cmdtarget.h"

namespace fw {

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
  FW_DECLARE_DYNAMIC(CDocTemplate)
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative, yesAlreadyOpen };

  CDocTemplate(UINT resource_id, const CRuntimeClass* doc_class, const CRuntimeClass* frame_class,
               const CRuntimeClass* view_class);
  ~CDocTemplate() override;

  UINT GetResourceId() const { return m_nIDResource; }
  // Part `index` of the template's resource string ("title\ndoc name\nnew name\nfilter\next\ntype id\ntype name").
  bool GetDocString(std::string& out, DocStringIndex index) const;
  std::string GetDocString(DocStringIndex index) const;
  // Replaces the resource string (when it does not come from the resources).
  void SetDocStrings(const std::string& strings) { strings_ = strings; loaded_ = true; }

  const std::vector<CDocument*>& GetDocuments() const { return docs_; }
  virtual void AddDocument(CDocument* doc);
  virtual void RemoveDocument(CDocument* doc);
  virtual CDocument* CreateNewDocument();
  virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, bool make_visible = true);
  // A new document (path null) or a document read from `path`, in a new frame.
  virtual CDocument* OpenDocumentFile(const char* path, bool make_visible = true) = 0;
  virtual void SetDefaultTitle(CDocument* doc) = 0;
  virtual Confidence MatchDocType(const char* path, CDocument*& match);
  virtual bool SaveAllModified();
  virtual void CloseAllDocuments(bool end_session);

  const CRuntimeClass* m_pDocClass;
  const CRuntimeClass* m_pFrameClass;
  const CRuntimeClass* m_pViewClass;
  UINT m_nIDResource;

 protected:
  // A new document with its frame. While the frame is made, a failure must
  // not take the document along (its auto-delete waits); when either fails,
  // neither is left and the answer is null.
  CDocument* CreateDocumentAndFrame(CFrameWnd*& frame);

  std::vector<CDocument*> docs_;
  mutable std::string strings_;
  mutable bool loaded_ = false;
};

class CMultiDocTemplate : public CDocTemplate {
  FW_DECLARE_DYNAMIC(CMultiDocTemplate)
 public:
  using CDocTemplate::CDocTemplate;
  CDocument* OpenDocumentFile(const char* path, bool make_visible = true) override;
  void SetDefaultTitle(CDocument* doc) override;

 private:
  unsigned untitled_ = 0;
};

class CSingleDocTemplate : public CDocTemplate {
  FW_DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  using CDocTemplate::CDocTemplate;
  CDocument* OpenDocumentFile(const char* path, bool make_visible = true) override;
  void SetDefaultTitle(CDocument* doc) override;
};

}  // namespace fw
