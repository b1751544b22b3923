// The headless shell's script files: each line's words, the command ids, the
// milliseconds of "advance" and the answers, as the shell reads them before it
// runs anything. What a reader accepts reads the same again from its own text;
// an advance never takes the clock back.
#include <sstream>

#include "fuzz/fuzz.h"
#include "platform/loader/script_line.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Whether a line's argument is one its command understands (the commands
// without an argument take any rest, as the shell ignores it).
bool Understood(const motiq::ScriptLine& line) {
  const std::string& c = line.command;
  const std::string& rest = line.rest;
  if (c == "command" || c == "update") {
    const std::optional<std::uint32_t> id = motiq::ParseCommandId(rest);
    if (id) V9_FUZZ_CHECK(motiq::ParseCommandId(std::to_string(*id)) == id, "a command id reads otherwise again");
    return id.has_value();
  }
  if (c == "advance") {
    const std::optional<std::uint64_t> ms = motiq::ParseMilliseconds(rest);
    if (!ms) return false;
    V9_FUZZ_CHECK(motiq::ParseMilliseconds(std::to_string(*ms)) == ms, "milliseconds read otherwise again");
    for (const std::uint64_t now : {std::uint64_t{0}, std::uint64_t{1} << 40, ~std::uint64_t{0} - 5}) {
      const std::uint64_t later = motiq::LaterBy(now, *ms);
      V9_FUZZ_CHECK(later >= now, "an advance takes the clock back");
      V9_FUZZ_CHECK(later - now == *ms || later == ~std::uint64_t{0}, "an advance moves the clock otherwise");
    }
    return true;
  }
  if (c == "answer" || c == "dialog") {
    const int a = motiq::ParseAnswer(rest);
    V9_FUZZ_CHECK(a >= -1, "an answer reads as a negative number");
    if (a >= 0 && std::string(motiq::AnswerName(a)) == "?")
      V9_FUZZ_CHECK(motiq::ParseAnswer(std::to_string(a)) == a, "a numbered answer reads otherwise again");
    return a >= 0;
  }
  if (c == "call") return !rest.empty();
  for (const char* known : {"echo", "menu", "templates", "documents", "status", "window", "children", "idle",
                            "tool-message", "file", "open", "close"})
    if (c == known) return true;
  return false;
}

int Run(std::string_view input) {
  std::istringstream in{std::string(input)};
  std::string raw;
  int status = 0;
  while (std::getline(in, raw)) {
    const std::optional<motiq::ScriptLine> line = motiq::SplitScriptLine(raw);
    if (!line) continue;
    V9_FUZZ_CHECK(!line->command.empty() && line->command[0] != '#', "a comment or an empty word is a command");
    for (const char ch : line->command) V9_FUZZ_CHECK(!Blank(ch), "a command holds a blank");
    V9_FUZZ_CHECK(line->rest.empty() || !Blank(line->rest[0]), "an argument starts with a blank");
    // The line as a script writes it again splits into the same words.
    const std::optional<motiq::ScriptLine> again =
        motiq::SplitScriptLine(line->command + (line->rest.empty() ? "" : " " + line->rest));
    V9_FUZZ_CHECK(again && again->command == line->command, "a command reads otherwise again");
    if (!Understood(*line)) status = 1;
  }
  return status;
}

std::vector<std::string> Seeds() {
  return {"command 32775\nupdate 0x8007\nadvance 1000\ntool-message\nadvance 600\n",
          "# a comment\n\n  answer IDYES\r\ndialog RUN\nfile cancel\nfile /tmp/a.V9P\ncall upload 1 .V9P\nclose\n",
          "echo テスト\nmenu\nstatus\nwindow\nchildren\nidle\nanswer 6\ndialog CANCEL\n"};
}

}  // namespace

V9_FUZZ_TARGET(.name = "script", .run = Run, .seeds = Seeds, .separators = " \n",
               .refused_note = "no line taken for another");
