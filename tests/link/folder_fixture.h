#pragma once
// A private program folder and runtime folder per test, with helpers to lay
// down and read back files in it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/amplifier/link_reset.h"
#include "link/core/debug_log.h"
#include "link/texts/languages.h"
#include "platform/win/paths.h"
#include "tests/support/test_paths.h"

// The lines of a text, without their line ends (CR LF or LF).
inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class PrdFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir("v9prd", temp_parent_);
    runtime_ = MakeTempDir("v9prd-rt", temp_parent_);
    ::setenv("V9_RUNTIME_DIR", runtime_.c_str(), 1);
    win::SetProgramFolder(root_);
    PrdLink_Reset();
    // The language chooser reports to the test instead of ending the process.
    CountryHooks hooks;
    hooks.ask_yes_no = [](const std::string&) { return true; };
    hooks.show_error = [this](const std::string& text) { country_errors_.push_back(text); };
    hooks.exit_process = [this](int code) { country_exits_.push_back(code); };
    hooks.system_language = [this] { return system_language_; };
    SetCountryHooks(hooks);
  }
  void TearDown() override {
    SetCountryHooks({});
    PrdLink_Reset();
    win::SetProgramFolder("");
    ::unsetenv("V9_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    std::filesystem::remove_all(runtime_, ec);
  }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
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

  // Offers the languages (menu order) through empty module files of `stem`,
  // makes `current` the user's choice, and installs the built Japanese module
  // of `real_stem` when one is named.
  void InstallLanguages(const std::vector<int>& languages, int current, const std::string& stem = "mqd9",
                        const std::string& real_stem = {}) {
    std::string sheet = "[LangIdSort]\n";
    char line[64];
    for (std::size_t i = 0; i < languages.size(); ++i) {
      std::snprintf(line, sizeof line, "Lang%04X=0x%04X\n", static_cast<unsigned>(i), languages[i]);
      sheet += line;
      std::snprintf(line, sizeof line, "RSC/%s%04X.DLL", stem.c_str(), languages[i]);
      Write(line, "");
    }
    Write("RSC/LangIdSheet.ini", sheet);
    std::snprintf(line, sizeof line, "[CurrentLangID]\nLangID=0x%04X\n", current);
    Write("RSC/user.ini", line);
    if (!real_stem.empty())
      std::filesystem::copy_file(std::string(v9test::BinDir()) + "/RSC/" + real_stem + "0411.DLL",
                                 Path("RSC/" + real_stem + "0411.DLL"),
                                 std::filesystem::copy_options::overwrite_existing);
  }

  // Where the two folders are made; a test whose folder tree walks the
  // folder's ancestors picks one with few siblings instead of the shared /tmp.
  std::filesystem::path temp_parent_ = std::filesystem::temp_directory_path();
  std::string root_;
  std::string runtime_;
  std::vector<std::string> country_errors_;
  std::vector<int> country_exits_;
  int system_language_ = 0x0411;

 private:
  static std::string MakeTempDir(const char* stem, const std::filesystem::path& parent) {
    std::filesystem::create_directories(parent);
    std::string tmpl = (parent / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
  }
};
