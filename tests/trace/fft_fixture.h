#pragma once
// The FFT's windows on the headless backend: a private program folder, the
// language module's templates and texts, an application with a main frame and
// the FFT document template, and a job run to its end as a user waits for it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "link/files/file_kinds.h"
#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/ocx/graph.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/link/folder_fixture.h"
#include "tests/support/test_paths.h"
#include "trace/engine/fft_store.h"
#include "trace/fft_doc.h"
#include "trace/fft_job.h"
#include "uikit/frames.h"
#include "uikit/uie_settings.h"

// A view that leaves the result as the run or the file made it (the FFT
// window's own view fits a new result at once): the job's and the document's
// tests look at what they wrote.
class FftPlainView : public fw::CView {
 public:
  static fw::CObject* CreateObject() { return new FftPlainView; }
  static const fw::CRuntimeClass* GetThisClass() {
    static const fw::CRuntimeClass rc{"FftPlainView", fw::CView::GetThisClass(), &CreateObject};
    return &rc;
  }
  const fw::CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
  void OnDraw(fw::CDC*) override {}
};

class FftTest : public PrdFolderTest {
 protected:
  // The view of the template's documents.
  virtual const fw::CRuntimeClass* ViewClass() const { return FW_RUNTIME_CLASS(FftPlainView); }

  void SetUp() override {
    PrdFolderTest::SetUp();
    session_ = std::make_unique<fw::TestSession>();
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_NE(module_, 0);
    ocx::RegisterGraphControl();
    fw::AfxSetResourceHandle(module_);
    previous_app_ = fw::AfxGetApp();
    app_ = std::make_unique<fw::CWinApp>("Test");
    fw::AfxSetApp(app_.get());
    main_ = new fw::CMDIFrameWnd;
    app_->m_pMainWnd = main_;
    ASSERT_TRUE(main_->CreateFrame("main", fw::WS_OVERLAPPEDWINDOW, fw::CRect(0, 0, 1024, 768), nullptr, 0));
    tmpl_ = new fw::CMultiDocTemplate(mqd9::IDR_FFT_DOC, FW_RUNTIME_CLASS(CFftDoc), FW_RUNTIME_CLASS(CChildFrame),
                                      ViewClass());
    app_->AddDocTemplate(tmpl_);
    srvPrd_Version_Set("1.20.3.0");
    FftDataClear();
  }
  void TearDown() override {
    tmpl_->CloseAllDocuments(false);
    if (main_->m_hWnd) main_->DestroyWindow();
    app_->m_pMainWnd = nullptr;
    session_.reset();
    fw::AfxSetApp(previous_app_);
    app_.reset();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    FftDataClear();
    PrdFolderTest::TearDown();
  }

  fw::HeadlessBackend& Backend() { return session_->backend(); }

  // Runs the job; the progress dialog is waited out (the worker's end, then
  // two ticks) unless `cancel`, which presses Cancel at once.
  void RunJob(CFftJob& job, int source = kFftSourceRealTime, bool cancel = false) {
    Backend().OnModal(mqd9::IDD_FFT_PROGRESS, [&](fw::CWnd& dlg) {
      if (cancel) {
        fw::input::Click(&dlg, fw::IDCANCEL);
        return;
      }
      ASSERT_TRUE(session_->PumpUntil([] { return !FftThreadRunning(); }));
      session_->RunFor(2000);
    });
    job.Run(source);
  }

  // A job over `n` samples of a tone on both channels at 1 ms.
  static std::vector<std::uint16_t> Tone(int n, double cycles_per_sample, int amplitude) {
    std::vector<std::uint16_t> s(n);
    for (int i = 0; i < n; ++i)
      s[i] = static_cast<std::uint16_t>(static_cast<int>(amplitude * std::sin(6.283185307179586 * cycles_per_sample * i)));
    return s;
  }
  void FillJob(CFftJob& job, int N, int n, const std::uint16_t* ch1, const std::uint16_t* ch2) {
    job.SetStartIndex(0);
    job.SetEndIndex(n);
    job.SetFftSize(N);
    job.SetSamplingTime(1.0f);
    job.SetName1("速度指令");
    job.SetName2("トルク");
    job.SetScaleText1("1/1:0");
    job.SetScaleText2("0");
    job.SetScale1(2.0f);
    job.SetScale2(0.0f);
    job.SetRangeLow1(-100);
    job.SetRangeHigh1(100);
    job.SetRangeLow2(-50);
    job.SetRangeHigh2(50);
    job.SetSigned1(1);
    job.SetSigned2(1);
    job.SetSamples1(ch1);
    job.SetSamples2(ch2);
  }

  // The FFT documents open now.
  std::vector<CFftDoc*> Docs() const {
    std::vector<CFftDoc*> out;
    for (fw::CDocument* d : tmpl_->GetDocuments()) out.push_back(static_cast<CFftDoc*>(d));
    return out;
  }

  std::unique_ptr<fw::TestSession> session_;
  win::ModuleHandle module_ = 0;
  std::unique_ptr<fw::CWinApp> app_;
  fw::CWinApp* previous_app_ = nullptr;
  fw::CMDIFrameWnd* main_ = nullptr;
  fw::CMultiDocTemplate* tmpl_ = nullptr;
};
