#include "link/files/file_kinds.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "link/core/status.h"
#include "link/files/text_files.h"
#include "platform/win/paths.h"

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// One comma-separated token: leading blanks skipped; none for an empty field,
// a control character before the token, or a token of `max_len` characters or
// more (the target is then empty). The token ends at a comma or at a character
// below "!". Returns where the next token starts.
std::size_t Token(std::string_view s, std::size_t pos, std::string& out, std::size_t max_len) {
  out.clear();
  if (pos == kNone) return kNone;
  while (pos < s.size() && static_cast<unsigned char>(s[pos]) < '!') {
    if (IsControl(static_cast<unsigned char>(s[pos]))) return kNone;
    ++pos;
  }
  if (pos >= s.size() || s[pos] == ',') return kNone;
  while (pos < s.size() && s[pos] != ',' && static_cast<unsigned char>(s[pos]) >= '!') {
    out += s[pos++];
    if (out.size() >= max_len) {
      out.clear();
      return kNone;
    }
  }
  while (pos < s.size() && s[pos] != ',') {
    if (IsControl(static_cast<unsigned char>(s[pos]))) return pos;
    ++pos;
  }
  return pos < s.size() ? pos + 1 : pos;
}

struct VersionTag {
  std::mutex mutex;
  std::string tag;
};
VersionTag& Version() {
  static VersionTag* v = new VersionTag;
  return *v;
}

OncStatus CheckFile(std::string_view path, std::int32_t& kind, std::int32_t& model_kind, std::int32_t& code,
                    std::string& station, std::uint32_t* identity) {
  if (path.size() < 5) return kOncWrongKind;
  kind = kPrdKindNone;
  model_kind = 0;
  code = 0;

  kind = PrdFileKind_Of(path);
  if (kind == kPrdKindNone) return kOncWrongKind;

  std::FILE* f = win::OpenFile(path, "rt");
  if (f == nullptr) return kOncFileError;
  std::string line;
  line.resize(kPrdHeaderLineMax + 1);
  const bool got = std::fgets(line.data(), static_cast<int>(line.size()), f) != nullptr;
  std::fclose(f);
  if (!got) {
    model_kind = kPrdModelEmptyFile;
    return kOncSuccess;
  }
  line.resize(std::char_traits<char>::length(line.c_str()));
  // The line ends at its line break; a longer line is read only as far as the limit.
  const auto eol = line.find_first_of("\r\n");
  if (eol != std::string::npos) line.resize(eol);

  std::string word;
  std::size_t pos = Token(line, 0, word, 64);
  if (word != "SERVO") return kOncWrongKind;
  if (kind == kPrdKindSET || kind == kPrdKindCON || kind == kPrdKindCSV) return kOncSuccess;

  OncStatus status = kOncSuccess;
  pos = Token(line, pos, word, 64);
  if (word == "ROR") {
    model_kind = 1;
  } else if (word == "LIN") {
    model_kind = 2;
  } else if (word == "VEL") {
    model_kind = 0;
  } else if (word == "ETC") {
    model_kind = 3;
  } else {
    status = kOncWrongKind;
  }

  // The station text is bounded: a longer third field is no station.
  const std::size_t third = pos;
  std::string field;
  // A set saved without a station writes a blank third field followed by the
  // rest of the header: that is an empty station, not a missing one, or such a
  // file could never be opened again.
  std::size_t blank_end = third;
  while (blank_end != kNone && blank_end < line.size() && line[blank_end] == ' ') ++blank_end;
  if (blank_end != kNone && blank_end < line.size() && line[blank_end] == ',') {
    pos = blank_end + 1;
  } else {
    pos = Token(line, pos, field, kPrdStationTextMax + 1);
    if (pos == kNone && field.empty()) {
      station.clear();
      return kOncWrongKind;
    }
  }
  station = field;

  // The fields from the third on, counted from 0; empty ones count too, and
  // a quoted field keeps what follows its closing quote.
  std::vector<std::string> fields;
  for (const PrdCsvField& f : PrdCsv_Fields(std::string_view(line).substr(third), ""))
    fields.push_back(f.quoted ? f.text + std::string(f.after) : f.text);
  if (identity != nullptr) {
    const std::size_t index = kind == kPrdKindV9L ? 7 : 6;
    if (fields.size() > index && !fields[index].empty())
      *identity = static_cast<std::uint32_t>(std::strtoul(fields[index].c_str(), nullptr, 16));
  }

  // Field 20: the eighteenth from the third.
  if (fields.size() >= 18) {
    code = std::atoi(fields[17].c_str());
    if (code < 0 || code > 9) status = kOncWrongKind;
  }
  return status;
}

}  // namespace

PrdFileKind PrdFileKind_Of(std::string_view path) {
  if (path.size() < 4) return kPrdKindNone;
  static constexpr const char* kExtensions[] = {".V9P", ".SYP", ".V9L", ".SET", ".CON", ".CSV", ".V9S", ".V9V"};
  const std::string_view ext = path.substr(path.size() - 4);
  for (int k = 0; k < 8; ++k) {
    bool same = true;
    for (int i = 0; i < 4 && same; ++i) {
      char c = ext[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = c == kExtensions[k][i];
    }
    if (same) return static_cast<PrdFileKind>(k);
  }
  return kPrdKindNone;
}

std::int16_t srvPrd_File_Chk(std::string_view path, std::int32_t& kind, std::int32_t& model_kind, std::int32_t& code,
                             std::string& station, std::uint32_t* identity) {
  return OncSigned(CheckFile(path, kind, model_kind, code, station, identity));
}

void srvPrd_Version_Set(std::string_view version) {
  std::size_t end = version.size();
  const auto first = version.find('.');
  if (first != std::string_view::npos) {
    const auto second = version.find('.', first + 1);
    if (second != std::string_view::npos) end = second;
  }
  std::string tag = "Vs-V" + std::string(version.substr(0, end));
  if (tag.size() > kPrdVersionTagMax) tag.resize(kPrdVersionTagMax);
  VersionTag& v = Version();
  std::lock_guard lock(v.mutex);
  v.tag = tag;
}

void srvPrd_Version_Rd(std::string& tag) {
  VersionTag& v = Version();
  std::lock_guard lock(v.mutex);
  tag = v.tag;
}
