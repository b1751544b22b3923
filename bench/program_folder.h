#pragma once
// A benchmark's private program folder: the installed tables and language
// modules copied in, its own runtime folder, and the system pointed at it;
// removed again at the end. A missing language module ends the benchmark with
// a message instead of the dialog the application shows.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "link/texts/languages.h"
#include "platform/win/paths.h"
#include "tests/support/test_paths.h"

namespace bench {

class ProgramFolder {
 public:
  // `program` names the benchmark in messages and the folder in the temporary one.
  explicit ProgramFolder(const char* program) {
    namespace fs = std::filesystem;
    CountryHooks hooks;
    hooks.exit_process = [name = std::string(program)](int code) {
      std::fprintf(stderr, "%s: no language module (%d)\n", name.c_str(), code);
      std::exit(1);
    };
    SetCountryHooks(hooks);
    std::string tmpl = (fs::temp_directory_path() / (std::string(program) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
    fs::copy(fs::path(v9test::BinDir()) / "RSC", fs::path(path_) / "RSC", fs::copy_options::recursive);
    ::setenv("V9_RUNTIME_DIR", (path_ + "/run").c_str(), 1);
    win::SetProgramFolder(path_);
  }
  ~ProgramFolder() {
    win::SetProgramFolder("");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::string& path() const { return path_; }

  // Writes a file of the folder (its bytes as given).
  void Write(const std::string& name, const std::string& text) const {
    std::FILE* f = std::fopen((path_ + "/" + name).c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

 private:
  std::string path_;
};

}  // namespace bench
