#pragma once
// The alarm sub-code table: the texts of an alarm's sub-codes, from the
// installed file "V9_MN2AL<language>.TBL" (file identifier 1050). A text
// file: a first line that is skipped, then rows of three tab-separated
// fields, alarm code, sub-code (C integer literals: decimal, 0x hexadecimal)
// and text.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CTrgAlarmTable {
 public:
  static constexpr std::size_t kMaxRows = 255;
  // A row's text keeps at most this many bytes (the callers' text fields hold one more).
  static constexpr std::size_t kTextMax = 40;

  struct Row {
    std::uint8_t alarm = 0;
    std::uint16_t sub_code = 0;
    std::string text;
  };

  // The rows of a file's content, closed by a row 0, 0, "". A row is kept
  // when its line has at least two fields, both whole numbers, and the low
  // byte of the alarm code lies in 1..47.
  static std::vector<Row> Parse(std::string_view content);

  // The text of the sub-code of the alarm: among the rows that follow the
  // first row of that alarm without interruption. Loads the file at the first
  // look-up, and again at later ones while it could not be read.
  bool Lookup(int alarm, int sub_code, std::string& text);
  // Forgets the table (the next look-up reads the file again).
  void Forget();

 private:
  std::mutex mu_;
  bool loaded_ = false;
  std::vector<Row> rows_;
};
