// The current-trace and the reference-trace page of both trace windows: the
// cursor kind, the moved cursor and the channel, a choice going to the other
// pages through the view's ITraceCursorHost.
#include "traces/trace_readout_pages.h"

#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "traces/trace_display_fit_page.h"
#include "traces/trace_view_base.h"

namespace g = ocx::graph;

namespace {

// Refresh of the current-trace page calls this before it applies the remembered cursor kind, so
// that no cursor of an earlier choice stays shown.
void HideAllCursors(CTraceViewBase* v) {
  for (fw::DISPID id : {g::kVCursorShownA, g::kVCursorShownB, g::kHCursorShownA, g::kHCursorShownB})
    v->GSet(id, fw::Variant(false));
}

}  // namespace

// ---- The current-trace page ----------------------------------------------------------------------

CTraceCurrentPage::CTraceCurrentPage(fw::UINT template_id, const STraceReadoutPageIds& ids,
                                     const STraceWindow& window)
    : CTraceReadoutPage(template_id, ids, window) {}

bool CTraceCurrentPage::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  SetField(ids_.name, {});
  // A page created after a trace was already drawn fills itself here; otherwise its fields stay
  // empty until Refresh is called.
  if (CTraceViewBase* v = HostView(); v && v->GGet(g::kCurrentDrawn).ToBool()) Refresh();
  return true;
}

void CTraceCurrentPage::Refresh() {
  if (!m_hWnd) return;
  // Blanking comes before the checks, so a page whose trace is not drawn or has no samples does
  // not keep its old contents.
  BlankPage();
  CTraceViewBase* v = HostView();
  if (!v || !v->GGet(g::kCurrentDrawn).ToBool() || !v->HasSamples()) return;
  // The remembered selection holds the cursor kind in entry 0, the moved cursor in entry 1 and the
  // channel entry in entry 2.
  std::int32_t* remembered = Data().savedSelection;
  const TRACE_CHANNEL_CONFIG& c = Data().config;
  TraceFillCursorLists(&m_cmbKind, &m_cmbMoved);
  m_cmbKind.SetCurSel(remembered[0]);
  m_cmbKind.EnableWindow(true);
  // A negative kind means that nothing was chosen. The moved cursor is then deselected and the
  // remembered channel dropped too, so that FillChannels below does not get an old one.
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
  // A shown reference decides: its kind, moved cursor and channel are taken over. They are applied
  // with move false, so this page changes its lists but leaves the cursor bar alone.
  if (CTraceReadoutPage* reference = v->ReferencePage(); v->ReferenceShown() && reference) {
    ApplyCursorKind(reference->CursorKind(), false);
    ApplyMovedCursor(reference->MovedCursor(), false);
    entry = reference->Channel();
  } else {
    HideAllCursors(v);
    ApplyCursorKind(kCursorKindRestore, true);
    entry = Channel();
  }
  ShowChannel(entry);
}

// The kind list must be enabled first, which Refresh does; before that the call changes nothing.
// With move false only the page's own controls follow the choice.
void CTraceCurrentPage::ApplyCursorKind(int kind, bool move) {
  CTraceViewBase* v = HostView();
  if (!v || !KindListEnabled()) return;
  ClearTimes();
  ClearMeanRms();
  const TRACE_CHANNEL_CONFIG& c = Data().config;
  // The channel is read before the list is refilled, so that it can be handed to FillChannels as
  // the entry to select again.
  int previous = Channel();
  // The restore code is 100 and so lies outside the kinds; it has to be replaced by the remembered
  // kind before the range check of the other branch.
  if (kind == kCursorKindRestore) {
    const std::int32_t* remembered = Data().savedSelection;
    kind = remembered[0];
    m_cmbKind.SetCurSel(kind);
    m_cmbMoved.SetCurSel(kind >= 0 ? remembered[1] : -1);
    m_cmbMoved.EnableWindow(TraceMovedChoosable(kind));
    previous = remembered[2];
    if (move) HostView()->ApplyCursorBar(kind, remembered[1], TraceMovedChoosable(kind));
  } else {
    if (kind < kCursorKindNone || kind >= kCursorKindCount) return;
    m_cmbKind.SetCurSel(kind);
    SelectMovedOfKind(kind);
    if (move) HostView()->ApplyCursorBar(kind, TraceMovedOfKind(kind), false);
  }
  // The list length depends on the kind. With 3 analogue and 2 digital channels a vertical kind
  // lists 5 entries and a horizontal one 3, so a digital channel chosen before may have no entry
  // any more.
  FillChannels(TraceListedChannels(kind, c.analog_count, c.digital_count), previous);
  if (Channel() >= 0) ShowChannel(Channel());
}

void CTraceCurrentPage::ApplyMovedCursor(int moved, bool move) {
  if (!KindListEnabled()) return;
  ClearTimes();
  ClearMeanRms();
  const int kind = CursorKind();
  // Only a pair kind accepts a choice. With kCursorKindVA, for example, the moved cursor stays as
  // the kind set it.
  if (!TraceMovedChoosable(kind) || moved < kMovedBoth || moved > kMovedB) return;
  m_cmbMoved.SetCurSel(moved);
  if (move) HostView()->ApplyCursorBar(kind, moved, false);
}

void CTraceCurrentPage::ShowChannel(int entry) {
  if (entry < 0 || entry >= m_cmbChannel.GetCount()) {
    // Entry -1 stands for no selection and empties the name and unit; any other entry outside the
    // list leaves the fields as they are.
    if (entry == -1) {
      SetField(ids_.name, {});
      SetField(ids_.unit, {});
    }
    return;
  }
  m_cmbChannel.SetCurSel(entry);
  SetField(ids_.name, m_cmbChannel.GetLBText(entry));
  std::string unit;
  // List entries count from 0, display channels from 1, so entry 0 asks for the unit of channel 1.
  GetUnitText(entry + 1, unit);
  SetField(ids_.unit, unit);
  if (CTraceViewBase* v = HostView()) v->RefreshCursorReadouts();
}

// The text is emptied first, so a false answer also leaves it empty. Unit 1 loads the string at
// IDS_UNIT_BASE and unit 16 the one 15 above it; other unit numbers have no text.
bool CTraceCurrentPage::GetUnitText(int channel, std::string& text) const {
  text.clear();
  CTraceViewBase* v = HostView();
  if (!v || channel < 1 || channel > kTraceChannelRows) return false;
  const int unit = v->GGet(g::kUnitIndex[static_cast<std::size_t>(channel - 1)]).ToLong();
  if (unit < 1 || unit > 16) return false;
  text = fw::LoadString(static_cast<fw::UINT>(mqd9::IDS_UNIT_BASE + unit - 1));
  return true;
}

// With a view the choice goes through ChannelChosen, and the graph is redrawn after it. Without
// one the page can only update itself.
void CTraceCurrentPage::OnSelchangeChannel() {
  CTraceViewBase* v = HostView();
  if (!v) {
    ShowChannel(Channel());
    return;
  }
  v->ChannelChosen(*this, Channel());
  v->GRefresh(1);
}

// ---- The reference-trace page --------------------------------------------------------------------

CTraceReferencePage::CTraceReferencePage(fw::UINT template_id, const STraceReadoutPageIds& ids,
                                         const STraceWindow& window)
    : CTraceReadoutPage(template_id, ids, window) {}

// Without a view or a display-fit page the reference counts as unshifted.
std::int32_t CTraceReferencePage::XShift() const {
  const CTraceViewBase* v = HostView();
  const CTraceDisplayFitPage* fit = v ? v->DisplayFitPage() : nullptr;
  return fit ? fit->m_nXShift : 0;
}

bool CTraceReferencePage::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  SetField(ids_.name, {});
  return true;
}

// Unlike the current-trace page, this one takes no remembered selection: each refill starts with
// vertical cursor A and the first channel.
void CTraceReferencePage::Refresh() {
  if (!m_hWnd) return;
  BlankPage();
  CTraceViewBase* v = HostView();
  if (!v || !v->ReferenceShown()) return;
  const TRACE_CHANNEL_CONFIG& r = Data().refConfig;
  TraceFillCursorLists(&m_cmbKind, &m_cmbMoved);
  m_cmbKind.SetCurSel(kCursorKindVA);
  m_cmbKind.EnableWindow(true);
  m_cmbMoved.SetCurSel(-1);
  m_cmbMoved.EnableWindow(false);
  // The list needs a selected channel before ApplyCursorKind runs, because that method reads
  // Channel() to keep the selection over its own refill.
  FillChannels(TraceListedChannels(kCursorKindNone, r.analog_count, r.digital_count), 0);
  m_cmbChannel.EnableWindow(true);
  ApplyCursorKind(kCursorKindVA, true);
  ShowChannel(0);
}

void CTraceReferencePage::ApplyCursorKind(int kind, bool move) {
  // The range check also turns away kCursorKindRestore, and it comes before ClearTimes, so a
  // refused call leaves the page unchanged.
  if (!KindListEnabled() || kind < kCursorKindNone || kind >= kCursorKindCount) return;
  ClearTimes();
  m_cmbKind.SetCurSel(kind);
  SelectMovedOfKind(kind);
  if (move) HostView()->ApplyCursorBar(kind, TraceMovedOfKind(kind), false);
  const TRACE_CHANNEL_CONFIG& r = Data().refConfig;
  FillChannels(TraceListedChannels(kind, r.analog_count, r.digital_count), Channel());
  if (Channel() >= 0) ShowChannel(Channel());
}

void CTraceReferencePage::ApplyMovedCursor(int moved, bool move) {
  // The enabled state of the list decides here instead of the kind; Refresh disables it.
  if (!m_cmbMoved.m_hWnd || !m_cmbMoved.IsWindowEnabled() || moved < kMovedBoth || moved > kMovedB) return;
  ClearTimes();
  m_cmbMoved.SetCurSel(moved);
  if (move) HostView()->ApplyCursorBar(CursorKind(), moved, false);
}

void CTraceReferencePage::ShowChannel(int entry) {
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
  // The unit lookup belongs to the current-trace page. If the view has no such page, the unit
  // field is emptied.
  if (auto* current = v ? dynamic_cast<CTraceCurrentPage*>(v->CurrentPage()) : nullptr) current->GetUnitText(entry + 1, unit);
  SetField(ids_.unit, unit);
  RefreshReadouts();
  if (v) v->RefreshCursorReadouts();
}

void CTraceReferencePage::RefreshReadouts() {
  if (!m_hWnd) return;
  CTraceViewBase* v = HostView();
  const int channel = Channel(), kind = CursorKind();
  // The values are cleared before the checks, so every early return below leaves them blank. The
  // range check on the channel must also come before it indexes the reference's kinds.
  ClearValues();
  if (!v || channel < 0 || channel >= kTraceChannelRows) return;
  const int channel_kind = Data().refConfig.kind[channel];
  // Kind 0 and a list without a selection (-1) both mean that there is no cursor to read a value
  // at.
  if (kind <= 0 || v->GGet(g::kRefShownCount).ToLong() <= 0) return;
  if (channel_kind != kTraceChannelAnalog && channel_kind != kTraceChannelDigital) return;
  ShowReadouts(channel, channel_kind == kTraceChannelAnalog);
}

void CTraceReferencePage::OnSelchangeChannel() {
  if (CTraceViewBase* v = HostView()) v->ChannelChosen(*this, Channel());
  else ShowChannel(Channel());
}
