// The historical graph: its set-up from the configuration and the signal
// table (over the trace views' common set-up, traces/trace_view_base.h), the
// display settings with the time axis, the [HstColor] style, the status of a
// trace read from a file, and the empty graph.
#include <algorithm>
#include <cstdio>

#include "link/parameters/parameter_set.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "traces/htm_view.h"
#include "uikit/uie_settings.h"

namespace g = ocx::graph;
using fw::Variant;

// ---- Set-up -----------------------------------------------------------------------------------

void CHtmView::SetupGraph(bool suppress_error) {
  // Sets modes and channels first, then the time axis, the sample arrays and the signal sources,
  // and refreshes last so that the graph draws from a complete set-up. With suppress_error the
  // same steps run without message boxes.
  if (!HasGraph()) return;
  SHtmTrace_Data& t = T();
  const TRACE_CHANNEL_CONFIG& c = t.config;
  GSet(g::kXUnit, TraceInt(1));
  GSet(g::kChannelsSetUp, Variant(true));
  for (fw::DISPID id : g::kChannelSetUpOff) GSet(id, Variant(false));
  for (fw::DISPID id : g::kChannelSetUpOn) GSet(id, Variant(true));
  for (fw::DISPID id : g::kScaleStyle) GSet(id, TraceInt(1));
  GSet(g::kDisplayMode, TraceInt(g::kModeHistorical));
  GSet(g::kSubMode, TraceInt(0));
  for (fw::DISPID id : g::kDigitalStyle) GSet(id, TraceInt(0));
  GSet(g::kRealTimeStyle, Variant(false));
  GSet(g::kRestartMark, TraceInt(0));

  SetGraphChannels(c);
  const float sampling = UpdateSamplingTime();
  m_fTimeAxisMs = TimeAxisMs();
  GSet(g::kShownLeft, Variant(0.0f));
  // The width is one sampling interval short of the axis, because n samples span n - 1 intervals.
  // An axis of 1000 ms sampled every 1 ms shows 999 ms, with a grid line every 100 ms.
  GSet(g::kShownWidth, Variant(static_cast<float>(m_fTimeAxisMs - sampling)));
  GSet(g::kGridStepX, Variant(static_cast<float>(m_fTimeAxisMs / 10)));

  const bool missing = SetGraphArrays(c, t.record, t.digitalData, t.digitalGlitch);
  // Missing digital arrays are reported only when the trace has samples; an empty trace has none
  // to miss.
  if (missing && HasSamples() && !suppress_error) srvUieWarnBoxId(mqd9::IDS_TRACE_DIGITAL_AREA_MISSING);
  // The graph receives the address of the count, not its value, so the record must stay in place
  // while the graph uses it.
  m_wndGraph.SetAddress(g::kHistoricalCount, &t.record.count);

  SetGraphSources(c);
  const std::int32_t result = GRefresh(0);
  if (result != 0 && !suppress_error) {
    char text[256];
    std::snprintf(text, sizeof text, fw::LoadString(mqd9::IDS_TRACE_GRAPH_ERROR).c_str(), static_cast<int>(result));
    srvUieWarnBox(text);
  }
}

void CHtmView::ApplyDisplaySettings() {
  const TRACE_CHANNEL_CONFIG& c = T().config;
  ApplyRowDisplay(c);
  const double sampling = HtmSamplingMs(c.sampling_code);
  m_fTimeAxisMs = TimeAxisMs();
  m_fStopTime = m_fTimeAxisMs - sampling;
  GSet(g::kShownWidth, Variant(static_cast<float>(m_fStopTime)));
  GSet(g::kGridStepX, Variant(static_cast<float>(m_fTimeAxisMs / 10)));
  // Labels thin out on a dense axis: 1000 ms at 1 ms is 1000 intervals and gives step 2, while 50
  // ms at 1 ms is 50 and gives step 1.
  GSet(g::kXLabelStep, TraceInt(m_fTimeAxisMs / sampling >= 100 ? 2 : 1));
}

void CHtmView::ApplyColours() {
  ApplyGraphStyle();
  GSet(g::kHCursorPosA, TraceInt(0));
  GSet(g::kHCursorPosB, TraceInt(0));
  ApplyDisplaySettings();
}

void CHtmView::SetWaveNames() {
  UpdateWaveNames();
  SWaveInf_Data info{};
  getWaveInfForPrint(kTrgKindHistorical, &info);
  const std::string file = PrdGetText(info.file_name);
  // The match is on capital letters and anywhere in the name. Other names leave the status text as
  // it is.
  if ((file.find(".V9H") != std::string::npos || file.find(".V4H") != std::string::npos) && m_wndStatus.m_hWnd)
    m_wndStatus.SetWindowText(fw::LoadString(mqd9::IDS_TRACE_STATUS_FROM_FILE).c_str());
}

// Overwrites the array pointers without freeing them, so arrays the trace owns must be released
// before the call.
void CHtmView::ResetGraphData() {
  SHtmTrace_Data& t = T();
  ApplyColours();
  t.digitalData = STrgDigital_Data{};
  t.digitalGlitch = STrgDigital_Data{};
  // Every array at one dummy sample while the graph is set up, then none.
  static std::int16_t dummy_sample = 0;
  static std::uint8_t dummy_bit = 0;
  for (int ch = 0; ch < kTrgChannels; ++ch) t.record.data[ch] = &dummy_sample;
  for (int i = 0; i < kTrgDigitalArrays; ++i) t.digitalData.bits[i] = t.digitalGlitch.bits[i] = &dummy_bit;
  SetupGraph(true);
  GSet(g::kTriggerPosition, TraceInt(-1));
  GSet(g::kRestartMark, TraceInt(0));
  GCall(g::kResetDisplay, {TraceInt(0)});
  // The pointers return to null before the graph is tested, so the shared trace does not keep
  // dummy addresses even when there is no graph.
  for (int ch = 0; ch < kTrgChannels; ++ch) t.record.data[ch] = nullptr;
  for (int i = 0; i < kTrgDigitalArrays; ++i) t.digitalData.bits[i] = t.digitalGlitch.bits[i] = nullptr;
  if (!HasGraph()) return;
  // The graph holds its own copies of the dummy addresses from SetupGraph; they are cleared before
  // the last refresh.
  for (int ch = 0; ch < kTraceAnalogMax; ++ch) m_wndGraph.SetAddress(g::kSamples[static_cast<std::size_t>(ch)], nullptr);
  for (int line = 0; line < kHtmDigitalLines; ++line) {
    m_wndGraph.SetAddress(g::kDigitalData[static_cast<std::size_t>(line)], nullptr);
    m_wndGraph.SetAddress(g::kDigitalGlitch[static_cast<std::size_t>(line)], nullptr);
  }
  GRefresh(0);
}
