// The graph printout: the print copy with the screen graph's state, its
// scrolling to a page, the cursor columns and the layout of the two pages.
#include "trace/grp_print.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/texts/module_texts.h"
#include "platform/fw/app.h"
#include "platform/fw/dc.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"

using namespace fw;
namespace g = ocx::graph;

namespace {

// ---- The state a print copy takes over, by the kind it is copied as, in
// the order of the copy (by id within each group).
enum class CopyAs { kInt, kFloat, kDouble, kString, kBool, kColor };
// Both ends belong to the span: CopyState runs from `from` up to and including `to`, so a single
// id is written {11, 11}.
struct IdSpan {
  DISPID from, to;
};
// An id listed under the wrong kind is converted to that kind on its way over, so a new id belongs
// in the group that matches its property's type.
struct CopyGroup {
  CopyAs as;
  std::vector<IdSpan> spans;
};

// Channel 5's raw values at the vertical cursors (292, 333) go with the
// others, so that its cursor columns print what the screen shows.
const CopyGroup kCopied[] = {
    {CopyAs::kInt,
     {{6, 9},     {11, 11},   {13, 13},   {15, 22},   {24, 24},   {29, 29},   {31, 33},   {35, 35},
      {43, 62},   {64, 65},   {71, 81},   {85, 93},   {104, 118}, {126, 133}, {158, 164}, {166, 166},
      {202, 208}, {230, 232}, {234, 235}, {244, 244}, {250, 287}, {289, 289}, {291, 292}, {294, 294},
      {297, 297}, {300, 300}, {303, 303}, {308, 308}, {310, 318}, {324, 340}, {346, 347}, {356, 358},
      {394, 421}, {428, 428}, {438, 438}, {440, 444}, {471, 475}, {478, 481}, {484, 485}, {492, 493},
      {495, 500}, {502, 502}, {504, 504}, {515, 518}, {520, 525}, {528, 529}}},
    {CopyAs::kFloat, {{27, 27}, {67, 68}, {83, 84}, {142, 157}, {249, 249}, {323, 323}, {348, 355}, {490, 491}}},
    {CopyAs::kString,
     {{1, 5},     {23, 23},   {25, 26},   {94, 101},  {167, 181}, {198, 201}, {209, 229}, {288, 288},
      {293, 293}, {296, 296}, {299, 299}, {302, 302}, {305, 305}, {476, 477}, {494, 494}, {519, 519}}},
    {CopyAs::kBool,
     {{10, 10},   {12, 12},   {14, 14},   {30, 30},   {34, 34},   {36, 42},   {63, 63},   {69, 70},
      {82, 82},   {102, 103}, {134, 141}, {165, 165}, {236, 243}, {245, 247}, {306, 307}, {319, 320},
      {322, 322}, {342, 343}, {427, 427}, {470, 470}, {486, 487}, {526, 527}}},
    {CopyAs::kColor,
     {{66, 66},   {119, 125}, {182, 197}, {233, 233}, {248, 248}, {290, 290}, {295, 295}, {298, 298},
      {301, 301}, {304, 304}, {321, 321}, {341, 341}, {344, 345}, {439, 439}, {482, 483}}},
};
// The frequency axis and the cursor of a servo analysis.
const CopyGroup kCopiedServo[] = {
    {CopyAs::kFloat, {{429, 429}, {431, 435}}},
    {CopyAs::kInt, {{430, 430}}},
    {CopyAs::kDouble, {{436, 437}}},
};

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kRowTextMax = 40;
// One byte of each cursor text is kept for the terminator. PutText takes fields of 16 bytes, so 15
// remain for characters.
constexpr std::size_t kCursorTextMax = sizeof(CGrpPrint::cursorText[0][0]) - 1;

// A value of the other graph, or empty when it refuses the id.
Variant Read(CWnd* graph, DISPID id) {
  // A null graph or one without a window reads as empty, so the constructor can read from an
  // absent screen graph and gets zeros from ReadLong and ReadFloat.
  if (!graph || !graph->m_hWnd) return {};
  try {
    return graph->GetProperty(id);
  } catch (const DispatchException&) {
    return {};
  }
}

// A refused write is dropped, so one property the control does not accept does not end the copy.
// Unlike Read, this does not check the graph: the caller passes one that exists.
void Write(CWnd* graph, DISPID id, const Variant& value) {
  try {
    graph->SetProperty(id, value);
  } catch (const DispatchException&) {
  }
}

std::int32_t ReadLong(CWnd* graph, DISPID id) {
  const Variant v = Read(graph, id);
  // A 64-bit value is an address and not a number for this reader. It gives 0 rather than a
  // pointer cut down to 32 bits.
  return v.IsEmpty() || v.IsInt64() ? 0 : v.ToLong();
}
float ReadFloat(CWnd* graph, DISPID id) {
  const Variant v = Read(graph, id);
  return v.IsEmpty() ? 0.0f : static_cast<float>(v.ToDouble());
}

// The value as the kind it is copied as. An address the screen graph holds
// is pointer-wide and goes over as it is.
Variant AsCopied(const Variant& v, CopyAs as) {
  // A copied address makes the print copy draw from the same memory as the screen graph, so that
  // memory has to stay in place for as long as the copy holds the address.
  switch (as) {
    case CopyAs::kInt:
    case CopyAs::kColor: return v.IsInt64() ? v : Variant(v.ToLong());
    case CopyAs::kFloat: return Variant(static_cast<float>(v.ToDouble()));
    case CopyAs::kDouble: return Variant(v.ToDouble());
    case CopyAs::kString: return Variant(v.ToString());
    case CopyAs::kBool: return Variant(v.ToBool());
  }
  return v;
}

// Copies id by id, group by group: read, convert to the group's kind, write. An id the source
// refuses reads as empty and is skipped, which leaves the target's own value for it.
template <std::size_t N>
void CopyState(CWnd* from, CWnd* to, const CopyGroup (&groups)[N]) {
  for (const CopyGroup& group : groups)
    for (const IdSpan& span : group.spans)
      for (DISPID id = span.from; id <= span.to; ++id) {
        const Variant v = Read(from, id);
        if (v.IsEmpty()) continue;
        // Write already swallows a refusal by the target. This handler is for the conversion in
        // AsCopied, so that one unconvertible value costs only its own property.
        try {
          Write(to, id, AsCopied(v, group.as));
        } catch (const DispatchException&) {  // a text that is no number
        }
      }
}

// Truncated toward zero into an int; what no int holds (or no number) is 0.
std::int32_t TruncToInt(float v) {
  const float t = std::trunc(v);
  // The upper bound is 2 to the power 31 and excluded, because the largest int has no exact float.
  // The lower bound is exact and allowed. Infinity and NaN also end here, and ScrollToPageFrom
  // relies on that when it divides by a sample distance of 0. Otherwise 2.9 gives 2 and -2.9 gives
  // -2.
  if (!std::isfinite(t) || t >= 2147483648.0f || t < -2147483648.0f) return 0;
  return static_cast<std::int32_t>(t);
}

// A text of a record, which ends at its field's end at the latest.
template <std::size_t N>
std::string Field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

// A text of the language module with one insertion; a text that does not
// carry exactly one "%s" is never handed to printf: the value follows it.
std::string FormatText(int id, const std::string& value) {
  const std::string format = LoadString(id);
  // The check comes before the formatting because the text is a resource and printf would read
  // arguments that were not passed. Percent signs in the value do no harm, as it is only an
  // argument.
  if (!PrdFormatCarries(format, "s")) return format + value;
  return PrdFormat(format.c_str(), value.c_str());
}

// The factor and decimals of a scale text "numerator/denominator:decimals".
// A text that begins with "0", lacks "/" or ":", or divides by zero gives 0
// and no decimals.
struct Scale {
  float factor = 0.0f;
  int decimals = 0;
};
// "1/100:2" gives the factor 0.01 and two decimals, so a raw value of 1234 prints as 12.34. A
// rejected text gives the factor 0, and the value then prints as "0".
Scale ParseScale(const std::string& text) {
  if (text.empty() || text[0] == '0') return {};
  const std::size_t slash = text.find('/');
  // The colon is searched for only after the slash. Without a slash the colon takes over npos, so
  // the one test below covers both missing characters.
  const std::size_t colon = slash == std::string::npos ? slash : text.find(':', slash + 1);
  if (colon == std::string::npos) return {};
  const double num = std::strtod(text.substr(0, slash).c_str(), nullptr);
  const double den = std::strtod(text.substr(slash + 1, colon - slash - 1).c_str(), nullptr);
  if (den == 0.0) return {};
  Scale s;
  s.factor = static_cast<float>(num / den);
  // A missing number after the colon counts as 0, and a negative one is raised to 0, so
  // FormatValue gets no negative precision.
  s.decimals = std::max(0, static_cast<int>(static_cast<std::int16_t>(std::atoi(text.c_str() + colon + 1))));
  return s;
}

// A value with `decimals` digits after the point. One that needs more room
// than a cursor text has goes into exponent form that fits, never cut.
std::string FormatValue(float value, int decimals) {
  if (value == 0.0f) value = 0.0f;  // no "-0.00"
  char text[64];
  // With at most 20 decimals the buffer holds even the largest float: a sign, 39 digits, the point
  // and 20 decimals make 61 characters.
  const int written = std::snprintf(text, sizeof text, "%.*f", std::min(decimals, 20), static_cast<double>(value));
  if (written >= 0 && static_cast<std::size_t>(written) <= kCursorTextMax) return text;
  // A value of 1e20 with two decimals needs 24 characters in plain form and becomes "1.00e+20".
  // With eight decimals a negative number takes exactly 15: sign, digit, point, eight digits and
  // "e+20". Fewer decimals are tried only if a text is still too long.
  for (int precision = std::min(decimals, 8); precision >= 0; --precision) {
    const int n = std::snprintf(text, sizeof text, "%.*e", precision, static_cast<double>(value));
    if (n >= 0 && static_cast<std::size_t>(n) <= kCursorTextMax) return text;
  }
  return text;
}

void PutText(char (&out)[16], const std::string& text) {
  // The cut falls before a double-byte character that would not fit whole, so the text can end up
  // one byte shorter than the field allows.
  const std::size_t n = win::Cp932SafePrefix(text, kCursorTextMax);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The part of `total` that whole steps of `step` fill (a column on the character grid).
int OnGrid(int total, int step) { return step > 0 ? step * (total / step) : total; }

}  // namespace

// ---- CGrpPrintType

CGrpPrintType::CGrpPrintType(int kind) : printKind(kind) {
  // Cleared first, so that fields the engine leaves alone read as empty texts in the lines built
  // below.
  std::memset(&waveInfo, 0, sizeof waveInfo);
  getWaveInfForPrint(kind, &waveInfo);
  fileLine = FormatText(mqd9::IDS_GRP_PRINT_FILE_NAME, Field(waveInfo.file_name));
  dateLine = FormatText(mqd9::IDS_GRP_PRINT_DATE, Field(waveInfo.time_stamp));
  if (kind == kGrpPrintServoAnalysis) {
    // The first entry is the heading and four values follow. ServoRows draws exactly these five,
    // so the list and its loop have to change together.
    excitationLines = {LoadString(mqd9::IDS_GRP_PRINT_EXCITATION),
                       FormatText(mqd9::IDS_GRP_PRINT_EXCITATION_MODE, Field(waveInfo.mode_name)),
                       FormatText(mqd9::IDS_GRP_PRINT_EXCITATION_TORQUE, Field(waveInfo.torque)),
                       FormatText(mqd9::IDS_GRP_PRINT_EXCITATION_STROKE, Field(waveInfo.allowed_stroke)),
                       FormatText(mqd9::IDS_GRP_PRINT_EXCITATION_NOTCH, Field(waveInfo.notch_filter))};
  } else {
    ampTypeLine = FormatText(mqd9::IDS_GRP_PRINT_AMP_MODEL, Field(waveInfo.machine_type));
  }
}

CGrpPrintType::~CGrpPrintType() = default;

std::string CGrpPrintType::GetTitle() const {
  switch (printKind) {
    case kGrpPrintRealTime: return LoadString(mqd9::IDS_GRP_REALTIME_TRACE);
    case kGrpPrintHistorical: return LoadString(mqd9::IDS_GRP_HISTORICAL_TRACE);
    default: return LoadString(mqd9::IDS_GRP_SERVO_ANALYSIS);
  }
}

// ---- CGrpPrint

CGrpPrint::CGrpPrint(int kind, CWnd* view, CGrpMtq1* screen) : CGrpPrintType(kind), view_(view) {
  const std::int32_t left = ReadLong(screen, g::kLeft), width = ReadLong(screen, g::kWidth);
  const std::int32_t top = ReadLong(screen, g::kTop), height = ReadLong(screen, g::kHeight);
  printGraph = std::make_unique<CGrpMtq1>();
  // Without a view, or when the control cannot be created, the object lives on without a copy:
  // scrolling does nothing, the cursor texts stay empty and Printable refuses the pages.
  if (!view || !printGraph->Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(left, top, left + width, top + height), view,
                                   kGrpPrintCopyId)) {
    printGraph.reset();
  } else {
    Write(printGraph.get(), g::kPrintCopy, Variant(true));
    // The copy comes before the white colours below, since colours taken over from the screen
    // would otherwise replace them.
    CopyState(screen, printGraph.get(), kCopied);
    // Printed on white paper: no coloured frame or backgrounds.
    Write(printGraph.get(), g::kFrameColor, Variant(std::int32_t{0}));
    Write(printGraph.get(), g::kBackColor, Variant(static_cast<std::int32_t>(kWhite)));
    Write(printGraph.get(), g::kOuterColor, Variant(static_cast<std::int32_t>(kWhite)));
  }
  if (kind == kGrpPrintServoAnalysis) {
    if (printGraph) {
      // The servo properties go over before the frequency refresh, so that the refresh works with
      // the screen's axis and cursor.
      CopyState(screen, printGraph.get(), kCopiedServo);
      printGraph->InvokeHelper(g::kRefreshFrequency, DISPATCH_METHOD, {Variant(std::int32_t{0})});
    }
    pageWidth = 1;
  } else {
    if (printGraph) printGraph->Refresh(0);
    // The page stride is one sample distance more than the shown width. With a distance of 2 and a
    // width of 1000 it is 1002, so page 1 spans samples 0 to 500 and page 2 starts at 501 instead
    // of repeating the sample on the edge.
    pageWidth = TruncToInt(ReadFloat(screen, g::kSampleDistance) + ReadFloat(screen, g::kShownWidth));
  }
  // Printable refuses while this is 0, so the count has to be set before a page is printed. It is
  // also the total in the page number.
  pageCount = 0;
}

// The copy's window goes with it.
CGrpPrint::~CGrpPrint() {
  if (printGraph && printGraph->m_hWnd) printGraph->DestroyWindow();
}

// Pages count from 1; page 1 starts at the beginning of the data.
void CGrpPrint::ScrollToPage(int page) { ScrollToPageFrom(0, page, 0); }

void CGrpPrint::ScrollToPageFrom(std::int32_t start, int page, int /*range_mode*/) {
  if (!printGraph) return;
  const float left = ReadFloat(printGraph.get(), g::kShownLeft);
  const float distance = ReadFloat(printGraph.get(), g::kSampleDistance);
  // Both positions are turned into samples, and the copy moves by their difference, so the call
  // works from wherever the copy stands. With a page width of 1002, a distance of 2, start 0 and
  // page 3, the target is sample 1002; if the copy's left edge is at 400, which is sample 200, it
  // scrolls 802 steps. A distance of 0 makes both terms 0 and nothing moves.
  const float from = static_cast<float>(pageWidth) / distance * static_cast<float>(page - 1) +
                     static_cast<float>(start) / distance;
  ScrollBySteps(TruncToInt(from) - TruncToInt(left / distance));
}

// Needs the print copy, which ScrollToPageFrom has checked. The window is marked for repainting
// here, and PrintWith lets that paint happen before it draws the page.
void CGrpPrint::ScrollBySteps(std::int32_t steps) {
  printGraph->RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
  const std::int32_t mode = ReadLong(printGraph.get(), g::kDisplayMode);
  try {
    if (mode == g::kModeHistorical || mode == g::kModeRealTime)
      printGraph->ScrollBy(steps);
    else
      printGraph->ScrollFreqBy(steps);
  } catch (const DispatchException&) {
  }
}

// The names have to be set before printing: TraceRows leaves out a channel with an empty name,
// while ServoRows prints its two rows regardless.
void CGrpPrint::SetWaveNames(const tagWAVENAMES& names) { waveNames = names; }
void CGrpPrint::GetWaveNames(tagWAVENAMES& names) const { names = waveNames; }

std::string CGrpPrint::CutChannelText(const std::string& text) {
  // Cut where no double-byte character is split: 39 bytes when the 40th
  // byte starts one.
  return text.substr(0, win::Cp932SafePrefix(text, kRowTextMax));
}

// Fills the table the row methods print. For traces the first index is the column (0 cursor A, 1
// cursor B, 2 the difference B-A) and the second the channel. For a servo analysis only column 0
// is used, with the frequency first and the two channel values after it. Cells not filled stay
// empty and print as nothing.
void CGrpPrint::FillCursorTexts(CWnd* view, int kind) {
  std::memset(cursorText, 0, sizeof cursorText);
  CWnd* copy = printGraph.get();
  if (!copy) return;
  auto scale_of = [copy](int channel) { return ParseScale(Read(copy, g::kScaleText[channel]).ToString()); };
  if (kind == kGrpPrintServoAnalysis) {
    const Scale s1 = scale_of(0), s2 = scale_of(1);
    const float at = ReadFloat(copy, g::kCursorFrequency);
    const auto v1 = static_cast<float>(Read(copy, g::kValueAtCursor1).ToDouble());
    const auto v2 = static_cast<float>(Read(copy, g::kValueAtCursor2).ToDouble());
    PutText(cursorText[0][0], FormatValue(at * s1.factor, s1.decimals));
    PutText(cursorText[0][1], FormatValue(v1 * s1.factor, s1.decimals));
    PutText(cursorText[0][2], FormatValue(v2 * s2.factor, s2.decimals));
    return;
  }
  const auto* printing = dynamic_cast<const IGrpPrintView*>(view);
  const int cursor = printing ? printing->GetPrintCursorKind() : kPrintCursorNone;
  // This test, and the one that separates vertical from horizontal cursors below, depend on the
  // order of the cursor kinds: the vertical ones come first, from VerticalAB to HorizontalB
  // without gaps.
  if (cursor < kPrintCursorVerticalAB || cursor > kPrintCursorHorizontalB) return;
  const bool a = cursor == kPrintCursorVerticalAB || cursor == kPrintCursorVerticalA ||
                 cursor == kPrintCursorHorizontalAB || cursor == kPrintCursorHorizontalA;
  const bool b = cursor == kPrintCursorVerticalAB || cursor == kPrintCursorVerticalB ||
                 cursor == kPrintCursorHorizontalAB || cursor == kPrintCursorHorizontalB;
  const bool both = cursor == kPrintCursorVerticalAB || cursor == kPrintCursorHorizontalAB;
  const int analogue = std::clamp(ReadLong(copy, g::kAnalogCount), 0, 5);
  if (cursor <= kPrintCursorVerticalB) {
    const std::string on = LoadString(mqd9::IDS_GRP_DIGITAL_ON), off = LoadString(mqd9::IDS_GRP_DIGITAL_OFF);
    std::int32_t raw_a[10], raw_b[10];
    // All ten channels are first treated as digital. The next loop overwrites the analogue ones,
    // so with two analogue channels CH1 and CH2 show numbers and CH3 to CH10 the on or off text.
    // Digital channels get no difference.
    for (int ch = 0; ch < 10; ++ch) {
      raw_a[ch] = ReadLong(copy, g::kRawAtCursorA[ch]);
      raw_b[ch] = ReadLong(copy, g::kRawAtCursorB[ch]);
      if (a) PutText(cursorText[0][ch], raw_a[ch] != 0 ? on : off);
      if (b) PutText(cursorText[1][ch], raw_b[ch] != 0 ? on : off);
    }
    for (int ch = 0; ch < analogue; ++ch) {
      const Scale s = scale_of(ch);
      if (a) PutText(cursorText[0][ch], FormatValue(static_cast<float>(raw_a[ch]) * s.factor, s.decimals));
      if (b) PutText(cursorText[1][ch], FormatValue(static_cast<float>(raw_b[ch]) * s.factor, s.decimals));
      // The difference is taken on the raw values and scaled once, so it can differ in the last
      // digit from the difference of the two printed values.
      if (both)
        PutText(cursorText[2][ch], FormatValue(static_cast<float>(raw_b[ch] - raw_a[ch]) * s.factor, s.decimals));
    }
    return;
  }
  for (int ch = 0; ch < analogue; ++ch) {
    // The control gives physical values at the horizontal cursors, so no scale text is applied and
    // two decimals are fixed. Digital channels have no such value and stay empty.
    const float va = ReadFloat(copy, g::kValueAtHCursorA[ch]), vb = ReadFloat(copy, g::kValueAtHCursorB[ch]);
    if (a) PutText(cursorText[0][ch], FormatValue(va, 2));
    if (b) PutText(cursorText[1][ch], FormatValue(vb, 2));
    if (both) PutText(cursorText[2][ch], FormatValue(vb - va, 2));
  }
}

// ---- Pages

struct CGrpPrint::PageLayout {
  // The font is selected into the printer context for the whole page, so old_font has to be
  // selected back before this structure goes out of scope.
  CFont font;
  CFont* old_font = nullptr;
  int horz = 0, vert = 0;  // HORZRES, VERTRES
  int h = 0, w = 0;        // the font's height and widest character
  CSize page_size;         // of the page number
  std::string page_text;
  double scale = 1.0;
  CRect graph;
};

bool CGrpPrint::Printable() const {
  return pageCount != 0 && printGraph && printGraph->m_hWnd && printGraph->GetOutsideControl();
}

// Prepares the context and draws what both kinds of page share: the graph, its frame and the
// heading lines. It leaves the measurements in `out` for the row methods, and the page's font
// selected.
void CGrpPrint::BeginPage(CDC& dc, int page, PageLayout& out) {
  dc.SetMapMode(MM_TEXT);
  const int dpi_y = dc.GetDeviceCaps(LOGPIXELSY);
  out.horz = dc.GetDeviceCaps(HORZRES);
  out.vert = dc.GetDeviceCaps(VERTRES);
  // Nine points in device pixels: at 600 dpi this is 75. The minus sign asks for that character
  // height without the internal leading.
  out.font.CreateFont(-MulDiv(9, dpi_y, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, LoadString(mqd9::IDS_PLD_PRINT_FONT).c_str());
  out.old_font = dc.SelectObject(&out.font);
  dc.SetTextCharacterExtra(20);
  TEXTMETRIC tm{};
  dc.GetTextMetrics(&tm);
  out.h = tm.tmHeight;
  out.w = tm.tmMaxCharWidth;

  const int file_height = dc.GetTextExtent(fileLine).cy;
  char number[32];
  std::snprintf(number, sizeof number, "- %4d/%4d -", page, pageCount);
  out.page_text = number;
  out.page_size = dc.GetTextExtent(out.page_text);
  // Read anew for each page from the print copy, not from the screen graph.
  FillCursorTexts(view_, printKind);

  // The graph as large as the page allows, in the proportions of the screen.
  const std::int32_t width = ReadLong(printGraph.get(), g::kWidth);
  const std::int32_t height = ReadLong(printGraph.get(), g::kHeight);
  // A graph without a width or height counts as scale 1, which avoids a division by zero. When the
  // width decides, a 942 wide graph on a page of 4800 gets the scale 5; its right edge is then 80
  // + 4710 = 4790, ten pixels inside the page.
  const double sx = width < 1 ? 1.0 : static_cast<double>(out.horz - 90) / width;
  const double sy = height < 1 ? 1.0 : static_cast<double>(out.vert - file_height - out.page_size.cy - 120) / height;
  out.scale = std::min(sx, sy);
  out.graph.left = 30;
  // Leaves room for the four heading lines drawn at the end of this method.
  out.graph.top = 4 * file_height + 60;
  out.graph.right = 30 + 50 + static_cast<int>(std::trunc(width * out.scale));
  out.graph.bottom = out.graph.top + static_cast<int>(std::trunc(height * out.scale));
  dc.SetTextCharacterExtra(0);
  printGraph->GetOutsideControl()->Draw(dc, out.graph);

  // The bands above and below are painted white after the graph, which removes anything the
  // control drew there. The frame and headings have to follow: the frame's bottom line lies on the
  // first row of the lower band and would be wiped out.
  const CRect above(0, 0, out.horz + 1, out.graph.top), below(0, out.graph.bottom, out.horz + 1, out.vert);
  dc.FillSolidRect(&above, kWhite);
  dc.FillSolidRect(&below, kWhite);
  CPen frame(PS_SOLID, 1, 0);
  CPen* old_pen = dc.SelectObject(&frame);
  dc.MoveTo(out.graph.left, out.graph.top);
  dc.LineTo(out.graph.right, out.graph.top);
  dc.LineTo(out.graph.right, out.graph.bottom);
  dc.LineTo(out.graph.left, out.graph.bottom);
  dc.LineTo(out.graph.left, out.graph.top);
  // The pen is taken out of the context before it is destroyed at the end of the method.
  dc.SelectObject(old_pen);

  dc.TextOut(out.w, 0, GetTitle());
  dc.TextOut(out.w, out.h, fileLine);
  dc.TextOut(out.w, 2 * out.h, dateLine);
  // Empty for a servo analysis, whose constructor branch fills the excitation lines instead.
  dc.TextOut(out.w, 3 * out.h, ampTypeLine);
}

// The channel's line as it is drawn on the graph: its kind, colour and
// thickness at the page's scale.
void CGrpPrint::LineSample(CDC& dc, int channel, int x1, int x2, int y, double scale) {
  CWnd* copy = printGraph.get();
  const int thickness = static_cast<int>(std::trunc(ReadLong(copy, g::kLineThickness[channel]) * scale));
  // Only the low three bytes are kept, so the pen gets a plain RGB colour.
  CPen pen(ReadLong(copy, g::kLineKind[channel]), thickness,
           static_cast<COLORREF>(ReadLong(copy, g::kLineColor[channel])) & 0xFFFFFF);
  CPen* old = dc.SelectObject(&pen);
  dc.MoveTo(x1, y);
  dc.LineTo(x2, y);
  dc.SelectObject(old);
}

void CGrpPrint::PrintPage(CDC* dc, int page) { PrintWith(dc, page, &CGrpPrint::TraceRows); }
void CGrpPrint::PrintSanaPage(CDC* dc, int page) { PrintWith(dc, page, &CGrpPrint::ServoRows); }

// The frame for both kinds of page; `rows` draws what lies under the graph. The copy should
// already have been scrolled to the page, because the number passed here only goes into the page
// text.
void CGrpPrint::PrintWith(CDC* dc, int page, void (CGrpPrint::*rows)(CDC&, const PageLayout&)) {
  if (!dc || !Printable()) return;
  // Carries out a paint still pending from the scrolling before the control draws to the printer.
  printGraph->UpdateWindow();
  CWaitCursor wait;
  PageLayout lay;
  BeginPage(*dc, page, lay);
  (this->*rows)(*dc, lay);
  dc->TextOut((lay.horz - lay.page_size.cx) / 2, lay.vert - lay.page_size.cy, lay.page_text);
  dc->SelectObject(lay.old_font);
}

void CGrpPrint::TraceRows(CDC& dc, const PageLayout& lay) {
  const int h = lay.h;
  const int x_a = OnGrid(static_cast<int>(lay.horz * 0.5), lay.w);
  const int x_b = OnGrid(static_cast<int>(lay.horz * 0.6), lay.w);
  // Puts the third column as far from B as B is from A. For a page 4800 wide and characters 70
  // wide, A is at 2380, B at 2870 and B-A at 3360.
  const int x_ba = 2 * x_b - x_a;
  const int sample_from = static_cast<int>(lay.horz * 0.38), sample_to = static_cast<int>(lay.horz * 0.45);

  const int bottom = lay.graph.bottom;
  dc.TextOut(x_a, bottom + h, LoadString(mqd9::IDS_GRP_PRINT_CURSOR_A));
  dc.TextOut(x_b, bottom + h, LoadString(mqd9::IDS_GRP_PRINT_CURSOR_B));
  dc.TextOut(x_ba, bottom + h, LoadString(mqd9::IDS_GRP_PRINT_CURSOR_B_A));

  const auto* printing = dynamic_cast<const IGrpPrintView*>(view_);
  int y = bottom + 2 * h;
  for (int ch = 0; ch < 10; ++ch) {
    // An unnamed channel takes no line. The first line is CH1's, and each later named channel
    // moves one down: with names for CH1 and CH4 only, they stand two and three lines below the
    // graph.
    if (waveNames.name[ch].empty()) continue;
    if (ch > 0) y += h;
    std::string row = CutChannelText("CH" + std::to_string(ch + 1) + ":" + waveNames.name[ch]);
    const std::int32_t unit = ReadLong(printGraph.get(), g::kUnitIndex[ch]);
    // The unit is added after the cut, so a long name cannot push it out. It appears only for an
    // index above 0 and a view that supplies the labels.
    if (unit > 0 && printing) row += printing->GetPrintUnitLabel(unit);
    dc.TextOut(30, y, row);
    LineSample(dc, ch, sample_from, sample_to, y + dc.GetTextExtent(row).cy / 2, lay.scale);
    dc.TextOut(x_a, y, cursorText[0][ch]);
    dc.TextOut(x_b, y, cursorText[1][ch]);
    dc.TextOut(x_ba, y, cursorText[2][ch]);
  }

  // These two lines are measured from the foot of the page, so they keep their place however many
  // channels are listed.
  dc.TextOut(30, lay.vert - 3 * h, LoadString(mqd9::IDS_GRP_PRINT_TIME_AXIS) + Field(waveInfo.time_axis));
  dc.TextOut(30, lay.vert - 2 * h, LoadString(mqd9::IDS_GRP_PRINT_SAMPLING_TIME) + Field(waveInfo.sampling_time));
}

void CGrpPrint::ServoRows(CDC& dc, const PageLayout& lay) {
  const int h = lay.h;
  // Columns at fixed places on the paper (hundredths of a millimetre).
  const int dpi_x = dc.GetDeviceCaps(LOGPIXELSX);
  // 5000 hundredths are 50 mm, which at 600 dpi is pixel 1181. The line samples run from 50 to 75
  // mm, the cursor column starts near 85 mm and the excitation near 120 mm, the last two moved
  // left onto the character grid.
  const int x1 = MulDiv(5000, dpi_x, 2540), x2 = MulDiv(7500, dpi_x, 2540);
  const int x3 = MulDiv(8500, dpi_x, 2540), x4 = MulDiv(12000, dpi_x, 2540);
  const int x_cursor = OnGrid(x3, lay.w);
  const int bottom = lay.graph.bottom;
  dc.TextOut(x_cursor, bottom + h, LoadString(mqd9::IDS_GRP_PRINT_CURSOR));
  dc.TextOut(30, bottom + 2 * h, CutChannelText(LoadString(mqd9::IDS_GRP_PRINT_FREQUENCY)));
  dc.TextOut(x_cursor, bottom + 2 * h, cursorText[0][0]);
  for (int ch = 0; ch < 2; ++ch) {
    const int y = bottom + (3 + ch) * h;
    const std::string row = CutChannelText("CH" + std::to_string(ch + 1) + ":" + waveNames.name[ch]);
    dc.TextOut(30, y, row);
    LineSample(dc, ch, x1, x2, y + dc.GetTextExtent(row).cy / 2, lay.scale);
    // Shifted by one because the first cell holds the frequency printed in the row above.
    dc.TextOut(x_cursor, y, cursorText[0][1 + ch]);
  }
  const int x_excitation = OnGrid(x4, lay.w);
  for (int i = 0; i < 5; ++i) dc.TextOut(x_excitation, bottom + (1 + i) * h, excitationLines[i]);
}
