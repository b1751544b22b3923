/*
 * Ties a document to its views, its file and the frames that show it. Loading and saving run
 * Serialize over an archive; the save commands reach it through DoSave and OnSaveDocument. The
 * view list is the shared state: adding or removing a view renumbers the frames, and losing the
 * last one closes an automatic document. That close deletes the object, so code that reaches it
 * must not use members afterwards.
 */
#include "platform/fw/doc.h"

#include <algorithm>

#include "platform/fw/app.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/frame.h"
#include "platform/fw/loop.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/view.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"

namespace fw {

FW_IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() {
  MapCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
  MapCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
  MapCommand(ID_FILE_CLOSE, [this] { OnFileClose(); });
}

CDocument::~CDocument() {
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
  // The views are not deleted here; clearing their pointer keeps them from reaching a dead
  // document.
  for (CView* v : views_) v->m_pDocument = nullptr;
}

void CDocument::SetTitle(const char* title) {
  m_strTitle = title ? title : "";
  UpdateFrameCounts();
}

void CDocument::SetPathName(const char* path, bool add_to_mru) {
  m_strPathName = path ? path : "";
  SetTitle(std::string(win::PathFileName(m_strPathName)).c_str());
  if (add_to_mru)
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName.c_str());
}

void CDocument::AddView(CView* view) {
  if (!view || std::find(views_.begin(), views_.end(), view) != views_.end()) return;
  views_.push_back(view);
  view->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  view->m_pDocument = nullptr;
  // Must stay last: with the final view gone this call may delete the document.
  OnChangedViewList();
}

void CDocument::OnChangedViewList() {
  // The last view gone closes an automatic document.
  if (views_.empty() && m_bAutoDelete && !closing_) {
    // closing_ is set while OnCloseDocument destroys the frames, so the views leaving then do not
    // start a second close.
    OnCloseDocument();
    return;
  }
  UpdateFrameCounts();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hint_object) {
  // OnUpdate may change the view list, so the loop walks a copy and checks that each view is still
  // listed before calling it.
  const std::vector<CView*> views = views_;
  for (CView* v : views)
    if (v != sender && std::find(views_.begin(), views_.end(), v) != views_.end()) v->OnUpdate(sender, hint, hint_object);
}

void CDocument::UpdateFrameCounts() {
  std::vector<CFrameWnd*> frames;
  for (CView* v : views_)
    if (CFrameWnd* f = v->GetParentFrame())
      if (std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
  int n = 1;
  // A lone frame gets 0. Two frames get 1 and 2, and when the views of one leave, the other goes
  // back to 0.
  for (CFrameWnd* f : frames) f->m_nWindow = frames.size() > 1 ? n++ : 0;
  for (CFrameWnd* f : frames) f->OnUpdateFrameTitle(true);
}

bool CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.clear();
  SetModifiedFlag(false);
  return true;
}

bool CDocument::OnOpenDocument(const char* path) { return OpenDocumentFile(path, 0); }

bool CDocument::OpenDocumentFile(const char* path, UINT extra_open_flags) {
  CFile file;
  CFileException fe(CFileException::none, path ? path : "");
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | extra_open_flags, &fe)) {
    ReportSaveLoadException(path, std::make_exception_ptr(fe), false, AFX_IDP_FAILED_TO_OPEN_DOC);
    return false;
  }
  // Contents go only after the file has opened, so a failed open leaves the current document as it
  // was.
  DeleteContents();
  SetModifiedFlag(true);
  try {
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = this;
    Serialize(ar);
  } catch (...) {
    ReportSaveLoadException(path, std::current_exception(), false, AFX_IDP_FAILED_TO_OPEN_DOC);
    DeleteContents();
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

bool CDocument::OnSaveDocument(const char* path) {
  CFile file;
  CFileException fe(CFileException::none, path ? path : "");
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &fe)) {
    ReportSaveLoadException(path, std::make_exception_ptr(fe), true, AFX_IDP_FAILED_TO_SAVE_DOC);
    return false;
  }
  try {
    CArchive ar(&file, CArchive::store);
    ar.m_pDocument = this;
    Serialize(ar);
    // Flushing inside the try turns a write error in the last buffered bytes into a failed save,
    // before the modified flag is cleared.
    ar.Flush();
  } catch (...) {
    // Unwinding has already destroyed the archive; closing now keeps the file from staying open
    // while the message box waits.
    file.Close();
    ReportSaveLoadException(path, std::current_exception(), true, AFX_IDP_FAILED_TO_SAVE_DOC);
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

void CDocument::ReportSaveLoadException(const char*, std::exception_ptr, bool, UINT default_prompt) {
  AfxMessageBox(LoadString(static_cast<int>(default_prompt)).c_str(), MB_ICONEXCLAMATION);
}

void CDocument::OnCloseDocument() {
  closing_ = true;
  // Frames go first; their views leave the document on the way.
  std::vector<CFrameWnd*> frames;
  // Collected up front, each frame once, because destroying a frame changes views_.
  for (CView* v : views_)
    if (CFrameWnd* f = v->GetParentFrame())
      if (std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
  for (CFrameWnd* f : frames) {
    PreCloseFrame(f);
    f->DestroyWindow();
  }
  closing_ = false;
  DeleteContents();
  if (m_bAutoDelete) delete this;
}

void CDocument::DeleteContents() {}

bool CDocument::SaveModified() {
  if (!IsModified()) return true;
  // Told to end with nobody to answer: the file is not written over unasked
  // and the end does not wait for a name; the changes go, as at a kill.
  if (SessionEnding()) return true;
  std::string name = m_strPathName.empty() ? m_strTitle : std::string(win::PathFileName(m_strPathName));
  if (name.empty()) name = LoadString(AFX_IDS_UNTITLED);
  const std::string prompt = FormatMessageArgs(LoadString(AFX_IDP_ASK_TO_SAVE), name);
  switch (AfxMessageBox(prompt.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL: return false;
    // A save that fails, or whose name prompt is cancelled, returns false and so stops the close
    // as well.
    case IDYES: return DoFileSave();
    default: return true;
  }
}

// Two views inside the same frame still lead to the question; only a view outside it skips the
// question.
bool CDocument::CanCloseFrame(CFrameWnd* frame) {
  // Another frame onto this document keeps it open: no question then.
  for (CView* v : views_)
    if (v->GetParentFrame() != frame) return true;
  return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

bool CDocument::DoFileSave() {
  if (m_strPathName.empty()) return DoSave(nullptr);
  return DoSave(m_strPathName.c_str());
}

// With a path it writes at once; without one it proposes a name and asks. With replace false the
// document keeps its path and title.
bool CDocument::DoSave(const char* path, bool replace) {
  std::string name = path ? path : "";
  if (name.empty()) {
    CWinApp* app = AfxGetApp();
    name = m_strPathName.empty() ? m_strTitle : m_strPathName;
    if (m_pDocTemplate && m_strPathName.empty()) {
      // The kind's extension after the title, without characters a file name cannot hold.
      std::string ext = m_pDocTemplate->GetDocString(CDocTemplate::filterExt);
      // A list such as ".txt;.log" is cut to its first entry.
      const auto semi = ext.find(';');
      if (semi != std::string::npos) ext.resize(semi);
      // The second byte of a CP932 character can equal a backslash, so a plain byte search could
      // break the character. The title "a/b" becomes "a_b".
      for (std::size_t at = 0; (at = win::Cp932FindFirstOf(name, ":/\\*?\"<>|", at)) != std::string::npos;) name[at] = '_';
      // A name that already holds a dot gets no extension: "v1.2" stays as it is.
      if (!ext.empty() && name.find('.') == std::string::npos) name += ext;
    }
    if (!app || !app->DoPromptFileName(name, 0, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, false, m_pDocTemplate)) return false;
  }
  if (!OnSaveDocument(name.c_str())) return false;
  if (replace) SetPathName(name.c_str());
  return true;
}

bool CDocument::OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe) {
  // The document's own handlers come first; the template sees only what they leave.
  if (CCmdTarget::OnCmdMsg(id, code, extra, probe)) return true;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, extra, probe);
}

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(nullptr); }
void CDocument::OnFileClose() {
  if (!SaveModified()) return;
  OnCloseDocument();
}

}  // namespace fw
