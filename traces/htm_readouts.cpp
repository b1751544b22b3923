// The historical view's cursor readouts: the physical value of a sample
// with the header's scale and format of its channel, mean and RMS between
// the vertical cursors, and the fields of the current-trace page for the
// page's cursor kind.
#include <cstdlib>

#include "platform/ocx/graph_ids.h"
#include "trace/engine/trace_engine.h"
#include "traces/htm_view.h"
#include "traces/trace_readouts.h"

namespace g = ocx::graph;

// The signal source of analogue channel 0..4 of the current or the reference
// configuration, with its scale; null when there is none.
const TRACE_SIGNAL_SOURCE* CHtmView::ChannelSource(int channel, bool reference, STraceScale& scale) const {
  // The bounds test protects the index into the configuration's source table. On both null paths
  // scale is left as the caller passed it, so callers test the pointer before they use the scale.
  if (channel < 0 || channel >= kTraceAnalogMax) return nullptr;
  const TRACE_CHANNEL_CONFIG& c = reference ? T().refConfig : T().config;
  const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[channel]);
  if (s) scale = TraceParseScale(s->scale_text);
  return s;
}

// Besides the text, a successful call writes the channel's display format, scale and a zero offset
// into the header of the chosen trace. Callers that drop the text still rely on this. A return of
// 0 leaves text and header as they were.
int CHtmView::FormatSampleValue(int channel, std::uint16_t index, std::string& text, bool reference) {
  SHtmTrace_Data& t = T();
  STraceScale scale;
  const TRACE_SIGNAL_SOURCE* s = ChannelSource(channel, reference, scale);
  if (!s) return 0;
  const bool is_signed = s->sign_word != 0;
  // Set ahead of the sample check, so a known source yields its decimals even when the index lies
  // outside the record; ShowHorizontalReadouts depends on that. The reference trace leaves the
  // member alone.
  if (!reference) m_nValueDecimals = static_cast<std::int16_t>(scale.decimals);
  const STrgTrace_Data& r = reference ? t.refRecord : t.record;
  const std::int16_t* samples = TrgArray(&r, channel);
  // Callers cast a signed cursor index to 16 bits without sign, so -1 arrives as 65535 and fails
  // here for any record of up to 65535 samples.
  if (index >= r.count || !samples) return 0;
  // The sample goes over as its bare 16 bits with the sign rule beside it: a stored -1 is passed
  // as 65535 together with is_signed.
  text = TraceValueText(TraceSampleValue(static_cast<std::uint16_t>(samples[index]), is_signed, scale.factor), scale.decimals);
  TRACE_FILE_HEADER& h = reference ? t.refHeader : t.header;
  h.display_format[channel] = TraceDisplayFormat(is_signed, scale.decimals);
  h.scale[channel] = scale.factor;
  h.offset[channel] = 0;
  return 1;
}

// Unlike FormatSampleValue this changes neither the header nor m_nValueDecimals. Both strings stay
// untouched when 0 is returned.
int CHtmView::FormatMeanAndRms(int channel, std::uint16_t a, std::uint16_t b, std::string& mean, std::string& rms,
                               bool reference) {
  SHtmTrace_Data& t = T();
  STraceScale scale;
  const TRACE_SIGNAL_SOURCE* s = ChannelSource(channel, reference, scale);
  if (!s) return 0;
  const STrgTrace_Data& r = reference ? t.refRecord : t.record;
  double m = 0, q = 0;
  // The indices compare as signed 16-bit values.
  const int n = TraceMeanAndRms(TrgArray(&r, channel), r.count, static_cast<std::int16_t>(a), static_cast<std::int16_t>(b),
                                s->sign_word != 0, scale.factor, nullptr, m, q);
  if (n <= 0) return 0;
  mean = TraceValueText(m, scale.decimals);
  rms = TraceValueText(q, scale.decimals);
  return 1;
}

// Nothing is displayed here and the text is thrown away. For analogue rows the gain is what
// FormatSampleValue writes into the header, so a freshly loaded trace gets its formats and scales.
// With an empty record even sample 0 is refused.
void CHtmView::UpdateCursorValues(int sample) {
  const SHtmTrace_Data& t = T();
  if (sample < 0 || static_cast<std::uint32_t>(sample) >= t.record.count) return;
  std::string text;
  const TRACE_CHANNEL_CONFIG& c = t.config;
  for (int row = 0; row < kTraceChannelRows; ++row) {
    if (c.kind[row] == kTraceChannelAnalog) FormatSampleValue(row, static_cast<std::uint16_t>(sample), text, false);
    else if (c.kind[row] == kTraceChannelDigital) GetDigitalText(row - c.analog_count, sample, text, t.digitalData);
  }
}

// Old values are cleared before the conditions are tested, so a page without a valid channel, a
// cursor kind or a drawn trace ends up blank instead of showing stale numbers.
void CHtmView::RefreshCursorReadouts() {
  CHtmCurrenttrace* page = m_pCurrent;
  if (!page || !page->m_hWnd) return;
  const int channel = page->Channel(), kind = page->CursorKind();
  page->ClearValues();
  if (channel < 0 || channel >= kTraceChannelRows || kind <= 0 || !GGet(g::kCurrentDrawn).ToBool()) return;
  const int channel_kind = T().config.kind[channel];
  if (channel_kind == kTraceChannelAnalog) {
    ShowCursorReadouts(channel, true);
  } else if (channel_kind == kTraceChannelDigital) {
    page->SetField(page->Ids().unit, {});
    ShowCursorReadouts(channel, false);
  }
}

// Returns 1 when the cursor kind belongs to the channel type, even if single fields could not be
// filled, and 0 without a page window or for another kind.
int CHtmView::ShowCursorReadouts(int channel, bool analog) {
  CHtmCurrenttrace* page = m_pCurrent;
  if (!page || !page->m_hWnd) return 0;
  const SReadoutPageIds& f = page->Ids();
  UpdateSamplingTime();
  page->ClearMeanRms();
  const double screen = TimeAxisMs();
  // Times are read from the graph, while the values below use the indices in m_nVCursorA and
  // m_nVCursorB. Code that moves a cursor has to bring both up to date before calling this.
  const float ta = TraceCutTime(static_cast<float>(GGet(g::kVCursorXA).ToDouble()));
  const float tb = TraceCutTime(static_cast<float>(GGet(g::kVCursorXB).ToDouble()));
  // The difference is B minus A, taken from the cut times: 2.5 and 4.0 give 1.5, and it is
  // negative when B stands before A.
  const auto set_times = [&](bool a, bool b) {
    if (a) page->SetField(f.timeA, TraceTimeText(ta, screen));
    if (b) page->SetField(f.timeB, TraceTimeText(tb, screen));
    if (a && b) page->SetField(f.timeBA, TraceTimeText(tb - ta, screen));
  };
  const int kind = page->CursorKind();
  const auto a = static_cast<std::uint16_t>(m_nVCursorA), b = static_cast<std::uint16_t>(m_nVCursorB);
  std::string ta_text, tb_text;
  if (analog) {
    switch (kind) {
      case kCursorKindVAB: {
        const bool fa = FormatSampleValue(channel, a, ta_text, false) != 0;
        if (fa) page->SetField(f.valueA, ta_text);
        const bool fb = FormatSampleValue(channel, b, tb_text, false) != 0;
        if (fb) page->SetField(f.valueB, tb_text);
        std::string mean, rms;
        if (FormatMeanAndRms(channel, a, b, mean, rms, false)) {
          page->SetField(f.mean, mean);
          page->SetField(f.rms, rms);
        }
        if (fa && fb) {
          // Subtracting the displayed texts keeps the three fields consistent: "1.2" and "1.5"
          // give 0.3, whatever finer digits the samples have. The decimals were set by the
          // FormatSampleValue calls just above.
          const float difference = std::strtof(tb_text.c_str(), nullptr) - std::strtof(ta_text.c_str(), nullptr);
          page->SetField(f.valueBA, TraceValueText(difference, m_nValueDecimals));
        }
        set_times(true, true);
        return 1;
      }
      case kCursorKindVA:
        if (FormatSampleValue(channel, a, ta_text, false)) page->SetField(f.valueA, ta_text);
        set_times(true, false);
        return 1;
      case kCursorKindVB:
        if (FormatSampleValue(channel, b, tb_text, false)) page->SetField(f.valueB, tb_text);
        set_times(false, true);
        return 1;
      case kCursorKindHAB:
      case kCursorKindHA:
      case kCursorKindHB: ShowHorizontalReadouts(*page, channel, kind); return 1;
      default: return 0;
    }
  }
  // Digital lines know only the vertical cursor kinds; a horizontal kind falls to the default and
  // returns 0.
  const int line = channel - T().config.analog_count;
  switch (kind) {
    case kCursorKindVAB:
      if (GetDigitalText(line, a, ta_text, T().digitalData)) page->SetField(f.valueA, ta_text);
      if (GetDigitalText(line, b, tb_text, T().digitalData)) page->SetField(f.valueB, tb_text);
      set_times(true, true);
      return 1;
    case kCursorKindVA:
      if (GetDigitalText(line, a, ta_text, T().digitalData)) page->SetField(f.valueA, ta_text);
      set_times(true, false);
      return 1;
    case kCursorKindVB:
      if (GetDigitalText(line, b, tb_text, T().digitalData)) page->SetField(f.valueB, tb_text);
      set_times(false, true);
      return 1;
    default: return 0;
  }
}

// The values come from the graph, one pair of properties per analogue channel, because a
// horizontal cursor marks a level and not a sample.
void CHtmView::ShowHorizontalReadouts(CHtmReadoutPage& page, int channel, int kind) {
  if (channel < 0 || channel >= kTraceAnalogMax) return;
  const SReadoutPageIds& f = page.Ids();
  std::string unused;
  // Only for the channel's decimals.
  FormatSampleValue(channel, static_cast<std::uint16_t>(m_nVCursorA), unused, false);
  const std::size_t c = static_cast<std::size_t>(channel);
  const float va = static_cast<float>(GGet(g::kValueAtHCursorA[c]).ToDouble());
  const float vb = static_cast<float>(GGet(g::kValueAtHCursorB[c]).ToDouble());
  if (kind == kCursorKindHAB || kind == kCursorKindHA) page.SetField(f.valueA, TraceValueText(va, m_nValueDecimals));
  if (kind == kCursorKindHAB || kind == kCursorKindHB) page.SetField(f.valueB, TraceValueText(vb, m_nValueDecimals));
  if (kind == kCursorKindHAB) page.SetField(f.valueBA, TraceValueText(vb - va, m_nValueDecimals));
}

// With show_pair both cursors become visible, but the bar still follows the one that
// TraceCursorBar chose.
void CHtmView::ApplyCursorBar(int kind, int moved, bool show_pair) {
  // A copy of the positions, so the choice and the moves below do not depend on what showing the
  // cursors does to the members.
  const STraceCursors at{m_nVCursorA, m_nVCursorB, m_nHCursorA, m_nHCursorB};
  const STraceCursorBar bar = TraceCursorBar(kind, moved, at, static_cast<int>(GetDisplayCount()));
  if (!bar.valid || !m_pCurrent) return;
  // The cursors are shown through the current-trace page, whichever page asks.
  CHtmCurrenttrace& shows = *m_pCurrent;
  const bool a = bar.showA || show_pair, b = bar.showB || show_pair;
  if (bar.vertical) {
    if (a) shows.ShowVCursorA();
    if (b) shows.ShowVCursorB();
    // The range comes before the move, since a position can only be placed properly within the
    // range of the present trace.
    if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollRange(0, bar.max);
    // The bar's position by moving the cursor concerned to where it already is.
    if (bar.showA && (!bar.showB || at.a <= at.b)) MoveVCursorA(at.a);
    else MoveVCursorB(at.b);
  } else {
    if (a) shows.ShowHCursorA();
    if (b) shows.ShowHCursorB();
    if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollRange(0, bar.max);
    // When both are shown the bar takes the lower position, and A on a tie: A at 40 and B at 25
    // moves B to 25.
    if (bar.showA && (!bar.showB || at.ha <= at.hb)) MoveHCursorA(at.ha);
    else MoveHCursorB(at.hb);
  }
}
