#pragma once
// The plug-in's application started in a private program folder, on the
// headless backend, with a stand-in for the shell's application and frame.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/fw/app.h"
#include "platform/fw/frame.h"
#include "platform/fw/headless.h"
#include "platform/loader/motiqif.h"
#include "platform/win/paths.h"
#include "shell/motiq_app.h"
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;

// The shell's application as far as the plug-in meets it: a file to open goes
// to the plug-in first, as the loader shell sends it.
class ShellTestHost : public fw::CWinApp {
 public:
  fw::CDocument* OpenDocumentFile(const char* path) override {
    int handled = 1;
    fw::CDocument* doc = V9::theApp.OpenDocumentFile(path, &handled);
    return handled ? doc : fw::CWinApp::OpenDocumentFile(path);
  }
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTemp("v9shell");
    runtime_ = MakeTemp("v9shell-rt");
    ::setenv("V9_RUNTIME_DIR", runtime_.c_str(), 1);
    fs::create_directories(root_ / "RSC");
    const fs::path bin = v9test::BinDir();
    for (const char* m : {"mqd90411.DLL", "Oth90411.DLL", "prd90411.DLL", "LangIdSheet.ini"})
      fs::copy_file(bin / "RSC" / m, root_ / "RSC" / m);
    for (const char* t : {"PLD_TMP.TBL", "PLD_LIN.TBL", "PLD_LINS.TBL", "PVD_TMP.TBL", "REGISTRY.INI", "V9_SCP10.TBL",
                          "V9_SCP20.TBL"})
      fs::copy_file(bin / t, root_ / t);
    // The parameter definition tables, which a new parameter window reads.
    for (const auto& entry : fs::directory_iterator(bin / "RSC"))
      if (entry.path().extension() == ".TBL") fs::copy_file(entry.path(), root_ / "RSC" / entry.path().filename());
    fs::copy_file(fs::path(v9test::SourceDir()) / "resources/lang/user.ini", root_ / "RSC/user.ini");
    win::SetProgramFolder(root_.string());
    session_ = std::make_unique<fw::TestSession>();
    // The shell's application is the process's; the plug-in's was built first here.
    previous_app_ = fw::AfxGetApp();
    fw::AfxSetApp(&host_);
  }

  void TearDown() override {
    if (frame_ && frame_->m_hWnd) frame_->DestroyWindow();
    frame_ = nullptr;
    if (started_) V9::theApp.ExitInstance();
    host_.m_pMainWnd = nullptr;
    session_.reset();
    fw::AfxSetApp(previous_app_);
    win::SetProgramFolder("");
    ::unsetenv("V9_RUNTIME_DIR");
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::remove_all(runtime_, ec);
  }

  // The plug-in's start as the shell drives it, up to its templates.
  void Start() {
    ASSERT_TRUE(V9::theApp.InitInstance());
    started_ = true;
    V9::theApp.SetHost(&host_);
    V9::theApp.InitDocument();
  }

  // A main window for documents and boxes (no plug-in frame object).
  void MakeMainWindow() {
    frame_ = new fw::CMDIFrameWnd;
    host_.m_pMainWnd = frame_;
    ASSERT_TRUE(frame_->CreateFrame("main", fw::WS_OVERLAPPEDWINDOW, fw::CRect(0, 0, 800, 600), nullptr, 0));
  }

  void Write(const std::string& name, const std::string& text) const {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fw::HeadlessBackend& Backend() { return session_->backend(); }
  std::string Path(const std::string& name) const { return (root_ / name).string(); }

  fs::path root_, runtime_;
  ShellTestHost host_;
  fw::CMDIFrameWnd* frame_ = nullptr;
  std::unique_ptr<fw::TestSession> session_;
  bool started_ = false;

 private:
  static fs::path MakeTemp(const char* stem) {
    std::string t = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(t.data())) std::abort();
    return t;
  }
  fw::CWinApp* previous_app_ = nullptr;
};
