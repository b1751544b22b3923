// The real-time twins of the pages both trace windows share, and the
// real-time rules of the reference readouts.
#include <cstdlib>
#include <limits>

#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_engine.h"
#include "traces/rtm_view.h"

namespace g = ocx::graph;

namespace {

constexpr STraceReadoutPageIds kRtmCurrentIds = {
    mqd9::IDC_RTM_CUR_KIND,    mqd9::IDC_RTM_CUR_MOVED,   mqd9::IDC_RTM_CUR_CHANNEL, mqd9::IDC_RTM_CUR_NAME,
    mqd9::IDC_RTM_CUR_UNIT,    mqd9::IDC_RTM_CUR_VALUE_A, mqd9::IDC_RTM_CUR_VALUE_B, mqd9::IDC_RTM_CUR_VALUE_BA,
    mqd9::IDC_RTM_CUR_MEAN,    mqd9::IDC_RTM_CUR_RMS,     mqd9::IDC_RTM_CUR_TIME_A,  mqd9::IDC_RTM_CUR_TIME_B,
    mqd9::IDC_RTM_CUR_TIME_BA};
constexpr STraceReadoutPageIds kRtmReferenceIds = {
    mqd9::IDC_RTM_REF_KIND,    mqd9::IDC_RTM_REF_MOVED,   mqd9::IDC_RTM_REF_CHANNEL, mqd9::IDC_RTM_REF_NAME,
    mqd9::IDC_RTM_REF_UNIT,    mqd9::IDC_RTM_REF_VALUE_A, mqd9::IDC_RTM_REF_VALUE_B, mqd9::IDC_RTM_REF_VALUE_BA,
    mqd9::IDC_RTM_REF_MEAN,    mqd9::IDC_RTM_REF_RMS,     mqd9::IDC_RTM_REF_TIME_A,  mqd9::IDC_RTM_REF_TIME_B,
    mqd9::IDC_RTM_REF_TIME_BA};
const STraceWindow kRtmWindow = {gRtmTrace, [] { return static_cast<CTraceViewBase*>(gRtmTrace.view); }};

// The sample under a time of the reference (ms) at s ms a sample, truncated;
// -1 before the reference's first sample or beyond what an index can hold.
int RtmRefSample(double ms, double s) {
  if (s <= 0) return -1;
  // A time of a whole number of samples is read as that sample despite the float's rounding.
  const double at = ms / s + 1e-6;
  if (at < 0 || at > std::numeric_limits<std::uint16_t>::max()) return -1;
  return static_cast<int>(at);
}

}  // namespace

CRtmCurrenttrace::CRtmCurrenttrace() : CTraceCurrentPage(mqd9::IDD_RTM_CURRENT_TRACE, kRtmCurrentIds, kRtmWindow) {}

CRtmReferencetrace::CRtmReferencetrace()
    : CTraceReferencePage(mqd9::IDD_RTM_REFERENCE_TRACE, kRtmReferenceIds, kRtmWindow) {}

CRtmDisplayfit::CRtmDisplayfit()
    : CTraceDisplayFitPage(mqd9::IDD_RTM_DISPLAY_FIT, kRtmWindow,
                           {mqd9::IDS_TRACE_FILTER_V9R, kTrgKindRealTime, &CRtmDisplayfit::RtmOverlay}) {}

STraceRefOverlay& CRtmDisplayfit::RtmOverlay() {
  // Process-wide: the real-time graph may draw from it at any time.
  static STraceRefOverlay overlay;
  return overlay;
}

void CRtmDisplayfit::SetReferenceShown(int shown) {
  CTraceDisplayFitPage::SetReferenceShown(shown);
  gRtmTrace.refShown = shown ? 1 : 0;
}

void CRtmDisplayfit::RefreshOtherPages() {
  CRtmView* v = gRtmTrace.view;
  if (!v) return;
  RefreshReferencePage();
  if (v->m_pCurrent && v->m_pCurrent->m_hWnd) v->m_pCurrent->Refresh();
  if (v->m_pFft && v->m_pFft->m_hWnd) v->m_pFft->Refresh();
  if (v->m_pMonSetting && v->m_pMonSetting->m_hWnd) v->m_pMonSetting->Refresh();
}

void CRtmDisplayfit::ClearParamEntries() { CTraceParamInfo::ClearEntries(gRtmTrace); }

CRtmFft::CRtmFft() : CTraceFftPage(mqd9::IDD_RTM_FFT, kRtmWindow, 1) {}

CRtmColor::CRtmColor()
    : CTraceColourPage(mqd9::IDD_RTM_COLOUR,
                       {mqd9::IDC_RTM_COLOUR_CHANNEL, mqd9::IDC_RTM_COLOUR_CHANNEL_LINE, mqd9::IDC_RTM_COLOUR_Y_GRID,
                        mqd9::IDC_RTM_COLOUR_X_GRID, mqd9::IDC_RTM_COLOUR_GRID_LINE, mqd9::IDC_RTM_COLOUR_CURSOR_A,
                        mqd9::IDC_RTM_COLOUR_CURSOR_B, mqd9::IDC_RTM_COLOUR_CURSOR_LINE, mqd9::IDC_RTM_COLOUR_BACK,
                        mqd9::IDC_RTM_COLOUR_DEFAULT}) {}
ITraceColourView* CRtmColor::ColourView() const { return gRtmTrace.view; }

CRtmComment::CRtmComment(fw::CWnd* parent)
    : CTraceComment(mqd9::IDD_RTM_COMMENT, mqd9::IDC_RTM_COMMENT_EDIT, gRtmTrace, parent) {}

CRtmParamInfo::CRtmParamInfo(fw::CWnd* parent) : CTraceParamInfo(mqd9::IDD_RTM_PARAM_INFO, gRtmTrace, parent) {}

// ---- The reference readouts ----------------------------------------------------------------------

// The vertical kinds read the reference sample the shift stands before each
// cursor; the times are the graph's reference times of the channel (a digital
// line: those of channel 4), which already count the shift back, in whole ms.
bool CRtmReferencetrace::ShowReadouts(int channel, bool analog) {
  CTraceViewBase* v = HostView();
  if (!v) return false;
  const STrace_Data& t = Data();
  const int kind = CursorKind();
  if (TraceHorizontalKind(kind)) {
    if (analog) v->ShowHorizontalReadouts(*this, channel, kind);
    return analog;
  }
  if (!TraceVerticalKind(kind)) return false;
  const bool with_a = kind != kCursorKindVB, with_b = kind != kCursorKindVA;
  const double s = v->UpdateSamplingTime();
  const std::size_t slot = analog && channel < kTraceAnalogMax ? static_cast<std::size_t>(channel) : 3;
  const std::int32_t time_a = v->GGet(g::kRefCursorTimeA[slot]).ToLong();
  const std::int32_t time_b = v->GGet(g::kRefCursorTimeB[slot]).ToLong();
  const double shift_ms = s * XShift();
  const int a = analog ? RtmRefSample(v->GGet(g::kVCursorXA).ToDouble() - shift_ms, s) : RtmRefSample(time_a, s);
  const int b = analog ? RtmRefSample(v->GGet(g::kVCursorXB).ToDouble() - shift_ms, s) : RtmRefSample(time_b, s);
  const auto value = [&](int sample, std::string& text) {
    if (sample < 0) return false;
    if (analog) return v->FormatSampleValue(channel, static_cast<std::uint16_t>(sample), text, true) != 0;
    return v->GetDigitalText(channel - t.refConfig.analog_count, sample, text, t.refDigitalData, true);
  };
  std::string text_a, text_b;
  const bool formed_a = with_a && value(a, text_a), formed_b = with_b && value(b, text_b);
  if (formed_a) SetField(ids_.valueA, text_a);
  if (formed_b) SetField(ids_.valueB, text_b);
  if (with_a) SetField(ids_.timeA, std::to_string(time_a));
  if (with_b) SetField(ids_.timeB, std::to_string(time_b));
  if (kind != kCursorKindVAB) return true;
  SetField(ids_.timeBA, std::to_string(time_b - time_a));
  if (!analog) return true;
  std::string mean, rms;
  if (a >= 0 && b >= 0 &&
      v->FormatMeanAndRms(channel, static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), mean, rms, true)) {
    SetField(ids_.mean, mean);
    SetField(ids_.rms, rms);
  }
  // A gap sample has no number to take a difference of.
  if (formed_a && formed_b && text_a != kTraceGapText && text_b != kTraceGapText) {
    const TRACE_SIGNAL_SOURCE* source = v->LookupSignalSource(t.refConfig.source[channel]);
    const int decimals = source ? TraceParseScale(source->scale_text).decimals : 0;
    SetField(ids_.valueBA,
             TraceValueText(std::strtod(text_b.c_str(), nullptr) - std::strtod(text_a.c_str(), nullptr), decimals));
  }
  return true;
}
