/*
 * Turns the amplifier's raw answers into the counts, flags, places and texts that the monitor
 * pages show, with no window and no link of its own. The functions work from their arguments, the
 * constant tables here and the text resources, and keep no state between calls. The history decode
 * ties several of them together: it walks the blocks entry by entry, formats fields through the
 * small text helpers and hands the matching sub-code back through the current-alarm argument. Byte
 * order differs by page: history words come low byte first, IQ words high byte first.
 */
#include "monitor/mnt2_decode.h"

#include <cstdio>
#include <cstring>

#include "link/core/bcd.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "uikit/uie_settings.h"

namespace {

// Copies a text into a fixed field, cut on a character boundary.
template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  // N - 1 keeps one byte for the terminator. Code page 932 mixes one-byte and two-byte characters,
  // so a cut at a fixed byte could leave half a character at the end.
  const std::size_t n = win::Cp932SafePrefix(text, N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The pattern comes from a text resource, so its conversions must match the argument: one long
// here. snprintf cuts a longer result to 127 bytes.
std::string Format(int text_id, long a) {
  const std::string format = fw::LoadString(text_id);
  char out[128];
  std::snprintf(out, sizeof out, format.c_str(), a);
  return out;
}
// The resource must take two longs in the order given; Mnt2FormatMotorTime passes minutes, then
// seconds.
std::string Format(int text_id, long a, long b) {
  const std::string format = fw::LoadString(text_id);
  char out[128];
  std::snprintf(out, sizeof out, format.c_str(), a, b);
  return out;
}

// Low byte first: the bytes 34 12 (hex) give 0x1234.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// ---- Input/output page ---------------------------------------------------------------------

Mnt2IoCounts Mnt2SignalCounts(int model_kind, int interface_type, bool option) {
  // Entries by model kind x 10 + interface type that are not 32: inputs
  // without and with the option, outputs without and with it.
  struct Row {
    int index, in0, in1, out0, out1;
  };
  // The first row is kind 0 with type 0: 8 inputs and 5 outputs, or 24 and 21 with the option. A
  // pair without a row, such as 12 or 22, keeps the default 32 of each.
  static constexpr Row kRows[] = {
      {0, 8, 24, 5, 21},    {1, 5, 7, 2, 2},      {2, 6, 8, 2, 12},     {3, 5, 7, 2, 2},
      {10, 21, 32, 10, 32}, {11, 21, 32, 10, 32}, {13, 21, 32, 10, 32}, {20, 21, 32, 5, 32},
      {21, 5, 19, 2, 16},   {23, 5, 19, 2, 16},
  };
  Mnt2IoCounts c;
  // The tables hold model kinds 0 to 2 and interface types 0 to 9; others have all 32.
  if (model_kind < 0 || model_kind > 2 || interface_type < 0 || interface_type > 9) return c;
  // The index is unique only because the check above holds the type below 10; type 10 of kind 0
  // would otherwise land on type 0 of kind 1.
  const int index = interface_type + 10 * model_kind;
  for (const Row& r : kRows)
    if (r.index == index) {
      c.inputs = option ? r.in1 : r.in0;
      c.outputs = option ? r.out1 : r.out0;
    }
  return c;
}

bool Mnt2SignalPresent(bool input, int n, const Mnt2IoCounts& counts, int interface_type, bool option) {
  if (n < 1 || n > 32) return false;
  if (n - 1 < (input ? counts.inputs : counts.outputs)) return true;
  // These signals lie beyond the count. With 24 inputs and 21 outputs, inputs 25 to 30 and outputs
  // 22 to 31 are absent, while inputs 31 and 32 and output 32 are present.
  return option && interface_type == 0 && (input ? n >= 31 : n == 32);
}

// Inputs fill bytes 2 to 5 and outputs bytes 6 to 9, lowest bit first: input 10 is bit 1 of byte
// 3, output 32 is bit 7 of byte 9. A null answer or a number out of range reads as off.
bool Mnt2SignalOn(const std::uint8_t* answer, bool input, int n) {
  if (!answer || n < 1 || n > 32) return false;
  const std::uint8_t byte = answer[(input ? 2 : 6) + (n - 1) / 8];
  return (byte >> ((n - 1) % 8)) & 1;
}

// Input function 23 gives item 202 and choice 3. The function must not be negative, because the
// remainder would then fall below the first item.
void Mnt2FunctionChoice(bool input, int function, int& item, int& choice) {
  item = (input ? 199 : 249) + function % 10;
  choice = function / 10 + 1;
}

// ---- Status page --------------------------------------------------------------------------

const int kMnt2StatusChannel[kMnt2StatusSlots] = {48, 49, 18, 32, 22, 19, 1,  0,  2,  21, 33,  34,  35,  36,  37,  38,
                                                  39, 40, 27, 28, 24, 23, 41, 42, 43, 44, 255, 255, 255, 255, 255, 255};

Mnt2StatusLayout Mnt2StatusLayoutOf(int interface_type) {
  if (interface_type == 1 || interface_type == 3) return kMnt2LayoutA;
  if (interface_type == 2) return kMnt2LayoutB;
  return kMnt2LayoutC;
}

int Mnt2StatusPosition(Mnt2StatusLayout layout, int slot) {
  // Places of slots 0 to 25 in layouts A, B and C (0: not shown).
  static constexpr int kPlaces[3][26] = {
      {1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 19, 20, 21, 22, 23, 24, 25, 26},
      {1, 2, 3, 5, 4, 6, 7, 8, 9, 0, 10, 0, 11, 12, 13, 14, 0, 0, 15, 16, 19, 20, 21, 22, 23, 24},
      {1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26},
  };
  // Slots 26 to 31 have channel 255 and no column in kPlaces, so they must be turned away before
  // the table is read.
  if (slot < 0 || slot >= 26 || layout < kMnt2LayoutA || layout > kMnt2LayoutC) return 0;
  return kPlaces[layout][slot];
}

Mnt2PositioningVariant Mnt2PositioningVariantOf(const std::uint8_t* cond) {
  using namespace qli_rec;
  const std::uint8_t kind = cond[kCondModelKind], amp_kind = cond[kCondAmpKind];
  // This test comes first, so an amplifier that passes it gets variant A even when its kinds would
  // also fit B.
  if (SecondLayout(kind, amp_kind, cond[kCondOptionBits])) return kMnt2PositioningA;
  if ((kind == 0 && amp_kind == 0) || kind == 2) return kMnt2PositioningB;
  return kMnt2PositioningNone;
}

std::string Mnt2BcdValueText(const std::uint8_t* value, int width) {
  double v = 0;
  // A value that cannot be converted gives an empty text, which keeps it distinct from a real
  // zero.
  if (srvPrd_Bcd_to_Double(value, width, v) != 0) return {};
  std::string text;
  srvUieDoubleToText(v, value[0] >> 4, text);
  return text;
}

// With byte 2 at 0 only the feedback and execution texts are filled; the rest stay empty. Variant
// A has two more values at 19 and 23, which moves the feedback from byte 20 to 28 and the
// execution byte from 34 to 42. Any other variant is read with the shorter layout.
Mnt2PositioningTexts Mnt2DecodePositioning(const std::uint8_t* a, Mnt2PositioningVariant variant) {
  Mnt2PositioningTexts t;
  const bool full = variant == kMnt2PositioningA;
  const std::uint8_t flags = a[3];
  char hex[8];
  if (a[2] != 0) {
    // 0xFF is not a pair of BCD digits, so it is caught before the conversion.
    if (a[2] == 0xFF) {
      t.address = "ff";
    } else {
      const std::uint8_t bcd[2] = {0, a[2]};
      srvPrd_Bcd_to_Str(bcd, 2, t.address);
    }
    t.method = fw::LoadString((flags & 0x01) ? mqd9::IDS_MNT2_METHOD_INC : mqd9::IDS_MNT2_METHOD_ABS);
    // Bit 1 wins over bit 2 when both are set. The last test also covers bit 3, so bit 3 alone
    // leaves the text empty.
    if (flags & 0x02) t.step = fw::LoadString(mqd9::IDS_MNT2_STEP_CONTINUE);
    else if (flags & 0x04) t.step = fw::LoadString(mqd9::IDS_MNT2_STEP_CYCLE_END);
    else if ((flags & 0x0E) == 0) t.step = fw::LoadString(mqd9::IDS_MNT2_STEP_NONE);
    // The width counts digits, two to a byte after the flag byte: 10 digits take bytes 4 to 9, 6
    // digits take bytes 10 to 13.
    t.stop_position = Mnt2BcdValueText(a + 4, 10);
    t.speed = Mnt2BcdValueText(a + 10, 6);
    t.stop_timer = Mnt2BcdValueText(a + 14, 6);
    if (full) {
      t.accel = Mnt2BcdValueText(a + 19, 6);
      t.decel = Mnt2BcdValueText(a + 23, 6);
    }
    // Without bit 4 both the M code and its timing stay empty, so a zero in byte 18 is not shown
    // as a code.
    if (flags & 0x10) {
      std::snprintf(hex, sizeof hex, "%02x", a[18]);
      t.m_code = hex;
      t.timing = fw::LoadString((flags & 0x20) ? mqd9::IDS_MNT2_TIMING_MA : mqd9::IDS_MNT2_TIMING_MW);
    }
  }
  t.feedback = Mnt2BcdValueText(a + (full ? 28 : 20), 10);
  std::snprintf(hex, sizeof hex, "%02x", a[full ? 42 : 34]);
  t.execution = hex;
  return t;
}

// ---- Alarm-history page -----------------------------------------------------------------------

std::string Mnt2AlarmName(int code) {
  if (code >= 0 && code <= 47) {
    std::string name = fw::LoadString(mqd9::IDS_ALARM_NAME_BASE + code);
    return name.empty() ? "??" : name;
  }
  // The history passes codes of one byte, so 48 to 255 end here: code 50 becomes "0x32".
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(code));
  return text;
}

std::string Mnt2SubCodeText(std::uint16_t sub_code) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(sub_code));
  return text;
}

std::string Mnt2HoursText(std::uint32_t hours) { return Format(mqd9::IDS_MNT2_HOURS, static_cast<long>(hours)); }

std::string Mnt2FormatMotorTime(std::uint16_t value, std::uint32_t& hours, std::uint32_t& minutes,
                                std::uint32_t& seconds, std::uint32_t& rest) {
  // All four outputs are set on both paths. 0x8005 gives 5 hours; 125 gives 2 minutes 5 seconds;
  // 45 gives seconds alone. The second form leaves hours at 0 even for its largest value, 32767,
  // which is 546 minutes 7 seconds.
  rest = 0;
  if (value & 0x8000) {
    hours = value - 0x8000u;
    minutes = seconds = 0;
    return Format(mqd9::IDS_MNT2_HOURS, static_cast<long>(hours));
  }
  hours = 0;
  minutes = value / 60u;
  seconds = value % 60u;
  if (minutes != 0)
    return Format(mqd9::IDS_MNT2_MINUTES_SECONDS, static_cast<long>(minutes), static_cast<long>(seconds));
  return Format(mqd9::IDS_MNT2_SECONDS, static_cast<long>(seconds));
}

void Mnt2DecodeHistory(const Mnt2HistoryBlocks& blocks, const SMnt2Channel_Data (&channels)[kMnt2AlarmChannels],
                       SMnt2AlarmHisTable_Data& table, Mnt2CurrentAlarm& current) {
  table = SMnt2AlarmHisTable_Data{};
  for (int b = 0; b < kMnt2HistoryBlocks; ++b) {
    for (int j = 0; j < 2 && table.nCount < kMnt2HistoryRows; ++j) {
      const std::uint8_t* e = blocks[b] + 2 + 32 * j;
      // The break leaves this block only; the next block is still decoded. An entry with code 0
      // but a non-zero second byte counts as a row.
      if (e[0] == 0 && e[1] == 0) break;
      SMnt2AlarmHis_Data& row = table.rows[table.nCount];
      row.wCode = e[0];
      Put(row.szName, Mnt2AlarmName(e[0]));
      row.dwMainHours = U16(e + 2);
      Put(row.szMainHours, Mnt2HoursText(row.dwMainHours));
      row.dwControlHours = U16(e + 4);
      Put(row.szControlHours, Mnt2HoursText(row.dwControlHours));
      row.dwMotorTime = U16(e + 6);
      Put(row.szMotorTime, Mnt2FormatMotorTime(U16(e + 6), row.dwMotorHours, row.dwMotorMinutes,
                                               row.dwMotorSeconds, row.dwMotorRest));
      for (int k = 0; k < 9; ++k) {
        // The first seven values are signed, so 0xFFFF becomes -1, and the eighth is unsigned. The
        // ninth is 32 bits with the high word first: bytes 01 00 02 00 give 0x00010002.
        std::int32_t raw = 0;
        if (k < 7) raw = static_cast<std::int16_t>(U16(e + 8 + 2 * k));
        else if (k == 7) raw = U16(e + 22);
        else raw = static_cast<std::int32_t>((static_cast<std::uint32_t>(U16(e + 24)) << 16) | U16(e + 26));
        row.values[k].nRaw = raw;
        Put(row.values[k].szText, Mnt2ValueText(raw, channels[k]));
      }
      row.byControlMode = e[28];
      row.byMode = e[29];
      // The two mode bytes go in at offsets 2 and 3, where an answer has its data, behind zeros in
      // place of the status bytes.
      const std::uint8_t sequence[4] = {0, 0, e[28], e[29]};
      char state[kTrgTextSize] = {}, mode[kTrgTextSize] = {}, third[kTrgTextSize] = {};
      getSqMonitor2(sequence, state, mode, third);
      Put(row.szControlMode, state);
      Put(row.szMode, mode);
      Put(row.szThird, third);
      const std::uint16_t sub = U16(e + 30);
      Put(row.szSubCode, Mnt2SubCodeText(sub));
      char description[kTrgTextSize] = {};
      getSubCode2(e[0], sub, description);
      Put(row.szSubCodeText, description);
      // Only the first row of the current alarm's code gives its sub-code.
      if (current.code != 0 && current.code == row.wCode) {
        current.sub_code = row.szSubCode;
        current.description = row.szSubCodeText;
        // The zero ends the search, so the caller must set the code again before another decode. A
        // code still non-zero afterwards means that no row matched.
        current.code = 0;
      }
      ++table.nCount;
    }
  }
}

// ---- Automatic damping page ------------------------------------------------------------------------

std::string Mnt2DampingStateText(int state) {
  // Negative states join those above 8 on the last text, which keeps the resource number within
  // the nine texts.
  if (state < 0) state = 8;
  return fw::LoadString(mqd9::IDS_MNT2_DAMPING_STATE_BASE + (state > 8 ? 8 : state));
}

std::string Mnt2DampingFrequencyText(std::int32_t tenths) {
  // The limits are 1.0 and 99.9 once divided by ten.
  if (tenths < 10 || tenths > 999) return "---";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
  return text;
}

// ---- IQ area page ----------------------------------------------------------------------------------

void Mnt2IqWordCounts(int model_kind, int& to_controller, int& from_controller) {
  switch (model_kind) {
    case 0: to_controller = 10, from_controller = 6; break;
    case 1:
    case 2: to_controller = 8, from_controller = 8; break;
    // An unknown kind has no words, so a loop over the counts does nothing.
    default: to_controller = 0, from_controller = 0; break;
  }
}

std::uint16_t Mnt2IqWord(const std::uint8_t* answer, bool to_controller, int d) {
  // The second area starts at byte 26, so its word 2 is in bytes 30 and 31. The check below guards
  // the end of the answer, not the border between the areas; d must stay below the count for its
  // direction.
  const int at = 2 + (to_controller ? 0 : 24) + 2 * d;
  if (d < 0 || at + 1 >= kMnt2IqAnswerSize) return 0;
  return static_cast<std::uint16_t>((answer[at] << 8) | answer[at + 1]);
}
