// The historical view's pages: the monitor-setting page, and the historical
// twins of the readout, display-fit and FFT pages both windows share, with
// the historical rules of the reference readouts.
#include "traces/htm_pages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fw/ddx.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "traces/htm_view.h"

namespace g = ocx::graph;

namespace {

// The list position is what the configuration stores: OnTimeAxis writes GetCurSel() to
// time_axis_code, and ShowValues selects by that code. Code 4 is "100ms", for example, so
// inserting or reordering an entry changes the meaning of stored codes.
const char* const kTimeAxisItems[] = {"10ms",  "20ms", "50ms", "62.5ms", "100ms", "125ms", "200ms",
                                      "250ms", "500ms", "1s",  "2s",     "5s",    "10s",   "20s"};
// The position is sampling_code (3 is "1ms"), and the text itself is also input: ShowMeasuringTime
// passes the selected entry to MeasuringTimeText. Both the order and the spelling of the units
// therefore matter.
const char* const kSamplingItems[] = {"100μs", "200μs", "500μs", "1ms",  "2ms",  "5ms",
                                      "10ms",  "20ms",  "50ms",  "100ms", "200ms"};
// The selected index serves directly as the channel count in OnCounts, so the list must start at
// "0" and have no gaps.
constexpr int kCountItems = 6;  // "0" .. "5"
// The ids are matched to the structure's fields by position alone. Swapping two of them sends a
// readout to the wrong control.
constexpr STraceReadoutPageIds kHtmCurrentIds = {
    mqd9::IDC_HTM_CUR_KIND,     mqd9::IDC_HTM_CUR_MOVED,    mqd9::IDC_HTM_CUR_CHANNEL, mqd9::IDC_HTM_CUR_NAME,
    mqd9::IDC_HTM_CUR_UNIT,     mqd9::IDC_HTM_CUR_VALUE_A,  mqd9::IDC_HTM_CUR_VALUE_B, mqd9::IDC_HTM_CUR_VALUE_BA,
    mqd9::IDC_HTM_CUR_MEAN,     mqd9::IDC_HTM_CUR_RMS,      mqd9::IDC_HTM_CUR_TIME_A,  mqd9::IDC_HTM_CUR_TIME_B,
    mqd9::IDC_HTM_CUR_TIME_BA};
constexpr STraceReadoutPageIds kHtmReferenceIds = {
    mqd9::IDC_HTM_REF_KIND,     mqd9::IDC_HTM_REF_MOVED,    mqd9::IDC_HTM_REF_CHANNEL, mqd9::IDC_HTM_REF_NAME,
    mqd9::IDC_HTM_REF_UNIT,     mqd9::IDC_HTM_REF_VALUE_A,  mqd9::IDC_HTM_REF_VALUE_B, mqd9::IDC_HTM_REF_VALUE_BA,
    mqd9::IDC_HTM_REF_MEAN,     mqd9::IDC_HTM_REF_RMS,      mqd9::IDC_HTM_REF_TIME_A,  mqd9::IDC_HTM_REF_TIME_B,
    mqd9::IDC_HTM_REF_TIME_BA};
// The lambda reads gHtmTrace.view at each call, so a view that is set or cleared later is seen. A
// null view stays null through the cast.
const STraceWindow kHtmWindow = {gHtmTrace, [] { return static_cast<CTraceViewBase*>(gHtmTrace.view); }};

}  // namespace

CHtmMonSetting::CHtmMonSetting() : fw::CDialog(mqd9::IDD_HTM_MON_SETTING) {}

CHtmView* CHtmMonSetting::View() const { return gHtmTrace.view; }

// Formats with six decimals and then trims. With 500 samples at "200ms" the text goes from
// "100.000000" to "100." to "100", giving "100 [s]".
std::string CHtmMonSetting::MeasuringTimeText(const std::string& sampling) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", TraceMeasuringSeconds(sampling, 500));
  // Trimming zeros stops at the decimal point, so the zeros of a whole number such as 100 survive.
  // The point has to be dropped afterwards, not before.
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s + " [s]";
}

bool CHtmMonSetting::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  Refresh();
  return true;
}

// The id alone picks the table, and the unnamed third parameter is ignored. The count is not
// checked against the table, so callers pass std::size of the matching one or kCountItems.
void CHtmMonSetting::FillList(int id, int, int count, int selected) {
  const char* const* items = id == mqd9::IDC_HTM_TIME_AXIS ? kTimeAxisItems
                             : id == mqd9::IDC_HTM_SAMPLING ? kSamplingItems
                                                            : kTraceCountItems;
  TraceFillCombo(*this, id, items, count, selected, id == mqd9::IDC_HTM_SAMPLING ? -1 : 0);
}

// Works from the list's text, not from the configuration, so the list must be filled and selected
// first. Without a selection the old text stays.
void CHtmMonSetting::ShowMeasuringTime() {
  auto* list = dynamic_cast<fw::CComboBox*>(GetDlgItem(mqd9::IDC_HTM_SAMPLING));
  const int sel = list ? list->GetCurSel() : -1;
  if (sel >= 0) SetDlgItemText(mqd9::IDC_HTM_MEASURING_TIME, MeasuringTimeText(list->GetLBText(sel)));
}

void CHtmMonSetting::SetSlider(int percent) {
  if (auto* slider = dynamic_cast<fw::CSliderCtrl*>(GetDlgItem(mqd9::IDC_HTM_TRIGGER_SLIDER))) slider->SetPos(percent);
}

// Two sources are mixed here. Sampling, trigger position and mode describe the current
// configuration, while the time axis and the counts come from the reference's configuration as
// long as a reference is shown.
void CHtmMonSetting::ShowValues() {
  const TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
  const bool reference = View() && View()->m_pDisplayFit && View()->m_pDisplayFit->IsReferenceShown();
  const TRACE_CHANNEL_CONFIG& shown = reference ? gHtmTrace.refConfig : c;
  FillList(mqd9::IDC_HTM_SAMPLING, 0, static_cast<int>(std::size(kSamplingItems)), c.sampling_code);
  ShowMeasuringTime();
  // A post-trigger count of 500 gives 0 percent, 250 gives 50 and 0 gives 100. A count outside
  // 0..500 is limited for display only: 600 would give -20 and shows as 0, and the configuration
  // keeps its value.
  m_nPercent = static_cast<unsigned>(std::clamp(PercentOfPost(c.post_trigger), 0, 100));
  SetSlider(static_cast<int>(m_nPercent));
  SetDlgItemInt(mqd9::IDC_HTM_TRIGGER_PERCENT, m_nPercent, false);
  // The two buttons are set by separate comparisons, so a trigger_mode other than 0 or 1 leaves
  // both unchecked.
  CheckDlgButton(mqd9::IDC_HTM_SINGLE, c.trigger_mode == 0 ? 1 : 0);
  CheckDlgButton(mqd9::IDC_HTM_NORMAL, c.trigger_mode == 1 ? 1 : 0);
  FillList(mqd9::IDC_HTM_TIME_AXIS, 0, static_cast<int>(std::size(kTimeAxisItems)), shown.time_axis_code);
  FillList(mqd9::IDC_HTM_ANALOG_COUNT, 0, kCountItems, shown.analog_count);
  FillList(mqd9::IDC_HTM_DIGITAL_COUNT, 0, kCountItems, shown.digital_count);
  m_bDisplayUpdate = false;
  m_bInSlider = false;
}

// Does nothing until the dialog has its window, so it may be called on a page that has not been
// created yet. The slider gets its range before ShowValues places the thumb.
void CHtmMonSetting::Refresh() {
  if (!m_hWnd) return;
  if (auto* slider = dynamic_cast<fw::CSliderCtrl*>(GetDlgItem(mqd9::IDC_HTM_TRIGGER_SLIDER))) slider->SetRange(0, 100);
  ShowValues();
}

// Any nonzero value of busy disables the controls and 0 enables them again. Ids without a window
// are skipped.
void CHtmMonSetting::EnableInputs(int busy) {
  for (int id : {mqd9::IDC_HTM_SAMPLING, mqd9::IDC_HTM_TRIGGER_SLIDER, mqd9::IDC_HTM_TRIGGER_PERCENT,
                 mqd9::IDC_HTM_ANALOG_COUNT, mqd9::IDC_HTM_DIGITAL_COUNT, mqd9::IDC_HTM_SINGLE, mqd9::IDC_HTM_NORMAL})
    if (fw::CWnd* w = GetDlgItem(id)) w->EnableWindow(busy == 0);
}

bool CHtmMonSetting::OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) {
  const int id = fw::LOWORD(wparam), code = fw::HIWORD(wparam);
  // While the lockout names this dialog, the handlers below are bypassed and the message goes
  // straight to the base class. Otherwise a focus change during a range prompt could enter
  // OnPercentChanged a second time.
  if (fw::NotificationLockout() != m_hWnd) {
    if (code == fw::CBN_SELCHANGE) {
      switch (id) {
        case mqd9::IDC_HTM_SAMPLING: OnSampling(); return true;
        case mqd9::IDC_HTM_ANALOG_COUNT:
        case mqd9::IDC_HTM_DIGITAL_COUNT: OnCounts(); return true;
        case mqd9::IDC_HTM_TIME_AXIS: OnTimeAxis(); return true;
        default: break;
      }
    }
    // The percentage is taken when the edit loses the focus, not at each keystroke, so a
    // half-typed number neither fails the range check nor asks about clearing the trace.
    if (code == fw::EN_KILLFOCUS && id == mqd9::IDC_HTM_TRIGGER_PERCENT) {
      OnPercentChanged();
      return true;
    }
    if (code == fw::BN_CLICKED) {
      switch (id) {
        case mqd9::IDC_HTM_SINGLE:
        case mqd9::IDC_HTM_NORMAL: OnMode(); return true;
        case mqd9::IDC_HTM_GRAPH_RESET: OnGraphReset(); return true;
        case mqd9::IDC_HTM_Y_FIT:
          if (View()) View()->FitYAxes();
          return true;
        default: break;
      }
    }
  }
  return fw::CDialog::OnCommand(wparam, lparam);
}

void CHtmMonSetting::OnSampling() {
  CHtmView* v = View();
  auto* list = dynamic_cast<fw::CComboBox*>(GetDlgItem(mqd9::IDC_HTM_SAMPLING));
  if (!v || !list) return;
  // The question comes before anything is stored. On refusal the configuration still holds the old
  // code, and only the list has to be put back.
  if (!v->ConfirmClear()) {
    list->SetCurSel(gHtmTrace.config.sampling_code);
    return;
  }
  gHtmTrace.config.sampling_code = static_cast<std::int16_t>(list->GetCurSel());
  ShowMeasuringTime();
  v->ApplySettingChange(this);
}

// Serves both count lists, since the view takes the two counts together. A refusal restores both
// lists from the configuration, whichever of them was changed.
void CHtmMonSetting::OnCounts() {
  CHtmView* v = View();
  auto* analog = dynamic_cast<fw::CComboBox*>(GetDlgItem(mqd9::IDC_HTM_ANALOG_COUNT));
  auto* digital = dynamic_cast<fw::CComboBox*>(GetDlgItem(mqd9::IDC_HTM_DIGITAL_COUNT));
  if (!v || !analog || !digital) return;
  if (!v->ConfirmClear()) {
    analog->SetCurSel(gHtmTrace.config.analog_count);
    digital->SetCurSel(gHtmTrace.config.digital_count);
    return;
  }
  v->ChangeChannelCounts(analog->GetCurSel(), digital->GetCurSel());
  v->ApplySettingChange(this);
}

void CHtmMonSetting::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  fw::DDX_Text(dx, mqd9::IDC_HTM_TRIGGER_PERCENT, m_nPercent);
  // The check follows the transfer of the same field, so m_nPercent already holds the typed value
  // when the check fails. That is why OnPercentChanged saves the old value beforehand.
  fw::DDV_MinMaxUInt(dx, m_nPercent, 0, 100);
}

void CHtmMonSetting::OnPercentChanged() {
  CHtmView* v = View();
  const unsigned old = m_nPercent;
  // The range check shows its prompt; the previous value stays.
  if (!UpdateData(true)) {
    m_nPercent = old;
    SetDlgItemInt(mqd9::IDC_HTM_TRIGGER_PERCENT, old, false);
    return;
  }
  const unsigned value = m_nPercent;
  // The old value goes back until the user has agreed, so during the question m_nPercent still
  // matches the slider and the configuration. Going from 30 to 60, it reads 30 until ConfirmClear
  // returns true.
  m_nPercent = old;
  if (value == old || !v) return;
  if (!v->ConfirmClear()) {
    SetDlgItemInt(mqd9::IDC_HTM_TRIGGER_PERCENT, old, false);
    return;
  }
  // Set before the slider moves: OnHScroll ignores a position equal to m_nPercent, so a scroll
  // message caused by the move does not ask again. For 60 percent the stored post-trigger count is
  // 500 - 300 = 200.
  m_nPercent = value;
  SetSlider(static_cast<int>(value));
  gHtmTrace.config.post_trigger = static_cast<std::int16_t>(PostOfPercent(static_cast<int>(value)));
  v->ApplySettingChange(this);
}

void CHtmMonSetting::OnHScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) {
  auto* slider = dynamic_cast<fw::CSliderCtrl*>(GetDlgItem(mqd9::IDC_HTM_TRIGGER_SLIDER));
  CHtmView* v = View();
  // m_bInSlider is set while the question is open and the change is applied. Scroll messages
  // arriving in that time go to the base class instead of raising a second question.
  if (!slider || !v || m_bInSlider) return fw::CDialog::OnHScroll(code, pos, bar);
  const int value = slider->GetPos();
  // Scroll messages that leave the thumb where it was end here, without a question.
  if (value == static_cast<int>(m_nPercent)) return;
  m_bInSlider = true;
  if (v->ConfirmClear()) {
    m_nPercent = static_cast<unsigned>(value);
    SetDlgItemInt(mqd9::IDC_HTM_TRIGGER_PERCENT, m_nPercent, false);
    gHtmTrace.config.post_trigger = static_cast<std::int16_t>(PostOfPercent(value));
    v->ApplySettingChange(this);
  } else {
    // The thumb returns to the last accepted value while m_bInSlider is still set, so this move is
    // not handled as a new choice.
    slider->SetPos(static_cast<int>(m_nPercent));
  }
  m_bInSlider = false;
}

void CHtmMonSetting::OnMode() {
  CHtmView* v = View();
  const bool normal = IsDlgButtonChecked(mqd9::IDC_HTM_NORMAL) != 0;
  TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
  // Clicking the mode that is already active must not discard the trace, so it only moves the
  // focus to that button.
  if (!v || normal == (c.trigger_mode == 1)) {
    if (fw::CWnd* w = GetDlgItem(normal ? mqd9::IDC_HTM_NORMAL : mqd9::IDC_HTM_SINGLE)) w->SetFocus();
    return;
  }
  if (!v->ConfirmClear()) {
    CheckDlgButton(mqd9::IDC_HTM_SINGLE, c.trigger_mode == 0 ? 1 : 0);
    CheckDlgButton(mqd9::IDC_HTM_NORMAL, c.trigger_mode == 1 ? 1 : 0);
    return;
  }
  c.trigger_mode = normal ? 1 : 0;
  // repeatMode is a second copy of the mode in the trace state. It has to change together with
  // trigger_mode, before the view applies the setting.
  gHtmTrace.repeatMode = c.trigger_mode;
  v->ApplySettingChange(this);
}

// Only the display changes here, so the trace is kept and ConfirmClear is not asked.
void CHtmMonSetting::OnTimeAxis() {
  auto* list = dynamic_cast<fw::CComboBox*>(GetDlgItem(mqd9::IDC_HTM_TIME_AXIS));
  if (!list) return;
  const auto code = static_cast<std::int16_t>(list->GetCurSel());
  gHtmTrace.config.time_axis_code = code;
  // A shown reference gets the same code, which keeps both configurations on one axis. ShowValues
  // also reads the reference's code in that state and would otherwise show the old choice again.
  if (View() && View()->m_pDisplayFit && View()->m_pDisplayFit->IsReferenceShown()) gHtmTrace.refConfig.time_axis_code = code;
  ApplyTimeAxis();
}

void CHtmMonSetting::OnGraphReset() {
  const bool reference = View() && View()->m_pDisplayFit && View()->m_pDisplayFit->IsReferenceShown();
  // The second entry is null when no reference is shown, and the loop skips it. The reference's
  // positions are thus reset only while it is visible.
  for (TRACE_CHANNEL_CONFIG* c : {&gHtmTrace.config, reference ? &gHtmTrace.refConfig : nullptr}) {
    if (c) TraceResetPositions(*c, kTraceChannelRows);
  }
  ApplyTimeAxis();
  if (View()) View()->FillChannelGrid(-1, -1);
}

void CHtmMonSetting::ApplyTimeAxis() {
  CHtmView* v = View();
  if (!v) return;
  // The flag is up only during the display update and the first redraw, so code running inside
  // them can recognise the update through IsDisplayUpdatePending().
  m_bDisplayUpdate = true;
  v->ApplyDisplaySettings();
  v->GRefresh(1);
  m_bDisplayUpdate = false;
  char text[32];
  // The print text is in milliseconds even for entries listed in seconds, so "2s" is handed over
  // as "2000.0[ms]".
  std::snprintf(text, sizeof text, "%.1f[ms]", v->TimeAxisMs());
  char sampling[32];
  std::snprintf(sampling, sizeof sampling, "%.3f[ms]", HtmSamplingMs(gHtmTrace.config.sampling_code));
  setWaveInfForPrintGraph(kTrgKindHistorical, text, sampling, gHtmTrace.config.edge);
  v->SetPrintTriggerInfo();
  // A second redraw, because the print trigger information was set after the first one.
  v->GRefresh(1);
  v->RefreshCursorReadouts();
  if (v->m_pReference && v->m_pReference->m_hWnd) v->m_pReference->Refresh();
}

// ---- The readout, display-fit and FFT pages: the historical window's own

CHtmCurrenttrace::CHtmCurrenttrace() : CTraceCurrentPage(mqd9::IDD_HTM_CURRENT_TRACE, kHtmCurrentIds, kHtmWindow) {}

CHtmReferencetrace::CHtmReferencetrace()
    : CTraceReferencePage(mqd9::IDD_HTM_REFERENCE_TRACE, kHtmReferenceIds, kHtmWindow) {}

// The historical readouts read the reference at the cursors' own samples,
// with the times of the cursors less the shift's, cut as the page cuts them.
bool CHtmReferencetrace::ShowReadouts(int channel, bool analog) {
  CTraceViewBase* v = HostView();
  if (!v) return false;
  const STrace_Data& t = Data();
  const float ts = v->UpdateSamplingTime();
  const double screen = v->TimeAxisMs();
  const std::int32_t shift = XShift();
  // The shift counts samples, so it is multiplied by the sampling time before it is subtracted. A
  // cursor at 12.0 with a shift of 10 and a sampling time of 0.5 reads 7.0.
  const float ta = static_cast<float>(v->GGet(g::kVCursorXA).ToDouble()) - static_cast<float>(shift) * ts;
  const float tb = static_cast<float>(v->GGet(g::kVCursorXB).ToDouble()) - static_cast<float>(shift) * ts;
  SetField(ids_.timeA, TraceTimeText(ta, screen));
  SetField(ids_.timeB, TraceTimeText(tb, screen));
  // Subtracts the cut times rather than cutting the raw difference, which could differ in the last
  // digit from the two times above it. All three times are filled in first, and the cases below
  // blank those that do not apply.
  SetField(ids_.timeBA, TraceTimeText(TraceCutTime(tb) - TraceCutTime(ta), screen));
  ClearMeanRms();
  const int kind = CursorKind();
  // The cursor samples are narrowed to 16 bits, so they must lie within 0..65535. The shift is not
  // applied to them, only to the times.
  const auto a = static_cast<std::uint16_t>(v->m_nVCursorA), b = static_cast<std::uint16_t>(v->m_nVCursorB);
  if (analog) {
    const TRACE_SIGNAL_SOURCE* s = v->LookupSignalSource(t.refConfig.source[channel]);
    // The decimals are used only for the B-A value. A source that is not found gives 0 decimals.
    const int decimals = s ? TraceParseScale(s->scale_text).decimals : 0;
    std::string ta_text, tb_text;
    switch (kind) {
      case kCursorKindVAB: {
        const bool fa = v->FormatSampleValue(channel, a, ta_text, true) != 0;
        const bool fb = v->FormatSampleValue(channel, b, tb_text, true) != 0;
        if (fa) SetField(ids_.valueA, ta_text);
        if (fb) SetField(ids_.valueB, tb_text);
        std::string mean, rms;
        if (v->FormatMeanAndRms(channel, a, b, mean, rms, true)) {
          SetField(ids_.mean, mean);
          SetField(ids_.rms, rms);
        }
        // The difference is computed from the formatted texts, so it agrees with the values on the
        // page: "1.25" and "3.50" give 2.25. It needs both samples, whereas the mean and RMS above
        // depend only on their own call.
        if (fa && fb)
          SetField(ids_.valueBA, TraceValueText(std::strtof(tb_text.c_str(), nullptr) - std::strtof(ta_text.c_str(), nullptr), decimals));
        return true;
      }
      case kCursorKindVA:
        if (v->FormatSampleValue(channel, a, ta_text, true)) SetField(ids_.valueA, ta_text);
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
        // Horizontal cursors mark levels and have no time, so the times filled in above are
        // removed. The view then writes the values back through this page.
        ClearTimes();
        v->ShowHorizontalReadouts(*this, channel, kind);
        return true;
      default: ClearTimes(); return false;
    }
  }
  const int line = channel - t.refConfig.analog_count;
  std::string text;
  switch (kind) {
    case kCursorKindVAB:
      if (v->GetDigitalText(line, a, text, t.refDigitalData, true)) SetField(ids_.valueA, text);
      if (v->GetDigitalText(line, b, text, t.refDigitalData, true)) SetField(ids_.valueB, text);
      // Two digital states have no numeric difference, so the field is blanked.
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
    // Horizontal cursor kinds also end here for a digital channel: no times are shown and the
    // result is false.
    default: ClearTimes(); return false;
  }
}

STraceRefOverlay& CHtmDisplayfit::Overlay() {
  // Process-wide: the graph may draw from it at any time.
  static STraceRefOverlay overlay;
  return overlay;
}

// The base class receives a pointer to Overlay, not the object. The overlay is created at the
// first call and outlives this page.
CHtmDisplayfit::CHtmDisplayfit()
    : CTraceDisplayFitPage(mqd9::IDD_HTM_DISPLAY_FIT, kHtmWindow,
                           {mqd9::IDS_TRACE_FILTER_V9H, kTrgKindHistorical, &CHtmDisplayfit::Overlay}) {}
void CHtmDisplayfit::ClearParamEntries() { CHtmParamInfo::ClearEntries(); }

// The reference page goes before the current page, because the current page copies cursor kind,
// moved cursor and channel from it while a reference is shown. The monitor-setting page is
// included because its time axis and counts switch between the two configurations.
void CHtmDisplayfit::RefreshOtherPages() {
  CHtmView* v = gHtmTrace.view;
  if (!v) return;
  if (v->m_pReference) v->m_pReference->Refresh();
  if (v->m_pCurrent) v->m_pCurrent->Refresh();
  if (v->m_pFft) v->m_pFft->Refresh();
  if (v->m_pMonSetting) v->m_pMonSetting->Refresh();
}

CHtmFft::CHtmFft() : CTraceFftPage(mqd9::IDD_HTM_FFT, kHtmWindow, 0) {}
