// The FFT page of both trace windows: the cursor choices in step with the
// current-trace page (through the view's ITraceCursorHost), one or two
// analogue channels, and the FFT request of the samples between the vertical
// cursors A and B.
#include "traces/trace_fft_page.h"

#include <algorithm>
#include <vector>

#include "platform/fw/ddx.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_engine.h"
#include "trace/fft_job.h"
#include "traces/trace_view_base.h"

namespace g = ocx::graph;

namespace {

// The request's setters of one of its two channels.
struct SFftChannelSetters {
  // Member-function pointers let one loop in OnFft fill either channel. The two tables below are
  // initialised by position, and scale, offset, low and high share one type, so swapped entries
  // would still compile.
  void (CFftJob::*is_signed)(int);
  void (CFftJob::*name)(const char*);
  void (CFftJob::*scale_text)(const char*);
  void (CFftJob::*scale)(float);
  void (CFftJob::*format)(std::uint16_t);
  void (CFftJob::*offset)(float);
  void (CFftJob::*low)(float);
  void (CFftJob::*high)(float);
  void (CFftJob::*samples)(const std::uint16_t*);
};
const SFftChannelSetters kFirstChannel = {&CFftJob::SetSigned1,    &CFftJob::SetName1,   &CFftJob::SetScaleText1,
                                     &CFftJob::SetScale1,     &CFftJob::SetFormat1, &CFftJob::SetOffset1,
                                     &CFftJob::SetRangeLow1,  &CFftJob::SetRangeHigh1, &CFftJob::SetSamples1};
const SFftChannelSetters kSecondChannel = {&CFftJob::SetSigned2,   &CFftJob::SetName2,   &CFftJob::SetScaleText2,
                                      &CFftJob::SetScale2,    &CFftJob::SetFormat2, &CFftJob::SetOffset2,
                                      &CFftJob::SetRangeLow2, &CFftJob::SetRangeHigh2, &CFftJob::SetSamples2};

}  // namespace

// The source number is only kept here; OnFft hands it unchanged to the job's Run.
CTraceFftPage::CTraceFftPage(fw::UINT template_id, const STraceWindow& window, int fft_source)
    : fw::CDialog(template_id), window_(window), fft_source_(fft_source) {}

void CTraceFftPage::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_HTM_FFT_KIND, m_cmbKind);
  fw::DDX_Control(dx, mqd9::IDC_HTM_FFT_MOVED, m_cmbMoved);
  fw::DDX_Control(dx, mqd9::IDC_HTM_FFT_CHANNEL1, m_cmbChannel1);
  fw::DDX_Control(dx, mqd9::IDC_HTM_FFT_CHANNEL2, m_cmbChannel2);
}

bool CTraceFftPage::OnInitDialog() {
  // The base call comes first because it runs the data exchange that attaches the combo boxes
  // RefreshPage fills.
  fw::CDialog::OnInitDialog();
  RefreshPage();
  return true;
}

bool CTraceFftPage::OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) {
  const int id = fw::LOWORD(wparam), code = fw::HIWORD(wparam);
  if (code == fw::BN_CLICKED && id == mqd9::IDC_HTM_FFT_RUN) return OnFft(), true;
  // Selection changes are ignored while the notification lockout names this page's window; they
  // then fall through to the base class.
  if (code == fw::CBN_SELCHANGE && fw::NotificationLockout() != m_hWnd) {
    if (id == mqd9::IDC_HTM_FFT_KIND) return OnSelchangeCursorKind(), true;
    if (id == mqd9::IDC_HTM_FFT_MOVED) return OnSelchangeMovedCursor(), true;
    if (id == mqd9::IDC_HTM_FFT_CHANNEL1) return OnSelchangeChannel(m_cmbChannel1, m_cmbChannel2), true;
    if (id == mqd9::IDC_HTM_FFT_CHANNEL2) return OnSelchangeChannel(m_cmbChannel2, m_cmbChannel1), true;
  }
  return fw::CDialog::OnCommand(wparam, lparam);
}

// The page is usable only with a host view that has a current trace drawn and holds samples. A
// true result also means HostView() is not null, which RefreshPage and the Apply methods rely on.
bool CTraceFftPage::Active() const {
  CTraceViewBase* v = HostView();
  return v && v->GGet(g::kCurrentDrawn).ToBool() && v->HasSamples();
}

// Gives -1 before the list has a window, which the range checks of the callers have to cope with.
int CTraceFftPage::CursorKind() const { return m_cmbKind.m_hWnd ? m_cmbKind.GetCurSel() : -1; }

// Rebuilds the page from nothing: everything is emptied or deselected and disabled first, so the
// early return for an inactive page leaves it blank and locked.
void CTraceFftPage::RefreshPage() {
  if (!m_hWnd) return;
  TraceFillCursorLists(&m_cmbKind, &m_cmbMoved);
  m_cmbKind.SetCurSel(-1);
  m_cmbMoved.SetCurSel(-1);
  m_cmbChannel1.ResetContent();
  m_cmbChannel2.ResetContent();
  for (fw::CComboBox* list : {&m_cmbKind, &m_cmbMoved, &m_cmbChannel1, &m_cmbChannel2}) list->EnableWindow(false);
  if (fw::CWnd* run = GetDlgItem(mqd9::IDC_HTM_FFT_RUN)) run->EnableWindow(false);
  CTraceViewBase* v = HostView();
  if (!Active()) return;
  // The count comes from the trace configuration, so it is held within the channel limit before it
  // sizes the lists.
  const int analog = std::clamp<int>(Data().config.analog_count, 0, kTraceAnalogMax);
  std::vector<std::string> items = TraceChannelItems(analog, false);
  // The "none" entry must stay last: OnSelchangeChannel finds it by position, and OnFft takes a
  // row below the analogue count as the channel index. With 3 channels, rows 0 to 2 are channels
  // and row 3 is none.
  items.push_back(fw::LoadString(mqd9::IDS_TRACE_NONE));
  if (analog >= 1) {
    for (const std::string& item : items) m_cmbChannel1.AddString(item.c_str());
    m_cmbChannel1.SetCurSel(0);
    m_cmbChannel1.EnableWindow(true);
    if (fw::CWnd* run = GetDlgItem(mqd9::IDC_HTM_FFT_RUN)) run->EnableWindow(true);
  }
  // With a single analogue channel the second list stays empty and disabled, so its selection is
  // -1 and OnFft skips it.
  if (analog >= 2) {
    for (const std::string& item : items) m_cmbChannel2.AddString(item.c_str());
    m_cmbChannel2.SetCurSel(1);
    m_cmbChannel2.EnableWindow(true);
  }
  m_cmbKind.EnableWindow(true);
  if (CTraceReadoutPage* current = v->CurrentPage()) {
    // Copies the current-trace page's choice without moving cursors. The kind goes first, since it
    // resets the moved cursor and ApplyMovedCursor checks the kind now selected.
    ApplyCursorKind(current->CursorKind(), false);
    ApplyMovedCursor(current->MovedCursor(), false);
  }
}

void CTraceFftPage::ApplyCursorKind(int kind, bool move) {
  if (!m_hWnd || !Active() || kind < kCursorKindNone || kind >= kCursorKindCount) return;
  m_cmbKind.EnableWindow(true);
  m_cmbKind.SetCurSel(kind);
  // A new kind replaces the moved-cursor choice with that kind's own default; the list is enabled
  // only where the kind leaves a choice.
  m_cmbMoved.SetCurSel(TraceMovedOfKind(kind));
  m_cmbMoved.EnableWindow(TraceMovedChoosable(kind));
  if (move) HostView()->ApplyCursorBar(kind, TraceMovedOfKind(kind), false);
}

void CTraceFftPage::ApplyMovedCursor(int moved, bool move) {
  if (!m_hWnd || !Active() || !TraceMovedChoosable(CursorKind()) || moved < kMovedBoth || moved > kMovedB) return;
  m_cmbMoved.SetCurSel(moved);
  if (move) HostView()->ApplyCursorBar(CursorKind(), moved, false);
}

// Only reports the choice to the view, naming this page as its origin; the list already shows it.
void CTraceFftPage::OnSelchangeCursorKind() {
  if (CTraceViewBase* v = HostView()) v->CursorKindChosen(*this, CursorKind());
}

void CTraceFftPage::OnSelchangeMovedCursor() {
  if (CTraceViewBase* v = HostView()) v->MovedCursorChosen(*this, m_cmbMoved.GetCurSel());
}

// Keeps the two lists from showing the same channel, while "none" may stand in both. If both show
// row 2, the other list goes to row 0; if both show row 0, it goes to row 1.
void CTraceFftPage::OnSelchangeChannel(fw::CComboBox& chosen, fw::CComboBox& other) {
  const int none = chosen.GetCount() - 1;
  const int pick = chosen.GetCurSel();
  if (pick < 0 || pick == none || other.GetCurSel() != pick) return;
  other.SetCurSel(pick == 0 ? 1 : 0);
}

void CTraceFftPage::OnFft() {
  CTraceViewBase* v = HostView();
  if (!v) return;
  const STrace_Data& t = Data();
  CFftJob job;
  // The cursors may stand in either order: A at 500 and B at 200 give start 200 and end 500.
  const int start = std::min(v->m_nVCursorA, v->m_nVCursorB), end = std::max(v->m_nVCursorA, v->m_nVCursorB);
  const int size = GetFftSize(this, CursorKind(), start, end);
  // A size of 0 means no transform, and nothing is run.
  if (size == 0) return;
  job.SetStartIndex(start);
  job.SetEndIndex(end);
  job.SetFftSize(size);
  job.SetSamplingTime(static_cast<float>(v->SamplingMs()));
  // The real-time trace marks its gap samples in bit 0 of the bank buffer; the historical one has none.
  std::vector<std::uint16_t> gaps;
  if (t.bankBuffer) {
    // Flags are indexed by absolute sample number, like the sample arrays, so they start at 0 and
    // not at the start cursor. An end of 1023 gives 1024 entries; any beyond the bank buffer's
    // capacity stay 0.
    const int stored = std::min<int>(end + 1, static_cast<int>(kTrgRealTimeCapacity));
    gaps.assign(static_cast<std::size_t>(end) + 1, 0);
    for (int i = 0; i < stored; ++i) gaps[static_cast<std::size_t>(i)] = t.bankBuffer[i] & kTraceGapBit;
  }
  // The job receives a pointer into the local vector, which therefore has to live until Run below.
  // Without a bank buffer it gets null.
  job.SetGapFlags(gaps.empty() ? nullptr : gaps.data());
  const int analog = std::clamp<int>(t.config.analog_count, 0, kTraceAnalogMax);
  for (int n = 0; n < 2; ++n) {
    const int row = (n == 0 ? m_cmbChannel1 : m_cmbChannel2).GetCurSel();
    // Skips an empty selection (-1), the "none" row and channels not configured as analogue; none
    // of the job's setters for that channel are then called.
    if (row < 0 || row >= analog || t.config.kind[row] != kTraceChannelAnalog) continue;
    const TRACE_SIGNAL_SOURCE* s = v->LookupSignalSource(t.config.source[row]);
    if (!s) continue;
    const bool is_signed = s->signed_flag != 0;
    const STraceScale scale = TraceParseScale(s->scale_text);
    const auto format = static_cast<std::uint16_t>(TraceDisplayFormat(is_signed, scale.decimals));
    // The channel's zoom scales both range ends: a ratio of 0.5 with a positive divisor of 200
    // gives a high end of 100.
    const float ratio = CTraceViewBase::GetAmplitudeRatio(t.config.y_zoom[row]);
    // The samples are passed as raw 16-bit words without conversion; whether they are signed is
    // told separately through is_signed.
    const auto* samples = reinterpret_cast<const std::uint16_t*>(TrgArray(&t.record, row));
    const SFftChannelSetters& set = n == 0 ? kFirstChannel : kSecondChannel;
    (job.*set.is_signed)(is_signed ? 1 : 0);
    (job.*set.name)(s->name);
    (job.*set.scale_text)(s->scale_text);
    (job.*set.scale)(scale.factor);
    (job.*set.format)(format);
    (job.*set.offset)(0);
    (job.*set.low)(ratio * s->negative_divisor);
    (job.*set.high)(ratio * s->positive_divisor);
    (job.*set.samples)(samples);
  }
  job.Run(fft_source_);
}
