#pragma once
// The words of one line of a headless script (see script.h): the reading of
// script files, kept apart from running them so that it can be checked on any
// input.
#include <cstdint>
#include <optional>
#include <string>

namespace motiq {

struct ScriptLine {
  std::string command;  // the first word, never empty, never a comment
  std::string rest;     // the rest of the line without its leading blanks, in CP932
};

// The line's words; nullopt for a blank line or a comment ('#'). A CR before
// the line's end goes. Script files are UTF-8, the system's texts CP932: the
// rest is converted when it can be, kept as it is otherwise.
std::optional<ScriptLine> SplitScriptLine(std::string raw);

// A command id of the menu (decimal, 0x hexadecimal or 0 octal, as strtoul
// reads it): nullopt for a word that is not one whole number or does not fit
// an id.
std::optional<std::uint32_t> ParseCommandId(const std::string& word);

// Milliseconds of "advance": a whole decimal number that fits 64 bits.
std::optional<std::uint64_t> ParseMilliseconds(const std::string& word);

// A time that far on from `now`, at most the clock's last millisecond (a long
// advance does not wrap the clock round to before now).
std::uint64_t LaterBy(std::uint64_t now, std::uint64_t ms);

// "IDYES" -> 6 and so on (also without "ID"), "RUN" -> kAnswerRun; a whole
// number that fits an int as it is; -1 when neither.
int ParseAnswer(const std::string& word);
const char* AnswerName(int answer);

}  // namespace motiq
