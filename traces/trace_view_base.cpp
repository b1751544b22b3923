// What the trace views share: the graph calls, the graph set-up both views
// make, the colour table and line styles, printing, the channel grid's common
// part, the tab pages and the details area. The cursors, scrolling and the
// readouts are in trace_view_cursors.cpp.
#include "traces/trace_view_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/generic_access.h"
#include "link/parameters/parameter_set.h"
#include "platform/fw/ddx.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_engine.h"
#include "trace/grp_print.h"
#include "traces/save_type_dlg.h"
#include "traces/trace_docs.h"
#include "traces/trace_tables.h"
#include "uikit/uie_settings.h"

namespace g = ocx::graph;
using fw::Variant;

namespace {

constexpr std::uint32_t kTvbFrameColour = 0x338008;
constexpr std::uint32_t kOuterColour = 0xE0E0E0;
constexpr int kGridColumns = 11;
// The order is also that of the comma-separated titles, widths and alignments in the resources.
// The columns from Group to Level must stay together, because they are greyed as one range.
enum GridCol { kColCh = 0, kColShown, kColLine, kColKind, kColGroup, kColName, kColEdge, kColLevel, kColUnit, kColDiv, kColPos };
constexpr std::int32_t kNormalCell = 0xFFFFFF;
constexpr int kSampleW = 32, kSampleH = 12;
// Pixels a cell's text needs besides its own width: the margins either side and the grid line.
constexpr int kCellTextRoom = 6;
// The digital lines the graph draws.
constexpr int kGraphDigitalLines = static_cast<int>(g::kDigitalRow.size());


// The dash pattern of a line kind (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot).
bool Inked(int kind, int x) {
  // The dash patterns repeat by the remainder: a dash is five pixels of ink and three blank, a
  // dash-dot five of ink and one more at the eighth of ten.
  switch (kind) {
    case 1: return x % 8 < 5;
    case 2: return x % 3 == 0;
    case 3: return x % 10 < 5 || x % 10 == 7;
    case 4: return x % 12 < 5 || x % 12 == 7 || x % 12 == 9;
    default: return true;
  }
}

}  // namespace

CTraceViewBase::CTraceViewBase(fw::UINT template_id, STrace_Data& trace, STraceColours& colours, const Kind& kind)
    : fw::CFormView(template_id), trace_(trace), colours_(colours), kind_(kind) {}

CTraceViewBase::~CTraceViewBase() {
  for (fw::CPictureHolder& p : m_LineSample) p.CreateEmpty();
}

void CTraceViewBase::ExchangeSharedControls(fw::CDataExchange* dx, int graph_id, int grid_id) {
  // A control is attached only when its window really hosts the outside control; without one the
  // graph and grid calls here fall through their own checks.
  const auto hosted = [this](int id) {
    fw::CWnd* w = GetDlgItem(id);
    return w && w->GetOutsideControl();
  };
  if (hosted(graph_id)) fw::DDX_Control(dx, graph_id, m_wndGraph);
  if (hosted(grid_id)) fw::DDX_Control(dx, grid_id, m_wndGrid);
  fw::DDX_Control(dx, mqd9::IDC_TRACE_VIEW_SELECTOR, m_wndSelector);
}

// The window goes while the page object is still whole. The pointer comes by value, so the caller
// has to clear its own copy.
void CTraceViewBase::DestroyPage(fw::CDialog* page) {
  if (page && page->m_hWnd) page->DestroyWindow();
  delete page;
}

// ---- Graph calls ------------------------------------------------------------------------------

bool CTraceViewBase::HasGraph() const { return m_wndGraph.m_hWnd && m_wndGraph.GetOutsideControl(); }

// Without a hosted graph the setting is dropped silently, so the set-up functions can run whether
// the control exists or not.
void CTraceViewBase::GSet(fw::DISPID id, const fw::Variant& value) {
  if (HasGraph()) m_wndGraph.SetProperty(id, value);
}

fw::Variant CTraceViewBase::GGet(fw::DISPID id) { return HasGraph() ? m_wndGraph.GetProperty(id) : fw::Variant(); }

std::int32_t CTraceViewBase::GRefresh(std::int32_t changed) { return HasGraph() ? m_wndGraph.Refresh(changed) : 0; }

std::int32_t CTraceViewBase::GCall(fw::DISPID id, std::vector<fw::Variant> args) {
  return HasGraph() ? m_wndGraph.InvokeHelper(id, fw::DISPATCH_METHOD, args).ToLong() : 0;
}

void CTraceViewBase::ApplyLineStyle(const TRACE_LINE_STYLE_ENTRY& e, fw::DISPID kind, fw::DISPID thickness,
                                    fw::DISPID color) {
  GSet(kind, TraceInt(e.kind));
  GSet(thickness, TraceInt(e.thickness));
  GSet(color, TraceInt(static_cast<int>(e.color)));
}

// ---- The graph set-up -------------------------------------------------------------------------

float CTraceViewBase::UpdateSamplingTime() {
  const double ms = SamplingMs();
  // The header takes whole milliseconds and cuts the fraction, while the graph gets the exact
  // value: 2.5 ms is stored as 2 and drawn as 2.5.
  trace_.header.sample_ms = static_cast<std::int16_t>(ms);
  GSet(g::kSampleDistance, Variant(static_cast<float>(ms)));
  return static_cast<float>(ms);
}

// Code 0 gives the full range, 25 gives 0.5 and 49 gives 0.02; a code outside 0 to 49 counts as
// the full range.
float CTraceViewBase::GetAmplitudeRatio(int code) { return code >= 0 && code < 50 ? (50 - code) * 0.02f : 1.0f; }

void CTraceViewBase::ApplyGraphStyle() {
  STraceColours& k = colours_;
  // The colours are read before anything is applied, because the channel, grid and cursor styles
  // below are taken from them.
  TraceReadColours(kind_.colourSection, k);
  for (int ch = 0; ch < kTraceChannelRows; ++ch) ApplyChannelStyle(ch);
  ApplyXGridStyle();
  GSet(g::kGridSwitchX, TraceInt(1));
  ApplyYGridStyle();
  GSet(g::kBackColor, TraceInt(static_cast<int>(k.back)));
  ApplyCursorAStyle();
  ApplyCursorBStyle();
  GSet(g::kFrameColor, TraceInt(static_cast<int>(kTvbFrameColour)));
  GSet(g::kFrameStyle, TraceInt(1));
  GSet(g::kFontName, Variant(fw::LoadString(mqd9::IDS_PLD_PRINT_FONT)));
  GSet(g::kFontSize, TraceInt(90));
  GSet(g::kTextColor, TraceInt(0));
  GSet(g::kOuterColor, TraceInt(static_cast<int>(kOuterColour)));
  for (fw::DISPID id : g::kColourSetUpOff) GSet(id, Variant(false));
  for (fw::DISPID id : g::kColourSetUpOn) GSet(id, Variant(true));
  GSet(g::kTriggerPosition, TraceInt(-1));
  GSet(g::kTriggerMarkStyle, TraceInt(1));
}

void CTraceViewBase::SetGraphChannels(const TRACE_CHANNEL_CONFIG& c) {
  const int analog = std::clamp<int>(c.analog_count, 0, kTraceAnalogMax);
  const int digital = std::clamp<int>(c.digital_count, 0, kTraceDigitalMax);
  GSet(g::kDigitalPresent, Variant(digital > 0));
  GSet(g::kChannelCount, TraceInt(analog + digital));
  GSet(g::kAnalogCount, TraceInt(analog));
  GSet(g::kDigitalCount, TraceInt(digital));
  int analog_rows = 0;
  for (int r = 0; r < kTraceAnalogMax; ++r) {
    const bool is_analog = c.kind[r] == kTraceChannelAnalog;
    if (is_analog) ++analog_rows;
    GSet(g::kIsAnalog[static_cast<std::size_t>(r)], Variant(is_analog));
    GSet(g::kDataSlot[static_cast<std::size_t>(r)], TraceInt(is_analog ? r + 1 : 0));
  }
  for (int line = 0; line < kGraphDigitalLines; ++line)
    GSet(g::kDigitalRow[static_cast<std::size_t>(line)], TraceInt(line < digital ? analog_rows + line + 1 : 0));
}

// True means that a configured digital line lacks its data or its glitch array. Such a line is
// passed over, so the graph keeps the addresses it had for it; the other lines are still set.
bool CTraceViewBase::SetGraphArrays(const TRACE_CHANNEL_CONFIG& c, const STrgTrace_Data& record,
                                    const STrgDigital_Data& data, const STrgDigital_Data& glitch) {
  if (!HasGraph()) return false;
  const int digital = std::clamp<int>(c.digital_count, 0, kTraceDigitalMax);
  for (int ch = 0; ch < kTraceAnalogMax; ++ch)
    m_wndGraph.SetAddress(g::kSamples[static_cast<std::size_t>(ch)], TrgArray(&record, ch));
  bool missing = false;
  for (int line = 0; line < kGraphDigitalLines; ++line) {
    const std::size_t l = static_cast<std::size_t>(line);
    if (line < digital && (!data.bits[line] || !glitch.bits[line])) {
      missing = true;
      continue;
    }
    m_wndGraph.SetAddress(g::kDigitalData[l], line < kTrgDigitalArrays ? data.bits[line] : nullptr);
    m_wndGraph.SetAddress(g::kDigitalGlitch[l], line < kTrgDigitalArrays ? glitch.bits[line] : nullptr);
  }
  return missing;
}

void CTraceViewBase::SetGraphSources(const TRACE_CHANNEL_CONFIG& c) {
  for (int r = 0; r < kTraceAnalogMax; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    const TRACE_SIGNAL_SOURCE* s = c.kind[r] == kTraceChannelAnalog ? LookupSignalSource(c.source[r]) : nullptr;
    // A row without a known analogue source gets unit 0 and keeps its other settings in the graph.
    if (!s) {
      GSet(g::kUnitIndex[i], TraceInt(0));
      continue;
    }
    GSet(g::kScaleText[i], Variant(PrdGetText(s->scale_text)));
    GSet(g::kSampleType[i], TraceInt(s->sign_word ? g::kTypeInt16 : g::kTypeUInt16));
    GSet(g::kUnitIndex[i], TraceInt(CTraceChannelHelper::SourceUnit(SourcePlace(*s), s->unit_index)));
    // The zoom narrows both limits alike: zoom code 25 with a divisor of 100 gives a range limit
    // of 50.
    const float ratio = GetAmplitudeRatio(c.y_zoom[r]);
    GSet(g::kRangeA[i], Variant(ratio * s->positive_divisor));
    GSet(g::kRangeB[i], Variant(ratio * s->negative_divisor));
  }
}

void CTraceViewBase::ApplyRowDisplay(const TRACE_CHANNEL_CONFIG& c) {
  for (int r = 0; r < kTraceChannelRows; ++r) {
    const std::size_t i = static_cast<std::size_t>(r);
    GSet(g::kDrawn[i], Variant(c.hide[r] == 0));
    GSet(g::kPosition[i], TraceInt(c.position[r]));
    // The configuration counts amplitude steps from 0 and the graph from 1.
    GSet(g::kAmplitude[i], TraceInt(c.amplitude[r] + 1));
  }
  for (int r = 0; r < kTraceAnalogMax; ++r) GSet(g::kDiv[static_cast<std::size_t>(r)], TraceInt(c.y_division[r]));
}

// The names go to three places that have to agree: the edited configuration, the header's
// configuration and m_WaveNames, which a print hands to its graph copy.
void CTraceViewBase::UpdateWaveNames() {
  TRACE_CHANNEL_CONFIG& c = trace_.config;
  for (int r = 0; r < kTraceChannelRows; ++r) {
    std::string name;
    if (c.kind[r] == kTraceChannelAnalog) {
      if (const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[r])) name = PrdGetText(s->name);
    } else if (c.kind[r] == kTraceChannelDigital && c.source[r] <= 15) {
      // The source of a digital row is the flag's bit in its group. A source above 15 does not get
      // here and leaves the name empty.
      GetFlagName(c.flag_group[r], c.source[r], name);
    }
    PrdSetText(c.wave_name[r], name);
    PrdSetText(trace_.header.config.wave_name[r], name);
    m_WaveNames.name[static_cast<std::size_t>(r)] = name;
  }
}

// The graph does the fitting; the divisions and positions it chose are read back into the
// configuration and the header, so that the grid and both copies match what is drawn.
void CTraceViewBase::FitYAxes() {
  if (!HasSamples()) return;
  STrace_Data& t = trace_;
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

void CTraceViewBase::ShowCurrentTrace(bool shown) {
  GSet(g::kCurrentDrawn, Variant(shown));
  if (CTraceFileDoc* doc = TraceDoc()) doc->SetDataPresent(shown);
}

// With a reference shown, the reference's digital count decides which kind of samples is counted,
// and its length is used only when the current trace has none: 0 current and 500 reference samples
// give 500.
std::uint32_t CTraceViewBase::GetDisplayCount() const {
  const STrace_Data& t = trace_;
  if (ReferenceShown()) {
    if (t.refConfig.digital_count > 0) return t.digitalData.count ? t.digitalData.count : t.refDigitalData.count;
    return t.record.count ? t.record.count : t.refRecord.count;
  }
  return t.config.digital_count > 0 ? t.digitalData.count : t.record.count;
}

bool CTraceViewBase::GetDigitalText(int line, int sample, std::string& text, const STrgDigital_Data& data,
                                    bool reference) const {
  const std::uint32_t count = data.count;
  if (sample < 0 || line < 0 || line >= kTrgDigitalArrays) return false;
  // The historical trace answers up to the count itself; the real-time one only for its samples.
  const auto at = static_cast<std::uint32_t>(sample);
  if (kind_.realTime ? at >= count : at > count) return false;
  // The gap test comes before the bits, so a sample inside a gap is not reported as on or off.
  if (IsGap(at, reference)) {
    text = kTraceGapText;
    return true;
  }
  const std::uint8_t* bits = data.bits[line];
  // An index equal to the count can get this far in the historical trace; the `at < count` test
  // keeps it from reading past the bits, and it shows as off.
  const bool on = bits && at < count && bits[sample] == 1;
  text = fw::LoadString(on ? mqd9::IDS_GRP_DIGITAL_ON : mqd9::IDS_GRP_DIGITAL_OFF);
  return true;
}

// ---- Colours and line styles ----------------------------------------------------------------------

void CTraceViewBase::ApplyChannelStyle(int channel) {
  if (channel < 0 || channel >= kTraceChannelRows) return;
  const TRACE_LINE_STYLE_ENTRY& e = colours_.channel[channel];
  const std::size_t i = static_cast<std::size_t>(channel);
  GSet(g::kLineKind[i], TraceInt(e.kind));
  GSet(g::kLineThickness[i], TraceInt(e.thickness));
  GSet(g::kLineColor[i], TraceInt(static_cast<int>(e.color)));
  MakeLineSample(channel);
  // The grid's first row holds the titles, so channel 0 is in row 1. A picture goes to the current
  // cell, so the cell is moved there and then put back, leaving the user's selection as it was.
  if (GridReady() && channel + 1 < m_wndGrid.GetRows()) {
    const int row = m_wndGrid.GetRow(), col = m_wndGrid.GetCol();
    m_wndGrid.SetRow(channel + 1);
    m_wndGrid.SetCol(kColLine);
    m_wndGrid.SetRefCellPicture(m_LineSample[channel].GetPictureDispatch());
    m_wndGrid.SetRow(row);
    m_wndGrid.SetCol(col);
  }
}

void CTraceViewBase::ApplyCursorAStyle() {
  ApplyLineStyle(colours_.cursorA, g::kVCursorKindA, g::kVCursorThicknessA, g::kVCursorColorA);
}

void CTraceViewBase::ApplyCursorBStyle() {
  ApplyLineStyle(colours_.cursorB, g::kVCursorKindB, g::kVCursorThicknessB, g::kVCursorColorB);
}

void CTraceViewBase::ApplyXGridStyle() { ApplyLineStyle(colours_.xGrid, g::kGridKindX, g::kGridThicknessX, g::kGridColorX); }

void CTraceViewBase::ApplyYGridStyle() { ApplyLineStyle(colours_.yGrid, g::kGridKindY, g::kGridThicknessY, g::kGridColorY); }

// Changes the graph alone and not colours_; the next ApplyGraphStyle sets the colour it read from
// the settings again.
void CTraceViewBase::SetGraphBackColor(std::uint32_t colour) { GSet(g::kBackColor, TraceInt(static_cast<int>(colour))); }

void CTraceViewBase::SaveBackColor() { TraceSaveBackColor(kind_.colourSection, colours_); }
void CTraceViewBase::SaveChannelStyle(int channel) { TraceSaveChannelStyle(kind_.colourSection, colours_, channel); }
void CTraceViewBase::SaveCursorAStyle() { TraceSaveCursorAStyle(kind_.colourSection, colours_); }
void CTraceViewBase::SaveCursorBStyle() { TraceSaveCursorBStyle(kind_.colourSection, colours_); }
void CTraceViewBase::SaveXGridStyle() { TraceSaveXGridStyle(kind_.colourSection, colours_); }
void CTraceViewBase::SaveYGridStyle() { TraceSaveYGridStyle(kind_.colourSection, colours_); }

// ---- Printing ---------------------------------------------------------------------------------

void CTraceViewBase::GetTraceSampleCounts(int& first, int& second) {
  first = static_cast<int>(trace_.record.count);
  second = static_cast<int>(trace_.digitalData.count);
}

// An end above 0 also marks the range as set: OnPreparePrinting then keeps the print dialog it is
// given, and OnBeginPrinting clears the end again.
void CTraceViewBase::SetPrintRange(std::int32_t start, std::int32_t end, std::int32_t mode) {
  m_nPrintStart = start;
  m_nPrintEnd = end;
  m_nPrintMode = mode;
}

double CTraceViewBase::GetDisplayedStartMs() { return GGet(g::kShownLeft).ToDouble(); }

// One sample distance is added for the last sample's own interval: a shown width of 198 ms with
// samples 2 ms apart gives 200 ms. ComputePageCount measures the trace in the same way.
double CTraceViewBase::GetDisplayedSpanMs() {
  return GGet(g::kShownWidth).ToDouble() + GGet(g::kSampleDistance).ToDouble();
}

int CTraceViewBase::GetPrintCursorKind() const {
  const CTraceReadoutPage* page = CurrentPage();
  return page ? std::max(0, page->CursorKind()) : 0;
}

// Units count from 1 here and from 0 in the helper; 0 and numbers above 16 give an empty label.
std::string CTraceViewBase::GetPrintUnitLabel(int unit_index) const {
  return unit_index >= 1 && unit_index <= 16 ? Channels().UnitLabel(unit_index - 1) : std::string();
}

std::int32_t CTraceViewBase::ComputePageCount() {
  const TRACE_CHANNEL_CONFIG& c = trace_.header.config;
  const std::uint32_t samples = c.digital_count == 0 && c.analog_count > 0 ? trace_.record.count : trace_.digitalData.count;
  const double page = GetDisplayedSpanMs();
  // Nothing recorded, or a graph that answers no span, gives 0 pages; the test also keeps the
  // division below from a zero page length.
  if (samples == 0 || page <= 0) return 0;
  // The page length comes back from the graph as a float: a whole number of pages stays whole.
  return static_cast<std::int32_t>(std::ceil(samples * GetTraceSamplingMs() / page - 1e-4));
}

// The caller owns the dialog returned; OnPreparePrinting passes that ownership on to the print
// information.
CMyPrintDialog* CTraceViewBase::NewPrintDialog() {
  // No parent: the dialog reaches the view through SetTraceView.
  auto* dlg = new CMyPrintDialog(kind_.printDialogKind, false, fw::PD_HIDEPRINTTOFILE | fw::PD_USEDEVMODECOPIESANDCOLLATE);
  dlg->SetTraceView(this);
  dlg->m_pd.nMinPage = 1;
  dlg->m_pd.nMaxPage = 0xFFFF;
  dlg->m_pd.Flags |= fw::PD_ENABLEPRINTTEMPLATE;
  dlg->m_pd.lpPrintTemplateName = CMyPrintDialog::kTemplate;
  // Orientation and paper are set only once the printer's defaults are there, since they go into
  // the device settings these bring.
  if (dlg->GetDefaults()) {
    dlg->m_devmode.dmOrientation = fw::DMORIENT_LANDSCAPE;
    dlg->m_devmode.dmPaperSize = fw::DMPAPER_A4;
  }
  return dlg;
}

bool CTraceViewBase::OnPreparePrinting(fw::CPrintInfo* info) {
  // A range set through SetPrintRange keeps the caller's dialog, page count and wave names; the
  // steps below serve a print without one.
  if (m_nPrintEnd > 0) return DoPreparePrinting(info);
  // A dialog the print information owns is deleted before its pointer is replaced, otherwise it
  // would leak; one it does not own is left to its owner.
  if (info->m_pPD && info->owns_pd) delete info->m_pPD;
  info->m_pPD = NewPrintDialog();
  info->owns_pd = true;
  m_nPageCount = ComputePageCount();
  info->SetMaxPage(static_cast<fw::UINT>(m_nPageCount));
  info->m_nCurPage = 1;
  for (int i = 0; i < kTraceChannelRows; ++i) m_WaveNames.name[static_cast<std::size_t>(i)] = PrdGetText(trace_.config.wave_name[i]);
  return DoPreparePrinting(info);
}

void CTraceViewBase::OnBeginPrinting(fw::CDC*, fw::CPrintInfo* info) {
  // A preview without a range shows the displayed section as a single page: a start of 250 ms and
  // a span of 500 ms give 250 to 750.
  if (info->m_bPreview && m_nPrintEnd <= 0) {
    m_nPrintStart = static_cast<std::int32_t>(GetDisplayedStartMs());
    m_nPrintEnd = m_nPrintStart + static_cast<std::int32_t>(GetDisplayedSpanMs());
    m_nPageCount = 1;
    m_nPrintMode = 2;
  }
  info->SetMaxPage(static_cast<fw::UINT>(std::max(0, m_nPageCount)));
  // The end is used up here so that the next print begins without a range. The start and the mode
  // stay, because OnDraw still needs them for the pages.
  m_nPrintEnd = 0;
}

void CTraceViewBase::OnPrint(fw::CDC* dc, fw::CPrintInfo* info) {
  // OnDraw receives only the device context, so the page number is passed to it through this
  // member.
  m_nCurPage = static_cast<std::int32_t>(info->m_nCurPage);
  OnDraw(dc);
}

// Only a print draws: the page through a print copy of the graph.
void CTraceViewBase::OnDraw(fw::CDC* dc) {
  if (!dc || !dc->IsPrinting() || !HasGraph()) return;
  CGrpPrint print(kind_.printKind, this, &m_wndGraph);
  // Mode 0 finds the page by its number alone; the other modes count the pages from the start of
  // the range.
  if (m_nPrintMode == 0) print.ScrollToPage(m_nCurPage);
  else print.ScrollToPageFrom(m_nPrintStart, m_nCurPage, m_nPrintMode);
  print.SetWaveNames(m_WaveNames);
  print.pageCount = m_nPageCount;
  print.PrintPage(dc, m_nCurPage);
}

// ---- The channel grid -------------------------------------------------------------------------

int CTraceViewBase::RowCount() const {
  const TRACE_CHANNEL_CONFIG& c = trace_.config;
  return std::clamp(c.analog_count + c.digital_count, 0, kTraceChannelRows);
}

bool CTraceViewBase::GridReady() {
  // The column count shows whether SetupGrid has run; until then cells are neither read nor
  // written.
  return m_wndGrid.m_hWnd && m_wndGrid.GetOutsideControl() && m_wndGrid.GetCols() == kGridColumns;
}

void CTraceViewBase::SetupGrid() {
  if (!m_wndGrid.m_hWnd || !m_wndGrid.GetOutsideControl()) return;
  // The grid hands this pointer back to the static callbacks, which turn it into the view again,
  // so the view must live as long as the grid can call them.
  m_wndGrid.m_dwOwnerData = reinterpret_cast<fw::UINT_PTR>(this);
  m_wndGrid.m_pfnPrepare = &CTraceViewBase::GridPrepare;
  m_wndGrid.m_pfnCommit = &CTraceViewBase::GridCommit;
  m_wndGrid.SetCols(kGridColumns);
  m_wndGrid.SetRows(2);
  m_wndGrid.SetFixedRows(1);
  m_wndGrid.SetFixedCols(1);
  const auto titles = TraceCommaFields(fw::LoadString(mqd9::IDS_TRACE_GRID_TITLES));
  const auto widths = TraceCommaFields(fw::LoadString(mqd9::IDS_TRACE_GRID_WIDTHS));
  const auto aligns = TraceCommaFields(fw::LoadString(mqd9::IDS_TRACE_GRID_ALIGNMENTS));
  for (int c = 0; c < kGridColumns; ++c) {
    const std::size_t i = static_cast<std::size_t>(c);
    // A resource text with fewer entries than columns leaves the remaining columns at the grid's
    // own settings.
    if (i < titles.size()) m_wndGrid.SetTextMatrix(0, c, titles[i]);
    if (i < widths.size()) m_wndGrid.SetColWidth(c, std::atoi(widths[i].c_str()));
    if (i < aligns.size()) m_wndGrid.SetColAlignment(c, static_cast<std::int16_t>(std::atoi(aligns[i].c_str())));
  }
  FillChannelGrid(1, 1);
}

void CTraceViewBase::MakeLineSample(int channel) {
  const TRACE_LINE_STYLE_ENTRY& s = colours_.channel[channel];
  std::vector<std::uint32_t> px(static_cast<std::size_t>(kSampleW * kSampleH), 0xFFFFFFFF);
  // The stored colour has red in its low byte and the bitmap has it in the third, so the two ends
  // are swapped and full opacity is added: 0x0000FF becomes 0xFFFF0000.
  const std::uint32_t argb = 0xFF000000u | ((s.color & 0xFF) << 16) | (s.color & 0xFF00) | ((s.color >> 16) & 0xFF);
  // Only a solid line shows its thickness; dashed and dotted ones are drawn one pixel high. The
  // limit of 12 keeps the rows inside the bitmap: a thickness of 3 fills rows 5 to 7.
  const int width = std::clamp(s.kind == 0 ? s.thickness : 1, 1, kSampleH);
  const int top = kSampleH / 2 - width / 2;
  for (int y = top; y < top + width; ++y)
    for (int x = 0; x < kSampleW; ++x)
      if (Inked(s.kind, x)) px[static_cast<std::size_t>(y * kSampleW + x)] = argb;
  fw::CBitmap bitmap;
  // The old picture is released first, so a bitmap that cannot be made leaves the sample empty and
  // not out of date.
  m_LineSample[channel].CreateEmpty();
  if (bitmap.CreateFromPixels(kSampleW, kSampleH, px.data())) m_LineSample[channel].CreateFromBitmap(bitmap);
}

void CTraceViewBase::ReadPositionUnit() {
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  std::uint8_t answer[qli_rec::kParamOneAnswer] = {};
  // When the amplifier does not answer, the position unit and the grid stay as they were.
  if (srvPrd_Onc_General_Acs(station, qli_req::kCmdRead, 0x00, qli_req::kKindBasicParams, qli_req::kParamOne,
                             qli_req::kPa1DeviationUnit, qli_req::kParamRead, 0, nullptr, sizeof answer, answer) != kOncSuccess)
    return;
  // The unit is set through a static call and not on this view's helper, so it is not tied to one
  // window. The grid is filled again to show it.
  CTraceChannelHelper::SetPositionUnit(answer[qli_rec::kParamOneLast] == 0 ? 13 : 12);
  FillChannelGrid(-1, -1);
}

void CTraceViewBase::FillChannelGrid(int row, int col) {
  if (!GridReady()) return;
  // A negative row or column means the current cell. It has to be read before the rows are resized
  // and the loop moves the cell about.
  if (row < 0) row = m_wndGrid.GetRow();
  if (col < 0) col = m_wndGrid.GetCol();
  const int rows = RowCount();
  // The samples are made before the loop, because the line column takes its pictures from them.
  for (int ch = 0; ch < kTraceChannelRows; ++ch) MakeLineSample(ch);
  m_wndGrid.SetRedraw(false);
  m_wndGrid.SetRows(rows + 1);
  std::vector<std::string> cells;
  std::vector<bool> grey;
  for (int r = 0; r < rows; ++r) {
    cells.assign(kGridColumns, std::string());
    grey.assign(kGridColumns, false);
    RowTexts(r, cells, grey);
    for (int c = 0; c < kGridColumns; ++c) {
      m_wndGrid.SetRow(r + 1);
      m_wndGrid.SetCol(c);
      // Grey cells, the channel number and the line sample get no editor; the kind and unit
      // columns fall to the default below and get none either.
      const bool editable = c != kColCh && c != kColLine && !grey[static_cast<std::size_t>(c)];
      std::int32_t kind = -1;
      if (editable) {
        switch (c) {
          case kColShown: kind = CEditableGrid::kCheckBox; break;
          case kColGroup: case kColName: case kColEdge: case kColDiv: kind = CEditableGrid::kListCombo; break;
          case kColLevel: kind = CEditableGrid::kEditBox; break;
          case kColPos: kind = CEditableGrid::kEditBox | CEditableGrid::kSpin; break;
          default: break;
        }
      }
      m_wndGrid.ModifyCellKind(kind, ~0);
      if (c == kColLine) m_wndGrid.SetRefCellPicture(m_LineSample[r].GetPictureDispatch());
      else m_wndGrid.SetCellText(cells[static_cast<std::size_t>(c)]);
      // While a trace greys the columns from Group to Level, this changes just their colour; which
      // editor a cell gets still follows from the row itself.
      const bool running_grey = m_bGridGrey && c >= kColGroup && c <= kColLevel;
      m_wndGrid.SetCellBackColor(grey[static_cast<std::size_t>(c)] || running_grey ? kGreyCell : kNormalCell);
    }
  }
  if (rows > 0) {
    // The selection is limited to the rows left: with row 5 selected and three channels remaining
    // it becomes row 3. Column 0 is fixed and is not selected.
    m_wndGrid.SetRow(std::clamp(row, 1, rows));
    m_wndGrid.SetCol(std::clamp(col, 1, kGridColumns - 1));
  }
  // Runs after the texts are in, because it measures what the cells hold.
  WidenToTexts(kColUnit);
  m_wndGrid.SetRedraw(true);
}

void CTraceViewBase::WidenToTexts(int col) {
  if (!m_wndGrid.m_hWnd) return;
  fw::CClientDC dc(&m_wndGrid);
  fw::CFont* font = m_wndGrid.GetFont();
  // The text has to be measured in the font the grid draws with, otherwise the width would not fit
  // it.
  dc.SelectObject(font ? font : fw::GetDefaultGuiFont());
  int widest = 0;
  for (int r = 0; r < m_wndGrid.GetRows(); ++r)
    widest = std::max(widest, dc.GetTextExtent(m_wndGrid.GetTextMatrix(r, col)).cx);
  int ppi = dc.GetDeviceCaps(fw::LOGPIXELSX);
  if (ppi <= 0) ppi = 96;
  // Column widths are in twips, 1440 to the inch: 42 pixels of text and 6 of room at 96 pixels per
  // inch need 720. A column already that wide is not narrowed.
  const std::int32_t want = (widest + kCellTextRoom) * 1440 / ppi;
  if (want <= m_wndGrid.GetColWidth(col)) return;
  m_wndGrid.SetColWidth(col, want);
  // A wider column pushes the last one along, so that one is fitted again; its width is known only
  // after BeginLayout.
  if (grid_last_col_ > 0) m_wndGrid.FitLastColumn(grid_last_col_);
}

void CTraceViewBase::SetGridColumnsGrey(bool grey) {
  // Kept even when the grid is not ready, so that a later fill colours the columns accordingly.
  m_bGridGrey = grey;
  if (!GridReady()) return;
  // Going back to normal needs a full fill, because some cells are grey on their row's account and
  // must stay so; greying can simply paint the range.
  if (!grey) {
    FillChannelGrid(-1, -1);
    return;
  }
  const int row = m_wndGrid.GetRow(), col = m_wndGrid.GetCol();
  for (int r = 1; r < m_wndGrid.GetRows(); ++r)
    for (int c = kColGroup; c <= kColLevel; ++c) {
      m_wndGrid.SetRow(r);
      m_wndGrid.SetCol(c);
      m_wndGrid.SetCellBackColor(kGreyCell);
    }
  m_wndGrid.SetRow(row);
  m_wndGrid.SetCol(col);
}

void CTraceViewBase::RowTexts(int row, std::vector<std::string>& cells, std::vector<bool>& grey) {
  TraceGridRowTexts(GridHost(), row, cells, grey);
}

bool CTraceViewBase::PrepareCell(fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin) {
  return TraceGridPrepare(GridHost(), editor, spin);
}

void CTraceViewBase::CommitCell(const std::string& text) { TraceGridCommit(GridHost(), text); }

bool CTraceViewBase::GridPrepare(CEditableGrid*, fw::UINT_PTR data, fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin) {
  return reinterpret_cast<CTraceViewBase*>(data)->PrepareCell(editor, spin);
}

void CTraceViewBase::GridCommit(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::CommitDefault def) {
  // The grid's own commit runs first, so the text read next is what the cell holds after the edit.
  def();
  reinterpret_cast<CTraceViewBase*>(data)->CommitCell(grid->GetText());
}

bool CTraceViewBase::OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) {
  // An open list of the Div column or the edit of the position column commits at once.
  if (m_wndGrid.m_hWnd && m_wndGrid.m_bEditing) {
    const int code = fw::HIWORD(wparam), id = fw::LOWORD(wparam);
    // The column is asked of a hosted grid only; -1 matches neither column below, and the command
    // then goes the usual way.
    const int col = m_wndGrid.GetOutsideControl() ? m_wndGrid.GetCol() : -1;
    if ((col == kColPos && id == static_cast<int>(CEditableGrid::kEditId) && code == fw::EN_CHANGE) ||
        (col == kColDiv &&
         (id == static_cast<int>(CEditableGrid::kListComboId) || id == static_cast<int>(CEditableGrid::kEditComboId)) &&
         code == fw::CBN_SELCHANGE)) {
      m_wndGrid.EndEdit();
      return true;
    }
  }
  return fw::CFormView::OnCommand(wparam, lparam);
}

// ---- The view selector, saving, the tab pages and the details area -----------------------------------

void CTraceViewBase::FillViewSelector(int item_height) {
  if (!m_wndSelector.m_hWnd) return;
  // Index -1 sets the height of the closed selection field and 0 that of the list's entries, so
  // both are needed.
  m_wndSelector.SetItemHeight(-1, item_height);
  m_wndSelector.SetItemHeight(0, item_height);
  m_wndSelector.ResetContent();
  // The order of the two entries must match the selectorItem of the view kinds, which is used as
  // an index into them.
  m_wndSelector.AddBitmapItem(mqd9::IDB_TRACE_SELECT_REALTIME);
  m_wndSelector.AddBitmapItem(mqd9::IDB_TRACE_SELECT_HISTORICAL);
  m_wndSelector.SetCurSel(kind_.selectorItem);
  m_wndSelector.SetFocus();
}

void CTraceViewBase::OnShowWindow(bool show, fw::UINT status) {
  fw::CFormView::OnShowWindow(show, status);
  // The list may still be empty at an early show, hence the count test. Later shows put the
  // selector back on this view's own entry.
  if (m_wndSelector.m_hWnd && m_wndSelector.GetCount() > kind_.selectorItem)
    m_wndSelector.SetCurSel(kind_.selectorItem);
}

void CTraceViewBase::OnSave() {
  if (Running()) {
    srvUieWarnBoxId(mqd9::IDS_TRACE_RUNNING_CANNOT_SAVE);
    return;
  }
  CSaveType dlg(this);
  if (dlg.DoModal() != fw::IDOK) return;
  // The range is put into the configuration before the command is sent, because the save takes it
  // from there. Cancelling the dialog leaves it unchanged.
  trace_.config.save_range = dlg.m_bAll ? 0 : 1;
  // Posted and not sent, so the save starts after this handler has returned.
  PostMessage(fw::WM_COMMAND, fw::ID_FILE_SAVE_AS, 0);
}

void CTraceViewBase::BuildPages() {
  if (!m_wndTab.m_hWnd) return;
  const std::vector<TabPage> pages = TabPages();
  m_wndTab.DeleteAllItems();
  for (std::size_t i = 0; i < pages.size(); ++i)
    m_wndTab.InsertItem(static_cast<int>(i), fw::LoadString(static_cast<fw::UINT>(pages[i].title)).c_str());
  fw::CRect area = m_wndTab.GetWindowRect();
  // The tab's rectangle is brought into the view's coordinates first, as the pages are children of
  // the view; AdjustRect then reduces it to the area below the tabs.
  ScreenToClient(&area);
  m_wndTab.AdjustRect(false, &area);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    fw::CDialog* page = pages[i].page;
    // A page that already has its window is kept and just placed again, so the pages can be built
    // a second time.
    if (!page->m_hWnd) page->Create(pages[i].templateId, this);
    if (!page->m_hWnd) continue;
    page->SetWindowPos(&m_wndTab, area.left, area.top, area.Width(), area.Height(), fw::SWP_NOZORDER);
    // The first page is shown here directly, because SetCurSel below sends no change notice that
    // would run OnTabChange.
    page->ShowWindow(i == 0 ? fw::SW_SHOW : fw::SW_HIDE);
  }
  m_wndTab.SetCurSel(0);
}

void CTraceViewBase::OnTabChange() {
  const int sel = m_wndTab.GetCurSel();
  const std::vector<TabPage> pages = TabPages();
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].page->m_hWnd) pages[i].page->ShowWindow(static_cast<int>(i) == sel ? fw::SW_SHOW : fw::SW_HIDE);
}

void CTraceViewBase::CollectDetails() {
  // The sorting by position is right only for the expanded form, so it is done once; a second pass
  // would also enter the controls twice.
  if (details_collected_) return;
  fw::CWnd* anchor = GetDlgItem(kind_.detailsAnchorId);
  fw::CWnd* button = GetDlgItem(kind_.detailsButtonId);
  if (!anchor || !button) return;
  details_collected_ = true;
  fw::CRect a = anchor->GetWindowRect();
  ScreenToClient(&a);
  for (fw::CWnd* child = GetWindow(fw::GW_CHILD); child; child = child->GetWindow(fw::GW_HWNDNEXT)) {
    const int id = child->GetDlgCtrlID();
    // Controls are found again later by their number, so one with number 0 cannot be kept.
    if (child == anchor || id == 0) continue;
    if (dynamic_cast<fw::CDialog*>(child)) continue;  // the pages move with the tab control
    fw::CRect r = child->GetWindowRect();
    ScreenToClient(&r);
    // The top edge decides: with the anchor from 300 to 380, a control at 310 belongs to the band,
    // one at 400 follows below it, and one at 290 stays where it is.
    if (r.top > a.top && r.top <= a.bottom) m_DetailIds.push_back(id);
    else if (r.top > a.bottom) m_FollowerIds.push_back(id);
  }
  const std::string caption = button->GetWindowText();
  // The button's text holds both captions, the show text before the slash and the hide text after
  // it; without a slash the whole text serves for both.
  const std::size_t slash = caption.find('/');
  m_strShowDetails = caption.substr(0, slash);
  m_strHideDetails = slash == std::string::npos ? caption : caption.substr(slash + 1);
  button->SetWindowText(m_strHideDetails.c_str());
  m_bDetailsCollapsed = 0;
}

void CTraceViewBase::ToggleDetails() {
  fw::CWnd* anchor = GetDlgItem(kind_.detailsAnchorId);
  fw::CWnd* button = GetDlgItem(kind_.detailsButtonId);
  if (!anchor || !button || !details_collected_) return;
  m_bDetailsCollapsed = m_bDetailsCollapsed ? 0 : 1;
  const bool collapse = m_bDetailsCollapsed != 0;
  button->SetWindowText((collapse ? m_strShowDetails : m_strHideDetails).c_str());
  button->SetFocus();
  fw::CRect a = anchor->GetWindowRect();
  const int dy = a.Height();
  // Both sizes change by the band's height, as does the height LayoutToView offers through
  // details_gap_. So a 60-pixel band folded away does not make the graph 60 pixels taller.
  form_.cy += collapse ? -dy : dy;
  laid_out_.cy += collapse ? -dy : dy;
  // The band's height stays free below the lower group while it is hidden.
  details_gap_ = collapse ? dy : 0;
  SetScrollSizes(fw::MM_TEXT, laid_out_);
  for (int id : m_DetailIds)
    if (fw::CWnd* w = GetDlgItem(id)) w->ShowWindow(collapse ? fw::SW_HIDE : fw::SW_SHOW);
  // The controls below the band move up by its height or back down by it. This comes before
  // LayoutToView, which moves controls from where they stand.
  for (int id : m_FollowerIds) {
    fw::CWnd* w = GetDlgItem(id);
    if (!w) continue;
    fw::CRect r = w->GetWindowRect();
    ScreenToClient(&r);
    r.OffsetRect(0, collapse ? -dy : dy);
    w->MoveWindow(r);
  }
  LayoutToView();
  Invalidate();
}

// ---- The form over the view's size --------------------------------------------------------------

namespace {
// The graph's smallest height when the view is lower than the form (pixels):
// its axis stays in the view down to it.
constexpr int kSmallestGraphHeight = 200;
}  // namespace

void CTraceViewBase::BeginLayout() {
  // Must run while the controls still stand as designed, because later layouts move them by
  // differences from this size.
  form_ = laid_out_ = GetTotalSize();
  // What the graph may give up in a low view: a graph 320 pixels high can lose 120, and one of 200
  // or less nothing.
  if (m_wndGraph.m_hWnd) graph_slack_ = std::max(0, m_wndGraph.GetWindowRect().Height() - kSmallestGraphHeight);
  if (m_wndGrid.m_hWnd && m_wndGrid.GetCols() > 0) grid_last_col_ = m_wndGrid.GetColWidth(m_wndGrid.GetCols() - 1);
  LayoutToView();
}

void CTraceViewBase::OnSize(fw::UINT type, int cx, int cy) {
  fw::CFormView::OnSize(type, cx, cy);
  // A minimised window has no useful area, and laying out to it would squeeze the controls for
  // nothing.
  if (type != fw::SIZE_MINIMIZED) LayoutToView();
}

void CTraceViewBase::LayoutToView() {
  // form_ is empty until BeginLayout, so size messages during creation end here.
  if (form_.cx <= 0 || !m_wndGraph.m_hWnd) return;
  // The view's whole area without its own scroll bars, then less the bars
  // that the smallest form needs there.
  const fw::CRect c = GetClientRect();
  const fw::DWORD style = GetStyle();
  const int bar_w = fw::GetSystemMetrics(fw::SM_CXVSCROLL), bar_h = fw::GetSystemMetrics(fw::SM_CYHSCROLL);
  // The bars shown now are added back, so the result depends on the window's size and not on the
  // bars of the last layout.
  int w = c.Width() + ((style & fw::WS_VSCROLL) ? bar_w : 0),
      h = c.Height() + ((style & fw::WS_HSCROLL) ? bar_h : 0) - details_gap_;
  const int min_w = form_.cx, min_h = form_.cy - graph_slack_;
  bool horizontal = min_w > w;
  if (horizontal) h -= bar_h;
  if (min_h > h) {
    w -= bar_w;
    // The vertical bar takes width, which can make the horizontal bar necessary as well; its
    // height is taken off only if that was not done above.
    if (!horizontal && min_w > w) h -= bar_h;
  }
  // With a smallest form of 900 by 580 and an area of 1000 by 500, a vertical bar 17 wide is
  // needed: the layout becomes 983 by 580 and the view scrolls in height.
  const fw::CSize want(std::max(min_w, w), std::max(min_h, h));
  const int dx = want.cx - laid_out_.cx, dy = want.cy - laid_out_.cy;
  if (dx == 0 && dy == 0) {
    SetScrollSizes(fw::MM_TEXT, laid_out_);
    return;
  }
  // Stored before the controls move: setting the scroll sizes can change the bars and bring
  // another OnSize, which then measures from the new size and does not move the controls twice.
  laid_out_ = want;
  // Moves or stretches a control by the change of the laid-out size.
  const auto follow = [this](fw::CWnd& w, int move_x, int move_y, int grow_x, int grow_y) {
    if (!w.m_hWnd) return;
    fw::CRect r = w.GetWindowRect();
    ScreenToClient(&r);
    r.OffsetRect(move_x, move_y);
    r.right += grow_x;
    r.bottom += grow_y;
    w.MoveWindow(r);
  };
  follow(m_wndGrid, 0, 0, dx, 0);
  follow(m_wndVCursorBar, 0, 0, dx, 0);
  // The graph takes up the change in both directions. The grid and the bars above and below it
  // widen with it, the bar at its side moves right and grows in height, and what lies below moves
  // down.
  follow(m_wndGraph, 0, 0, dx, dy);
  follow(m_wndHCursorBar, dx, 0, 0, dy);
  follow(m_wndLabelBar, 0, dy, 0, 0);
  follow(m_wndTraceBar, 0, dy, dx, 0);
  // The grid's new width goes to its last column, which is fitted from the width it had in the
  // designed form.
  if (m_wndGrid.m_hWnd && grid_last_col_ > 0) m_wndGrid.FitLastColumn(grid_last_col_);
  SetScrollSizes(fw::MM_TEXT, laid_out_);
  // Comes last, because the controls must have their new places and sizes by then.
  LayoutScrollBars();
}
