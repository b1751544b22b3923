#pragma once
// What several targets share: a private program folder with the installed
// tables, and record comparisons.
#include <cstddef>
#include <cstring>
#include <string>

namespace fuzz {

// A program folder in the work folder holding copies of the build's installed
// tables and language modules (Japanese chosen), made the program folder, with
// a private runtime folder. The language chooser reports instead of ending the run.
void InstallProgramFolder();
// The path of a file in that program folder.
std::string ProgramPath(const std::string& name);

// The bytes of a packed record with its three shared progress cells (total,
// done, cancel: they move while a read runs, whatever its outcome) zeroed.
template <typename R>
std::string RecordBytes(const R& r) {
  std::string bytes(reinterpret_cast<const char*>(&r), sizeof r);
  std::memset(bytes.data() + offsetof(R, ProgressTotal), 0, 12);
  return bytes;
}

// Whether two packed records are the same but for their progress cells, as
// RecordBytes compares them, without copying them.
template <typename R>
bool SameRecord(const R& a, const R& b) {
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  const std::size_t cells = offsetof(R, ProgressTotal);
  return std::memcmp(x, y, cells) == 0 && std::memcmp(x + cells + 12, y + cells + 12, sizeof(R) - cells - 12) == 0;
}

// Drops every CR of a text field: a file's comment has LF line ends, and a CR
// of its own (alone, or before CR LF) is not kept by its writer.
template <std::size_t W>
void DropCarriageReturns(char (&field)[W]) {
  std::size_t to = 0;
  for (std::size_t from = 0; from < W; ++from)
    if (field[from] != '\r') field[to++] = field[from];
  while (to < W) field[to++] = 0;
}

// Whether a text field holds its NUL within its width.
template <std::size_t W>
bool Terminated(const char (&field)[W]) {
  return ::memchr(field, 0, W) != nullptr;
}

// Whether `back` is `read` as a writer that keeps `decimals` decimals gives it
// back: within one unit of the last decimal kept, as the value texts cut
// rather than round (infinities and NaN come back as themselves).
bool SameRounded(double read, double back, int decimals);

// The first byte offset where two strings of bytes differ, as text for a report.
std::string FirstDifference(const std::string& a, const std::string& b);

}  // namespace fuzz
