/*
 * Turns cursor choices, raw samples and stored settings into what the trace pages show and the
 * graph draws. The cursor kind decides the moved cursor, the length of the channel list and the
 * scroll bar, while a parsed scale gives the factor that sample values, mean and RMS are computed
 * with. The reference overlay keeps its slot arrays itself and hands their addresses to the graph,
 * so Fill has to run before WriteTo. Colour readers and writers meet only in their key names,
 * which must stay the same on both sides. The default-button palette is the one thing kept between
 * calls.
 */
#include "traces/trace_readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/grp_mtq1.h"
#include "uikit/uie_settings.h"

namespace g = ocx::graph;

// ---- Cursor choices

int TraceMovedOfKind(int kind) {
  switch (kind) {
    case kCursorKindVAB:
    case kCursorKindHAB: return kMovedBoth;
    case kCursorKindVA:
    case kCursorKindHA: return kMovedA;
    case kCursorKindVB:
    case kCursorKindHB: return kMovedB;
    default: return -1;
  }
}

// Each count is held to 0..5, so the list never exceeds 10 entries. With 3 analogue and 2 digital
// channels kind 1 lists 5 and kind 4 lists 3; 7 analogue channels would count as 5.
int TraceListedChannels(int kind, int analog, int digital) {
  analog = std::clamp(analog, 0, 5);
  digital = std::clamp(digital, 0, 5);
  return TraceHorizontalKind(kind) ? analog : analog + digital;
}

std::vector<std::string> TraceChannelItems(int count, bool dashed) {
  std::vector<std::string> items;
  for (int i = 1; i <= count; ++i) items.push_back((dashed ? "CH-" : "CH") + std::to_string(i));
  return items;
}

// The pages use the entry index as the cursor kind or moved cursor, so the texts must be added in
// the order of those constants. The loop also relies on the string ids from V_AB to H_B being
// consecutive.
void TraceFillCursorLists(fw::CComboBox* kinds, fw::CComboBox* moved) {
  if (kinds) {
    kinds->ResetContent();
    kinds->AddString(fw::LoadString(mqd9::IDS_TRACE_CURSOR_NONE).c_str());
    for (int id = mqd9::IDS_TRACE_CURSOR_V_AB; id <= mqd9::IDS_TRACE_CURSOR_H_B; ++id)
      kinds->AddString(fw::LoadString(static_cast<fw::UINT>(id)).c_str());
  }
  if (moved) {
    moved->ResetContent();
    for (int id : {mqd9::IDS_TRACE_CURSOR_AB, mqd9::IDS_GRP_PRINT_CURSOR_A, mqd9::IDS_GRP_PRINT_CURSOR_B})
      moved->AddString(fw::LoadString(static_cast<fw::UINT>(id)).c_str());
  }
}

STraceCursorBar TraceCursorBar(int kind, int moved, const STraceCursors& at, int count) {
  STraceCursorBar bar;
  // A bar returned from these two checks still has valid false, which callers must test before
  // using the range.
  if (!TraceVerticalKind(kind) && !TraceHorizontalKind(kind)) return bar;
  if (moved < kMovedBoth || moved > kMovedB) return bar;
  bar.valid = true;
  bar.vertical = TraceVerticalKind(kind);
  const int a = bar.vertical ? at.a : at.ha, b = bar.vertical ? at.b : at.hb;
  // Positions are indices, so the last one is count - 1; an empty trace gives a range of 0 instead
  // of a negative one.
  const int last = bar.vertical ? std::max(0, count - 1) : kTraceHCursorMax;
  // A single-cursor kind moves its own cursor whatever was chosen before.
  if (!TraceMovedChoosable(kind)) moved = TraceMovedOfKind(kind);
  switch (moved) {
    case kMovedBoth:
      // A pair keeps its distance while it moves. With 1000 samples, A at 200 and B at 500, max is
      // 999 - 300 = 699 and the position 200; at 699 the higher cursor just reaches sample 999.
      bar.max = std::max(0, last - std::abs(a - b));
      bar.position = std::min(a, b);
      bar.showA = bar.showB = true;
      break;
    case kMovedA:
      bar.max = last;
      bar.position = a;
      bar.showA = true;
      break;
    default:
      bar.max = last;
      bar.position = b;
      bar.showB = true;
      break;
  }
  return bar;
}

// ---- Values

STraceScale TraceParseScale(const char* text) {
  // "10/4:2" gives factor 2.5 and 2 decimals, "10/4" the same factor and none. Only the first
  // character is tested for "0", so "0.5/2" means no scale as well.
  STraceScale s;
  if (!text || text[0] == '0' || text[0] == '\0') return s;
  const char* slash = std::strchr(text, '/');
  if (!slash) return s;
  const std::string numerator(text, slash);
  const char* colon = std::strchr(slash + 1, ':');
  const std::string denominator = colon ? std::string(slash + 1, colon) : std::string(slash + 1);
  const double den = std::strtod(denominator.c_str(), nullptr);
  // strtod answers 0 for a denominator that is no number, so this check covers that case too and
  // keeps the division below from running with 0.
  if (den == 0) return s;
  s.factor = static_cast<float>(std::strtod(numerator.c_str(), nullptr) / den);
  if (colon) {
    // The decimals are a 16-bit count in the table; a value text has room for nine.
    const long decimals = std::strtol(colon + 1, nullptr, 10);
    // The low 16 bits are read as signed before they are clamped: 12 becomes 9, and 65535 becomes
    // -1 and then 0.
    s.decimals = static_cast<int>(std::clamp<long>(static_cast<std::int16_t>(decimals & 0xFFFF), 0, kTraceMaxDecimals));
  }
  return s;
}

// A signed source with 2 decimals gives 0x8002. The way through the unsigned 16-bit type keeps
// that bit pattern, although the returned number is negative.
std::int16_t TraceDisplayFormat(bool is_signed, int decimals) {
  const int word = (is_signed ? 0x8000 : 0) | (decimals > 0 ? std::min(decimals, kTraceMaxDecimals) : 0);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(word));
}

// The same bits give different values: 0xFFFF is -1 for a signed source and 65535 for an unsigned
// one, before the factor is applied.
float TraceSampleValue(std::uint16_t raw, bool is_signed, float factor) {
  const float r = is_signed ? static_cast<float>(static_cast<std::int16_t>(raw)) : static_cast<float>(raw);
  return r * factor;
}

std::string TraceValueText(double value, int decimals) {
  decimals = std::clamp(decimals, 0, kTraceMaxDecimals);
  // Room for the largest float with every decimal.
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

int TraceMeanAndRms(const std::int16_t* samples, std::uint32_t count, int a, int b, bool is_signed, float factor,
                    const std::uint16_t* gaps, double& mean, double& rms) {
  // The cursors may stand in either order, and both end samples count: 5 and 3 cover the three
  // samples 3, 4 and 5.
  const int lo = std::min(a, b), hi = std::max(a, b);
  // The lower index is tested for a negative value first; only then is the cast of the higher one
  // to unsigned meaningful.
  if (!samples || lo < 0 || static_cast<std::uint32_t>(hi) >= count) return -1;
  double sum = 0, squares = 0;
  int n = 0;
  for (int i = lo; i <= hi; ++i) {
    if (gaps && (gaps[i] & kTraceGapBit)) continue;
    const double v = TraceSampleValue(static_cast<std::uint16_t>(samples[i]), is_signed, factor);
    sum += v;
    squares += v * v;
    ++n;
  }
  // The sums are divided by the samples counted, not by the length of the range. The values 3 and
  // -4 give a mean of -0.5 and an RMS of about 3.54. When nothing was counted, mean and rms keep
  // what the caller had in them, so the answer must be checked first.
  if (n > 0) {
    mean = sum / n;
    rms = std::sqrt(squares / n);
  }
  return n;
}

// Cutting works toward zero on both sides: 1.2349 becomes 1.234 and -1.2349 becomes -1.234.
float TraceCutTime(float ms) { return std::trunc(ms * 1000.0f) / 1000.0f; }

std::string TraceTimeText(float ms, double screen_ms) {
  char text[64];
  // The cut value is still rounded by the format, so 1.2369 is cut to 1.236 and shown as 1.24 on a
  // short screen.
  std::snprintf(text, sizeof text, screen_ms < 1000 ? "%.2f" : "%.0f", static_cast<double>(TraceCutTime(ms)));
  return text;
}

// ---- FFT of a cursor range

int GetFftSize(fw::CWnd* page, int kind, int a, int b) {
  const std::string caption = fw::LoadString(mqd9::IDS_FFT_TITLE);
  const fw::HWND owner = page ? page->m_hWnd : 0;
  // Only a pair of vertical cursors marks a range of samples; for any other kind the user is told
  // to select one.
  if (kind != kCursorKindVAB) {
    fw::ShowMessageBox(owner, fw::LoadString(mqd9::IDS_TRACE_FFT_SELECT_RANGE), caption.c_str(),
                       fw::MB_OK | fw::MB_ICONWARNING, 0);
    return 0;
  }
  if (a < 0 || b < 0) return 0;
  // This is the distance of the cursors, not the number of samples including both ends: cursors at
  // 100 and 1124 give 1024 and so size 1024.
  const int n = std::abs(a - b);
  // Below 32 samples the user decides: yes gives the smallest size, 64, and any other answer means
  // no FFT. From 32 on, 64 is used without asking.
  if (n < 32) {
    const int answer = fw::ShowMessageBox(owner, fw::LoadString(mqd9::IDS_FFT_FEW_SAMPLES_ASK), caption.c_str(),
                                          fw::MB_YESNO | fw::MB_ICONQUESTION, 0);
    return answer == fw::IDYES ? 64 : 0;
  }
  // Takes the smallest power of two that holds the range: 1000 gives 1024, 1025 gives 2048. A
  // distance above 16384 leaves the loop and ends in the message.
  for (int size = 64; size <= 16384; size *= 2)
    if (size >= n) return size;
  fw::ShowMessageBox(owner, fw::LoadString(mqd9::IDS_FFT_TOO_MANY_SAMPLES), caption.c_str(),
                     fw::MB_OK | fw::MB_ICONWARNING, 0);
  return 0;
}

// ---- Reference overlay

void STraceRefOverlay::Fill(int shown, const STrgTrace_Data& ref, const STrgDigital_Data& data_bits,
                            const STrgDigital_Data& glitch_bits) {
  const std::uint32_t recorded = ref.count;  // packed: copied, not bound
  // The slots hold 16-bit counts, so a longer reference is limited instead of wrapping round:
  // 70000 samples become 65535.
  const auto points = static_cast<std::uint16_t>(std::min<std::uint32_t>(recorded, 0xFFFF));
  for (int s = 0; s < kSlots; ++s) {
    show[s] = 0;
    // This and the other address arrays point into the same object. A copied block would still
    // point at the arrays of the old one, so the block has to stay where it was filled.
    showAt[s] = &show[s];
    count[s] = points;
    countAt[s] = &count[s];
    offset[s] = 0;
    offsetAt[s] = &offset[s];
    for (std::uint32_t& c : colours[s]) c = 0x808080;
    coloursAt[s] = colours[s];
    // Only slot 0 gets the reference's arrays. They are borrowed, not copied, so the records must
    // outlive any drawing from this block.
    for (int c = 0; c < 5; ++c) analog[c][s] = s == 0 && c < kTrgChannels ? ref.data[c] : nullptr;
    for (int j = 0; j < 10; ++j) {
      data[j][s] = s == 0 && j < 8 && j < kTrgDigitalArrays ? data_bits.bits[j] : nullptr;
      glitch[j][s] = s == 0 && j < 8 && j < kTrgDigitalArrays ? glitch_bits.bits[j] : nullptr;
    }
  }
  // A number outside 1..15 shows nothing; 3 sets the flags of slots 0, 1 and 2.
  shownCount = shown >= 1 && shown <= 15 ? shown : 0;
  for (int s = 0; s < shownCount; ++s) show[s] = 1;
}

void STraceRefOverlay::WriteTo(CGrpMtq1& graph, bool with_lines_9_10) const {
  graph.SetAddress(g::kRefShowFlags, showAt);
  graph.SetAddress(g::kRefCounts, countAt);
  graph.SetAddress(g::kRefOffsets, offsetAt);
  graph.SetAddress(g::kRefColors, coloursAt);
  for (std::size_t c = 0; c < 5; ++c) graph.SetAddress(g::kRefSamples[c], analog[c]);
  const std::size_t lines = with_lines_9_10 ? 10 : 8;
  for (std::size_t j = 0; j < lines; ++j) {
    graph.SetAddress(g::kRefDigitalData[j], data[j]);
    graph.SetAddress(g::kRefDigitalGlitch[j], glitch[j]);
  }
  graph.SetProperty(g::kRefShownCount, fw::Variant(shownCount));
  graph.SetProperty(g::kRefUnused, fw::Variant(std::int32_t{0}));
}

// Without a graph the shift is only stored and goes out with the next WriteTo. Fill sets the
// offsets back to 0, so a shift has to be set again after it.
void STraceRefOverlay::SetShift(CGrpMtq1* graph, std::int32_t shift) {
  for (int s = 0; s < kSlots; ++s) {
    offset[s] = shift;
    offsetAt[s] = &offset[s];
  }
  if (graph) graph->SetAddress(g::kRefOffsets, offsetAt);
}

// ---- Reference conditions

bool TraceCheckConditions(TRACE_CHANNEL_CONFIG& config, TRACE_CHANNEL_CONFIG& header_copy,
                          const TRACE_CHANNEL_CONFIG& ref, const TRACE_CHANNEL_CONFIG& ref_header_copy) {
  // All comparisons come before the first write, so a false answer leaves the configuration and
  // the header copy unchanged.
  if (config.analog_count != ref.analog_count || config.digital_count != ref.digital_count ||
      config.sampling_code != ref.sampling_code)
    return false;
  for (int i = 0; i < kTraceChannelRows; ++i)
    if (config.kind[i] != ref.kind[i] || config.source[i] != ref.source[i] || config.flag_group[i] != ref.flag_group[i])
      return false;
  // Each setting is copied twice from separate sources: the working configuration takes the
  // reference's, the header copy takes the reference header's.
  for (int i = 0; i < kTraceChannelRows; ++i) {
    config.position[i] = ref.position[i];
    header_copy.position[i] = ref_header_copy.position[i];
  }
  for (int i = 0; i < 5; ++i) {
    config.y_division[i] = ref.y_division[i];
    header_copy.y_division[i] = ref_header_copy.y_division[i];
  }
  config.time_axis_code = ref.time_axis_code;
  header_copy.time_axis_code = ref_header_copy.time_axis_code;
  return true;
}

// ---- Graph colours

namespace {

constexpr std::uint32_t kFirstRunChannels[kTraceChannelRows] = {0x00FF00, 0x00FFFF, 0xFFFF00, 0xF702FD, 0x280BF4,
                                                                0xFFFFFF, 0xBE4144, 0x0080FF, 0x000080, 0x800080};
constexpr std::uint32_t kGridColour = 0x338008;

STraceColours MakeDefaultButtonColours() {
  constexpr std::uint32_t kChannels[kTraceChannelRows] = {0x0000FF, 0xFF0000, 0x808000, 0xF702FD, 0x0080FF,
                                                          0x004080, 0x40FF00, 0xFFFF00, 0x000080, 0x800080};
  STraceColours c;
  for (int i = 0; i < kTraceChannelRows; ++i) c.channel[i] = {0, 1, kChannels[i]};
  c.xGrid = {2, 1, kGridColour};
  c.yGrid = {2, 1, kGridColour};
  c.back = 0xFFFFFF;
  c.cursorA = {0, 1, 0x8080FF};
  c.cursorB = {2, 1, 0x8080FF};
  return c;
}

// Only the colour has a default of its own for each entry; a missing kind reads as 0 and a missing
// thickness as 1. The colour passes through int because the settings functions work with int.
TRACE_LINE_STYLE_ENTRY ReadStyle(const char* section, const std::string& kind, const std::string& thickness,
                                 const std::string& color, std::uint32_t def) {
  TRACE_LINE_STYLE_ENTRY e;
  e.kind = srvUieIniIntGet(section, kind.c_str(), 0);
  e.thickness = srvUieIniIntGet(section, thickness.c_str(), 1);
  e.color = static_cast<std::uint32_t>(srvUieIniIntGet(section, color.c_str(), static_cast<int>(def)));
  return e;
}

void WriteStyle(const char* section, const TRACE_LINE_STYLE_ENTRY& e, const std::string& kind,
                const std::string& thickness, const std::string& color) {
  srvUieIniIntSet(section, kind.c_str(), e.kind);
  srvUieIniIntSet(section, thickness.c_str(), e.thickness);
  srvUieIniIntSet(section, color.c_str(), static_cast<int>(e.color));
}

// Channels count from 0 in the table and from 1 in the keys: channel 0 with "Kind" gives
// "Ch1_Kind".
std::string Key(int channel, const char* what) { return "Ch" + std::to_string(channel + 1) + "_" + what; }

}  // namespace

void TraceReadColours(const char* section, STraceColours& k) {
  for (int ch = 0; ch < kTraceChannelRows; ++ch)
    k.channel[ch] = ReadStyle(section, Key(ch, "Kind"), Key(ch, "Thickness"), Key(ch, "Color"), kFirstRunChannels[ch]);
  k.xGrid = ReadStyle(section, "X_Grid_Kind", "X_Grid_Thickness", "X_Grid_Color", kGridColour);
  k.yGrid = ReadStyle(section, "Y_Grid_Kind", "Y_Grid_Thickness", "Y_Grid_Color", kGridColour);
  k.back = static_cast<std::uint32_t>(srvUieIniIntGet(section, "BackColor", 0));
  k.cursorA = ReadStyle(section, "Cur_KindA", "Cur_ThicknessA", "Cur_ColorA", 0xFFFFFF);
  k.cursorB = ReadStyle(section, "Cur_KindB", "Cur_ThicknessB", "Cur_ColorB", 0xFFFFFF);
}

// The palette is built at the first call and then shared; the reference stays valid, so callers
// need no copy.
const STraceColours& TraceDefaultButtonColours() {
  static const STraceColours colours = MakeDefaultButtonColours();
  return colours;
}

// A channel outside the table writes nothing. The key names here must match those in
// TraceReadColours, or a saved style would not be read back.
void TraceSaveChannelStyle(const char* section, const STraceColours& k, int channel) {
  if (channel < 0 || channel >= kTraceChannelRows) return;
  WriteStyle(section, k.channel[channel], Key(channel, "Kind"), Key(channel, "Thickness"), Key(channel, "Color"));
}
void TraceSaveXGridStyle(const char* section, const STraceColours& k) {
  WriteStyle(section, k.xGrid, "X_Grid_Kind", "X_Grid_Thickness", "X_Grid_Color");
}
void TraceSaveYGridStyle(const char* section, const STraceColours& k) {
  WriteStyle(section, k.yGrid, "Y_Grid_Kind", "Y_Grid_Thickness", "Y_Grid_Color");
}
void TraceSaveCursorAStyle(const char* section, const STraceColours& k) {
  WriteStyle(section, k.cursorA, "Cur_KindA", "Cur_ThicknessA", "Cur_ColorA");
}
void TraceSaveCursorBStyle(const char* section, const STraceColours& k) {
  WriteStyle(section, k.cursorB, "Cur_KindB", "Cur_ThicknessB", "Cur_ColorB");
}
void TraceSaveBackColor(const char* section, const STraceColours& k) {
  srvUieIniIntSet(section, "BackColor", static_cast<int>(k.back));
}
