#pragma once
// What the data files, exports and logs that the tool writes as text share:
// the one reader of comma-separated fields that may be quoted (the header
// lines of the parameter and positioning files, the data-file check, the
// setup and connection files), and the one writer of a text file in the text
// mode of the files' Windows origin. The trace, FFT and safety files take the
// same.
#include <string>
#include <string_view>
#include <vector>

// One field of a comma-separated line. A field is quoted when its first
// character after the blanks the reader skips is a double quote: it then runs
// to the closing quote ("" standing for one quote, a comma being text) and on
// to the next comma; an unclosed quote runs to the end of the line.
struct PrdCsvField {
  std::string_view raw;  // the field as the line has it, blanks and quotes included
  bool quoted = false;
  bool closed = true;      // a quoted field's closing quote was there
  std::string text;        // quoted: the text between the quotes; else the raw field
  std::string_view after;  // quoted: what stands between the closing quote and the comma
};

// The fields of a line without its line break: as many as it has commas
// outside quotes, plus one. `blanks` are the characters skipped before a
// field's opening quote (the readers of the files differ there).
std::vector<PrdCsvField> PrdCsv_Fields(std::string_view line, std::string_view blanks = " \t");

// Blanks and TABs around a text removed.
std::string_view PrdCsv_TrimBlanks(std::string_view text);

// Writes a text file as the text mode of the files' origin does: every LF
// becomes CR LF on disk. Atomic (a temporary beside the file, then a rename),
// so a failed write leaves the previous file. False when it cannot be written.
bool PrdTextFile_WriteCrLf(std::string_view path, std::string_view text);

// The lines of a text without their line breaks (LF or CR LF).
std::vector<std::string> PrdText_Lines(std::string_view text);
// The lines of a text file without their line breaks (LF or CR LF); false
// when it cannot be read.
bool PrdTextFile_ReadLines(std::string_view path, std::vector<std::string>& lines);
// Writes the lines through PrdTextFile_WriteCrLf: each ended by CR LF on disk,
// atomically. The setup and connection files are written so.
bool PrdTextFile_WriteLines(std::string_view path, const std::vector<std::string>& lines);
