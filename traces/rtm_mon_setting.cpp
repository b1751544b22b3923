// The real-time view's monitor-setting page.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/fw/ddx.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "traces/rtm_view.h"

namespace {

// The selected index is stored as the configuration's code, so the order of both lists is part of
// the stored format: index 3 of the sampling list, "10ms", is saved as sampling_code 3. Moving an
// entry would change what existing configurations mean.
const char* const kRtmMonTimeAxisItems[] = {"100ms", "200ms", "500ms", "1s", "2s", "5s", "10s", "20s"};
const char* const kRtmMonSamplingItems[] = {"1ms", "2ms", "5ms", "10ms", "20ms", "50ms", "100ms", "200ms"};
constexpr long kRtmMonMeasuredSamples = 60000;

}  // namespace

CRtmMonSetting::CRtmMonSetting() : fw::CDialog(mqd9::IDD_RTM_MON_SETTING) {}

// May be null, so the handlers test it before they use it; RebuildDisplay relies on its callers
// having done so.
CRtmView* CRtmMonSetting::View() const { return gRtmTrace.view; }

std::string CRtmMonSetting::MeasuringTimeText(const std::string& sampling) {
  char text[32];
  std::snprintf(text, sizeof text, "%d [s]", static_cast<int>(TraceMeasuringSeconds(sampling, kRtmMonMeasuredSamples)));
  return text;
}

bool CRtmMonSetting::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  Refresh();
  return true;
}

// The slider gets its range before ShowSettings places it, since a slider holds its position
// within the range it has. FillCombos comes last because its UpdateData reads back the
// post-trigger field that ShowSettings filled.
void CRtmMonSetting::Refresh() {
  if (!m_hWnd) return;
  if (auto* slider = dynamic_cast<fw::CSliderCtrl*>(GetDlgItem(mqd9::IDC_RTM_POST_SLIDER)))
    slider->SetRange(0, static_cast<int>(kPostMax));
  ShowSettings();
  FillCombos();
}

void CRtmMonSetting::SetSlider(int value) {
  if (auto* slider = dynamic_cast<fw::CSliderCtrl*>(GetDlgItem(mqd9::IDC_RTM_POST_SLIDER))) slider->SetPos(value);
}

// Works from the text selected in the list and not from the configuration, so a caller must set
// the selection first. With nothing selected the old time stays.
void CRtmMonSetting::ShowMeasuringTime() {
  auto* list = dynamic_cast<fw::CComboBox*>(GetDlgItem(mqd9::IDC_RTM_SAMPLING));
  const int sel = list ? list->GetCurSel() : -1;
  if (sel >= 0) SetDlgItemText(mqd9::IDC_HTM_MEASURING_TIME, MeasuringTimeText(list->GetLBText(sel)));
}

// Sampling and post-trigger count come from the live configuration even while a reference is
// shown, because they describe the next run; FillCombos is the one that switches to the reference.
// A stored count outside 0..kPostMax is shown clamped, but the configuration itself is left as it
// is.
void CRtmMonSetting::ShowSettings() {
  const TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  TraceFillCombo(*this, mqd9::IDC_RTM_SAMPLING, kRtmMonSamplingItems, kRtmSamplingCodes, c.sampling_code, -1);
  ShowMeasuringTime();
  m_nPostTrigger = static_cast<unsigned>(std::clamp<int>(c.post_trigger, 0, static_cast<int>(kPostMax)));
  SetSlider(static_cast<int>(m_nPostTrigger));
  SetDlgItemInt(mqd9::IDC_RTM_POST_EDIT, m_nPostTrigger, false);
}

void CRtmMonSetting::FillCombos() {
  const SRtmTrace_Data& t = gRtmTrace;
  const TRACE_CHANNEL_CONFIG& shown = t.refShown ? t.refConfig : t.config;
  TraceFillCombo(*this, mqd9::IDC_HTM_TIME_AXIS, kRtmMonTimeAxisItems, kRtmTimeAxisCodes, shown.time_axis_code, 0);
  TraceFillCombo(*this, mqd9::IDC_HTM_ANALOG_COUNT, kTraceCountItems, 6, shown.analog_count, 0);
  TraceFillCombo(*this, mqd9::IDC_HTM_DIGITAL_COUNT, kTraceCountItems, 6, shown.digital_count, 0);
  UpdateData(true);
  m_bDisplayPending = 0;
  m_bInSlider = false;
}

// The time axis stays usable during a run: it changes the display and not what is being recorded.
void CRtmMonSetting::EnableSettings(bool lock) {
  for (int id : {mqd9::IDC_RTM_SAMPLING, mqd9::IDC_RTM_POST_SLIDER, mqd9::IDC_RTM_POST_EDIT, mqd9::IDC_HTM_ANALOG_COUNT,
                 mqd9::IDC_HTM_DIGITAL_COUNT})
    if (fw::CWnd* w = GetDlgItem(id)) w->EnableWindow(!lock);
}

void CRtmMonSetting::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  fw::DDX_Text(dx, mqd9::IDC_RTM_POST_EDIT, m_nPostTrigger);
  // The range check has to follow the DDX_Text of the same field, as it tests the value just
  // transferred. A failure makes UpdateData return false, which OnSampling and OnPostTriggerEdit
  // test.
  fw::DDV_MinMaxUInt(dx, m_nPostTrigger, 0, kPostMax);
}

bool CRtmMonSetting::OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) {
  const int id = fw::LOWORD(wparam), code = fw::HIWORD(wparam);
  // While the lockout names this dialog, its notifications go straight to the base class, so none
  // of the handlers below runs in the middle of a data exchange.
  if (fw::NotificationLockout() != m_hWnd) {
    if (code == fw::CBN_SELCHANGE) {
      switch (id) {
        case mqd9::IDC_HTM_TIME_AXIS: OnTimeAxis(); return true;
        case mqd9::IDC_RTM_SAMPLING: OnSampling(); return true;
        case mqd9::IDC_HTM_ANALOG_COUNT:
        case mqd9::IDC_HTM_DIGITAL_COUNT: OnCounts(id); return true;
        default: break;
      }
    }
    if (code == fw::EN_KILLFOCUS && id == mqd9::IDC_RTM_POST_EDIT) {
      OnPostTriggerEdit();
      return true;
    }
    if (code == fw::BN_CLICKED && id == mqd9::IDC_HTM_GRAPH_RESET) {
      OnPositionReset();
      return true;
    }
    if (code == fw::BN_CLICKED && id == mqd9::IDC_HTM_Y_FIT) {
      if (View()) View()->OnYOptimize();
      return true;
    }
  }
  return fw::CDialog::OnCommand(wparam, lparam);
}

// The pending flag is up while the settings are applied and the graph is redrawn, and is down
// again before the display start is updated. The view must not be null.
void CRtmMonSetting::RebuildDisplay() {
  CRtmView* v = View();
  m_bDisplayPending = 1;
  v->ApplyDisplaySettings();
  v->GRefresh(1);
  m_bDisplayPending = 0;
  v->UpdateDisplayStart();
}

void CRtmMonSetting::ApplyDisplay() {
  CRtmView* v = View();
  if (!v) return;
  RebuildDisplay();
  char axis[32];
  std::snprintf(axis, sizeof axis, "%d[ms]", static_cast<int>(v->GetTimeAxisWidth()));
  // Only the time axis text is passed on; the sampling time and the edge codes get null here,
  // while SetPrintInfo supplies all three at the end of a run.
  setWaveInfForPrintGraph(kTrgKindRealTime, axis, nullptr, nullptr);
  v->SetPrintTriggerInfo();
  v->GRefresh(1);
}

void CRtmMonSetting::OnTimeAxis() {
  auto* list = dynamic_cast<fw::CComboBox*>(GetDlgItem(mqd9::IDC_HTM_TIME_AXIS));
  if (!list || list->GetCurSel() < 0) return;
  SRtmTrace_Data& t = gRtmTrace;
  const auto code = static_cast<std::int16_t>(list->GetCurSel());
  // The code goes into the live configuration and the header's copy, and into both reference
  // copies when a reference is shown, so that a later FillCombos shows the same choice whichever
  // source it reads. No question is asked, since the recorded samples stay.
  t.config.time_axis_code = code;
  t.header.config.time_axis_code = code;
  if (t.refShown) {
    t.refConfig.time_axis_code = code;
    t.refHeader.config.time_axis_code = code;
  }
  ApplyDisplay();
}

void CRtmMonSetting::OnPositionReset() {
  CRtmView* v = View();
  if (!v) return;
  SRtmTrace_Data& t = gRtmTrace;
  auto reset = [](TRACE_CHANNEL_CONFIG& c, TRACE_CHANNEL_CONFIG& copy) {
    // The sum of the counts is clamped to the rows the arrays have, so a damaged count cannot run
    // past position[].
    const int rows = std::clamp(c.analog_count + c.digital_count, 0, kTraceChannelRows);
    TraceResetPositions(c, rows);
    for (int i = 0; i < rows; ++i) copy.position[i] = c.position[i];
  };
  reset(t.config, t.header.config);
  if (t.refShown) reset(t.refConfig, t.refHeader.config);
  RebuildDisplay();
  v->RefreshChannelGrid(-1, -1);
}

// Changing the sampling gives up the recorded trace, so the user is asked first and the
// configuration is written only after consent. A refusal puts the list back to the stored code. A
// post-trigger entry out of range ends the handler before the question.
void CRtmMonSetting::OnSampling() {
  CRtmView* v = View();
  auto* list = dynamic_cast<fw::CComboBox*>(GetDlgItem(mqd9::IDC_RTM_SAMPLING));
  if (!v || !list) return;
  if (!UpdateData(true)) return;
  TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  if (!v->ConfirmClearTrace()) {
    list->SetCurSel(c.sampling_code);
    return;
  }
  c.sampling_code = static_cast<std::int16_t>(list->GetCurSel());
  ShowMeasuringTime();
  v->ApplyChannelChange(this);
}

// Both counts are passed on together, but a refusal needs to restore only the list that was
// touched, which is what `changed` tells.
void CRtmMonSetting::OnCounts(int changed) {
  CRtmView* v = View();
  auto* analog = dynamic_cast<fw::CComboBox*>(GetDlgItem(mqd9::IDC_HTM_ANALOG_COUNT));
  auto* digital = dynamic_cast<fw::CComboBox*>(GetDlgItem(mqd9::IDC_HTM_DIGITAL_COUNT));
  if (!v || !analog || !digital) return;
  const TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  if (!v->ConfirmClearTrace()) {
    if (changed == mqd9::IDC_HTM_ANALOG_COUNT) analog->SetCurSel(c.analog_count);
    else digital->SetCurSel(c.digital_count);
    return;
  }
  v->SetChannelCounts(analog->GetCurSel(), digital->GetCurSel());
  v->ApplyChannelChange(this);
}

void CRtmMonSetting::OnPostTriggerEdit() {
  CRtmView* v = View();
  TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  const unsigned stored = static_cast<unsigned>(std::max<int>(0, c.post_trigger));
  // Outside 0..1000 the range check has shown its message; the stored count stays.
  if (!UpdateData(true)) {
    m_nPostTrigger = stored;
    return;
  }
  const unsigned value = m_nPostTrigger;
  // Leaving the field without a change ends here, so merely passing through it with the Tab key
  // raises no question about clearing the trace.
  if (!v || value == stored) return;
  if (!v->ConfirmClearTrace()) {
    // On refusal the member and the field go back together; otherwise the next UpdateData would
    // bring the refused number in again.
    m_nPostTrigger = stored;
    SetDlgItemInt(mqd9::IDC_RTM_POST_EDIT, stored, false);
    return;
  }
  SetSlider(static_cast<int>(value));
  c.post_trigger = static_cast<std::int16_t>(value);
  v->ApplyChannelChange(this);
}

// The flag stops a second scroll message from entering while the question is open or the slider is
// being set back, so one movement asks once. There is no return between setting and clearing it;
// one added there would leave the slider dead until FillCombos resets the flag.
void CRtmMonSetting::OnHScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) {
  if (m_bInSlider) return;
  m_bInSlider = true;
  fw::CDialog::OnHScroll(code, pos, bar);
  auto* slider = dynamic_cast<fw::CSliderCtrl*>(GetDlgItem(mqd9::IDC_RTM_POST_SLIDER));
  CRtmView* v = View();
  TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
  // A scroll message that leaves the position at the stored count changes nothing and asks
  // nothing.
  if (slider && v && slider->GetPos() != c.post_trigger) {
    if (v->ConfirmClearTrace()) {
      const int value = slider->GetPos();
      m_nPostTrigger = static_cast<unsigned>(value);
      SetDlgItemInt(mqd9::IDC_RTM_POST_EDIT, m_nPostTrigger, false);
      c.post_trigger = static_cast<std::int16_t>(value);
      v->ApplyChannelChange(this);
    } else {
      slider->SetPos(c.post_trigger);
    }
  }
  m_bInSlider = false;
}
