/*
 * Runs the application's message loop and routes its file commands, documents and settings to the
 * document templates and the profile functions. Templates are kept in the order they were added:
 * opening a path asks them in turn for the best match, while a new document comes from the first.
 * The file commands end in the same template calls, after the file dialog where a name is needed.
 * Settings calls work out their file each time, so a change of app name or profile name counts
 * from the next call.
 */
#include "platform/fw/app.h"

#include <algorithm>

#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/frame.h"
#include "platform/fw/loop.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/view.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"

namespace fw {

FW_IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

// The thread object registers itself (CWinThread); an application is the only kind made.
CWinApp* AfxGetApp() { return dynamic_cast<CWinApp*>(AfxGetThread()); }
void AfxSetApp(CWinApp* app) { AfxSetThread(app); }

std::string CWinApp::GetAppName() const {
  if (!m_pszAppName.empty()) return m_pszAppName;
  return CWinThread::GetAppName();
}

CWinApp::CWinApp(const char* app_name) {
  if (app_name) m_pszAppName = app_name;
  // The handlers capture this, so they are valid only while the application object lives.
  MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
  MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
  MapCommand(ID_APP_EXIT, [this] {
    // Exit goes through the main window's close handling instead of ending the loop here; with no
    // window it does nothing.
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE);
  });
}

// Unregisters only itself: another application set through AfxSetApp stays registered.
CWinApp::~CWinApp() {
  // Gone before the templates and their documents are.
  if (AfxGetThread() == this) AfxSetThread(nullptr);
}

bool CWinApp::InitInstance() { return true; }
int CWinApp::ExitInstance() { return 0; }
// True at count 0 and false at count 1, so idle work gets one more call after the first and then
// rests.
bool CWinApp::OnIdle(long count) { return count < 1; }

int CWinApp::Run() {
  RunMessageLoop([this](long count) { return OnIdle(count); });
  return ExitInstance();
}

void CWinApp::AddDocTemplate(CDocTemplate* tmpl) {
  // A template added twice would have two owning pointers and be deleted twice.
  if (!tmpl || std::find(templates_.begin(), templates_.end(), tmpl) != templates_.end()) return;
  templates_.push_back(tmpl);
  // Ownership passes here: the template must come from new, and the caller must not delete it.
  // templates_ holds the plain pointers for the searches.
  owned_templates_.emplace_back(tmpl);
}

bool CWinApp::SaveAllModified() {
  // Stops at the first template that refuses; the ones before it have already been asked.
  for (CDocTemplate* t : templates_)
    if (!t->SaveAllModified()) return false;
  return true;
}

void CWinApp::CloseAllDocuments(bool end_session) {
  for (CDocTemplate* t : templates_) t->CloseAllDocuments(end_session);
}

CDocument* CWinApp::OpenDocumentFile(const char* path) {
  CDocTemplate* best = nullptr;
  CDocTemplate::Confidence best_match = CDocTemplate::noAttempt;
  CDocument* open = nullptr;
  for (CDocTemplate* t : templates_) {
    CDocument* match = nullptr;
    const auto c = t->MatchDocType(path, match);
    // Strictly greater, so on a tie the template added first wins, and one that answers noAttempt
    // is never chosen. This relies on the order of the Confidence values.
    if (c > best_match) {
      best_match = c;
      best = t;
      if (c == CDocTemplate::yesAlreadyOpen) open = match;
    }
    if (c == CDocTemplate::yesAlreadyOpen) break;
  }
  if (open) {
    // Already open: its window comes to the front.
    if (CView* v = open->GetFirstView())
      if (CFrameWnd* f = v->GetParentFrame()) f->ActivateFrame();
    // The document is returned as it stands, without loading the path again, even when it has no
    // view to activate.
    return open;
  }
  if (!best) {
    AfxMessageBox(LoadString(AFX_IDP_FAILED_TO_OPEN_DOC).c_str(), MB_ICONEXCLAMATION);
    return nullptr;
  }
  return best->OpenDocumentFile(path);
}

void CWinApp::AddToRecentFileList(const char* path) {
  if (!path || !*path) return;
  // The copy keeps the text valid should path point into an entry of recent_, which the erase may
  // move.
  const std::string p = path;
  recent_.erase(std::remove(recent_.begin(), recent_.end(), p), recent_.end());
  // With A B C D in the list, adding C gives C A B D, and adding E gives E A B C. The comparison
  // is exact, so two spellings of one path make two entries.
  recent_.insert(recent_.begin(), p);
  if (recent_.size() > 4) recent_.resize(4);
}

void CWinApp::OnFileNew() {
  if (templates_.empty()) return;
  templates_.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  std::string name;
  if (!DoPromptFileName(name, 0, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, true, nullptr)) return;
  OpenDocumentFile(name.c_str());
}

bool CWinApp::DoPromptFileName(std::string& file_name, UINT, DWORD flags, bool open, CDocTemplate* tmpl) {
  std::string filter;
  std::string def_ext;
  auto add = [&](CDocTemplate* t) {
    const std::string fname = t->GetDocString(CDocTemplate::filterName);
    const std::string ext = t->GetDocString(CDocTemplate::filterExt);
    // A template without a filter name or extension is left out of the dialog. For the name "Data"
    // and extension ".dat" the filter gains "Data|*.dat|" and the default extension is "dat"; the
    // first template listed sets that default.
    if (fname.empty() || ext.empty()) return;
    filter += fname + "|*" + ext + "|";
    if (def_ext.empty()) def_ext = ext.substr(1);
  };
  if (tmpl) add(tmpl);
  else
    for (CDocTemplate* t : templates_) add(t);
  filter += "すべてのファイル (*.*)|*.*||";
  CFileDialog dlg(open, def_ext.empty() ? nullptr : def_ext.c_str(), file_name.c_str(),
                  flags | (open ? 0u : OFN_OVERWRITEPROMPT), filter.c_str(), m_pMainWnd);
  if (dlg.DoModal() != IDOK) return false;
  // Changed only after OK, so a cancelled dialog leaves the caller's name as it was.
  file_name = dlg.GetPathName();
  return true;
}

namespace {
std::string ProfileOf(const CWinApp& app) {
  // A profile name that is set wins. Otherwise the file is named after m_pszAppName itself, not
  // GetAppName(), so an unnamed application uses "App.INI".
  if (!app.m_pszProfileName.empty()) return app.m_pszProfileName;
  return win::PathJoin(win::ProgramFolder(), (app.m_pszAppName.empty() ? std::string("App") : app.m_pszAppName) + ".INI");
}
}  // namespace

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int def) {
  // A negative setting or default wraps in the unsigned result: -1 comes back as 0xFFFFFFFF.
  return static_cast<UINT>(win::GetProfileInt(ProfileOf(*this), section ? section : "", entry ? entry : "", def));
}

std::string CWinApp::GetProfileString(const char* section, const char* entry, const char* def) {
  return win::GetProfileString(ProfileOf(*this), section ? section : "", entry ? entry : "", def ? def : "");
}

bool CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
  return win::WriteProfileInt(ProfileOf(*this), section ? section : "", entry ? entry : "", value);
}

bool CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  // A null entry deletes the whole section, whatever value holds. A null value with an entry is
  // passed on as "no value", which is distinct from an empty text.
  if (!entry) return win::DeleteProfileSection(ProfileOf(*this), section ? section : "");
  return win::WriteProfileString(ProfileOf(*this), section ? section : "", entry,
                                 value ? std::optional<std::string_view>(value) : std::nullopt);
}

}  // namespace fw
