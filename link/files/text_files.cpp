/*
 * Splits comma-separated lines into fields and carries text files between disk and a vector of
 * lines. Reading loads the whole file and strips the line ends in PrdText_Lines; writing puts "\n"
 * after each line, which PrdTextFile_WriteCrLf expands to CR LF. No state is kept between calls.
 */
#include "link/files/text_files.h"

#include <algorithm>

#include "platform/win/paths.h"

// Blanks are skipped only to find an opening quote; an unquoted field keeps them. With a space as
// blank, the second field of `1, "a""b"x,2` has text `a"b`, after `x` and raw ` "a""b"x`.
std::vector<PrdCsvField> PrdCsv_Fields(std::string_view line, std::string_view blanks) {
  std::vector<PrdCsvField> fields;
  // At most one field more than the line has commas: room for them at once.
  std::size_t commas = 0;
  for (char c : line) commas += c == ',';
  fields.reserve(commas + 1);
  std::size_t start = 0;
  for (;;) {
    PrdCsvField f;
    std::size_t pos = start;
    while (pos < line.size() && blanks.find(line[pos]) != std::string_view::npos) ++pos;
    std::size_t end = pos;
    if (pos < line.size() && line[pos] == '"') {
      f.quoted = true;
      f.closed = false;
      std::size_t i = pos + 1;
      while (i < line.size()) {
        // The text up to the next quote at once.
        const std::size_t quote = std::min(line.find('"', i), line.size());
        f.text.append(line.substr(i, quote - i));
        i = quote;
        if (i == line.size()) break;
        if (i + 1 < line.size() && line[i + 1] == '"') {
          f.text += '"';
          i += 2;
          continue;
        }
        ++i;
        f.closed = true;
        break;
      }
      // An unclosed quote takes the rest of the line, commas included.
      end = f.closed ? line.find(',', i) : std::string_view::npos;
      if (end == std::string_view::npos) end = line.size();
      f.after = line.substr(i, end - i);
    } else {
      end = line.find(',', start);
      if (end == std::string_view::npos) end = line.size();
    }
    f.raw = line.substr(start, end - start);
    if (!f.quoted) f.text = std::string(f.raw);
    fields.push_back(std::move(f));
    // A trailing comma leaves end below the size, so "a," yields a second, empty field; an empty
    // line yields one.
    if (end >= line.size()) break;
    start = end + 1;
  }
  return fields;
}

std::string_view PrdCsv_TrimBlanks(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

// The text must hold bare "\n": an existing "\r\n" would become "\r\r\n".
bool PrdTextFile_WriteCrLf(std::string_view path, std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return win::WriteFileAtomic(path, out);
}

std::vector<std::string> PrdText_Lines(std::string_view data) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line(data.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // A final line end adds no empty line: "a\n" gives one line, "a\n\n" two.
    start = end + 1;
  }
  return lines;
}

bool PrdTextFile_ReadLines(std::string_view path, std::vector<std::string>& lines) {
  std::string data;
  // A failed read leaves the caller's lines untouched.
  if (!win::ReadFile(path, data)) return false;
  lines = PrdText_Lines(data);
  return true;
}

bool PrdTextFile_WriteLines(std::string_view path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += '\n';
  }
  return PrdTextFile_WriteCrLf(path, text);
}
