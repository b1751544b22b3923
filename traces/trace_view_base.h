#pragma once
// What the two trace views share, written once: CTraceViewBase is the base of
// the historical view (CHtmView) and of the real-time view. It holds
//   - the graph control and the calls into it (none while the control is missing),
//   - the graph's colour table and line styles, kept in the view's section of
//     "Motiq.INI", for the colour page,
//   - the parts of the graph set-up both views make: the style, the channel
//     structure, the sample and bit arrays, the sources' scales, units and
//     ranges, the rows' display settings, the wave names,
//   - the vertical and horizontal cursors with their scroll bars, the trace
//     scroll bar, the label-area scroll bar and the dragging of cursors in the
//     graph, and the cursor readouts of the current-trace and reference pages,
//   - the print data of the print dialog and the printout,
//   - the channel grid's common part (eleven columns, cell kinds and colours,
//     the line samples, greying while a run is active, editing through the
//     view), the tab pages and the details area.
// It works on the window's shared trace state (STrace_Data: the current and the
// reference trace, the configuration, the header) and on the window's channel
// tables through the virtual functions below. Each view gives its own sampling
// and time-axis tables, its pages, its document, its rows' texts and edits, and
// its own steps (runs, files, the frame). User-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fw/controls.h"
#include "platform/fw/picture.h"
#include "platform/fw/view.h"
#include "trace/grp_mtq1.h"
#include "trace/grp_print_view.h"
#include "traces/trace_channels.h"
#include "traces/trace_grid_rows.h"
#include "traces/trace_pages.h"
#include "traces/trace_readouts.h"
#include "traces/trace_state.h"
#include "uikit/dialog_bases.h"
#include "uikit/editable_grid.h"
#include "uikit/small_controls.h"

class CTraceDisplayFitPage;
class CTraceFileDoc;

// A 32-bit integer property value of the graph.
inline fw::Variant TraceInt(int v) { return fw::Variant(static_cast<std::int32_t>(v)); }

class CTraceViewBase : public fw::CFormView,
                       public ITracePrintData,
                       public IGrpPrintView,
                       public ITraceColourView,
                       public ITraceCursorHost {
 public:
  static constexpr std::int32_t kGreyCell = 0xE0E0E0;

  // What differs between the views in the shared parts.
  struct Kind {
    const char* colourSection;  // "HstColor", "RtmColor"
    int printKind;              // kGrpPrintHistorical, kGrpPrintRealTime
    std::int32_t printDialogKind;  // CMyPrintDialog::kHistorical, kRealTime
    int detailsAnchorId, detailsButtonId;
    // The real-time trace's rules of the readouts and the cursor bars (its
    // gap samples, cursor indexes past 32,767 not read as signed, whole-ms
    // cursor times).
    bool realTime;
    int selectorItem;  // the view's own entry in the view selector: 0 real-time, 1 historical
  };
  // A tab page: its title text, its dialog and the page object.
  struct TabPage {
    int title;
    fw::UINT templateId;
    fw::CDialog* page;
  };

  // ---- The view's own answers
  virtual double SamplingMs() const = 0;
  // The time per screen of the configuration, in ms.
  virtual double TimeAxisMs() const = 0;
  virtual bool Running() const = 0;
  // The signal source of a code and the name of a digital flag, from the window's tables.
  virtual const TRACE_SIGNAL_SOURCE* LookupSignalSource(int code) const = 0;
  virtual bool GetFlagName(int group, int bit, std::string& name) const = 0;
  // The place of a source of the window's table in that table.
  virtual int SourcePlace(const TRACE_SIGNAL_SOURCE& source) const = 0;
  virtual const CTraceChannelHelper& Channels() const = 0;
  // The view's own trace document, or null.
  virtual CTraceFileDoc* TraceDoc() const = 0;
  // A reference trace is shown behind the current one.
  virtual bool ReferenceShown() const = 0;
  // The current-trace and the reference page (null while there is none).
  virtual CTraceReadoutPage* CurrentPage() const = 0;
  virtual CTraceReadoutPage* ReferencePage() const = 0;
  // The display-fit page, which loads and shifts the reference (null while there is none).
  virtual CTraceDisplayFitPage* DisplayFitPage() const = 0;
  // The pages that take each other's cursor choices, in their tab order.
  virtual std::vector<ITraceCursorPage*> CursorPages() const = 0;
  // The tab pages in tab order.
  virtual std::vector<TabPage> TabPages() const = 0;
  // What the channel grid's rows work on: the view's grid, tables and state,
  // and the steps that follow a change.
  virtual STraceGridHost GridHost() = 0;

  // ---- Graph calls (none while the graph control is missing)
  bool HasGraph() const;
  void GSet(fw::DISPID id, const fw::Variant& value);
  fw::Variant GGet(fw::DISPID id);
  std::int32_t GRefresh(std::int32_t changed);
  std::int32_t GCall(fw::DISPID id, std::vector<fw::Variant> args);
  // A line style's kind, thickness and colour into the graph's three ids.
  void ApplyLineStyle(const TRACE_LINE_STYLE_ENTRY& e, fw::DISPID kind, fw::DISPID thickness, fw::DISPID color);

  // ---- The graph set-up
  // The configuration's sampling time in ms; also into the header and the graph's X unit.
  float UpdateSamplingTime();
  // The vertical range factor of a zoom code: (50 - code) x 0.02 for 0..49, else 1.
  static float GetAmplitudeRatio(int code);
  // The colour table read from the view's section, and the graph's fonts,
  // colours, line styles and fixed style settings from it (no trigger mark).
  void ApplyGraphStyle();
  // Channel counts, analogue flags, data slots and digital rows of a configuration.
  void SetGraphChannels(const TRACE_CHANNEL_CONFIG& c);
  // The record's five sample arrays and the digital records' bit arrays;
  // true when a digital line of the configuration has no arrays (it gets none).
  bool SetGraphArrays(const TRACE_CHANNEL_CONFIG& c, const STrgTrace_Data& record, const STrgDigital_Data& data,
                      const STrgDigital_Data& glitch);
  // Each analogue channel's scale text, sample type, unit and range from its source.
  void SetGraphSources(const TRACE_CHANNEL_CONFIG& c);
  // The shown flags, positions and amplitudes of the rows and the Div of the analogue channels.
  void ApplyRowDisplay(const TRACE_CHANNEL_CONFIG& c);
  // The rows' names from the tables into the configuration, the header's copy and the print names.
  virtual void UpdateWaveNames();
  // The graph's own Y fit of the channels, read back into the configuration,
  // the header's copy and the grid (nothing without samples).
  void FitYAxes();
  void ShowCurrentTrace(bool shown);
  // Samples the graph shows: the current trace's, or the reference's while
  // only it holds samples; the digital record's count when digital rows exist.
  std::uint32_t GetDisplayCount() const;
  // The ON/OFF text of a digital line at a sample of `data` (the reference's
  // when `reference`); "error" for a real-time gap sample.
  bool GetDigitalText(int line, int sample, std::string& text, const STrgDigital_Data& data,
                      bool reference = false) const;
  bool HasSamples() const { return trace_.record.count > 0; }

  // ---- ITraceColourView: the colour table of the view's section
  STraceColours& Colours() override { return colours_; }
  void ApplyChannelStyle(int channel) override;
  void ApplyCursorAStyle() override;
  void ApplyCursorBStyle() override;
  void ApplyXGridStyle() override;
  void ApplyYGridStyle() override;
  void SaveBackColor() override;
  void SaveChannelStyle(int channel) override;
  void SaveCursorAStyle() override;
  void SaveCursorBStyle() override;
  void SaveXGridStyle() override;
  void SaveYGridStyle() override;
  void SetGraphBackColor(std::uint32_t colour) override;
  void RefreshGraph() override { GRefresh(1); }

  // ---- Cursors and their readouts
  // All four cursors at 0, in the view and in the graph.
  void ResetCursors();
  // The same with the vertical cursors shown and the horizontal ones hidden: a view's first state.
  void InitCursors();
  void MoveHCursorA(int position);
  void MoveHCursorB(int position);
  void MoveVCursorA(int sample);
  void MoveVCursorB(int sample);
  // Shows the cursors of a choice and gives the cursor bar of its
  // orientation the choice's range and position (the pages share the bars).
  void ApplyCursorBar(int kind, int moved, bool show_pair);
  // The current values of every channel at a sample (their scales and formats into the header).
  void UpdateCursorValues(int sample);
  // The current-trace page's fields for its channel and cursor kind.
  void RefreshCursorReadouts();
  // The fields for the page's cursor kind: 1 when the kind has readouts.
  int ShowCursorReadouts(int channel, bool analog);
  // The value of analogue channel 0..4 at a sample (current or reference),
  // with the channel's scale, offset 0 and format written into that trace's
  // header: 1 formed, 0 not (source not in the table, sample not stored).
  int FormatSampleValue(int channel, std::uint16_t index, std::string& text, bool reference);
  // The real-time trace's gap flags of the current or the reference trace (none for the historical one).
  const std::uint16_t* GapFlags(bool reference) const;
  bool IsGap(std::uint32_t sample, bool reference) const;
  const TRACE_SIGNAL_SOURCE* ChannelSource(int channel, bool reference, STraceScale& scale) const;
  int FormatMeanAndRms(int channel, std::uint16_t a, std::uint16_t b, std::string& mean, std::string& rms, bool reference);
  // The values at the horizontal cursors into a readout page (kinds 4 to 6).
  void ShowHorizontalReadouts(CTraceReadoutPage& page, int channel, int kind);

  // ---- ITraceCursorHost: the cursors hidden, `from` shows the choice, the other pages take it
  void CursorKindChosen(ITraceCursorPage& from, int kind) override;
  void MovedCursorChosen(ITraceCursorPage& from, int moved) override;
  void ChannelChosen(ITraceCursorPage& from, int entry) override;

  // ---- Scrolling and the mouse
  void OnHScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) override;
  void OnVScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) override;
  void OnLButtonUp(fw::UINT flags, fw::CPoint pt) override;
  // The label bar from the graph's label-area scroll data, and the bars along the plot's left edge.
  void SyncLabelBar();
  void LayoutScrollBars();

  // ---- The channel grid
  // Rows of the configuration the grid shows; whether the grid is set up.
  int RowCount() const;
  bool GridReady();
  // Eleven columns with their headings, widths and alignments; then the rows.
  void SetupGrid();
  // Every row's cells again (row and column of the current cell; -1 keeps it).
  void FillChannelGrid(int row, int col);
  // The unit of position signals from the amplifier's deviation-unit
  // parameter, and the grid refilled; a failed read changes nothing.
  void ReadPositionUnit();
  // Columns 4 to 7 grey while a run is active.
  void SetGridColumnsGrey(bool grey);
  // The texts and the grey cells of a row, the cell editor's preparation, and an accepted text.
  void RowTexts(int row, std::vector<std::string>& cells, std::vector<bool>& grey);
  bool PrepareCell(fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin);
  void CommitCell(const std::string& text);
  // A column widened to its widest text (the unit labels are longer than the column's set width).
  void WidenToTexts(int col);
  bool OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) override;

  // ---- The view selector, saving, the tab pages and the details area
  // The selector with the two windows' pictures (items `item_height` high), the view's own chosen.
  void FillViewSelector(int item_height);
  void OnShowWindow(bool show, fw::UINT status) override;
  // The save range asked (CSaveType), then Save As; refused while a run is active.
  void OnSave();
  void BuildPages();
  void OnTabChange();
  void CollectDetails();
  void ToggleDetails();

  // ---- The form laid out over the view: the graph, its bars and the channel
  // grid follow the view's size, the graph down to a smallest height, so its
  // axis and its scroll bars stay in the view; a view smaller still scrolls.
  // BeginLayout takes the form's size once its controls are set up.
  void BeginLayout();
  void OnSize(fw::UINT type, int cx, int cy) override;
  void LayoutToView();

  // ---- ITracePrintData
  void GetTraceSampleCounts(int& first, int& second) override;
  double GetTraceSamplingMs() override { return SamplingMs(); }
  void SetPrintRange(std::int32_t start, std::int32_t end, std::int32_t mode) override;
  std::int32_t GetPrintPageCount() override { return m_nPageCount; }
  void SetPrintPageCount(std::int32_t pages) override { m_nPageCount = pages; }
  double GetDisplayedStartMs() override;
  double GetDisplayedSpanMs() override;
  fw::CWnd* GetTraceViewWnd() override { return this; }
  // ---- IGrpPrintView
  int GetPrintCursorKind() const override;
  std::string GetPrintUnitLabel(int unit_index) const override;
  // Pages of a print of the whole trace at the graph's page length.
  virtual std::int32_t ComputePageCount();
  bool OnPreparePrinting(fw::CPrintInfo* info) override;
  // The print dialog of a trace view: template 348 with the time range, pages 1..65535, A4 landscape.
  CMyPrintDialog* NewPrintDialog();
  void OnBeginPrinting(fw::CDC* dc, fw::CPrintInfo* info) override;
  void OnPrint(fw::CDC* dc, fw::CPrintInfo* info) override;
  void OnDraw(fw::CDC* dc) override;

  // A notification that is answered 0 and needs nothing else (the scroll
  // bars' theme change, the display-fit page's spin steps).
  static void AcceptNotify(fw::NMHDR*, fw::LRESULT* result) {
    if (result) *result = 0;
  }

  // ---- Controls
  CGrpMtq1 m_wndGraph;
  CImageComboBox m_wndSelector;
  fw::CScrollBar m_wndVCursorBar, m_wndTraceBar, m_wndHCursorBar, m_wndLabelBar;
  fw::CTabCtrl m_wndTab;
  CEditableGrid m_wndGrid;
  tagWAVENAMES m_WaveNames;
  // Line samples of the grid's colour column.
  fw::CPictureHolder m_LineSample[kTraceChannelRows];

  // Printing.
  std::int32_t m_nPrintStart = 0, m_nPrintEnd = 0, m_nPrintMode = 0, m_nPageCount = 0, m_nCurPage = 0;

  // Cursors: vertical A and B as sample indices, horizontal A and B as 0..500.
  int m_nVCursorA = 0, m_nVCursorB = 0, m_nHCursorA = 0, m_nHCursorB = 0;
  std::int16_t m_nValueDecimals = 0;  // of the last current value formed
  bool m_bDragging = false;
  int m_nLastDragX = 0, m_nLastDragY = 0;
  std::uint32_t m_nScrollStart = 0;  // the sample at the left edge of the graph
  double m_fStopTime = 0;            // ms of one screen less one sample: the end of the shown range
  double m_fTimeAxisMs = 0;

  // The label scroll bar.
  int m_nLabelPos = 0, m_nLabelMin = 0, m_nLabelMax = 0, m_nLabelPage = 0;

  // The details area.
  int m_bDetailsCollapsed = 0;
  std::string m_strShowDetails, m_strHideDetails;
  std::vector<int> m_DetailIds, m_FollowerIds;

 protected:
  CTraceViewBase(fw::UINT template_id, STrace_Data& trace, STraceColours& colours, const Kind& kind);
  ~CTraceViewBase() override;

  // The graph and the grid (only when their controls are there: a program
  // that registered none gets placeholders) and the view selector.
  void ExchangeSharedControls(fw::CDataExchange* dx, int graph_id, int grid_id);
  // The pages destroyed, deleted and forgotten, in the order given.
  template <class... Pages>
  void DestroyPages(Pages*&... pages) {
    ((DestroyPage(pages), pages = nullptr), ...);
  }

  // The message that makes the label bar follow the graph again and repaints it.
  static constexpr fw::UINT kSyncLabelBarMessage = fw::WM_USER + 1;
  fw::LRESULT OnSyncLabelBar(fw::WPARAM, fw::LPARAM);
  // Cursor steps by the bars (code and position of a scroll message), the trace scroll, the graph's mouse events.
  void StepCursor(bool vertical, fw::UINT code, int pos);
  virtual void ScrollTrace(fw::UINT code, int pos);
  void OnGraphMouse(int which, fw::DispArgs& args);
  // A drag of the shown vertical cursors to graph x, of the horizontal ones to
  // graph y (`moving`: a mouse move, which handles the plot's edges; else the release).
  virtual void DragVertical(bool moving, int x, int kind, int moved);
  virtual void DragHorizontal(bool moving, int y);

  STrace_Data& trace_;
  STraceColours& colours_;
  bool m_bGridGrey = false;  // columns 4 to 7 greyed while a run is active

 private:
  // The cursor kind (0..6) and the moved cursor (0 both, 1 A, 2 B) of the page in charge.
  void CursorChoice(int& kind, int& moved) const;
  // Moves the chosen cursor(s) to `position`.
  void MoveCursors(bool vertical, int position);
  void ScrollLabels(fw::UINT code, int pos);
  static void DestroyPage(fw::CDialog* page);
  void MakeLineSample(int channel);
  static bool GridPrepare(CEditableGrid* grid, fw::UINT_PTR data, fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin);
  static void GridCommit(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::CommitDefault def);

  Kind kind_;
  bool details_collected_ = false;
  // `form_` is the form's own size (with the details shown or not),
  // `laid_out_` the size laid out, `graph_slack_` what the graph may shrink.
  fw::CSize form_;
  fw::CSize laid_out_;
  int graph_slack_ = 0;
  int details_gap_ = 0;  // the hidden details band's height: the lower group moved up by it
  std::int32_t grid_last_col_ = 0;  // the channel grid's last column, its own width (twips)
};
