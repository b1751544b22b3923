#pragma once
// One fuzz target: a reader of outside input run on one input at a time by the
// driver (fuzz/driver.cpp), which replays files or mutates inputs for a while.
//
// A target file defines its target with V9_FUZZ_TARGET and checks what must
// hold beyond "no crash" with V9_FUZZ_CHECK; a failed check or a crash keeps
// the input as a file to replay. See fuzz/README.md.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct Target {
  const char* name = "";
  // Runs one input through the reader; returns the reader's status (0: it
  // accepted the input). The driver reports it and checks the corpus's
  // "good-" (0) and "bad-" (not 0) files against it.
  int (*run)(std::string_view input) = nullptr;
  // Inputs made by the project's own writers, added to the corpus when fuzzing.
  std::vector<std::string> (*seeds)() = nullptr;
  // Once before the first input (a program folder, a peer).
  void (*init)() = nullptr;
  // The field separators of the format (for the field splices).
  const char* separators = ",";
  // What the target checked of a refused input, for the replay's report.
  const char* refused_note = "record unchanged";
};

struct Registration {
  explicit Registration(const Target& target);
};

// Reports a property that does not hold, keeps the input and ends the run.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

// A private folder for the run (removed at exit) and a path in it.
const std::string& WorkFolder();
std::string WorkPath(std::string_view name);
// Writes a whole file; false when it cannot.
bool WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

}  // namespace fuzz

#define V9_FUZZ_CHECK(cond, what)                               \
  do {                                                          \
    if (!(cond)) ::fuzz::Fail(__FILE__, __LINE__, (what));      \
  } while (0)

#define V9_FUZZ_TARGET(...) static const ::fuzz::Registration v9_fuzz_registration{::fuzz::Target{__VA_ARGS__}}
