/*
 * Gives each test two fresh temporary directories, one set as the program folder and the other
 * exported through V9_RUNTIME_DIR. SetUp creates both before pointing anything at them. TearDown
 * switches the log off and clears both settings before it deletes the trees. The file helpers take
 * names relative to root_.
 */
#pragma once
// A private program folder and runtime folder per test, with helpers to lay
// down and read back files in it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "link/prd_log.h"
#include "platform/win/paths.h"

class PrdFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir("v9prd");
    runtime_ = MakeTempDir("v9prd-rt");
    ::setenv("V9_RUNTIME_DIR", runtime_.c_str(), 1);
    win::SetProgramFolder(root_);
    srvPrd_OncLog_SetOn(false);
  }
  void TearDown() override {
    srvPrd_OncLog_SetOn(false);
    win::SetProgramFolder("");
    ::unsetenv("V9_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    std::filesystem::remove_all(runtime_, ec);
  }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    // A name may hold a subfolder, as in RSC/user.ini, and the stream below cannot create missing
    // directories.
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  std::string root_;
  std::string runtime_;

 private:
  static std::string MakeTempDir(const char* stem) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in place, so tmpl holds the real name afterwards.
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
  }
};
