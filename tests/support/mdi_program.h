#pragma once
// The plug-in's windows as their tests run them: the language module as the
// resource module (its texts and templates), an application object with the
// window's document templates, the plug-in's services answering with them
// (one template for any extension; several by their extensions), an MDI main
// window, and the save-name prompts answered from `save_names_` (an empty
// name, the user's cancel, once they are used up). A fixture derives from it
// beside its own base, starts it in SetUp and ends it in TearDown.
#include <gtest/gtest.h>
#include <strings.h>

#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/fw/app.h"
#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/resources.h"
#include "platform/win/module.h"
#include "tests/support/test_paths.h"
#include "uikit/app_services.h"

namespace v9test {

class MdiProgram {
 protected:
  struct Window {
    const char* app_name = "Test";
    const char* title = "main";
    fw::CRect frame;
    bool show = true;
  };

  // The module, the application with `templates` (it owns them), the
  // services and the main window; a failure when the module is missing or
  // the window cannot be made.
  ::testing::AssertionResult StartProgram(const Window& window, std::initializer_list<fw::CDocTemplate*> templates) {
    module_ = win::LoadModule(std::string(BinDir()) + "/RSC/mqd90411.DLL");
    if (!module_) return ::testing::AssertionFailure() << "the language module did not load";
    fw::AfxSetResourceHandle(module_);
    previous_app_ = fw::AfxGetApp();
    app_ = std::make_unique<fw::CWinApp>(window.app_name);
    fw::AfxSetApp(app_.get());
    program_templates_.assign(templates);
    for (fw::CDocTemplate* t : program_templates_) app_->AddDocTemplate(t);
    srvUieSetAppServices({[this](const char* ext) { return TemplateOf(ext); },
                          [this](fw::CDocument* doc) {
                            ++save_prompts_;
                            save_proposed_ = doc ? doc->GetPathName() : std::string();
                            if (save_names_.empty()) return std::string();
                            std::string name = save_names_.front();
                            save_names_.pop_front();
                            return name;
                          },
                          {}, {}, {}, {}});
    main_ = new fw::CMDIFrameWnd;
    app_->m_pMainWnd = main_;
    if (!main_->CreateFrame(window.title, fw::WS_OVERLAPPEDWINDOW, window.frame, nullptr, 0))
      return ::testing::AssertionFailure() << "the main window was not made";
    if (window.show) main_->ShowWindow(fw::SW_SHOW);
    return ::testing::AssertionSuccess();
  }

  // The main window closed (its documents with it) and the services gone.
  void CloseMainWindow() {
    if (main_ && main_->m_hWnd) main_->DestroyWindow();
    main_ = nullptr;
    srvUieSetAppServices({});
    if (app_) app_->m_pMainWnd = nullptr;
  }

  // The application and the module gone, the previous application back.
  void EndProgram() {
    fw::AfxSetApp(previous_app_);
    app_.reset();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    module_ = 0;
  }

  win::ModuleHandle module_ = 0;
  fw::CWinApp* previous_app_ = nullptr;
  std::unique_ptr<fw::CWinApp> app_;
  fw::CMDIFrameWnd* main_ = nullptr;
  // The names the save prompts answer, in turn; how often one asked, and the
  // path the document had when it last asked.
  std::deque<std::string> save_names_;
  int save_prompts_ = 0;
  std::string save_proposed_;

 private:
  fw::CDocTemplate* TemplateOf(const char* ext) const {
    if (program_templates_.size() == 1) return program_templates_.front();
    for (fw::CDocTemplate* t : program_templates_)
      if (strcasecmp(t->GetDocString(fw::CDocTemplate::filterExt).c_str(), ext) == 0) return t;
    return nullptr;
  }

  std::vector<fw::CDocTemplate*> program_templates_;
};

}  // namespace v9test
