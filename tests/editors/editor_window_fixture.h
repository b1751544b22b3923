#pragma once
// Parameter windows as the shell opens them: a multi-document main frame, the
// parameter template with the frame and view a test names, the application's
// services (the template look-up, the save selection a test sets, the close
// dialog), over the emulated amplifier of EditorTest.
#include <string>

#include "editors/editor_docs.h"
#include "editors/prm_edit_doc.h"
#include "link/parameters/parameter_transfer.h"
#include "onc/stations.h"
#include "platform/fw/fw.h"
#include "platform/ocx/grid.h"
#include "shell/file_dialogs.h"
#include "tests/editors/editor_fixture.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

class PrmWindowTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ocx::RegisterGridControl();
    main_ = new fw::CMDIFrameWnd;
    ASSERT_TRUE(main_->CreateFrame("Servobench", fw::WS_OVERLAPPEDWINDOW | fw::WS_VISIBLE, fw::CRect(0, 0, 1280, 960),
                                   nullptr, 0));
    fw::AfxGetApp()->m_pMainWnd = main_;
    CPrmChildFrame::SetInfoPaneClass(FW_RUNTIME_CLASS(CPrmParamInfo));
    srvUieSetAppServices({[this](const char*) -> fw::CDocTemplate* { return tmpl_; },
                          [this](fw::CDocument*) { return save_path_; }, &RunFileCloseDlg, {}, {}, {}});
    gnNewDocStation = -1;
  }
  void TearDown() override {
    if (tmpl_) tmpl_->CloseAllDocuments(false);
    if (main_->m_hWnd) main_->DestroyWindow();
    fw::AfxGetApp()->m_pMainWnd = nullptr;
    srvUieSetAppServices({});
    gnNewDocStation = -1;
    EditorTest::TearDown();
  }

  // The parameter template with this view (the real window by default).
  void UseTemplate(const fw::CRuntimeClass* view, const fw::CRuntimeClass* frame) {
    tmpl_ = new fw::CMultiDocTemplate(mqd9::IDR_PRM_DOC, FW_RUNTIME_CLASS(CPrmNewEditDoc), frame, view);
    fw::AfxGetApp()->AddDocTemplate(tmpl_);
  }
  // File > New (from the definition table), or the upload from `station`.
  CPrmNewEditDoc* NewDoc(int station = -1) {
    if (station >= 0) RunDialogs();
    gnNewDocStation = station;
    auto* doc = static_cast<CPrmNewEditDoc*>(tmpl_->OpenDocumentFile(nullptr));
    gnNewDocStation = -1;
    return doc;
  }
  CPrmNewEditDoc* OpenDoc(const std::string& path) {
    return static_cast<CPrmNewEditDoc*>(tmpl_->OpenDocumentFile(path.c_str()));
  }
  int OpenDocuments() const { return static_cast<int>(tmpl_->GetDocuments().size()); }

  using EditorTest::Editable;
  static int Editable(CPrmNewEditDoc* doc, int from = 1) { return Editable(*doc->GetDataSet(0), from); }

  // The close dialog's presets and the answer to give: IDCANCEL, or IDOK with the boxes.
  struct CloseAnswer {
    int button = fw::IDOK;
    bool send = false, save = false;
  };
  struct ClosePresets {
    bool shown = false, send = false, save = false;
    std::string text;
  };
  ClosePresets AnswerClose(CloseAnswer answer) {
    presets_ = {};
    Backend().OnModal(mqd9::IDD_UIE_FILE_CLOSE, [this, answer](fw::CWnd& dlg) {
      presets_.shown = true;
      presets_.send = dlg.IsDlgButtonChecked(mqd9::IDC_FILECLOSE_SEND) != 0;
      presets_.save = dlg.IsDlgButtonChecked(mqd9::IDC_FILECLOSE_SAVE) != 0;
      presets_.text = dlg.GetDlgItemText(mqd9::IDC_FILECLOSE_TEXT);
      if (answer.button != fw::IDOK) {
        fw::input::Click(&dlg, fw::IDCANCEL);
        return;
      }
      dlg.CheckDlgButton(mqd9::IDC_FILECLOSE_SEND, answer.send ? 1 : 0);
      dlg.CheckDlgButton(mqd9::IDC_FILECLOSE_SAVE, answer.save ? 1 : 0);
      fw::input::Click(&dlg, fw::IDOK);
    });
    return presets_;
  }
  const ClosePresets& Presets() const { return presets_; }

  fw::CMDIFrameWnd* main_ = nullptr;
  fw::CMultiDocTemplate* tmpl_ = nullptr;
  std::string save_path_;  // what the save selection answers ("" cancels)

 private:
  ClosePresets presets_;
};
