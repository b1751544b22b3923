// The graph control's model: its properties by dispatch id with their kinds,
// its methods, and the hosting.
#include "platform/ocx/graph.h"

#include <algorithm>
#include <cmath>

#include "platform/fw/backend.h"
#include "platform/ocx/detail/graph_memory.h"

namespace ocx {

using namespace fw;
using namespace graph;

namespace {

// Being noreturn, it may end functions that return a value, as at the end of Invoke and in Call's
// default case.
[[noreturn]] void Refuse(std::int32_t code, const std::string& what) { throw DispatchException(code, what); }

// Ids whose change makes the lines' reductions stale: the memory, its kind
// and the X mapping. Colours, scales and cursors only change the picture.
bool ChangesReductions(DISPID id) {
  // The cached columns came from the memory at the old address, so they cannot be extended with
  // samples from the new one.
  if (KindOf(id) == Kind::kAddress) return true;
  switch (id) {
    case kSampleDistance:
    case kShownWidth:
    case kShownLeft:
    case kDisplayMode:
    case kFrequencyStep:
    case kLogBase:
    case kDecadesShown:
    case kAxisStart:
    case kRefShownCount:
    case kCurrentDrawn: return true;
    default: break;
  }
  // These names are arrays holding one id per channel or row, so they are searched instead of
  // listed as cases.
  auto in = [id](const auto& ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  return in(kSampleType) || in(kIsAnalog) || in(kDataSlot) || in(kDigitalRow) || in(kDrawn);
}

}  // namespace

void RegisterGraphControl() {
  auto make = [] { return std::make_unique<GraphControl>(); };
  RegisterOutsideControl(graph::kClassName, make);
  RegisterOutsideControl(graph::kClassId, make);
}

// An id left out here reads as 0, false or empty text through the typed readers. The type stored
// must suit the reader: Real answers 0 for an integer, so distances and steps are stored as
// floats.
GraphControl::GraphControl() {
  // The control's own defaults; the windows set what they rely on.
  static constexpr COLORREF kRowColors[10] = {0x00FF00, 0x00FFFF, 0xFFFF00, 0xF702FD, 0x280BF4,
                                              0xFFFFFF, 0xBE4144, 0x0080FF, 0x000080, 0x800080};
  props_[graph::kBackColor] = std::int32_t{0};
  props_[kFrameColor] = std::int32_t{0x338008};
  props_[kTextColor] = std::int32_t{0};
  props_[kOuterColor] = std::int32_t{0xE0E0E0};
  props_[kGridColorX] = props_[kGridColorY] = std::int32_t{0x338008};
  props_[kGridThicknessX] = props_[kGridThicknessY] = std::int32_t{1};
  props_[kGridSwitchX] = std::int32_t{1};
  props_[kFontName] = std::string("ＭＳ 明朝");
  props_[kFontSize] = std::int32_t{90};
  props_[kSampleDistance] = 1.0f;
  // With a sample distance of 1 this shows 99 / 1 + 1 = 100 samples, as both edges carry one.
  props_[kShownWidth] = 99.0f;
  props_[kGridStepX] = 10.0f;
  props_[kFrequencyStep] = 1.0f;
  props_[kLogBase] = 10.0f;
  props_[kDecadesShown] = 4.0f;
  props_[kCurrentDrawn] = true;
  props_[kTriggerPosition] = std::int32_t{-1};
  props_[kVCursorColorA] = props_[kVCursorColorB] = std::int32_t{0xFFFFFF};
  props_[kHCursorColorA] = props_[kHCursorColorB] = std::int32_t{0xFFFFFF};
  props_[kVCursorThicknessA] = props_[kVCursorThicknessB] = std::int32_t{1};
  for (int r = 0; r < 10; ++r) {
    props_[kLineColor[r]] = static_cast<std::int32_t>(kRowColors[r]);
    props_[kLineThickness[r]] = std::int32_t{1};
    props_[kDrawn[r]] = true;
    props_[kAmplitude[r]] = std::int32_t{1};
    // Raw value 0 then lies in the middle of the ten divisions.
    props_[kPosition[r]] = std::int32_t{5};
  }
}

// The flag is shared, so code holding a copy of the pointer can still read it after the control is
// gone, and finds false.
GraphControl::~GraphControl() { *alive_ = false; }

// ---- Hosting

void GraphControl::OnAttach(CWnd* host) {
  hosted_ = true;
  client_ = host->GetClientRect().Size();
}

// The reductions need no new generation here: ReduceLines compares the plot's edges itself and
// starts again when they moved.
void GraphControl::OnHostSize(int cx, int cy) {
  client_ = CSize(cx, cy);
  Redraw(false);
}

// The last client size stays in client_, but ControlSize goes back to the width and height
// properties once hosted_ is false.
void GraphControl::OnDetach() {
  hosted_ = false;
  label_drag_ = false;
}

CSize GraphControl::ControlSize() const {
  if (hosted_) return client_;
  return CSize(Int(kWidth), Int(kHeight));
}

// The generation advances even without a host window, so the next Picture call, for printing say,
// still reduces the lines anew.
void GraphControl::Redraw(bool data_changed) {
  if (data_changed) ++generation_;
  if (CWnd* host = Host(); host && host->m_hWnd) host->Invalidate(false);
}

// ---- Dispatch

Variant GraphControl::Invoke(DISPID id, WORD flags, const std::vector<Variant>& args) {
  // A caller may set the method and property-get flags together, so the id decides: the ids listed
  // here run as methods, and others go on to the property branches below.
  if (flags & DISPATCH_METHOD) {
    switch (id) {
      case kRefresh:
      case kDrawNew:
      case kResetDisplay:
      case kScrollBy:
      case kPlaceHCursorA:
      case kPlaceHCursorB:
      case kFitChannels:
      case kRefreshFrequency:
      case kFitY:
      case kScrollFrequency:
      case kSetUnitLabels: return Variant(Call(id, args));
      default: break;
    }
  }
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (args.empty()) Refuse(DISP_E_BADPARAMCOUNT, "no value");
    // The value is the last argument; any before it are ignored.
    Put(id, args.back());
    return {};
  }
  if ((flags & DISPATCH_PROPERTYGET) || (flags & DISPATCH_METHOD)) return Get(id);
  Refuse(DISP_E_MEMBERNOTFOUND, "no such member");
}

// A bool counts as 1 or 0; a float, text or address held under the id gives 0 and is not
// converted.
std::int32_t GraphControl::Int(DISPID id) const {
  const auto it = props_.find(id);
  if (it == props_.end()) return 0;
  if (const auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
  if (const auto* b = std::get_if<bool>(&it->second)) return *b ? 1 : 0;
  return 0;
}

double GraphControl::Real(DISPID id) const {
  const auto it = props_.find(id);
  if (it == props_.end()) return 0;
  if (const auto* f = std::get_if<float>(&it->second)) return *f;
  if (const auto* d = std::get_if<double>(&it->second)) return *d;
  return 0;
}

bool GraphControl::Flag(DISPID id) const {
  const auto it = props_.find(id);
  if (it == props_.end()) return false;
  if (const auto* b = std::get_if<bool>(&it->second)) return *b;
  return false;
}

// The mask drops the top byte, so a written -1 becomes 0xFFFFFF, white.
COLORREF GraphControl::Color(DISPID id) const { return static_cast<COLORREF>(Int(id)) & 0xFFFFFF; }

std::uintptr_t GraphControl::Address(DISPID id) const {
  const auto it = props_.find(id);
  if (it == props_.end()) return 0;
  if (const auto* a = std::get_if<std::uintptr_t>(&it->second)) return *a;
  return 0;
}

std::string GraphControl::Text(DISPID id) const {
  const auto it = props_.find(id);
  if (it == props_.end()) return {};
  if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
  return {};
}

Variant GraphControl::Get(DISPID id) const {
  const Kind kind = KindOf(id);
  if (kind == Kind::kNone) Refuse(DISP_E_MEMBERNOTFOUND, "no such property");
  // Tested before the switch, which would look in props_: Put keeps the axis start and the cursor
  // frequency in members of their own.
  if (IsComputed(id) || id == kAxisStart || id == kCursorFrequency || id == kLabelScrollPos) return Computed(id);
  // While a window exists its real place answers, in the parent's client coordinates, so a move
  // made outside Put is seen too.
  if ((id == kLeft || id == kTop || id == kWidth || id == kHeight) && Host() && Host()->m_hWnd) {
    CRect r = Host()->GetWindowRect();
    if (CWnd* parent = Host()->GetParent()) parent->ScreenToClient(&r);
    const int v = id == kLeft ? r.left : id == kTop ? r.top : id == kWidth ? r.Width() : r.Height();
    return Variant(static_cast<std::int32_t>(v));
  }
  switch (kind) {
    case Kind::kInt:
    case Kind::kColor: return Variant(Int(id));
    case Kind::kFloat: return Variant(static_cast<float>(Real(id)));
    case Kind::kDouble: return Variant(Real(id));
    case Kind::kString: return Variant(Text(id));
    case Kind::kBool: return Variant(Flag(id));
    // The result is 64-bit even for a low address, so writing it back takes Put's 64-bit path and
    // keeps every bit.
    case Kind::kAddress: return Variant(static_cast<std::int64_t>(Address(id)));
    case Kind::kNone: break;
  }
  return {};
}

// The value is converted to the id's kind before anything is stored, so a conversion that throws
// leaves the control as it was.
void GraphControl::Put(DISPID id, const Variant& v) {
  const Kind kind = KindOf(id);
  if (kind == Kind::kNone) Refuse(DISP_E_MEMBERNOTFOUND, "no such property");
  if (v.IsInt64() && kind != Kind::kAddress) Refuse(DISP_E_TYPEMISMATCH, "a 64-bit value is an address");
  Value value;
  switch (kind) {
    case Kind::kInt:
    case Kind::kColor: value = v.ToLong(); break;
    case Kind::kFloat: value = static_cast<float>(v.ToDouble()); break;
    case Kind::kDouble: value = v.ToDouble(); break;
    case Kind::kString: value = v.ToString(); break;
    case Kind::kBool: value = v.ToBool(); break;
    case Kind::kAddress:
      // A 32-bit value is an address below 4 GiB.
      value = v.IsInt64() ? static_cast<std::uintptr_t>(v.ToInt64())
                          : static_cast<std::uintptr_t>(static_cast<std::uint32_t>(v.ToLong()));
      break;
    case Kind::kNone: break;
  }
  if (id == kAxisStart) {
    // std::get throws on another alternative, so this id and the cursor frequency must stay of
    // kind kFloat.
    axis_start_ = std::get<float>(value);
  } else if (id == kCursorFrequency) {
    // The cursor goes to the point nearest the frequency; the frequency
    // reads back as written (below the first point too) until the cursor
    // moves. In the Bode mode the cursor goes to the place on the axis and
    // the frequency reads back as that place's: the axis has no 0 Hz.
    const double step = Real(kFrequencyStep);
    const double f = std::get<float>(value);
    // Positions count from the first drawn point. With a step of 0.5, a first point of 2 and 10 Hz
    // written, the index is 20 - 2 = 18; a frequency below the first point goes negative and is
    // raised to 0 below.
    double index = step > 0 ? std::round(f / step) - FirstPoint() : 0;
    if (Int(kDisplayMode) == kModeBode) index = bode::CursorOfFrequency(f, step);
    props_[kVCursorXA] = static_cast<float>(std::max(0.0, index));
    if (Int(kDisplayMode) == kModeBode) cursor_frequency_.reset();
    else cursor_frequency_ = std::get<float>(value);
  } else if (IsComputed(id)) {
    // Taken and forgotten: a read computes it (a print copy writes what it read).
  } else if ((id == kLeft || id == kTop || id == kWidth || id == kHeight) && Host() && Host()->m_hWnd) {
    // Stored as well as applied, so that Get and ControlSize have a value once there is no window.
    props_[id] = value;
    CRect r = Host()->GetWindowRect();
    if (CWnd* parent = Host()->GetParent()) parent->ScreenToClient(&r);
    const int n = std::get<std::int32_t>(value);
    // Left and top shift the whole rectangle, while width and height keep its top left corner: a
    // window from 10 to 110 given left 30 spans 30 to 130.
    if (id == kLeft) r.OffsetRect(n - r.left, 0);
    if (id == kTop) r.OffsetRect(0, n - r.top);
    if (id == kWidth) r.right = r.left + n;
    if (id == kHeight) r.bottom = r.top + n;
    Host()->MoveWindow(r);
  } else {
    if (id == kVCursorXA) cursor_frequency_.reset();
    props_[id] = std::move(value);
  }
  Redraw(ChangesReductions(id));
}

// ---- Methods

std::int32_t GraphControl::Call(DISPID id, const std::vector<Variant>& args) {
  // A missing argument reads as 0.
  auto arg = [&args](std::size_t i) { return i < args.size() ? args[i].ToLong() : 0; };
  switch (id) {
    case kRefresh:
    // Samples may have been rewritten in place without any property write, so the generation must
    // advance here.
    case kRefreshFrequency: Redraw(true); return 0;
    // While the range stays put the reductions are kept, and ReduceLines adds just the samples
    // that are new since the last drawing.
    case kDrawNew: Redraw(FollowNewest()); return 0;
    case kResetDisplay:
      props_[kShownLeft] = 0.0f;
      props_[kRunningCount] = std::int32_t{0};
      Redraw(true);
      return 0;
    case kScrollBy: return ScrollBy(arg(0));
    case kScrollFrequency:
      // Only the lower end is limited here; a large position is kept as sent.
      window_ = std::max(0, arg(0));
      Redraw(true);
      return 0;
    case kPlaceHCursorA:
    case kPlaceHCursorB: {
      // -1 keeps the cursor where it is; a position moves it there.
      const DISPID pos = id == kPlaceHCursorA ? kHCursorPosA : kHCursorPosB;
      const std::int32_t p = arg(0);
      props_[pos] = std::clamp(p >= 0 ? p : Int(pos), 0, kHCursorMax);
      Redraw(false);
      return 0;
    }
    case kFitChannels:
    case kFitY:
      // The reduced columns hold raw values and BuildPicture scales them afterwards, so a new Div
      // or position needs no new reduction.
      Fit();
      Redraw(false);
      return 0;
    case kSetUnitLabels: {
      if (args.empty()) Refuse(DISP_E_BADPARAMCOUNT, "no unit labels");
      // The cast gives null for an object of another class as well as for no object.
      const auto labels = std::dynamic_pointer_cast<StringArray>(args[0].ToObject());
      if (!labels) Refuse(DISP_E_TYPEMISMATCH, "unit labels come as a string array");
      // A copy: later changes to the caller's array show after another call. AddLabels counts unit
      // indexes from 1, so index 1 is the first text.
      unit_labels_ = labels->items;
      Redraw(false);
      return 0;
    }
    default: Refuse(DISP_E_MEMBERNOTFOUND, "no such method");
  }
}

// Moves in whole samples: at a distance of 0.5, a start of 2.0 is sample 4, and 3 steps lead to
// sample 7, stored as 3.5. The sum is 64-bit, so a huge step is clamped and does not overflow.
std::int32_t GraphControl::ScrollBy(std::int32_t steps) {
  if (Frequency()) return 0;
  const double distance = Real(kSampleDistance) > 0 ? Real(kSampleDistance) : 1.0;
  const std::uint32_t n = SampleCount();
  const long long last = n > 0 ? static_cast<long long>(n) - 1 : 0;
  const long long start = std::llround(Real(kShownLeft) / distance);
  const long long moved = std::clamp(start + steps, 0LL, last);
  props_[kShownLeft] = static_cast<float>(static_cast<double>(moved) * distance);
  Redraw(true);
  // Also answered when there are no samples, as both ends are then 0.
  return moved == 0 || moved == last ? kScrollEnd : 0;
}

// While a real-time trace runs the newest sample stays on screen: the shown
// range goes on a screen at a time, to the screen that holds it.
bool GraphControl::FollowNewest() {
  if (Int(kDisplayMode) != kModeRealTime) return false;
  const std::uint32_t n = SampleCount();
  if (n == 0) return false;
  const double distance = Real(kSampleDistance) > 0 ? Real(kSampleDistance) : 1.0;
  // At least 1, as it divides below.
  const long long per_screen = std::max(1LL, std::llround(Real(kShownWidth) / distance) + 1);
  const long long last = static_cast<long long>(n) - 1;
  // For 250 samples at distance 1 and 100 per screen, the last sample is 249 and the range starts
  // at 249 - 49 = 200.
  const auto left = static_cast<float>(static_cast<double>(last - last % per_screen) * distance);
  // Both sides went through the same rounding to float, so the exact comparison holds, and an
  // unchanged screen keeps its reductions.
  if (Real(kShownLeft) == left) return false;
  props_[kShownLeft] = left;
  return true;
}

// Fits every drawn analogue channel into the middle eight divisions: the
// smallest Div of the 1-2-5 steps that holds the channel's samples, and the
// position that centres them.
void GraphControl::Fit() {
  for (int c = 0; c < 5; ++c) {
    if (!AnalogDrawable(c)) continue;
    const std::uintptr_t data = Address(kSamples[c]);
    const std::uint32_t n = SampleCount();
    const std::uint32_t first = Frequency() ? FirstPoint() : 0;
    if (!data || n <= first) continue;
    const std::uintptr_t gaps = Frequency() ? 0 : Address(kBankFlags);
    const RowScale base = ChannelScale(c);
    double lo = 0, hi = 0;
    bool any = false;
    for (std::uint32_t i = first; i < n; ++i) {
      if (gaps && detail::ReadAt<std::uint16_t>(gaps, i)) continue;
      double v = detail::ReadSample(data, Int(kSampleType[c]), i);
      // Samples beyond the range are drawn at its ends, so they count as the ends here too.
      if (base.clamp) v = std::clamp(v, base.lo, base.hi);
      if (!std::isfinite(v)) continue;
      // The first usable sample sets both ends; otherwise the initial 0 would widen the range.
      lo = any ? std::min(lo, v) : v;
      hi = any ? std::max(hi, v) : v;
      any = true;
    }
    // Without a usable sample the channel keeps its Div and position.
    if (!any) continue;
    // A division's units at Div 1; Div scales them.
    const double unit = base.per_division / EffectiveDiv(c);
    std::int32_t div = 1;
    // Gives 1, 2, 5, 10, 20, 50 and so on: the factor is 2.5 when k % 3 is 1, else 2, and 2 * 5 /
    // 2 is exact in integers. If nothing up to 100000 fits, 100000 stays.
    for (std::int32_t d = 1, k = 0; d <= 100000; d = (k % 3 == 1) ? d * 5 / 2 : d * 2, ++k) {
      div = d;
      if ((hi - lo) / (unit * d) <= 8.0) break;
    }
    props_[kDiv[c]] = div;
    // For samples from 500 to 2000 and a unit of 100, Div 1 needs 15 divisions and Div 2 needs
    // 7.5, so Div is 2. The middle, 1250, is 6.25 divisions, and 5 + 6.25 rounds to 11. Positions
    // are whole divisions, so the centring is off by up to half of one.
    props_[kPosition[c]] = static_cast<std::int32_t>(std::lround(5.0 + (lo + hi) / 2 / (unit * div)));
  }
}

}  // namespace ocx
