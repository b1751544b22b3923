#pragma once
// The shell's application object: the application of the process (the one
// the framework hands out), owner of the document templates the plug-in
// registers. What it does not handle itself it asks the plug-in.
#include <string>

#include "platform/fw/app.h"
#include "platform/loader/motiqif.h"

namespace motiq {

class CShellApp : public fw::CWinApp {
 public:
  CShellApp();
  ~CShellApp() override;

  void AttachPlugin(IF::IMotiqAppDLL* app_if, fw::CWinApp* plugin_app, const IF::PluginExports* exports = nullptr);
  void DetachPlugin();
  IF::IMotiqAppDLL* Plugin() const { return plugin_; }

  // Own handlers first, then the plug-in's application (its About box, say).
  bool OnCmdMsg(fw::UINT id, int code, void* extra, fw::CmdProbe* probe = nullptr) override;
  // The plug-in opens the kinds it keeps in a single window; the rest the shell opens.
  fw::CDocument* OpenDocumentFile(const char* path) override;
  // The save-as selection is the plug-in's.
  bool DoPromptFileName(std::string& file_name, fw::UINT title_id, fw::DWORD flags, bool open,
                        fw::CDocTemplate* tmpl) override;
  bool OnIdle(long count) override;

 private:
  IF::IMotiqAppDLL* plugin_ = nullptr;
  fw::CWinApp* plugin_app_ = nullptr;
  const IF::PluginExports* exports_ = nullptr;
};

}  // namespace motiq
