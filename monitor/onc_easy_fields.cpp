/*
 * Turns typed run parameters into the BCD items the amplifier takes, and its items and status
 * words back into display text. EasyParamFields ties these plain functions to a dialog's controls:
 * Read fills the controls and keeps each text as amp_text, Leave checks an edit against its table
 * row, packs the item and marks the field, and Write sends only marked fields. The colour is the
 * state that links them: blue means changed, red refused, and Write goes by these marks rather
 * than comparing again. The status decoders at the end of the conversions touch neither controls
 * nor fields.
 */
#include "monitor/onc_easy_fields.h"

#include <algorithm>
#include <cstring>

#include "monitor/onc_trial_dlg.h"
#include "onc/onc_manager.h"
#include "platform/fw/controls.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

// Limits are in units of the last decimal: the timer's 0 to 5000 with 3 decimals admits 0.000 to
// 5.000. The width counts the point too, so width 5 with 3 decimals leaves one digit before it.
// Row order matters: Read takes the first two rows as set 0, and the direction has to stay last
// because its combo is looked up by that index.
const EasyFieldDef kEasyFields2[kEasyFieldCount2] = {
    {0x37, 7, 1, 0, 999999, 0x30, false},   // PA1 37 acceleration time [ms]
    {0x38, 7, 1, 0, 999999, 0x30, false},   // PA1 38 deceleration time [ms]
    {0x20, 6, 2, 1, 20000, 0x10, false},    // PA1 20 stroke [rev]
    {0x21, 7, 2, 10, 600000, 0x10, false},  // PA1 21 speed [r/min]
    {0x22, 5, 3, 0, 5000, 0x20, false},     // PA1 22 timer [s]
    {0x23, 0, 0, 0, 2, 0x00, true},         // PA1 23 direction
};

// Same order without the direction. Speed, for example, runs from 10.0 to 5000.0, since 100 and
// 50000 are tenths.
const EasyFieldDef kEasyFields[kEasyFieldCount] = {
    {0x35, 5, 3, 0, 9999, 0x30, false},    // P35 acceleration time [s]
    {0x36, 5, 3, 0, 9999, 0x30, false},    // P36 deceleration time [s]
    {0x84, 5, 1, 5, 2000, 0x10, false},    // P84 stroke [rev]
    {0x85, 6, 1, 100, 50000, 0x20, false}, // P85 speed [r/min]
    {0x86, 4, 2, 1, 500, 0x20, false},     // P86 timer [s]
};

namespace {

constexpr std::size_t kEasyInputMax = 19;

// True for an empty string as well, so "5." passes and gets its decimals filled with zeros.
bool EasyAllDigits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digits of BCD bytes as a number's text without leading zeros ("0" for none).
std::string EasyBcdDigits(const std::uint8_t* bcd, int bytes) {
  std::string d;
  for (int i = 0; i < bytes; ++i) {
    // The modulo folds a nibble above 9 back into a digit, so the text holds digits whatever the
    // bytes contain.
    d += static_cast<char>('0' + (bcd[i] >> 4) % 10);
    d += static_cast<char>('0' + (bcd[i] & 0x0F) % 10);
  }
  const auto first = d.find_first_not_of('0');
  return first == std::string::npos ? "0" : d.substr(first);
}

// Places the point by counting from the right: "5000" with 3 decimals gives "5.000", and "5" gives
// "0.005".
std::string EasyWithDecimals(const std::string& digits, int decimals) {
  if (decimals <= 0) return digits;
  const std::size_t d = static_cast<std::size_t>(decimals);
  if (digits.size() > d) return digits.substr(0, digits.size() - d) + "." + digits.substr(digits.size() - d);
  return "0." + std::string(d - digits.size(), '0') + digits;
}

// Right-aligns the digits: "5.000" into 4 bytes becomes "00005000", then 00 00 50 00. If there are
// too many digits, the leading ones are dropped.
void EasyPack(const std::string& text, std::uint8_t* out, int bytes) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;  // the point (and anything else) drops out
  const std::size_t n = static_cast<std::size_t>(bytes) * 2;
  if (digits.size() > n) digits = digits.substr(digits.size() - n);
  digits.insert(0, n - digits.size(), '0');
  for (int i = 0; i < bytes; ++i)
    out[i] = static_cast<std::uint8_t>(((digits[2 * i] - '0') << 4) | (digits[2 * i + 1] - '0'));
}

std::uint16_t EasyWord(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }

void EasyInfo(int text) { srvUieMsgBoxId(static_cast<fw::UINT>(text), fw::MB_OK | fw::MB_ICONINFORMATION); }

}  // namespace

// ---- Checks and conversions -------------------------------------------------------------

int CheckEasyInput(std::string& text, int width, int decimals, long long min, long long max) {
  std::string s = text.substr(0, kEasyInputMax);
  // An empty edit counts as zero, which is then refused where the minimum is above zero, as for
  // stroke and speed.
  if (s.empty()) s = "0";
  if (!std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) return 1;
  const auto point = s.find('.');
  std::string whole = s.substr(0, point);
  const auto lead = whole.find_first_not_of('0');
  whole = lead == std::string::npos ? "0" : whole.substr(lead);
  // Leading zeros are already gone, so "007" counts as one digit. This bound also keeps the number
  // short enough for stoll below, which would throw on overflow.
  if (s[0] != '.' && static_cast<int>(whole.size()) >= width - decimals) return 1;
  std::string fraction;
  if (decimals > 0) {
    const std::size_t d = static_cast<std::size_t>(decimals);
    if (point == std::string::npos) {
      fraction.assign(d, '0');
    } else {
      fraction = s.substr(point + 1);
      // A second point is no number.
      if (!EasyAllDigits(fraction)) return 1;
      while (fraction.size() > d && fraction.back() == '0') fraction.pop_back();
      // Surplus zeros were stripped just before, so with 3 decimals "1.5000" becomes "1.500" while
      // "1.2345" is refused rather than rounded.
      if (fraction.size() > d) return 1;
      fraction.append(d - fraction.size(), '0');
    }
  }
  // Joining the padded parts gives the value in the limits' units: "5" with 3 decimals becomes "5"
  // and "000", hence 5000.
  const long long scaled = std::stoll(whole + fraction);
  if (scaled < min || scaled > max) return 1;
  text = decimals > 0 ? whole + "." + fraction : whole;
  return 0;
}

void EasyParamText(const std::uint8_t* item, std::string& out) {
  out = EasyWithDecimals(EasyBcdDigits(item + 1, 4), item[0] >> 4);
}

// Skips item[1], the top two of the ten digits. Values within the table's limits have six digits
// at most, so they read back whole.
void EasyParam2Text(const std::uint8_t* item, std::string& out) {
  out = EasyWithDecimals(EasyBcdDigits(item + 2, 4), item[0] >> 4);
}

void EasyTextToBcd4(const std::string& text, std::uint8_t* out) { EasyPack(text, out, 4); }
void EasyTextToBcd5(const std::string& text, std::uint8_t* out) { EasyPack(text, out, 5); }

void FormatScaledValue(std::string& out, int decimals, long long value) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the lowest long long from overflowing.
  const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                                : static_cast<unsigned long long>(value);
  out = (negative ? "-" : "") + EasyWithDecimals(std::to_string(magnitude), decimals);
}

// ---- The status block -------------------------------------------------------------------

EasyStatusView DecodeEasyStatus(const std::uint8_t* b, bool extended) {
  EasyStatusView v;
  v.end_flags = b[0];
  if (extended) {
    v.op_flags = b[1];
    v.run_byte = b[2];
    v.runs = b[2] / 2;
    v.gain = b[3];
    // Words are high byte first, and the scaling is in integers, so fractions are cut off. A word
    // of 64 gives 10, shown as "1.0"; a thermal word of 4096 gives "100".
    FormatScaledValue(v.inertia, 1, EasyWord(b + 4) * 10LL / 64);
    FormatScaledValue(v.thermal, 0, EasyWord(b + 6) * 100LL / 4096);
    FormatScaledValue(v.accel, 1, EasyWord(b + 8));
    // The same word as accel with the point elsewhere: 1500 reads "150.0" there and "1.500" here.
    FormatScaledValue(v.time3, 3, EasyWord(b + 8));
    // The cast makes this word signed, so negative torque keeps its sign; 8191 gives "300.00".
    FormatScaledValue(v.torque, 2, static_cast<std::int16_t>(EasyWord(b + 10)) * 30000LL / 8191);
  } else {
    v.op_flags = b[9];
    v.run_byte = b[1];
    v.runs = b[1];
    v.gain = b[2];
    // The 10-byte block has its own offsets and scales: an inertia word of 256 gives "1.00" and a
    // thermal word of 4096 "100.00". Torque stays empty here.
    FormatScaledValue(v.inertia, 2, EasyWord(b + 3) * 100LL / 256);
    FormatScaledValue(v.thermal, 2, EasyWord(b + 5) * 10000LL / 4096);
    FormatScaledValue(v.accel, 3, EasyWord(b + 7));
    v.time3 = v.accel;
  }
  return v;
}

// The lowest set bit wins, so flags 0x03 give ng1. Any other nonzero value falls through to done.
int EasyEndText(std::uint8_t flags, int ng1, int ng2, int ng3, int done) {
  if (flags == 0) return 0;
  if (flags & 0x01) return ng1;
  if (flags & 0x02) return ng2;
  if ((flags & 0x04) && ng3 != 0) return ng3;
  return done;
}

// With middle 40, a start gain of 10 and a gain of 15 give frame 45; changes beyond 40 either way
// stay on frame 0 or 80.
int EasyGainFrame(int gain, int start_gain, int middle) {
  return std::clamp(gain - start_gain + middle, 0, 2 * middle);
}

// ---- The fields of a dialog -------------------------------------------------------------

EasyParamFields::EasyParamFields(COncTrialDrvDlg* dlg, bool extended, const int* controls)
    : dlg_(dlg), extended_(extended), count_(extended ? kEasyFieldCount2 : kEasyFieldCount) {
  // `controls` must hold an entry for each table row, six when extended and five otherwise.
  for (int i = 0; i < count_; ++i) {
    Field& f = At(i);
    f.def = extended ? &kEasyFields2[i] : &kEasyFields[i];
    f.control = controls[i];
  }
}

EasyParamFields::Field* EasyParamFields::ByControl(int id) {
  for (int i = 0; i < count_; ++i)
    if (At(i).control == id) return &At(i);
  return nullptr;
}

// Clears the marks but leaves item and amp_text, so Write passes over each field until Leave marks
// it again.
void EasyParamFields::ResetColours() {
  for (int i = 0; i < count_; ++i) {
    Field& f = At(i);
    f.red = f.green = f.blue = 0;
    f.invalid = false;
  }
}

void EasyParamFields::FillDirections() {
  if (!extended_) return;
  auto* combo = static_cast<fw::CComboBox*>(dlg_->GetDlgItem(At(kEasyFieldCount2 - 1).control));
  if (!combo) return;
  combo->ResetContent();
  // The entry's index is the value written to the amplifier, so the strings must stay in value
  // order.
  for (int i = 0; i < 3; ++i) combo->AddString(fw::LoadString(mqd9::IDS_EASY_DIRECTION_BASE + i).c_str());
}

void EasyParamFields::SelectDirection(const std::string& text) {
  auto* combo = static_cast<fw::CComboBox*>(dlg_->GetDlgItem(At(kEasyFieldCount2 - 1).control));
  if (!combo) return;
  // Anything but a single digit 0 to 2 clears the selection, and Leave then leaves the field
  // unmarked.
  const int index = text.size() == 1 && text[0] >= '0' && text[0] <= '2' ? text[0] - '0' : -1;
  combo->SetCurSel(index);
}

void EasyParamFields::Show(Field& f, const std::string& text) {
  if (f.def->direction) {
    SelectDirection(text);
  } else {
    dlg_->SetDlgItemText(f.control, text);
  }
  f.amp_text = text;
  f.red = f.green = f.blue = 0;
  f.invalid = false;
}

int EasyParamFields::Read() {
  const int size = extended_ ? 6 : 5;
  // Set 0: acceleration and deceleration; set 1: the rest.
  const int first[2] = {0, 2};
  const int counts[2] = {2, count_ - 2};
  for (int set = 0; set < 2; ++set) {
    // Sized for the largest reply, set 1 of the extended memory: four items of 6 bytes.
    std::uint8_t data[4 * 6] = {};
    const int result = extended_ ? theOncManager.ReadEasyParam2(set, data) : theOncManager.ReadEasyParam(set, data);
    // When set 1 fails, the fields of set 0 already show their new values.
    if (result != 0) return result;
    for (int k = 0; k < counts[set]; ++k) {
      Field& f = At(first[set] + k);
      std::memcpy(f.item.data(), data + k * size, static_cast<std::size_t>(size));
      std::string text;
      if (extended_) {
        EasyParam2Text(f.item.data(), text);
      } else {
        EasyParamText(f.item.data(), text);
      }
      Show(f, text);
    }
  }
  return 0;
}

void EasyParamFields::Focus(const Field& f, bool select_all) {
  fw::CWnd* w = dlg_->GetDlgItem(f.control);
  if (!w) return;
  w->SetFocus();
  if (select_all) dlg_->SendDlgItemMessage(f.control, fw::EM_SETSEL, 0, -1);
}

void EasyParamFields::Leave(int id) {
  Field* f = ByControl(id);
  if (!f) return;
  if (f->def->direction) {
    auto* combo = static_cast<fw::CComboBox*>(dlg_->GetDlgItem(id));
    const int index = combo ? combo->GetCurSel() : -1;
    if (index < 0) return;  // nothing chosen: nothing to write
    const std::string text = std::to_string(index);
    f->red = 0;
    // Texts are compared, so choosing the amplifier's own value again takes the mark off.
    f->blue = text != f->amp_text ? 255 : 0;
    f->invalid = false;
    f->item.fill(0);
    f->item[0] = f->def->flag;
    EasyTextToBcd5(text, f->item.data() + 1);
    combo->SetCurSel(index);
    return;
  }
  std::string text;
  dlg_->GetDlgItemText(id, text);
  if (text.size() > 20) text.resize(20);
  if (CheckEasyInput(text, f->def->width, f->def->decimals, f->def->min, f->def->max) != 0) {
    if (f->red == 255) return;  // said once already
    // Set before the box opens: the box and Focus move the focus, and a Leave arriving meanwhile
    // must return at the test above instead of opening another box.
    f->red = 255;
    f->blue = 0;
    f->invalid = true;
    EasyInfo(mqd9::IDS_EASY_BAD_INPUT);
    Focus(*f, true);
    return;
  }
  f->red = 0;
  f->blue = text != f->amp_text ? 255 : 0;
  f->invalid = false;
  dlg_->SetDlgItemText(id, text);
  // Rebuilds the whole item, replacing the bytes Read stored. P35 with "5.000" becomes 30 00 00 50
  // 00, and the sixth byte stays zero.
  f->item.fill(0);
  f->item[0] = f->def->flag;
  if (extended_) {
    EasyTextToBcd5(text, f->item.data() + 1);
  } else {
    EasyTextToBcd4(text, f->item.data() + 1);
  }
}

// Stops at the first failure without undoing anything: earlier fields stay written, later ones
// keep their marks for the next call.
bool EasyParamFields::Write() {
  for (int i = 0; i < count_; ++i) {
    Field& f = At(i);
    if (f.red != 255 && f.blue != 255) continue;
    if (f.invalid) {
      // Refused input is not sent for the amplifier to refuse: the write stops here.
      EasyInfo(mqd9::IDS_EASY_BAD_INPUT);
      Focus(f, true);
      return false;
    }
    const int result = extended_ ? theOncManager.WriteEasyParam2(f.def->number, f.item.data())
                                 : theOncManager.WriteEasyParam(f.def->number, f.item.data());
    // Cleared before the result is looked at, so a failed field turns pure red. Red alone still
    // selects it, and the next Write tries it again.
    f.blue = 0;
    if (result != 0) {
      f.red = 255;
      TrialErrorBox(result);
      Focus(f, false);
      return false;
    }
    f.red = 0;
    if (f.def->direction) {
      auto* combo = static_cast<fw::CComboBox*>(dlg_->GetDlgItem(f.control));
      const int index = combo ? combo->GetCurSel() : -1;
      f.amp_text = index >= 0 ? std::to_string(index) : f.amp_text;
      if (combo) combo->SetCurSel(index);
    } else {
      // The sent text becomes the new reference; otherwise the next Leave would mark the field as
      // changed again.
      dlg_->GetDlgItemText(f.control, f.amp_text);
    }
    Focus(f, false);
  }
  EasyInfo(mqd9::IDS_EASY_PARAMS_WRITTEN);
  return true;
}

long EasyParamFields::Colour(int id) const {
  for (int i = 0; i < count_; ++i) {
    const Field& f = fields_[static_cast<std::size_t>(i)];
    if (f.control == id) return static_cast<long>(fw::RGB(f.red, f.green, f.blue));
  }
  // Cannot be mistaken for a colour, as RGB fills only the low three bytes.
  return -1;
}
