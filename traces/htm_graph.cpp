// The historical graph: its set-up from the configuration and the signal
// table, the display settings, the [HstColor] colours and line styles, the
// waveform names, the trace, cursor and label scroll bars, cursor steps and
// dragging, and the Y fit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "link/parameters/parameter_set.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "traces/htm_view.h"
#include "uikit/uie_settings.h"

namespace g = ocx::graph;
using fw::Variant;

namespace {

constexpr const char* kSection = "HstColor";
constexpr std::uint32_t kGridColour = 0x338008;
constexpr std::uint32_t kOuterColour = 0xE0E0E0;

Variant Int(int v) { return Variant(static_cast<std::int32_t>(v)); }

}  // namespace

// ---- Set-up -----------------------------------------------------------------------------------

void CHtmView::SetupGraph(bool suppress_error) {
  if (!HasGraph()) return;
  SHtmTrace_Data& t = T();
  const TRACE_CHANNEL_CONFIG& c = t.config;
  GSet(g::kXUnit, Int(1));
  GSet(g::kChannelsSetUp, Variant(true));
  for (fw::DISPID id : g::kChannelSetUpOff) GSet(id, Variant(false));
  for (fw::DISPID id : g::kChannelSetUpOn) GSet(id, Variant(true));
  for (fw::DISPID id : g::kScaleStyle) GSet(id, Int(1));
  GSet(g::kDisplayMode, Int(g::kModeHistorical));
  GSet(g::kSubMode, Int(0));
  for (fw::DISPID id : g::kDigitalStyle) GSet(id, Int(0));
  GSet(g::kRealTimeStyle, Variant(false));
  GSet(g::kRestartMark, Int(0));

  const int analog = std::clamp<int>(c.analog_count, 0, kTraceAnalogMax);
  const int digital = std::clamp<int>(c.digital_count, 0, kTraceDigitalMax);
  GSet(g::kDigitalPresent, Variant(digital > 0));
  GSet(g::kChannelCount, Int(analog + digital));
  GSet(g::kAnalogCount, Int(analog));
  GSet(g::kDigitalCount, Int(digital));
  int analog_rows = 0;
  for (int r = 0; r < kTraceAnalogMax; ++r) {
    const bool is_analog = c.kind[r] == kTraceChannelAnalog;
    if (is_analog) ++analog_rows;
    GSet(g::kIsAnalog[static_cast<std::size_t>(r)], Variant(is_analog));
    GSet(g::kDataSlot[static_cast<std::size_t>(r)], Int(is_analog ? r + 1 : 0));
  }
  for (int line = 0; line < kHtmDigitalLines; ++line)
    GSet(g::kDigitalRow[static_cast<std::size_t>(line)], Int(line < digital ? analog_rows + line + 1 : 0));

  const float sampling = UpdateSamplingTime();
  m_fTimeAxisMs = TimeAxisMs();
  GSet(g::kShownLeft, Variant(0.0f));
  GSet(g::kShownWidth, Variant(static_cast<float>(m_fTimeAxisMs - sampling)));
  GSet(g::kGridStepX, Variant(static_cast<float>(m_fTimeAxisMs / 10)));

  for (int ch = 0; ch < kTraceAnalogMax; ++ch) m_wndGraph.SetAddress(g::kSamples[static_cast<std::size_t>(ch)], TrgArray(&t.record, ch));
  bool missing = false;
  for (int line = 0; line < kHtmDigitalLines; ++line) {
    const std::size_t l = static_cast<std::size_t>(line);
    if (line < digital && (!t.digitalData.bits[line] || !t.digitalGlitch.bits[line])) {
      missing = true;
      continue;
    }
    m_wndGraph.SetAddress(g::kDigitalData[l], line < kTrgDigitalArrays ? t.digitalData.bits[line] : nullptr);
    m_wndGraph.SetAddress(g::kDigitalGlitch[l], line < kTrgDigitalArrays ? t.digitalGlitch.bits[line] : nullptr);
  }
  if (missing && HasSamples() && !suppress_error) srvUieWarnBoxId(mqd9::IDS_TRACE_DIGITAL_AREA_MISSING);
  m_wndGraph.SetAddress(g::kHistoricalCount, &t.record.count);

  for (int r = 0; r < kTraceAnalogMax; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    const TRACE_SIGNAL_SOURCE* s = c.kind[r] == kTraceChannelAnalog ? LookupSignalSource(c.source[r]) : nullptr;
    if (!s) {
      GSet(g::kUnitIndex[i], Int(0));
      continue;
    }
    GSet(g::kScaleText[i], Variant(PrdGetText(s->scale_text)));
    GSet(g::kSampleType[i], Int(s->sign_word ? g::kTypeInt16 : g::kTypeUInt16));
    int unit = s->unit_index;
    const int place = static_cast<int>(s - t.signalTable.data());
    if (CTraceChannelHelper::IsPositionPlace(place) && t.positionUnit > 0) unit = t.positionUnit;
    GSet(g::kUnitIndex[i], Int(unit));
    const float ratio = GetAmplitudeRatio(c.y_zoom[r]);
    GSet(g::kRangeA[i], Variant(ratio * s->positive_divisor));
    GSet(g::kRangeB[i], Variant(ratio * s->negative_divisor));
  }
  const std::int32_t result = GRefresh(0);
  if (result != 0 && !suppress_error) {
    char text[256];
    std::snprintf(text, sizeof text, fw::LoadString(mqd9::IDS_TRACE_GRAPH_ERROR).c_str(), static_cast<int>(result));
    srvUieWarnBox(text);
  }
}

void CHtmView::ApplyDisplaySettings() {
  const TRACE_CHANNEL_CONFIG& c = T().config;
  for (int r = 0; r < kTraceChannelRows; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    GSet(g::kDrawn[i], Variant(c.hide[r] == 0));
    GSet(g::kPosition[i], Int(c.position[r]));
    GSet(g::kAmplitude[i], Int(c.amplitude[r] + 1));
  }
  for (int r = 0; r < kTraceAnalogMax; ++r) GSet(g::kDiv[static_cast<std::size_t>(r)], Int(c.y_division[r]));
  const double sampling = HtmSamplingMs(c.sampling_code);
  m_fTimeAxisMs = TimeAxisMs();
  m_fStopTime = m_fTimeAxisMs - sampling;
  GSet(g::kShownWidth, Variant(static_cast<float>(m_fStopTime)));
  GSet(g::kGridStepX, Variant(static_cast<float>(m_fTimeAxisMs / 10)));
  GSet(g::kXLabelStep, Int(m_fTimeAxisMs / sampling >= 100 ? 2 : 1));
}

void CHtmView::ApplyColours() {
  STraceColours& k = T().colours;
  TraceReadColours(kSection, k);
  for (int ch = 0; ch < kTraceChannelRows; ++ch) ApplyChannelStyle(ch);
  ApplyXGridStyle();
  GSet(g::kGridSwitchX, Int(1));
  ApplyYGridStyle();
  GSet(g::kBackColor, Int(static_cast<int>(k.back)));
  ApplyCursorAStyle();
  ApplyCursorBStyle();
  GSet(g::kFrameColor, Int(static_cast<int>(kGridColour)));
  GSet(g::kFrameStyle, Int(1));
  GSet(g::kFontName, Variant(fw::LoadString(mqd9::IDS_PLD_PRINT_FONT)));
  GSet(g::kFontSize, Int(90));
  GSet(g::kTextColor, Int(0));
  GSet(g::kOuterColor, Int(static_cast<int>(kOuterColour)));
  for (fw::DISPID id : g::kColourSetUpOff) GSet(id, Variant(false));
  for (fw::DISPID id : g::kColourSetUpOn) GSet(id, Variant(true));
  GSet(g::kTriggerPosition, Int(-1));
  GSet(g::kTriggerMarkStyle, Int(1));
  GSet(g::kHCursorPosA, Int(0));
  GSet(g::kHCursorPosB, Int(0));
  ApplyDisplaySettings();
}

void CHtmView::ApplyChannelStyle(int channel) {
  if (channel < 0 || channel >= kTraceChannelRows) return;
  const TRACE_LINE_STYLE_ENTRY& e = T().colours.channel[channel];
  const std::size_t i = static_cast<std::size_t>(channel);
  GSet(g::kLineKind[i], Int(e.kind));
  GSet(g::kLineThickness[i], Int(e.thickness));
  GSet(g::kLineColor[i], Int(static_cast<int>(e.color)));
  MakeLineSample(channel);
  if (GridReady() && channel + 1 < m_wndGrid.GetRows()) {
    const int row = m_wndGrid.GetRow(), col = m_wndGrid.GetCol();
    m_wndGrid.SetRow(channel + 1);
    m_wndGrid.SetCol(2);
    m_wndGrid.SetRefCellPicture(m_LineSample[channel].GetPictureDispatch());
    m_wndGrid.SetRow(row);
    m_wndGrid.SetCol(col);
  }
}

void CHtmView::ApplyLineStyle(const TRACE_LINE_STYLE_ENTRY& e, fw::DISPID kind, fw::DISPID thickness,
                              fw::DISPID color) {
  GSet(kind, Int(e.kind));
  GSet(thickness, Int(e.thickness));
  GSet(color, Int(static_cast<int>(e.color)));
}

void CHtmView::ApplyCursorAStyle() {
  ApplyLineStyle(T().colours.cursorA, g::kVCursorKindA, g::kVCursorThicknessA, g::kVCursorColorA);
}

void CHtmView::ApplyCursorBStyle() {
  ApplyLineStyle(T().colours.cursorB, g::kVCursorKindB, g::kVCursorThicknessB, g::kVCursorColorB);
}

void CHtmView::ApplyXGridStyle() { ApplyLineStyle(T().colours.xGrid, g::kGridKindX, g::kGridThicknessX, g::kGridColorX); }

void CHtmView::ApplyYGridStyle() { ApplyLineStyle(T().colours.yGrid, g::kGridKindY, g::kGridThicknessY, g::kGridColorY); }

void CHtmView::SetGraphBackColor(std::uint32_t colour) { GSet(g::kBackColor, Int(static_cast<int>(colour))); }

void CHtmView::SaveBackColor() { TraceSaveBackColor(kSection, T().colours); }
void CHtmView::SaveChannelStyle(int channel) { TraceSaveChannelStyle(kSection, T().colours, channel); }
void CHtmView::SaveCursorAStyle() { TraceSaveCursorAStyle(kSection, T().colours); }
void CHtmView::SaveCursorBStyle() { TraceSaveCursorBStyle(kSection, T().colours); }
void CHtmView::SaveXGridStyle() { TraceSaveXGridStyle(kSection, T().colours); }
void CHtmView::SaveYGridStyle() { TraceSaveYGridStyle(kSection, T().colours); }

void CHtmView::ShowCurrentTrace(bool shown) {
  GSet(g::kCurrentDrawn, Variant(shown));
  if (CHtmDoc* doc = GetHtmDoc()) doc->SetDataPresent(shown);
}

void CHtmView::SetWaveNames() {
  SHtmTrace_Data& t = T();
  TRACE_CHANNEL_CONFIG& c = t.config;
  for (int r = 0; r < kTraceChannelRows; ++r) {
    std::string name;
    if (c.kind[r] == kTraceChannelAnalog) {
      if (const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[r])) name = PrdGetText(s->name);
    } else if (c.kind[r] == kTraceChannelDigital && c.source[r] <= 15) {
      GetFlagName(c.flag_group[r], c.source[r], name);
    }
    PrdSetText(c.wave_name[r], name);
    PrdSetText(t.header.config.wave_name[r], name);
    m_WaveNames.name[static_cast<std::size_t>(r)] = name;
  }
  SWaveInf_Data info{};
  getWaveInfForPrint(kTrgKindHistorical, &info);
  const std::string file = PrdGetText(info.file_name);
  if ((file.find(".V9H") != std::string::npos || file.find(".V4H") != std::string::npos) && m_wndStatus.m_hWnd)
    m_wndStatus.SetWindowText(fw::LoadString(mqd9::IDS_TRACE_STATUS_FROM_FILE).c_str());
}

void CHtmView::FitYAxes() {
  if (!HasSamples()) return;
  SHtmTrace_Data& t = T();
  GCall(g::kFitChannels, {});
  for (int r = 0; r < kTraceAnalogMax; ++r) {
    const std::int32_t div = GGet(g::kDiv[static_cast<std::size_t>(r)]).ToLong();
    t.config.y_division[r] = div;
    t.header.config.y_division[r] = div;
  }
  for (int r = 0; r < kTraceChannelRows; ++r) {
    const auto pos = static_cast<std::int16_t>(GGet(g::kPosition[static_cast<std::size_t>(r)]).ToLong());
    t.config.position[r] = pos;
    t.header.config.position[r] = pos;
  }
  FillChannelGrid(-1, -1);
}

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
  GSet(g::kTriggerPosition, Int(-1));
  GSet(g::kRestartMark, Int(0));
  GCall(g::kResetDisplay, {Int(0)});
  for (int ch = 0; ch < kTrgChannels; ++ch) t.record.data[ch] = nullptr;
  for (int i = 0; i < kTrgDigitalArrays; ++i) t.digitalData.bits[i] = t.digitalGlitch.bits[i] = nullptr;
  if (!HasGraph()) return;
  for (int ch = 0; ch < kTraceAnalogMax; ++ch) m_wndGraph.SetAddress(g::kSamples[static_cast<std::size_t>(ch)], nullptr);
  for (int line = 0; line < kHtmDigitalLines; ++line) {
    m_wndGraph.SetAddress(g::kDigitalData[static_cast<std::size_t>(line)], nullptr);
    m_wndGraph.SetAddress(g::kDigitalGlitch[static_cast<std::size_t>(line)], nullptr);
  }
  GRefresh(0);
}

// ---- Display count, digital texts ------------------------------------------------------------------

std::uint32_t CHtmView::GetDisplayCount() const {
  const SHtmTrace_Data& t = T();
  if (m_pDisplayFit && m_pDisplayFit->IsReferenceShown()) {
    if (t.refConfig.digital_count > 0) return t.digitalData.count ? t.digitalData.count : t.refDigitalData.count;
    return t.record.count ? t.record.count : t.refRecord.count;
  }
  return t.config.digital_count > 0 ? t.digitalData.count : t.record.count;
}

bool CHtmView::GetDigitalText(int line, int sample, std::string& text, const STrgDigital_Data& data) const {
  if (sample < 0 || static_cast<std::uint32_t>(sample) > data.count || line < 0 || line >= kTrgDigitalArrays) return false;
  const std::uint8_t* bits = data.bits[line];
  const bool on = bits && static_cast<std::uint32_t>(sample) < data.count && bits[sample] == 1;
  text = fw::LoadString(on ? mqd9::IDS_GRP_DIGITAL_ON : mqd9::IDS_GRP_DIGITAL_OFF);
  return true;
}

// ---- Cursors ----------------------------------------------------------------------------------

void CHtmView::MoveHCursorA(int position) {
  m_nHCursorA = std::clamp(position, 0, g::kHCursorMax);
  if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollPos(m_nHCursorA);
  GSet(g::kHCursorPosA, Int(m_nHCursorA));
}

void CHtmView::MoveHCursorB(int position) {
  m_nHCursorB = std::clamp(position, 0, g::kHCursorMax);
  if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollPos(m_nHCursorB);
  GSet(g::kHCursorPosB, Int(m_nHCursorB));
}

void CHtmView::MoveVCursorA(int sample) {
  m_nVCursorA = std::max(0, sample);
  if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollPos(m_nVCursorA);
  GSet(g::kVCursorXA, Variant(static_cast<float>(m_nVCursorA * HtmSamplingMs(T().config.sampling_code))));
}

void CHtmView::MoveVCursorB(int sample) {
  m_nVCursorB = std::max(0, sample);
  if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollPos(m_nVCursorB);
  GSet(g::kVCursorXB, Variant(static_cast<float>(m_nVCursorB * HtmSamplingMs(T().config.sampling_code))));
}

// The cursor kind (0..6) and the moved cursor (0 both, 1 A, 2 B) of the page in charge.
void CHtmView::CursorChoice(int& kind, int& moved) const {
  const bool reference = m_pDisplayFit && m_pDisplayFit->IsReferenceShown();
  const CHtmReadoutPage* page = reference && m_pReference ? static_cast<const CHtmReadoutPage*>(m_pReference) : m_pCurrent;
  kind = page ? page->CursorKind() : 0;
  moved = page ? page->MovedCursor() : 0;
}

// Moves the chosen cursor(s) to `position` (both: the smaller one goes there
// and the other keeps the distance, stopping at the last position).
void CHtmView::MoveCursors(bool vertical, int position) {
  int kind = 0, moved = 0;
  CursorChoice(kind, moved);
  const int last = vertical ? static_cast<int>(GetDisplayCount()) - 1 : g::kHCursorMax;
  if (last < 0) return;
  const bool both_kind = vertical ? kind == 1 : kind == 4;
  const bool a = vertical ? (kind == 2 || (kind == 1 && moved == 1)) : (kind == 5 || (kind == 4 && moved == 1));
  const bool b = vertical ? (kind == 3 || (kind == 1 && moved == 2)) : (kind == 6 || (kind == 4 && moved == 2));
  const bool both = both_kind && moved == 0;
  int& ca = vertical ? m_nVCursorA : m_nHCursorA;
  int& cb = vertical ? m_nVCursorB : m_nHCursorB;
  auto set_a = [&](int v) { vertical ? MoveVCursorA(v) : MoveHCursorA(v); };
  auto set_b = [&](int v) { vertical ? MoveVCursorB(v) : MoveHCursorB(v); };
  position = std::clamp(position, 0, last);
  if (both) {
    const bool a_first = ca <= cb;
    const int distance = std::abs(cb - ca);
    int first = position, second = position + distance;
    if (second > last) {
      second = last;
      first = last - distance;
    }
    if (a_first) {
      set_a(first);
      set_b(second);
    } else {
      set_b(first);
      set_a(second);
    }
  } else if (a) {
    set_a(position);
  } else if (b) {
    set_b(position);
  }
}

void CHtmView::StepCursor(bool vertical, fw::UINT code, int pos) {
  if (Running() || !HasSamples()) return;
  int kind = 0, moved = 0;
  CursorChoice(kind, moved);
  const bool both = (vertical ? kind == 1 : kind == 4) && moved == 0;
  const int ca = vertical ? m_nVCursorA : m_nHCursorA, cb = vertical ? m_nVCursorB : m_nHCursorB;
  const bool uses_b = vertical ? (kind == 3 || (kind == 1 && moved == 2)) : (kind == 6 || (kind == 4 && moved == 2));
  const int current = both ? std::min(ca, cb) : uses_b ? cb : ca;
  const int last = vertical ? static_cast<int>(GetDisplayCount()) - 1 : g::kHCursorMax;
  int target = current;
  switch (code) {
    case fw::SB_LINELEFT: target = current - 1; break;
    case fw::SB_LINERIGHT: target = current + 1; break;
    case fw::SB_PAGELEFT: target = current - 10; break;
    case fw::SB_PAGERIGHT: target = current + 10; break;
    case fw::SB_THUMBTRACK:
    case fw::SB_THUMBPOSITION: target = pos; break;
    case fw::SB_LEFT: target = 0; break;
    case fw::SB_RIGHT: target = last; break;
    default: return;
  }
  const double sampling = HtmSamplingMs(T().config.sampling_code);
  const int shown = static_cast<int>(m_fStopTime / sampling) + 1;
  const auto inside = [&](int s) { return s >= static_cast<int>(m_nScrollStart) && s < static_cast<int>(m_nScrollStart) + shown; };
  const bool was_inside = inside(current);
  MoveCursors(vertical, target);
  if (vertical) {
    RefreshCursorReadouts();
    if (m_pDisplayFit && m_pDisplayFit->IsReferenceShown() && m_pReference) m_pReference->RefreshReadouts();
    const int now = both ? std::min(m_nVCursorA, m_nVCursorB) : uses_b ? m_nVCursorB : m_nVCursorA;
    UpdateCursorValues(now);
    if (was_inside && !inside(now)) ScrollTrace(fw::SB_THUMBPOSITION, now);
  } else {
    RefreshCursorReadouts();
    if (m_pDisplayFit && m_pDisplayFit->IsReferenceShown() && m_pReference) m_pReference->RefreshReadouts();
  }
  GRefresh(1);
}

// ---- Scroll bars ------------------------------------------------------------------------------

void CHtmView::ScrollTrace(fw::UINT code, int pos) {
  const std::uint32_t count = GetDisplayCount();
  if (Running() || count == 0) return;
  const int start = static_cast<int>(m_nScrollStart);
  int step = 0;
  switch (code) {
    case fw::SB_LINELEFT: step = -1; break;
    case fw::SB_LINERIGHT: step = 1; break;
    case fw::SB_PAGELEFT: step = -10; break;
    case fw::SB_PAGERIGHT: step = 10; break;
    case fw::SB_RIGHT: step = static_cast<int>(count) - start; break;
    case fw::SB_LEFT: step = -start; break;
    case fw::SB_THUMBTRACK:
    case fw::SB_THUMBPOSITION: step = pos - start; break;
    default: return;
  }
  if (step == 0) return;
  int next = std::clamp(start + step, 0, static_cast<int>(count));
  if (HasGraph() && m_wndGraph.ScrollBy(step) == g::kScrollEnd) next = step > 0 ? static_cast<int>(count) : 0;
  m_nScrollStart = static_cast<std::uint32_t>(next);
  if (m_wndTraceBar.m_hWnd) m_wndTraceBar.SetScrollPos(next);
  T().header.display_start = static_cast<std::uint32_t>(next * HtmSamplingMs(T().config.sampling_code));
}

void CHtmView::OnHScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) {
  const int p = static_cast<int>(pos);
  if (bar == &m_wndLabelBar || (bar && bar->m_hWnd == m_wndLabelBar.m_hWnd && bar->m_hWnd)) ScrollLabels(code, p);
  else if (bar && bar->m_hWnd && bar->m_hWnd == m_wndVCursorBar.m_hWnd) StepCursor(true, code, p);
  else if (bar && bar->m_hWnd && bar->m_hWnd == m_wndTraceBar.m_hWnd) ScrollTrace(code, p);
  else fw::CFormView::OnHScroll(code, pos, bar);
}

void CHtmView::OnVScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) {
  if (bar && bar->m_hWnd && bar->m_hWnd == m_wndHCursorBar.m_hWnd) StepCursor(false, code, static_cast<int>(pos));
  else fw::CFormView::OnVScroll(code, pos, bar);
}

void CHtmView::SyncLabelBar() {
  if (!m_wndLabelBar.m_hWnd) return;
  m_nLabelMin = GGet(g::kLabelScrollMin).ToLong();
  m_nLabelMax = GGet(g::kLabelScrollMax).ToLong();
  m_nLabelPage = GGet(g::kLabelScrollPage).ToLong();
  m_nLabelPos = GGet(g::kLabelScrollPos).ToLong();
  fw::SCROLLINFO si{};
  si.fMask = fw::SIF_RANGE | fw::SIF_PAGE | fw::SIF_POS;
  si.nMin = m_nLabelMin;
  si.nMax = m_nLabelMax;
  si.nPage = static_cast<fw::UINT>(std::max(0, m_nLabelPage));
  si.nPos = m_nLabelPos;
  m_wndLabelBar.SetScrollInfo(&si);
}

fw::LRESULT CHtmView::OnSyncLabelBar(fw::WPARAM, fw::LPARAM) {
  SyncLabelBar();
  if (m_wndLabelBar.m_hWnd) m_wndLabelBar.Invalidate();
  return 0;
}

void CHtmView::ScrollLabels(fw::UINT code, int pos) {
  const int right = std::max(0, m_nLabelMax - GGet(g::kPlotLeft).ToLong());
  int next = m_nLabelPos;
  switch (code) {
    case fw::SB_LINELEFT: next -= 1; break;
    case fw::SB_LINERIGHT: next += 1; break;
    case fw::SB_PAGELEFT: next -= m_nLabelPage + 1; break;
    case fw::SB_PAGERIGHT: next += m_nLabelPage + 1; break;
    case fw::SB_LEFT: next = m_nLabelMin; break;
    case fw::SB_RIGHT: next = right; break;
    case fw::SB_THUMBTRACK:
    case fw::SB_THUMBPOSITION: next = pos; break;
    default: return;
  }
  m_nLabelPos = std::clamp(next, m_nLabelMin, std::max(m_nLabelMin, right));
  m_wndLabelBar.SetScrollPos(m_nLabelPos);
  GSet(g::kLabelScrollPos, Int(m_nLabelPos));
  GRefresh(1);
}

void CHtmView::LayoutScrollBars() {
  if (!m_wndGraph.m_hWnd) return;
  fw::CRect graph = m_wndGraph.GetWindowRect();
  ScreenToClient(&graph);
  const int plot_left = graph.left + GGet(g::kPlotLeft).ToLong();
  for (fw::CScrollBar* bar : {&m_wndVCursorBar, &m_wndTraceBar}) {
    if (!bar->m_hWnd) continue;
    fw::CRect r = bar->GetWindowRect();
    ScreenToClient(&r);
    if (plot_left < r.right) r.left = plot_left;
    bar->MoveWindow(r);
  }
  if (m_wndLabelBar.m_hWnd) {
    fw::CRect r = m_wndLabelBar.GetWindowRect();
    ScreenToClient(&r);
    r.left = graph.left;
    r.right = std::max(r.left + 1, plot_left);
    m_wndLabelBar.MoveWindow(r);
  }
  Invalidate();
}

// ---- Dragging ---------------------------------------------------------------------------------

void CHtmView::OnLButtonUp(fw::UINT flags, fw::CPoint pt) {
  m_bDragging = false;
  fw::CFormView::OnLButtonUp(flags, pt);
}

void CHtmView::OnGraphMouse(int which, fw::DispArgs& args) {
  if (args.size() < 4) return;
  const short button = args[0].ToShort();
  const int x = args[2].ToLong(), y = args[3].ToLong();
  const bool label_drag = GGet(g::kLabelDragging).ToBool();
  if (which == g::kMouseDownEvent) {
    if ((button & g::kLeftButton) && !label_drag) m_bDragging = true;
    return;
  }
  if (label_drag && which == g::kMouseMoveEvent) {
    SyncLabelBar();
    LayoutScrollBars();
    return;
  }
  if (which == g::kMouseUpEvent) {
    const bool was = m_bDragging;
    m_bDragging = false;
    if (!(button & g::kLeftButton) || Running() || !was) return;
  } else if (!m_bDragging || Running()) {
    return;
  }
  if (!HasSamples()) return;
  int kind = 0, moved = 0;
  CursorChoice(kind, moved);
  const bool vertical = kind >= 1 && kind <= 3;
  const bool horizontal = kind >= 4 && kind <= 6;
  if (!vertical && !horizontal) return;
  if (vertical) {
    const int left = GGet(g::kPlotLeft).ToLong(), right = GGet(g::kWidth).ToLong();
    if (right <= left) return;
    const double sampling = HtmSamplingMs(T().config.sampling_code);
    const int n = static_cast<int>(m_fStopTime / sampling) + 1;
    const int last = static_cast<int>(GetDisplayCount()) - 1;
    int sample = std::min(last, static_cast<int>(m_nScrollStart + n * double(x - left) / (right - left) + 0.5));
    const double zone = double(right - left) / n;
    if (which == g::kMouseMoveEvent && x >= right - zone) {
      ScrollTrace(fw::SB_THUMBPOSITION, static_cast<int>(m_nScrollStart) + 2);
      const int current = moved == 2 || kind == 3 ? m_nVCursorB : m_nVCursorA;
      sample = std::min(last, current + 1);
    } else if (which == g::kMouseMoveEvent && x <= left + zone && x <= m_nLastDragX) {
      const int current = moved == 2 || kind == 3 ? m_nVCursorB : m_nVCursorA;
      sample = std::max(0, current - 1);
      if (m_nVCursorA <= static_cast<int>(m_nScrollStart) && m_nScrollStart > 0)
        ScrollTrace(fw::SB_THUMBPOSITION, std::max(0, m_nVCursorA - 1));
    }
    m_nLastDragX = x;
    StepCursor(true, fw::SB_THUMBPOSITION, std::max(0, sample));
  } else {
    const int font_h = 12;
    const int h = GGet(g::kHeight).ToLong() - font_h;
    if (h <= 0) return;
    int position = static_cast<int>(500 - (double(h - y) / h * 500 + 0.5));
    const double zone = h / 500.0;
    if (which == g::kMouseMoveEvent && y <= zone) position -= 1;
    if (which == g::kMouseMoveEvent && y >= h - zone) position += 1;
    m_nLastDragY = y;
    StepCursor(false, fw::SB_THUMBPOSITION, std::clamp(position, 0, g::kHCursorMax));
  }
}
