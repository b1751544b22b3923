/*
 * Builds a throwaway environment around each test and takes it down again. SetUp makes two
 * temporary directories, points the process at them, opens a framework session and installs the
 * loaded module as the resource source. TearDown undoes this, so a derived fixture that adds its
 * own setup calls SetUp here first and TearDown here last. Write, Read and Path all resolve names
 * against root_, while Entry builds an entry without any table.
 */
#pragma once
// A private program folder for the safety loader, its language module as the
// resource source, a private runtime folder (mutexes, pipes) and the headless
// framework; texts of the tests are CP932 like the program's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/fw/app.h"
#include "platform/fw/headless.h"
#include "platform/fw/resources.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "safety/param_entry.h"
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;

class SafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTemp("v9safety");
    runtime_ = MakeTemp("v9safety-rt");
    ::setenv("V9_RUNTIME_DIR", runtime_.c_str(), 1);
    fs::create_directories(root_ / "RSC");
    win::SetProgramFolder(root_.string());
    session_ = std::make_unique<fw::TestSession>();
    module_ = win::LoadModule((fs::path(v9test::BinDir()) / "RSC/WDL0411.DLL").string());
    fw::AfxSetResourceHandle(module_);
  }
  void TearDown() override {
    // Cleared before FreeModule, so that the framework is not left with the handle of a freed
    // module.
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    session_.reset();
    win::SetProgramFolder("");
    ::unsetenv("V9_RUNTIME_DIR");
    // With an error code remove_all does not throw: a leftover that cannot be deleted does not
    // fail the test.
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::remove_all(runtime_, ec);
  }

  void Write(const std::string& name, const std::string& bytes) const {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    // A file that cannot be opened reads as "", the same as an empty one.
    std::ifstream in(root_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  fw::HeadlessBackend& Backend() { return session_->backend(); }
  fw::TestSession& Session() { return *session_; }


 public:
  // An entry as the table would give it.
  static SfParamEntry Entry(const std::string& name, const std::string& min, const std::string& max, int decimals = 0,
                            int bcd = 0, int row = 0) {
    SfParamEntry e;
    // "SF04" splits into "SF" and "04"; a name shorter than two characters makes substr(2) throw.
    e.prefix = name.substr(0, 2);
    e.number = name.substr(2);
    e.minimum = min;
    e.maximum = max;
    e.decimals = decimals;
    e.bcd = bcd;
    e.gridRow = row;
    return e;
  }

 protected:
  fs::path root_, runtime_;
  std::unique_ptr<fw::TestSession> session_;
  win::ModuleHandle module_ = 0;

  static fs::path MakeTemp(const char* stem) {
    std::string t = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    // mkdtemp fills in the six X in place, hence the writable buffer of t.
    if (!mkdtemp(t.data())) std::abort();
    return t;
  }
};
