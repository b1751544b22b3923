#include "platform/win/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/win/codepage.h"
#include "platform/win/detail/internal.h"
#include "platform/win/paths.h"

namespace win {
namespace {

std::string_view Trim(std::string_view s) {
  // Blanks are never trail bytes, so trimming the bytes is safe.
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// First `c` of a CP932 text that is not the second byte of a double-byte character.
std::size_t FindChar(std::string_view s, char c) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsDbcsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (s[i] == c) return i;
  }
  return std::string_view::npos;
}

enum class Kind { kOther, kSection, kKey };

struct Line {
  std::string text;  // without its line end
  std::string eol;   // "\r\n", "\n", or for the last line "\r" (a CR LF cut short) or ""
  Kind kind = Kind::kOther;
  std::string name;   // section or key name as written
  std::string value;  // key value, trimmed
};

void Classify(Line& line, std::string_view text) {
  std::string_view t = Trim(text);
  line.kind = Kind::kOther;
  if (t.empty() || t.front() == ';') return;
  if (t.front() == '[') {
    std::string_view rest = t.substr(1);
    std::size_t close = FindChar(rest, ']');
    line.kind = Kind::kSection;
    line.name = std::string(Trim(rest.substr(0, close)));
    return;
  }
  std::size_t eq = FindChar(t, '=');
  if (eq == std::string_view::npos) return;
  line.kind = Kind::kKey;
  line.name = std::string(Trim(t.substr(0, eq)));
  line.value = std::string(Trim(t.substr(eq + 1)));
}

void Classify(Line& line) { Classify(line, line.text); }

bool IsEntry(const Line& l) {
  if (l.kind == Kind::kKey) return true;
  std::string_view t = Trim(l.text);
  return l.kind == Kind::kOther && !t.empty() && t.front() != ';';
}

// The file as lines; every line that is not changed is written back byte for byte.
struct Ini {
  std::vector<Line> lines;
  std::string newline = "\r\n";  // the file's own line end; Windows' for a new file

  explicit Ini(std::string_view content) {
    lines.reserve(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
    std::size_t pos = 0;
    bool style_known = false;
    while (pos < content.size()) {
      std::size_t nl = content.find('\n', pos);
      Line line;
      if (nl == std::string_view::npos) {
        line.text = std::string(content.substr(pos));
        // A CR LF cut short after its CR still ends the last line: the CR is
        // not part of its value, and it is written back as it was.
        if (!line.text.empty() && line.text.back() == '\r') {
          line.text.pop_back();
          line.eol = "\r";
        }
        pos = content.size();
      } else {
        std::size_t end = nl;
        line.eol = "\n";
        if (end > pos && content[end - 1] == '\r') {
          --end;
          line.eol = "\r\n";
        }
        line.text = std::string(content.substr(pos, end - pos));
        pos = nl + 1;
        if (!style_known) {
          newline = line.eol;
          style_known = true;
        }
      }
      Classify(line);
      lines.push_back(std::move(line));
    }
    // A byte-order mark is not part of the first section name.
    if (!lines.empty() && lines[0].text.rfind("\xEF\xBB\xBF", 0) == 0)
      Classify(lines[0], std::string_view(lines[0].text).substr(3));
  }

  std::string Text() const {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& eol = lines[i].eol;
      out += lines[i].text;
      // Only the file's last line may go without a full line end; once other
      // lines follow it, it gets one (a CR it ended with becomes CR LF).
      if (i + 1 < lines.size() && (eol.empty() || eol == "\r"))
        out += eol.empty() ? newline : "\r\n";
      else
        out += eol;
    }
    return out;
  }

  // [begin, end) of the first section of that name: begin is the header.
  bool FindSection(std::string_view section, std::size_t& begin, std::size_t& end) const {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind == Kind::kSection && Cp932EqualsNoCase(lines[i].name, section)) {
        begin = i;
        end = i + 1;
        while (end < lines.size() && lines[end].kind != Kind::kSection) ++end;
        return true;
      }
    }
    return false;
  }

  std::ptrdiff_t FindKey(std::size_t begin, std::size_t end, std::string_view key) const {
    for (std::size_t i = begin + 1; i < end; ++i)
      if (lines[i].kind == Kind::kKey && Cp932EqualsNoCase(lines[i].name, key)) return static_cast<std::ptrdiff_t>(i);
    return -1;
  }

  // Index after the last entry of a section (where a new key goes): comments
  // and blank lines that follow it stay after it.
  std::size_t AfterLastEntry(std::size_t begin, std::size_t end) const {
    std::size_t at = begin + 1;
    for (std::size_t i = begin + 1; i < end; ++i)
      if (IsEntry(lines[i])) at = i + 1;
    return at;
  }

  Line Make(std::string text) const {
    Line l;
    l.text = std::move(text);
    l.eol = newline;
    Classify(l);
    return l;
  }

  void Insert(std::size_t at, Line line) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  }

  void AppendSection(std::string_view section) {
    if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Make(""));
    Insert(lines.size(), Make("[" + std::string(section) + "]"));
  }
};

bool Valid(std::string_view s) {
  return s.find('\n') == std::string_view::npos && s.find('\r') == std::string_view::npos;
}

// A name or value that would change the file's structure (a line break, a key
// with '=', a section with ']') is refused rather than written.
bool ValidSection(std::string_view s) { return !s.empty() && Valid(s) && FindChar(s, ']') == std::string_view::npos; }
bool ValidKey(std::string_view s) {
  return !Trim(s).empty() && Valid(s) && FindChar(s, '=') == std::string_view::npos && Trim(s).front() != '[' &&
         Trim(s).front() != ';';
}

std::string ReadContent(std::string_view file) {
  std::string content;
  if (!ReadFile(file, content)) content.clear();
  return content;
}

// Read-modify-write under an exclusive flock on the file itself, held until the
// new file has replaced it. A writer that waited on a file that was replaced
// meanwhile sees another inode under the name and locks the new file instead,
// so no writer works on stale content. Readers need no lock: the rename is atomic.
bool Modify(std::string_view file, const std::function<bool(Ini&)>& change) {
  std::filesystem::path p;
  if (!internal::TryFsPath(file, p)) return false;
  int fd = -1;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      // Nothing to lock yet: a change that leaves an empty file empty creates nothing.
      Ini probe("");
      if (!change(probe)) return true;
      fd = ::open(p.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd < 0) return false;
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd);
        return false;
      }
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(p.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      break;
    ::close(fd);  // replaced (or removed) while we waited
    fd = -1;
  }
  if (fd < 0) return false;
  Ini ini(ReadContent(file));
  bool ok = true;
  if (change(ini)) ok = WriteFileAtomic(file, ini.Text());
  ::close(fd);
  return ok;
}

Ini Load(std::string_view file) { return Ini(ReadContent(file)); }

// A value in one pair of single or double quotes is read without them.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

namespace {

std::string StringOf(const Ini& ini, std::string_view section, std::string_view key, std::string_view def) {
  std::size_t b, e;
  if (!ini.FindSection(section, b, e)) return std::string(Trim(def));
  std::ptrdiff_t k = ini.FindKey(b, e, key);
  if (k < 0) return std::string(Trim(def));
  return std::string(Unquote(ini.lines[static_cast<std::size_t>(k)].value));
}

int IntOf(const Ini& ini, std::string_view section, std::string_view key, int def) {
  std::size_t b, e;
  if (!ini.FindSection(section, b, e)) return def;
  std::ptrdiff_t k = ini.FindKey(b, e, key);
  if (k < 0) return def;
  std::string_view v = Unquote(ini.lines[static_cast<std::size_t>(k)].value);
  if (v.empty()) return def;
  bool negative = false;
  std::size_t i = 0;
  if (v[0] == '-' || v[0] == '+') {
    negative = v[0] == '-';
    ++i;
  }
  // 32-bit wrap on overflow, as the original's conversion does.
  std::uint32_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10u + static_cast<std::uint32_t>(v[i] - '0');
  if (negative) n = 0u - n;
  return static_cast<int>(n);
}

}  // namespace

std::string GetProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view def) {
  return StringOf(Load(file), section, key, def);
}

int GetProfileInt(std::string_view file, std::string_view section, std::string_view key, int def) {
  return IntOf(Load(file), section, key, def);
}

struct ProfileSnapshot::Content {
  Ini ini;
};

ProfileSnapshot::ProfileSnapshot(std::string_view file) : content_(new Content{Load(file)}) {}
ProfileSnapshot::~ProfileSnapshot() = default;

std::string ProfileSnapshot::String(std::string_view section, std::string_view key, std::string_view def) const {
  return StringOf(content_->ini, section, key, def);
}

int ProfileSnapshot::Int(std::string_view section, std::string_view key, int def) const {
  return IntOf(content_->ini, section, key, def);
}

namespace {

bool ValidEntry(std::string_view section, std::string_view key, const std::optional<std::string_view>& value) {
  return ValidSection(section) && ValidKey(key) && (!value || Valid(*value));
}

// The change of one key to a file's lines: false when the file stays as it was.
bool SetKey(Ini& ini, std::string_view section, std::string_view key, const std::optional<std::string_view>& value) {
  const std::string k(Trim(key));
  std::size_t b, e;
  bool has_section = ini.FindSection(section, b, e);
  std::ptrdiff_t at = has_section ? ini.FindKey(b, e, k) : -1;
  if (!value) {
    if (at < 0) return false;
    ini.lines.erase(ini.lines.begin() + at);
    return true;
  }
  if (at >= 0) {
    Line& line = ini.lines[static_cast<std::size_t>(at)];
    if (line.value == Trim(*value)) return false;
    std::string eol = line.eol;
    line = ini.Make(line.name + "=" + std::string(*value));
    line.eol = eol;
    return true;
  }
  if (!has_section) {
    ini.AppendSection(section);
    b = ini.lines.size() - 1;
    e = ini.lines.size();
  }
  ini.Insert(ini.AfterLastEntry(b, e), ini.Make(k + "=" + std::string(*value)));
  return true;
}

}  // namespace

bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::optional<std::string_view> value) {
  if (!ValidEntry(section, key, value)) return false;
  return Modify(file, [&](Ini& ini) { return SetKey(ini, section, key, value); });
}

bool WriteProfileStrings(std::string_view file, const std::vector<ProfileEntry>& entries) {
  auto value = [](const ProfileEntry& entry) {
    return entry.value ? std::optional<std::string_view>(*entry.value) : std::nullopt;
  };
  for (const ProfileEntry& entry : entries)
    if (!ValidEntry(entry.section, entry.key, value(entry))) return false;
  return Modify(file, [&](Ini& ini) {
    bool changed = false;
    for (const ProfileEntry& entry : entries) {
      if (!SetKey(ini, entry.section, entry.key, value(entry))) continue;
      // Each key sees the lines as the file would hold them after the keys
      // before it, read again: the file one write of each would give.
      ini = Ini(ini.Text());
      changed = true;
    }
    return changed;
  });
}

bool WriteProfileInt(std::string_view file, std::string_view section, std::string_view key, int value) {
  return WriteProfileString(file, section, key, std::to_string(value));
}

bool DeleteProfileSection(std::string_view file, std::string_view section) {
  return Modify(file, [&](Ini& ini) {
    std::size_t b, e;
    if (!ini.FindSection(section, b, e)) return false;
    // Comments and blank lines after the last entry stay: they usually head the next section.
    std::size_t last = ini.AfterLastEntry(b, e);
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(b),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(last));
    return true;
  });
}

std::vector<std::pair<std::string, std::string>> GetProfileSection(std::string_view file, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> out;
  Ini ini = Load(file);
  std::size_t b, e;
  if (!ini.FindSection(section, b, e)) return out;
  for (std::size_t i = b + 1; i < e; ++i)
    if (ini.lines[i].kind == Kind::kKey) out.emplace_back(ini.lines[i].name, ini.lines[i].value);
  return out;
}

bool WriteProfileSection(std::string_view file, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
  if (!ValidSection(section)) return false;
  for (const auto& [k, v] : entries)
    if (!ValidKey(k) || !Valid(v)) return false;
  return Modify(file, [&](Ini& ini) {
    std::size_t b, e;
    if (!ini.FindSection(section, b, e)) {
      ini.AppendSection(section);
      b = ini.lines.size() - 1;
      e = ini.lines.size();
    }
    // The entries take the place of the first old one; comments of the section stay.
    std::size_t at = ini.AfterLastEntry(b, e);
    for (std::size_t i = b + 1; i < e; ++i)
      if (ini.lines[i].kind == Kind::kKey) {
        at = i;
        break;
      }
    std::vector<Line> kept;
    for (std::size_t i = b + 1; i < e; ++i) {
      if (i == at) {
        for (const auto& [k, v] : entries) kept.push_back(ini.Make(std::string(Trim(k)) + "=" + v));
      }
      if (ini.lines[i].kind != Kind::kKey) kept.push_back(ini.lines[i]);
    }
    if (at >= e) {
      for (const auto& [k, v] : entries) kept.push_back(ini.Make(std::string(Trim(k)) + "=" + v));
    }
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(b + 1),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(e));
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(b + 1), kept.begin(), kept.end());
    return true;
  });
}

std::vector<std::string> GetProfileSectionNames(std::string_view file) {
  std::vector<std::string> names;
  Ini ini = Load(file);
  for (const Line& l : ini.lines) {
    if (l.kind != Kind::kSection) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || Cp932EqualsNoCase(n, l.name);
    if (!seen) names.push_back(l.name);
  }
  return names;
}

}  // namespace win
