#pragma once
// A private program folder holding a copy of the installed parameter
// definition tables, and helpers to build parameter sets in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "link/parameters/parameter_set.h"
#include "tests/link/folder_fixture.h"
#include "tests/support/test_paths.h"

class ParaFolderTest : public PrdFolderTest {
 protected:
  void SetUp() override {
    PrdFolderTest::SetUp();
    namespace fs = std::filesystem;
    fs::path bin(v9test::BinDir());
    fs::create_directories(fs::path(root_) / "RSC");
    for (const char* name : {"V9_SCP10.TBL", "V9_SCP20.TBL"}) fs::copy_file(bin / name, fs::path(root_) / name);
    for (const auto& entry : fs::directory_iterator(bin / "RSC")) {
      std::string n = entry.path().filename().string();
      const std::string ext = n.size() > 4 ? n.substr(n.size() - 4) : "";
      if (ext == ".TBL" || ext == ".DLL" || n == "LangIdSheet.ini")  // the tables and the installed languages
        fs::copy_file(entry.path(), fs::path(root_) / "RSC" / n);
    }
    // The data-services texts, in Japanese whatever the machine's own language.
    InstallLanguages({0x0411}, 0x0411, "prd9", "prd9");
  }

  static std::unique_ptr<SPrdNewPara_Data> NewSet() { return std::make_unique<SPrdNewPara_Data>(); }
};
