#pragma once
// What a headless run of the shell tells its caller: one line per event on
// standard output, in UTF-8 (texts of the system are CP932 inside). Line
// breaks and tabs inside a text are written as \n and \t, so every event is
// one line.
#include <string>
#include <string_view>

namespace motiq {

class Transcript {
 public:
  // Off: nothing is written (a run with a presentation).
  void SetOn(bool on) { on_ = on; }
  bool On() const { return on_; }
  // Writes `line` (CP932) followed by a line break.
  void Line(std::string_view cp932_line);

  // A CP932 text as one UTF-8 line piece; bytes that are no CP932 become \xNN.
  static std::string Show(std::string_view cp932);

 private:
  bool on_ = false;
};

Transcript& Out();

}  // namespace motiq
