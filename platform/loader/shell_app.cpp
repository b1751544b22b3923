#include "platform/loader/shell_app.h"

#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/loader/commands.h"
#include "platform/loader/shell_frame.h"

namespace motiq {

CShellApp::CShellApp() {
  // The application title comes from the resources in force (the plug-in's
  // language module), so the name stays empty here.
  MapCommand(fw::ID_FILE_NEW, [this] {
    if (plugin_) plugin_->OnFileNew();
  });
  MapUpdate(fw::ID_FILE_NEW, [this](fw::CCmdUI* ui) {
    if (exports_ && !PluginCommandReady(*exports_, fw::ID_FILE_NEW)) ui->Enable(false);
  });
  MapCommand(fw::ID_FILE_OPEN, [this] {
    if (plugin_) plugin_->OnFileOpen();
  });
  MapCommandRange(ID_LANG_FIRST, ID_LANG_LAST, [this](fw::UINT id) {
    if (plugin_) plugin_->LangSelect(id);
  });
}

CShellApp::~CShellApp() = default;

void CShellApp::AttachPlugin(IF::IMotiqAppDLL* app_if, fw::CWinApp* plugin_app, const IF::PluginExports* exports) {
  plugin_ = app_if;
  plugin_app_ = plugin_app;
  exports_ = exports;
}

void CShellApp::DetachPlugin() {
  plugin_ = nullptr;
  plugin_app_ = nullptr;
  exports_ = nullptr;
}

bool CShellApp::OnCmdMsg(fw::UINT id, int code, void* extra, fw::CmdProbe* probe) {
  if (fw::CWinApp::OnCmdMsg(id, code, extra, probe)) return true;
  return plugin_app_ && plugin_app_ != this && plugin_app_->OnCmdMsg(id, code, extra, probe);
}

fw::CDocument* CShellApp::OpenDocumentFile(const char* path) {
  if (plugin_) {
    int handled = 1;
    fw::CDocument* doc = plugin_->OpenDocumentFile(path, &handled);
    if (handled) return doc;
  }
  // The kind of a file is told by its extension: a file that no template
  // claims opens no window (the open command then says the kind is unknown).
  bool known = false;
  for (fw::CDocTemplate* t : GetDocTemplates()) {
    fw::CDocument* open = nullptr;
    const auto match = t->MatchDocType(path, open);
    if (match == fw::CDocTemplate::yesAlreadyOpen || match == fw::CDocTemplate::yesAttemptNative) known = true;
  }
  if (!known) return nullptr;
  return fw::CWinApp::OpenDocumentFile(path);
}

bool CShellApp::DoPromptFileName(std::string& file_name, fw::UINT title_id, fw::DWORD flags, bool open,
                                 fw::CDocTemplate* tmpl) {
  if (open || !plugin_ || !tmpl || tmpl->GetDocuments().empty())
    return fw::CWinApp::DoPromptFileName(file_name, title_id, flags, open, tmpl);
  // The document being saved: the active one when it is of this kind (the
  // save commands act on it), else the kind's first.
  fw::CDocument* doc = tmpl->GetDocuments().front();
  if (auto* frame = dynamic_cast<fw::CFrameWnd*>(m_pMainWnd))
    if (fw::CDocument* active = frame->GetActiveDocument(); active && active->GetDocTemplate() == tmpl) doc = active;
  const std::string chosen = plugin_->saveFileSel(doc);
  if (chosen.empty()) return false;
  file_name = chosen;
  return true;
}

bool CShellApp::OnIdle(long count) {
  bool more = fw::CWinApp::OnIdle(count);
  if (plugin_ && plugin_->OnIdle(count)) more = true;
  return more;
}

}  // namespace motiq
