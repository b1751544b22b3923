/*
 * Turns the text of a script line into a command word, its argument, and checked numbers or
 * answers. The functions keep no state between calls and report bad input through nullopt or -1,
 * leaving it to the caller to end the script. Numbers are accepted only when the whole word was
 * read and the value fits.
 */
#include "platform/loader/script_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "platform/fw/dialog.h"
#include "platform/loader/headless_backend.h"
#include "platform/win/codepage.h"

namespace motiq {

namespace {

struct Named {
  const char* name;
  int value;
};
// Searched from the top in both directions, name to value and value to name.
constexpr Named kAnswers[] = {{"IDOK", fw::IDOK},     {"IDCANCEL", fw::IDCANCEL}, {"IDABORT", fw::IDABORT},
                              {"IDRETRY", fw::IDRETRY}, {"IDIGNORE", fw::IDIGNORE}, {"IDYES", fw::IDYES},
                              {"IDNO", fw::IDNO}, {"RUN", kAnswerRun}};

// strtoul and its kin take blanks and a sign in front of the digits and wrap
// what does not fit: a script's number starts with its digits, and every
// character of the word is read.
bool StartsWithDigit(const std::string& word) { return !word.empty() && word[0] >= '0' && word[0] <= '9'; }

}  // namespace

std::optional<ScriptLine> SplitScriptLine(std::string raw) {
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  std::istringstream words(raw);
  ScriptLine line;
  // Reading a word skips leading blanks, so an indented '#' is a comment too. The word is not
  // empty once the read succeeds, which makes command[0] valid.
  if (!(words >> line.command) || line.command[0] == '#') return std::nullopt;
  std::string rest;
  std::getline(words >> std::ws, rest);
  if (!win::TryUtf8ToCp932(rest, line.rest)) line.rest = std::move(rest);
  return line;
}

std::optional<std::uint32_t> ParseCommandId(const std::string& word) {
  if (!StartsWithDigit(word)) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(word.c_str(), &end, 0);
  // Base 0 reads "0x10" as 16 and "010" as 8. The end pointer catches words such as "12x"; errno,
  // cleared above, catches overflow.
  if (errno == ERANGE || *end != '\0' || v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

std::optional<std::uint64_t> ParseMilliseconds(const std::string& word) {
  if (!StartsWithDigit(word)) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(word.c_str(), &end, 10);
  if (errno == ERANGE || *end != '\0') return std::nullopt;
  return static_cast<std::uint64_t>(v);
}

std::uint64_t LaterBy(std::uint64_t now, std::uint64_t ms) {
  const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
  // Compares with the room left, because now + ms could wrap: with 10 left and 50 asked, the
  // result is the last value.
  return ms > last - now ? last : now + ms;
}

int ParseAnswer(const std::string& word) {
  // Skipping two characters lets "YES" match "IDYES"; the prefix test keeps "RUN" from matching as
  // "N".
  for (const Named& n : kAnswers)
    if (word == n.name || (std::strncmp(n.name, "ID", 2) == 0 && word == n.name + 2)) return n.value;
  // A sign is refused here, so -1 can only mean failure.
  if (!StartsWithDigit(word)) return -1;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (errno == ERANGE || *end != '\0' || v > std::numeric_limits<int>::max()) return -1;
  return static_cast<int>(v);
}

const char* AnswerName(int answer) {
  for (const Named& n : kAnswers)
    if (n.value == answer) return n.name;
  return "?";
}

}  // namespace motiq
