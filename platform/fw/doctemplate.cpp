/*
 * Makes documents together with their frames and views from runtime classes, and keeps the list of
 * open documents of one kind. OpenDocumentFile drives the work: it gets a document and a frame,
 * lets the document start empty or read its path, and ends with InitialUpdateFrame, which shows
 * the result. The view comes up while the frame's window is created, so it exists before the
 * document has content. The multi-document template makes a new pair on each call, while the
 * single-document one reuses its first document once SaveModified agrees. A null result means that
 * the user refused or a step failed.
 */
#include "platform/fw/doctemplate.h"

#include <algorithm>
#include <cctype>

#include "platform/fw/doc.h"
#include "platform/fw/frame.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/thread.h"
#include "platform/fw/view.h"

namespace fw {

FW_IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
FW_IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
FW_IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

namespace {
// An empty suffix matches nothing. The casts are needed because tolower is undefined for negative
// char values, which bytes above 127 can be.
bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (suffix.empty() || s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}
// With equal sizes the suffix is the whole string. Two empty strings do not count as equal here.
bool EqualNoCase(const std::string& a, const std::string& b) { return a.size() == b.size() && EndsWithNoCase(a, b); }
}  // namespace

CDocTemplate::CDocTemplate(UINT resource_id, const CRuntimeClass* doc_class, const CRuntimeClass* frame_class,
                           const CRuntimeClass* view_class)
    : m_pDocClass(doc_class), m_pFrameClass(frame_class), m_pViewClass(view_class), m_nIDResource(resource_id) {}

CDocTemplate::~CDocTemplate() {
  // Documents are not deleted with the template; they only lose their pointer to it, which would
  // dangle otherwise.
  for (CDocument* d : docs_) d->SetDocTemplate(nullptr);
}

bool CDocTemplate::GetDocString(std::string& out, DocStringIndex index) const {
  // The resource is read at the first request only. SetDocStrings sets loaded_ too, so strings
  // given that way are not overwritten here.
  if (!loaded_) {
    strings_ = LoadString(static_cast<int>(m_nIDResource));
    loaded_ = true;
  }
  out.clear();
  std::size_t start = 0;
  // Skips `index` line breaks: in "A\nB\nC" index 1 starts at "B". With too few parts the answer
  // is false and `out` stays empty, whereas a part that is present but empty gives true.
  for (int i = 0; i < static_cast<int>(index); ++i) {
    const std::size_t nl = strings_.find('\n', start);
    if (nl == std::string::npos) return false;
    start = nl + 1;
  }
  const std::size_t nl = strings_.find('\n', start);
  out = strings_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
  return true;
}

std::string CDocTemplate::GetDocString(DocStringIndex index) const {
  std::string s;
  GetDocString(s, index);
  return s;
}

void CDocTemplate::AddDocument(CDocument* doc) {
  // A null or already listed document is ignored, so docs_ holds no duplicates and RemoveDocument
  // need erase only one entry.
  if (!doc || std::find(docs_.begin(), docs_.end(), doc) != docs_.end()) return;
  docs_.push_back(doc);
  doc->SetDocTemplate(this);
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
  auto it = std::find(docs_.begin(), docs_.end(), doc);
  if (it == docs_.end()) return;
  docs_.erase(it);
  doc->SetDocTemplate(nullptr);
}

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CObject* obj = m_pDocClass->CreateObject();
  auto* doc = dynamic_cast<CDocument*>(obj);
  if (!doc) {
    delete obj;
    return nullptr;
  }
  AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other) {
  if (!m_pFrameClass) return nullptr;
  // The context lives on the stack and is valid only during LoadFrame. CFrameWnd::OnCreate takes
  // it from the creation parameters and builds the view from it.
  CCreateContext ctx;
  ctx.m_pNewViewClass = m_pViewClass;
  ctx.m_pCurrentDoc = doc;
  ctx.m_pNewDocTemplate = this;
  ctx.m_pCurrentFrame = other;
  CObject* obj = m_pFrameClass->CreateObject();
  auto* frame = dynamic_cast<CFrameWnd*>(obj);
  if (!frame) {
    delete obj;
    return nullptr;
  }
  // The token is taken before the window is made, because afterwards the frame may be gone and
  // could not be asked.
  const auto alive = frame->LifeToken();
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &ctx)) {
    // A frame whose window came and went deleted itself already.
    if (*alive && !frame->m_hWnd) delete frame;
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, bool make_visible) {
  if (frame) frame->InitialUpdateFrame(doc, make_visible);
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(const char* path, CDocument*& match) {
  match = nullptr;
  const std::string p = path ? path : "";
  // Open documents are checked before the extension, so a path that is already open is reported
  // with its document. Documents without a path are passed over.
  for (CDocument* d : docs_)
    if (!d->GetPathName().empty() && EqualNoCase(d->GetPathName(), p)) {
      match = d;
      return yesAlreadyOpen;
    }
  std::string ext = GetDocString(filterExt);
  // The first of several extensions (".V9L;.V9V").
  const auto semi = ext.find(';');
  if (semi != std::string::npos) ext.resize(semi);
  if (!ext.empty() && EndsWithNoCase(p, ext)) return yesAttemptNative;
  return yesAttemptForeign;
}

bool CDocTemplate::SaveAllModified() {
  const std::vector<CDocument*> docs = docs_;
  for (CDocument* d : docs)
    if (!d->SaveModified()) return false;
  return true;
}

void CDocTemplate::CloseAllDocuments(bool) {
  // Closing a document can change docs_, so the loop runs over a copy and looks each one up again
  // before touching it.
  const std::vector<CDocument*> docs = docs_;
  for (CDocument* d : docs)
    if (std::find(docs_.begin(), docs_.end(), d) != docs_.end()) d->OnCloseDocument();
}

CDocument* CDocTemplate::CreateDocumentAndFrame(CFrameWnd*& frame) {
  frame = nullptr;
  CDocument* doc = CreateNewDocument();
  if (!doc) return nullptr;
  const bool auto_delete = doc->m_bAutoDelete;
  doc->m_bAutoDelete = false;
  frame = CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = auto_delete;
  if (!frame) {
    delete doc;
    return nullptr;
  }
  return doc;
}

// ---- Multi-document

void CMultiDocTemplate::SetDefaultTitle(CDocument* doc) {
  // The number is one above the count of new documents made so far: "Doc" gives "Doc1" first.
  // untitled_ grows only after OnNewDocument succeeds, so a failed attempt does not use up a
  // number.
  std::string name = GetDocString(docName);
  if (!name.empty()) name += std::to_string(untitled_ + 1);
  else name = LoadString(AFX_IDS_UNTITLED);
  doc->SetTitle(name.c_str());
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const char* path, bool make_visible) {
  CFrameWnd* frame = nullptr;
  CDocument* doc = CreateDocumentAndFrame(frame);
  if (!doc) return nullptr;
  if (!path) {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      frame->DestroyWindow();
      return nullptr;
    }
    ++untitled_;
  } else {
    CWaitCursor wait;
    if (!doc->OnOpenDocument(path)) {
      frame->DestroyWindow();
      return nullptr;
    }
    // The path is set only after a successful read, so a failed open never gives the document that
    // name.
    doc->SetPathName(path);
  }
  InitialUpdateFrame(frame, doc, make_visible);
  return doc;
}

// ---- Single document

void CSingleDocTemplate::SetDefaultTitle(CDocument* doc) { doc->SetTitle(LoadString(AFX_IDS_UNTITLED).c_str()); }

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* path, bool make_visible) {
  CDocument* doc = docs_.empty() ? nullptr : docs_.front();
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (doc) {
    if (!doc->SaveModified()) return nullptr;
    // A document without a view leaves `frame` null, and the update at the end is then skipped.
    if (CView* v = doc->GetFirstView()) frame = v->GetParentFrame();
  } else {
    doc = CreateDocumentAndFrame(frame);
    if (!doc) return nullptr;
    created = true;
  }
  if (!path) {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      if (created && frame) frame->DestroyWindow();
      return nullptr;
    }
  } else {
    CWaitCursor wait;
    const bool was_modified = doc->IsModified();
    // The flag is cleared so that its state after a failed open tells whether the document was
    // changed on the way. If it is still clear, the old value comes back; if it was set meanwhile,
    // it stays set.
    doc->SetModifiedFlag(false);
    if (!doc->OnOpenDocument(path)) {
      if (created && frame) {
        frame->DestroyWindow();
      } else if (!doc->IsModified()) {
        doc->SetModifiedFlag(was_modified);
      }
      return nullptr;
    }
    doc->SetPathName(path);
  }
  CWinThread* app = AfxGetThread();
  // The first frame becomes the main window, before InitialUpdateFrame runs, so handlers called
  // from there already find it. An existing main window is kept.
  if (created && app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  if (frame) InitialUpdateFrame(frame, doc, make_visible);
  return doc;
}

}  // namespace fw
