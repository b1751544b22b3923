#pragma once
// The run parameters of the easy-tuning and pattern-operation dialogs: their
// checks and conversions (plain functions), the field table of both kinds of
// amplifier memory, and the fields as the dialogs hold them (read from the
// amplifier, checked on leaving the edit, coloured, written field by field).
//
// Two memories carry the run parameters: the extended parameters PA1 20-23,
// 37, 38 (memory kind 0x21, 6-byte items: a flag byte whose high nibble is
// the number of decimals, then 10 BCD digits) and the older P35, P36, P84-P86
// (memory kind 3, 5-byte items with 8 BCD digits).
//
//   std::string t = "5";
//   CheckEasyInput(t, 5, 3, 0, 9999);   // 0, t == "5.000"
//
// Threads: user-interface thread only.
#include <array>
#include <cstdint>
#include <string>

#include "monitor/onc_trial_dlg.h"

// 0 valid (the text becomes its normal form), 1 invalid (the text stays).
int CheckEasyInput(std::string& text, int width, int decimals, long long min, long long max);
// An item of memory kind 3 (5 bytes) or 0x21 (6 bytes) as its display text.
void EasyParamText(const std::uint8_t* item5, std::string& out);
void EasyParam2Text(const std::uint8_t* item6, std::string& out);
// A normal-form text as the BCD bytes of an item (8 or 10 digits, the point dropped).
void EasyTextToBcd4(const std::string& text, std::uint8_t* out4);
void EasyTextToBcd5(const std::string& text, std::uint8_t* out5);
// `value` / 10^decimals as a fixed-point text ("-0.05" for -5 with 2 decimals).
void FormatScaledValue(std::string& out, int decimals, long long value);

// One run parameter: its number as the BCD byte the requests carry, its
// check values and the flag byte a write gives it.
struct EasyFieldDef {
  std::uint8_t number;
  int width, decimals;
  long long min, max;
  std::uint8_t flag;
  bool direction;  // the direction combo (0 to 2), no check
};
// In the order of the write: acceleration, deceleration, stroke, speed,
// timer, and (extended memory only) the direction.
constexpr int kEasyFieldCount2 = 6, kEasyFieldCount = 5;
extern const EasyFieldDef kEasyFields2[kEasyFieldCount2];  // memory kind 0x21
extern const EasyFieldDef kEasyFields[kEasyFieldCount];    // memory kind 3

// The run parameters of one dialog, on the controls it gives them.
class EasyParamFields {
 public:
  // `extended`: memory kind 0x21 with the direction; `controls` in table order.
  EasyParamFields(COncTrialDrvDlg* dlg, bool extended, const int* controls);

  struct Field {
    const EasyFieldDef* def = nullptr;
    int control = 0;
    std::array<std::uint8_t, 6> item{};  // 5 bytes used for memory kind 3
    std::string amp_text;                // as last read from or written to the amplifier
    std::uint8_t red = 0, green = 0, blue = 0;
    // The input was refused: the write stops here instead of sending it.
    bool invalid = false;
  };

  int Count() const { return count_; }
  Field& At(int i) { return fields_[static_cast<std::size_t>(i)]; }
  // The field on control `id`, null when none.
  Field* ByControl(int id);
  bool Extended() const { return extended_; }

  void ResetColours();
  // Fills the direction combo with its three entries.
  void FillDirections();
  // Reads both sets from the amplifier into the controls: 0 or the status of
  // the first failed read (the caller shows it).
  int Read();
  // The focus left control `id`: check, colour, keep the item bytes.
  void Leave(int id);
  // Writes every changed or refused field in table order, stopping at the
  // first failure; true when all went out (13137 is shown then).
  bool Write();
  // The text colour of control `id` (0x00BBGGRR), or -1 when it is no field.
  long Colour(int id) const;

 private:
  void Show(Field& f, const std::string& text);
  void SelectDirection(const std::string& text);
  void Focus(const Field& f, bool select_all);

  COncTrialDrvDlg* dlg_;
  bool extended_;
  int count_;
  std::array<Field, kEasyFieldCount2> fields_{};
};

// The words of the easy status block as the dialogs show them (the scalings
// of both memories); `extended`: the 20-byte block of memory kind 0x21's
// dialogs, else the 10-byte one.
struct EasyStatusView {
  std::uint8_t end_flags = 0;
  std::uint8_t op_flags = 0;
  int runs = 0;      // back-and-forth runs (the 20-byte block counts halves: halved)
  int run_byte = 0;  // the runs byte as it stands
  int gain = 0;
  std::string inertia, thermal, accel, time3, torque;
};
EasyStatusView DecodeEasyStatus(const std::uint8_t* block, bool extended);

// The text of an end-flags value: bit 0 `ng1`, bit 1 `ng2`, bit 2 `ng3`
// (0: that bit reports as done), else `done`; 0 for flags 0 (running).
int EasyEndText(std::uint8_t flags, int ng1, int ng2, int ng3, int done);

// The gain indicator's frame: the change since the start about `middle`, clamped to 0 .. 2 middle.
int EasyGainFrame(int gain, int start_gain, int middle);
