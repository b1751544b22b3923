// The historical view's current-trace and reference-trace pages: the cursor
// kind, the moved cursor and the channel (a choice made here goes to the other
// pages through the view's ITraceCursorHost), and the readouts of the
// reference trace.
#include <algorithm>
#include <cstdlib>

#include "platform/fw/ddx.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "traces/htm_pages.h"
#include "traces/htm_view.h"
#include "traces/trace_readouts.h"

namespace g = ocx::graph;

namespace {

// Filled by position, in the order of the structure's fields. The shared page code reaches its
// controls only through these ids, so this order decides which control shows which readout.
constexpr STraceReadoutPageIds kCurrentIds = {
    mqd9::IDC_HTM_CUR_KIND,     mqd9::IDC_HTM_CUR_MOVED,    mqd9::IDC_HTM_CUR_CHANNEL, mqd9::IDC_HTM_CUR_NAME,
    mqd9::IDC_HTM_CUR_UNIT,     mqd9::IDC_HTM_CUR_VALUE_A,  mqd9::IDC_HTM_CUR_VALUE_B, mqd9::IDC_HTM_CUR_VALUE_BA,
    mqd9::IDC_HTM_CUR_MEAN,     mqd9::IDC_HTM_CUR_RMS,      mqd9::IDC_HTM_CUR_TIME_A,  mqd9::IDC_HTM_CUR_TIME_B,
    mqd9::IDC_HTM_CUR_TIME_BA};
constexpr STraceReadoutPageIds kReferenceIds = {
    mqd9::IDC_HTM_REF_KIND,     mqd9::IDC_HTM_REF_MOVED,    mqd9::IDC_HTM_REF_CHANNEL, mqd9::IDC_HTM_REF_NAME,
    mqd9::IDC_HTM_REF_UNIT,     mqd9::IDC_HTM_REF_VALUE_A,  mqd9::IDC_HTM_REF_VALUE_B, mqd9::IDC_HTM_REF_VALUE_BA,
    mqd9::IDC_HTM_REF_MEAN,     mqd9::IDC_HTM_REF_RMS,      mqd9::IDC_HTM_REF_TIME_A,  mqd9::IDC_HTM_REF_TIME_B,
    mqd9::IDC_HTM_REF_TIME_BA};

// Read afresh at each call and possibly null, which is why the methods below test the result.
CHtmView* View() { return gHtmTrace.view; }

// Clears only the four visibility flags and leaves the cursor positions alone. The view must not
// be null.
void HideAllCursors(CTraceViewBase* v) {
  for (fw::DISPID id : {g::kVCursorShownA, g::kVCursorShownB, g::kHCursorShownA, g::kHCursorShownB})
    v->GSet(id, fw::Variant(false));
}

}  // namespace

// ---- The current-trace page ----------------------------------------------------------------------

CHtmCurrenttrace::CHtmCurrenttrace() : CTraceReadoutPage(mqd9::IDD_HTM_CURRENT_TRACE, kCurrentIds) {}
CHtmCurrenttrace::CHtmCurrenttrace(fw::UINT template_id, const STraceReadoutPageIds& ids)
    : CTraceReadoutPage(template_id, ids) {}

// Returns the shared trace state itself, not a copy: what Refresh writes to savedSelection stays
// there for the next refresh.
STrace_Data& CHtmCurrenttrace::Data() const { return gHtmTrace; }

CTraceViewBase* CHtmCurrenttrace::HostView() const { return View(); }

bool CHtmCurrenttrace::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  SetField(ids_.name, {});
  // The page can be created after a trace has been drawn, and then it has to fill itself.
  // Otherwise it stays blank until Refresh is called.
  if (CTraceViewBase* v = HostView(); v && v->GGet(g::kCurrentDrawn).ToBool()) Refresh();
  return true;
}

void CHtmCurrenttrace::Refresh() {
  if (!m_hWnd) return;
  // Blanking comes before the checks, so a page without a view, a drawn trace or samples shows
  // nothing instead of old values.
  BlankPage();
  CTraceViewBase* v = HostView();
  if (!v || !v->GGet(g::kCurrentDrawn).ToBool() || !v->HasSamples()) return;
  // Entry 0 is the cursor kind, entry 1 the moved cursor and entry 2 the channel's list position.
  // The pointer refers to the live state, so the assignment below changes what is remembered.
  std::int32_t* remembered = Data().savedSelection;
  const TRACE_CHANNEL_CONFIG& c = Data().config;
  TraceFillCursorLists(&m_cmbKind, &m_cmbMoved);
  m_cmbKind.SetCurSel(remembered[0]);
  // Must happen before the ApplyCursorKind calls below, which return at once while the kind list
  // is disabled.
  m_cmbKind.EnableWindow(true);
  // A negative kind means no cursor is chosen. There is then no moved cursor to select, and the
  // remembered channel is dropped as well.
  if (remembered[0] < 0) {
    m_cmbMoved.SetCurSel(-1);
    remembered[2] = -1;
    m_cmbMoved.EnableWindow(false);
  } else {
    m_cmbMoved.SetCurSel(remembered[1]);
    m_cmbMoved.EnableWindow(true);
  }
  FillChannels(TraceListedChannels(remembered[0], c.analog_count, c.digital_count), remembered[2]);
  m_cmbChannel.EnableWindow(true);
  int entry = Channel();
  // While a reference is shown its page leads: kind, moved cursor and channel are copied from it.
  // The false argument leaves the cursors where that page has put them.
  if (CTraceReadoutPage* reference = v->ReferencePage(); v->ReferenceShown() && reference) {
    ApplyCursorKind(reference->CursorKind(), false);
    ApplyMovedCursor(reference->MovedCursor(), false);
    entry = reference->Channel();
  } else {
    // All cursors are hidden first, so that after the remembered kind is applied none is left over
    // from an earlier choice.
    HideAllCursors(v);
    ApplyCursorKind(kCursorKindRestore, true);
    entry = Channel();
  }
  ShowChannel(entry);
}

// Either restores the remembered selection or applies a given kind with that kind's own moved
// cursor. With move false only the page changes and the graph's cursors stay.
void CHtmCurrenttrace::ApplyCursorKind(int kind, bool move) {
  CTraceViewBase* v = HostView();
  if (!v || !KindListEnabled()) return;
  ClearTimes();
  ClearMeanRms();
  const TRACE_CHANNEL_CONFIG& c = Data().config;
  // Noted before the list is refilled, so the selected channel can be carried over. The restore
  // branch replaces it with the remembered channel.
  int previous = Channel();
  if (kind == kCursorKindRestore) {
    const std::int32_t* remembered = Data().savedSelection;
    kind = remembered[0];
    m_cmbKind.SetCurSel(kind);
    m_cmbMoved.SetCurSel(kind >= 0 ? remembered[1] : -1);
    m_cmbMoved.EnableWindow(TraceMovedChoosable(kind));
    previous = remembered[2];
    if (move) HostView()->ApplyCursorBar(kind, remembered[1], TraceMovedChoosable(kind));
  } else {
    // Times, mean and RMS are already cleared at this point, so a kind out of range leaves them
    // blank but changes no list.
    if (kind < kCursorKindNone || kind >= kCursorKindCount) return;
    m_cmbKind.SetCurSel(kind);
    SelectMovedOfKind(kind);
    if (move) HostView()->ApplyCursorBar(kind, TraceMovedOfKind(kind), false);
  }
  // Which channels are listed depends on the cursor kind, so the list is rebuilt after each change
  // of kind. The readouts follow only if a channel is selected afterwards.
  FillChannels(TraceListedChannels(kind, c.analog_count, c.digital_count), previous);
  if (Channel() >= 0) ShowChannel(Channel());
}

void CHtmCurrenttrace::ApplyMovedCursor(int moved, bool move) {
  if (!KindListEnabled()) return;
  ClearTimes();
  ClearMeanRms();
  const int kind = CursorKind();
  // Accepts a choice only for kinds that let the user pick the moved cursor, and only from
  // kMovedBoth to kMovedB.
  if (!TraceMovedChoosable(kind) || moved < kMovedBoth || moved > kMovedB) return;
  m_cmbMoved.SetCurSel(moved);
  if (move) HostView()->ApplyCursorBar(kind, moved, false);
}

void CHtmCurrenttrace::ShowChannel(int entry) {
  if (entry < 0 || entry >= m_cmbChannel.GetCount()) {
    // -1 means no selection and blanks name and unit. Other positions outside the list leave both
    // fields as they are.
    if (entry == -1) {
      SetField(ids_.name, {});
      SetField(ids_.unit, {});
    }
    return;
  }
  m_cmbChannel.SetCurSel(entry);
  SetField(ids_.name, m_cmbChannel.GetLBText(entry));
  std::string unit;
  // List positions start at 0 but GetUnitText counts channels from 1, so entry 0 asks for channel
  // 1.
  GetUnitText(entry + 1, unit);
  SetField(ids_.unit, unit);
  // Comes last, after the new channel is selected in the list, so the readouts are computed for
  // that channel.
  if (CTraceViewBase* v = HostView()) v->RefreshCursorReadouts();
}

// The text is emptied first, so a false result always leaves it empty and callers may show it
// without testing the result.
bool CHtmCurrenttrace::GetUnitText(int channel, std::string& text) const {
  text.clear();
  CTraceViewBase* v = HostView();
  if (!v || channel < 1 || channel > kTraceChannelRows) return false;
  // Channels run from 1 to kTraceChannelRows, and channel 3 reads kUnitIndex[2]. The unit number
  // also starts at 1: unit 5 loads string IDS_UNIT_BASE + 4, and a number outside 1..16 has no
  // text.
  const int unit = v->GGet(g::kUnitIndex[static_cast<std::size_t>(channel - 1)]).ToLong();
  if (unit < 1 || unit > 16) return false;
  text = fw::LoadString(static_cast<fw::UINT>(mqd9::IDS_UNIT_BASE + unit - 1));
  return true;
}

void CHtmCurrenttrace::OnSelchangeCursorKind() {
  // The choice is not applied here but handed to the view along with this page, so that the view
  // can pass it on to the other pages.
  if (CTraceViewBase* v = HostView()) v->CursorKindChosen(*this, CursorKind());
}

void CHtmCurrenttrace::OnSelchangeMovedCursor() {
  if (CTraceViewBase* v = HostView()) v->MovedCursorChosen(*this, MovedCursor());
}

void CHtmCurrenttrace::OnSelchangeChannel() {
  CTraceViewBase* v = HostView();
  // Without a view there is no one to distribute the choice, so the page just shows the channel
  // itself.
  if (!v) {
    ShowChannel(Channel());
    return;
  }
  v->ChannelChosen(*this, Channel());
  v->GRefresh(1);
}

// ---- The reference-trace page --------------------------------------------------------------------

CHtmReferencetrace::CHtmReferencetrace() : CTraceReadoutPage(mqd9::IDD_HTM_REFERENCE_TRACE, kReferenceIds) {}
CHtmReferencetrace::CHtmReferencetrace(fw::UINT template_id, const STraceReadoutPageIds& ids)
    : CTraceReadoutPage(template_id, ids) {}

CTraceViewBase* CHtmReferencetrace::HostView() const { return View(); }
STrace_Data& CHtmReferencetrace::Data() const { return gHtmTrace; }

// Without a view or a display-fit page the shift is 0, and the reference times equal the cursor
// times.
std::int32_t CHtmReferencetrace::XShift() const {
  const CHtmView* v = View();
  return v && v->m_pDisplayFit ? v->m_pDisplayFit->m_nXShift : 0;
}

bool CHtmReferencetrace::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  SetField(ids_.name, {});
  return true;
}

// Nothing is remembered for the reference: each refresh starts again with cursor A and the first
// channel.
void CHtmReferencetrace::Refresh() {
  if (!m_hWnd) return;
  BlankPage();
  CTraceViewBase* v = HostView();
  if (!v || !v->ReferenceShown()) return;
  const TRACE_CHANNEL_CONFIG& r = Data().refConfig;
  TraceFillCursorLists(&m_cmbKind, &m_cmbMoved);
  m_cmbKind.SetCurSel(kCursorKindVA);
  // ApplyCursorKind below returns at once unless the kind list is enabled, so this has to come
  // first.
  m_cmbKind.EnableWindow(true);
  m_cmbMoved.SetCurSel(-1);
  m_cmbMoved.EnableWindow(false);
  // A preliminary list, so that channel 0 is selected when ApplyCursorKind rebuilds the list for
  // its kind and carries the selection over.
  FillChannels(TraceListedChannels(kCursorKindNone, r.analog_count, r.digital_count), 0);
  m_cmbChannel.EnableWindow(true);
  ApplyCursorKind(kCursorKindVA, true);
  ShowChannel(0);
}

void CHtmReferencetrace::ApplyCursorKind(int kind, bool move) {
  // The checks come before any change, so a rejected kind leaves the page as it was, times
  // included.
  if (!KindListEnabled() || kind < kCursorKindNone || kind >= kCursorKindCount) return;
  ClearTimes();
  m_cmbKind.SetCurSel(kind);
  SelectMovedOfKind(kind);
  if (move) HostView()->ApplyCursorBar(kind, TraceMovedOfKind(kind), false);
  const TRACE_CHANNEL_CONFIG& r = Data().refConfig;
  // Channel() is evaluated before FillChannels empties and refills the list, so it still gives the
  // earlier selection.
  FillChannels(TraceListedChannels(kind, r.analog_count, r.digital_count), Channel());
  if (Channel() >= 0) ShowChannel(Channel());
}

void CHtmReferencetrace::ApplyMovedCursor(int moved, bool move) {
  // The enabled state of the moved list decides whether a choice is allowed, so SelectMovedOfKind
  // must have run for the present kind.
  if (!m_cmbMoved.m_hWnd || !m_cmbMoved.IsWindowEnabled() || moved < kMovedBoth || moved > kMovedB) return;
  ClearTimes();
  m_cmbMoved.SetCurSel(moved);
  if (move) HostView()->ApplyCursorBar(CursorKind(), moved, false);
}

void CHtmReferencetrace::ShowChannel(int entry) {
  if (entry < 0 || entry >= m_cmbChannel.GetCount()) {
    if (entry == -1) {
      SetField(ids_.name, {});
      SetField(ids_.unit, {});
    }
    return;
  }
  CTraceViewBase* v = HostView();
  m_cmbChannel.SetCurSel(entry);
  SetField(ids_.name, m_cmbChannel.GetLBText(entry));
  std::string unit;
  // The unit is obtained through the current-trace page, which reads it from the graph. If the
  // view has no such page, the unit stays empty.
  if (auto* current = v ? dynamic_cast<CHtmCurrenttrace*>(v->CurrentPage()) : nullptr) current->GetUnitText(entry + 1, unit);
  SetField(ids_.unit, unit);
  RefreshReadouts();
  if (v) v->RefreshCursorReadouts();
}

void CHtmReferencetrace::RefreshReadouts() {
  if (!m_hWnd) return;
  CTraceViewBase* v = HostView();
  const int channel = Channel(), kind = CursorKind();
  // Cleared before the checks, so each early return below leaves blank values and no readout of
  // the previous channel.
  ClearValues();
  // This range check also protects the index into refConfig.kind on the next line.
  if (!v || channel < 0 || channel >= kTraceChannelRows) return;
  const int channel_kind = Data().refConfig.kind[channel];
  if (kind <= 0 || v->GGet(g::kRefShownCount).ToLong() <= 0) return;
  // A row that is neither analog nor digital has no readout. After this test, "not analog" safely
  // means digital in the call below.
  if (channel_kind != kTraceChannelAnalog && channel_kind != kTraceChannelDigital) return;
  ShowReadouts(channel, channel_kind == kTraceChannelAnalog);
}

bool CHtmReferencetrace::ShowReadouts(int channel, bool analog) {
  CTraceViewBase* v = HostView();
  if (!v) return false;
  const STrace_Data& t = Data();
  const float ts = v->UpdateSamplingTime();
  const double screen = v->TimeAxisMs();
  const std::int32_t shift = XShift();
  // Example: with a shift of -4 and a sampling time of 0.5, a cursor at 3.0 reads 3.0 + 2.0 = 5.0.
  const float ta = static_cast<float>(v->GGet(g::kVCursorXA).ToDouble()) - static_cast<float>(shift) * ts;
  const float tb = static_cast<float>(v->GGet(g::kVCursorXB).ToDouble()) - static_cast<float>(shift) * ts;
  SetField(ids_.timeA, TraceTimeText(ta, screen));
  SetField(ids_.timeB, TraceTimeText(tb, screen));
  SetField(ids_.timeBA, TraceTimeText(TraceCutTime(tb) - TraceCutTime(ta), screen));
  ClearMeanRms();
  const int kind = CursorKind();
  const auto a = static_cast<std::uint16_t>(v->m_nVCursorA), b = static_cast<std::uint16_t>(v->m_nVCursorB);
  if (analog) {
    const TRACE_SIGNAL_SOURCE* s = v->LookupSignalSource(t.refConfig.source[channel]);
    const int decimals = s ? TraceParseScale(s->scale_text).decimals : 0;
    std::string ta_text, tb_text;
    switch (kind) {
      case kCursorKindVAB: {
        // The two samples are formatted independently. If one fails, the other is still shown, and
        // only B-A is left out.
        const bool fa = v->FormatSampleValue(channel, a, ta_text, true) != 0;
        const bool fb = v->FormatSampleValue(channel, b, tb_text, true) != 0;
        if (fa) SetField(ids_.valueA, ta_text);
        if (fb) SetField(ids_.valueB, tb_text);
        std::string mean, rms;
        if (v->FormatMeanAndRms(channel, a, b, mean, rms, true)) {
          SetField(ids_.mean, mean);
          SetField(ids_.rms, rms);
        }
        if (fa && fb)
          SetField(ids_.valueBA, TraceValueText(std::strtof(tb_text.c_str(), nullptr) - std::strtof(ta_text.c_str(), nullptr), decimals));
        return true;
      }
      case kCursorKindVA:
        if (v->FormatSampleValue(channel, a, ta_text, true)) SetField(ids_.valueA, ta_text);
        // Only cursor A is in use, so the time of B and the difference, filled in above for every
        // kind, are blanked again.
        SetField(ids_.timeB, {});
        SetField(ids_.timeBA, {});
        return true;
      case kCursorKindVB:
        if (v->FormatSampleValue(channel, b, tb_text, true)) SetField(ids_.valueB, tb_text);
        SetField(ids_.timeA, {});
        SetField(ids_.timeBA, {});
        return true;
      case kCursorKindHAB:
      case kCursorKindHA:
      case kCursorKindHB:
        ClearTimes();
        v->ShowHorizontalReadouts(*this, channel, kind);
        return true;
      default: ClearTimes(); return false;
    }
  }
  // GetDigitalText counts lines from the first digital channel, so the reference's own analog
  // count is subtracted, not that of the current trace.
  const int line = channel - t.refConfig.analog_count;
  std::string text;
  switch (kind) {
    case kCursorKindVAB:
      if (v->GetDigitalText(line, a, text, t.refDigitalData, true)) SetField(ids_.valueA, text);
      if (v->GetDigitalText(line, b, text, t.refDigitalData, true)) SetField(ids_.valueB, text);
      SetField(ids_.valueBA, {});
      return true;
    case kCursorKindVA:
      if (v->GetDigitalText(line, a, text, t.refDigitalData, true)) SetField(ids_.valueA, text);
      SetField(ids_.timeB, {});
      SetField(ids_.timeBA, {});
      return true;
    case kCursorKindVB:
      if (v->GetDigitalText(line, b, text, t.refDigitalData, true)) SetField(ids_.valueB, text);
      SetField(ids_.timeA, {});
      SetField(ids_.timeBA, {});
      return true;
    // Reached by kinds without a vertical cursor. The times written at the top are taken back
    // before returning false.
    default: ClearTimes(); return false;
  }
}

void CHtmReferencetrace::OnSelchangeCursorKind() {
  if (CTraceViewBase* v = HostView()) v->CursorKindChosen(*this, CursorKind());
}

void CHtmReferencetrace::OnSelchangeMovedCursor() {
  if (CTraceViewBase* v = HostView()) v->MovedCursorChosen(*this, MovedCursor());
}

void CHtmReferencetrace::OnSelchangeChannel() {
  if (CTraceViewBase* v = HostView()) v->ChannelChosen(*this, Channel());
  else ShowChannel(Channel());
}
