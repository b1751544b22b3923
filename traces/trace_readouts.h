#pragma once
// What the cursor, reference and FFT pages of both trace windows share,
// written once and free of the window kind: the cursor-kind and moved-cursor
// choices with the cursor scroll bar they imply, the channel lists, the
// physical value of a sample from a source's scale text with its text, mean
// and RMS, cursor times, the FFT size of a cursor range, the reference
// overlay the graph draws, the reference conditions, and the graph colour
// table of a window with its two palettes.
//
// Everything here works on the records and controls it is given; the pages
// and views own them. User-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fw/controls.h"
#include "trace/engine/trace_records.h"
#include "traces/trace_file.h"

class CGrpMtq1;

// ---- Cursor choices

// Cursor kinds, the entries of a page's kind list.
constexpr int kCursorKindNone = 0, kCursorKindVAB = 1, kCursorKindVA = 2, kCursorKindVB = 3, kCursorKindHAB = 4,
              kCursorKindHA = 5, kCursorKindHB = 6;
constexpr int kCursorKindCount = 7;
// Asks a page to take back its remembered selection.
constexpr int kCursorKindRestore = 100;
// Moved cursors, the entries of the moved-cursor list.
constexpr int kMovedBoth = 0, kMovedA = 1, kMovedB = 2;
constexpr int kMovedCount = 3;
// The horizontal cursors' positions run over 0..500.
constexpr int kTraceHCursorMax = 500;

// The moved cursor a kind selects: -1 for none (kind 0 or outside 0..6).
int TraceMovedOfKind(int kind);
// Only the kinds with a pair of cursors let the user choose the moved cursor.
inline bool TraceMovedChoosable(int kind) { return kind == kCursorKindVAB || kind == kCursorKindHAB; }
inline bool TraceHorizontalKind(int kind) { return kind >= kCursorKindHAB && kind <= kCursorKindHB; }
inline bool TraceVerticalKind(int kind) { return kind >= kCursorKindVAB && kind <= kCursorKindVB; }
// Channels a page lists for a kind: the analogue and digital ones for the
// vertical kinds (and for none chosen), the analogue ones alone for the
// horizontal kinds, whose values come from the analogue lines only.
int TraceListedChannels(int kind, int analog, int digital);
// "CH-1" .. (dashed) or "CH1" ..
std::vector<std::string> TraceChannelItems(int count, bool dashed);
// Fills a kind list (texts 12146, 12140..12145) and a moved-cursor list (12147..12149); either may be null.
void TraceFillCursorLists(fw::CComboBox* kinds, fw::CComboBox* moved);

// Where the cursors stand: vertical A and B as sample indices, horizontal A and B as 0..500.
struct STraceCursors {
  int a = 0, b = 0, ha = 0, hb = 0;
};
// The cursor scroll bar for moving `moved` cursors of the orientation of
// `kind` over `count` displayed samples: range 0..max, shortened by the
// distance of a pair moved together, and its position (a pair: the lower).
struct STraceCursorBar {
  bool valid = false;  // kind 0: nothing to move
  bool vertical = true;
  int max = 0;
  int position = 0;
  bool showA = false, showB = false;  // the cursors the choice moves
};
STraceCursorBar TraceCursorBar(int kind, int moved, const STraceCursors& at, int count);

// ---- Values

// A source's scale text "numerator/denominator:decimals": the factor (the
// quotient in double precision narrowed to float) and the decimals, held to
// 0..9. A text beginning with "0", without "/" or with a zero denominator
// means no scale: factor 0 and no decimals.
struct STraceScale {
  float factor = 0;
  int decimals = 0;
};
STraceScale TraceParseScale(const char* text);
constexpr int kTraceMaxDecimals = 9;
// The display-format word of a channel: bit 15 for a signed source, plus the decimals.
std::int16_t TraceDisplayFormat(bool is_signed, int decimals);
// The physical value of a raw sample in single precision.
float TraceSampleValue(std::uint16_t raw, bool is_signed, float factor);
// "%.Nf" with the decimals, "%.0f" without.
std::string TraceValueText(double value, int decimals);

// The gap flag of a real-time sample in its bank buffer, and the text shown
// for a gap sample's value.
constexpr std::uint16_t kTraceGapBit = 0x0001;
constexpr const char* kTraceGapText = "error";

// Mean and RMS of the samples from the lower to the higher of a and b,
// leaving out samples whose gap flag is set (gaps may be null). Answers the
// number of samples counted: -1 when an index is outside 0..count-1 (nothing
// is computed), 0 when every sample of the range is a gap.
int TraceMeanAndRms(const std::int16_t* samples, std::uint32_t count, int a, int b, bool is_signed, float factor,
                    const std::uint16_t* gaps, double& mean, double& rms);

// A cursor time cut to three decimals toward zero, in single precision.
float TraceCutTime(float ms);
// A cursor time as text: two decimals on screens shorter than 1000 ms, whole numbers otherwise.
std::string TraceTimeText(float ms, double screen_ms);

// ---- FFT of a cursor range

// The FFT size for the range between samples a and b under cursor kind
// `kind`, after the page's messages (caption 12002): 0 when there is no FFT.
int GetFftSize(fw::CWnd* page, int kind, int a, int b);

// ---- Reference overlay

// The block the graph reads to draw reference traces: 16 slots, of which
// slot 0 carries the reference; the graph gets the address of each array of
// 16 per-slot pointers. X offsets are 32-bit throughout.
struct STraceRefOverlay {
  static constexpr int kSlots = 16;
  std::int32_t show[kSlots] = {};
  const std::int32_t* showAt[kSlots] = {};
  std::uint16_t count[kSlots] = {};
  const std::uint16_t* countAt[kSlots] = {};
  std::int32_t offset[kSlots] = {};
  const std::int32_t* offsetAt[kSlots] = {};
  std::uint32_t colours[kSlots][8] = {};
  const std::uint32_t* coloursAt[kSlots] = {};
  const void* analog[5][kSlots] = {};
  const void* data[10][kSlots] = {};
  const void* glitch[10][kSlots] = {};
  std::int32_t shownCount = 0;

  // Fills every slot (grey, offset 0, the reference's sample count; slot 0's
  // arrays from the reference) and shows slots 0..shown-1 for 1 <= shown <= 15.
  void Fill(int shown, const STrgTrace_Data& ref, const STrgDigital_Data& data_bits, const STrgDigital_Data& glitch_bits);
  // Hands the block to the graph (with_lines_9_10: also the digital lines 9 and 10).
  void WriteTo(CGrpMtq1& graph, bool with_lines_9_10) const;
  // Every slot's X offset in samples, then their addresses to the graph.
  void SetShift(CGrpMtq1* graph, std::int32_t shift);
};

// Whether the reference was taken under the current trace's conditions
// (counts, kinds, sources, flag groups, sampling code). When it was, the
// display settings of the reference (positions, Y divisions, time axis) go
// into the working configuration and, from the reference header's copy, into
// the current header's copy.
bool TraceCheckConditions(TRACE_CHANNEL_CONFIG& config, TRACE_CHANNEL_CONFIG& header_copy,
                          const TRACE_CHANNEL_CONFIG& ref, const TRACE_CHANNEL_CONFIG& ref_header_copy);

// ---- Graph colours

// A line style of the graph: kind and thickness (the line-style dialog's
// codes) and colour.
struct TRACE_LINE_STYLE_ENTRY {
  std::int32_t kind = 0;
  std::int32_t thickness = 1;
  std::uint32_t color = 0;
};

// A trace window's graph colours and line styles.
struct STraceColours {
  TRACE_LINE_STYLE_ENTRY channel[kTraceChannelRows];
  TRACE_LINE_STYLE_ENTRY xGrid, yGrid, cursorA, cursorB;
  std::uint32_t back = 0;
};

// The table read from its section of "Motiq.INI", each key defaulting to the
// first-run palette (a dark graph).
void TraceReadColours(const char* section, STraceColours& colours);
// The palette the colour page's default button writes (a light graph).
const STraceColours& TraceDefaultButtonColours();
// Writers of the keys of one entry.
void TraceSaveChannelStyle(const char* section, const STraceColours& colours, int channel);
void TraceSaveXGridStyle(const char* section, const STraceColours& colours);
void TraceSaveYGridStyle(const char* section, const STraceColours& colours);
void TraceSaveCursorAStyle(const char* section, const STraceColours& colours);
void TraceSaveCursorBStyle(const char* section, const STraceColours& colours);
void TraceSaveBackColor(const char* section, const STraceColours& colours);
