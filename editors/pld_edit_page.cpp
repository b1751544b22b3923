/*
 * Edits the points of a positioning data set in a grid, with detail controls for the current
 * point, in either layout. Typed text, spins and radio clicks go through SetNumeric or OnRadio,
 * which store into the rows SelTop to SelBottom and repaint the changed cells; EditMarks holds a
 * bit for each changed grid item of a point. Grid events keep the current row and the block in
 * step with the selection, except while RedrawDepth is nonzero. Code that moves the grid's current
 * cell to paint therefore runs between BeginGridUpdate and EndGridUpdate.
 */
#include "editors/pld_edit_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editors/pld_edit_doc.h"
#include "editors/pld_property_dlg.h"
#include "editors/prm_data_set.h"
#include "link/core/bcd.h"
#include "link/texts/languages.h"
#include "onc/stations.h"
#include "platform/fw/app.h"
#include "platform/fw/fw.h"
#include "platform/fw/resources.h"
#include "platform/ocx/grid_ids.h"
#include "platform/ocx/mouse_events.h"
#include "resources/mqd9/ids.h"
#include "uikit/app_services.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNAMIC(CPldChartEditPageBase, CUieScalablePage)
FW_IMPLEMENT_DYNCREATE(CPldChartEditPage, CPldChartEditPageBase)
FW_IMPLEMENT_DYNCREATE(CPldTqChartEditPage, CPldChartEditPageBase)

using namespace fw;
using F = PldField;

namespace {

constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr int kAlignRight = 7, kAlignLeft = 1;
// The view's edit commands, which the shortcuts and the context menu send
// through the main window.
constexpr UINT kCmdInsert = 32866, kCmdDelete = 32865;
constexpr UINT kMaxCopyText = 7999;

// Column widths (units of 12 twips) by user-interface language.
struct Widths {
  // Compared with GetIniLangID. The entry with 0 must stay last, since OnInitDialog falls back to
  // the last entry without comparing it.
  int lang;
  // One width per grid column, the number column first. The first layout fills 8 and the second
  // all 10, so a further column needs a longer array.
  int w[10];
};
constexpr Widths kWidths1[] = {{1028, {50, 70, 80, 108, 92, 84, 58, 120}},
                               {1041, {50, 70, 80, 108, 92, 84, 58, 120}},
                               {1042, {30, 70, 75, 109, 112, 109, 58, 98}},
                               {0, {30, 70, 75, 109, 112, 109, 58, 100}}};
constexpr Widths kWidths2[] = {{1028, {35, 40, 58, 98, 67, 69, 69, 83, 55, 112}},
                               {1041, {35, 40, 58, 108, 67, 69, 69, 69, 58, 120}},
                               {1042, {35, 38, 58, 108, 61, 73, 73, 69, 58, 120}},
                               {2052, {35, 38, 65, 105, 67, 69, 69, 83, 50, 110}},
                               {0, {30, 44, 46, 100, 100, 62, 62, 95, 55, 89}}};

// The attribute word of the conversion that brings a typed value to the
// item's decimals: digits before the point in the high nibble, decimals in
// the next.
std::uint32_t PosAttr(int d) { return static_cast<std::uint32_t>(((10 - d) << 12) | (d << 8)); }
// Largest typed position, by number of decimals, that is passed to the conversion. With d = 1,
// PosAttr gives 0x9100, nine digits before the point and one after, and the limit is 999999999.9.
// A larger number stays unrounded and is left to the range check in SetNumeric.
constexpr double kPosTypedLimit[] = {2000000000.0, 999999999.9, 99999999.99, 9999999.999, 999999.9999, 99999.99999};

// The number at the start of a text (0 when there is none).
double LeadingNumber(const std::string& text) {
  // strtod stops at the first character that is no part of a number, but it also accepts words
  // such as "inf" and "nan", which become 0 here.
  const double v = std::strtod(text.c_str(), nullptr);
  return std::isfinite(v) ? v : 0;
}

// A value brought to the decimals of the attribute word.
double Rounded(double x, std::uint32_t attr) {
  std::string out;
  // When the conversion refuses a value, it passes on unrounded and the range check decides.
  if (srvPrd_Double_to_Str(x, attr, 10, out) != 0) return x;
  return std::strtod(out.c_str(), nullptr);
}

// isxdigit is defined only for unsigned char values and EOF, so a negative char must be cast
// first.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Any template id but IDD_PLD_EDIT selects the second layout. details_, edits_ and texts_ share
// one index, and the latter two are sized from details_, so its entries must all be in place
// before the boxes are made.
CPldChartEditPageBase::CPldChartEditPageBase(UINT template_id)
    : CUieScalablePage(template_id), layout_(template_id == mqd9::IDD_PLD_EDIT ? kPldLayout1 : kPldLayout2) {
  const bool second = &layout_ == &kPldLayout2;
  // The last number of an entry is the most characters its box takes; 0, as for the position, sets
  // no limit.
  details_ = {{F::kStopPos, mqd9::IDC_PLD_POSITION, mqd9::IDC_PLD_POSITION_SPIN, 0},
              {F::kSpeed, mqd9::IDC_PLD_SPEED, mqd9::IDC_PLD_SPEED_SPIN, 7}};
  if (second) {
    details_.push_back({F::kAccelTime, mqd9::IDC_PLD_ACCEL, mqd9::IDC_PLD_ACCEL_SPIN, 7});
    details_.push_back({F::kDecelTime, mqd9::IDC_PLD_DECEL, mqd9::IDC_PLD_DECEL_SPIN, 7});
  }
  details_.push_back({F::kStopTimer, mqd9::IDC_PLD_TIMER, mqd9::IDC_PLD_TIMER_SPIN, 6});
  details_.push_back({F::kMCode, mqd9::IDC_PLD_MCODE, mqd9::IDC_PLD_MCODE_SPIN, 2});
  for (std::size_t i = 0; i < details_.size(); ++i) edits_.push_back(std::make_unique<CUieEditBox>());
  texts_.resize(details_.size());
  for (int i = 0; i < 9; ++i) radios_.push_back(std::make_unique<CUieRadio>());
  // Index 0 stays unused so that a point number indexes directly: 99 points need 100 entries.
  EditMarks.assign(static_cast<std::size_t>(layout_.points + 1), 0);

  MapCommand(mqd9::ID_PRM_PAGE_REFRESH, [this] { RefreshAll(); });
  // The colours come first: UpdateCellColors drops the marks of points whose Edit is 0, and
  // RefreshAll then paints from the marks that remain.
  MapCommand(mqd9::IDC_PLD_UPDATE, [this] {
    UpdateCellColors();
    RefreshAll();
    m_grid.SetFocus();
  });
  MapCommand(mqd9::IDC_PLD_COPY, [this] { CopyRows(); });
  MapCommand(mqd9::IDC_PLD_CUT, [this] { CutRows(); });
  MapCommand(mqd9::IDC_PLD_PASTE, [this] { PasteRows(false); });
  MapCommand(mqd9::IDC_PLD_INSERT, [this] {
    if (CheckWholeRows()) PasteRows(true);
  });
  MapCommand(mqd9::IDC_PLD_DELETE, [this] { DeleteRows(); });
  MapCommand(mqd9::IDC_PLD_INITIAL, [this] { SetInitialRows(); });
  MapCommand(mqd9::IDC_PLD_DECIMALS, [this] { ChangeDecimals(); });
  for (UINT id : {mqd9::IDC_PLD_METHOD_ABS, mqd9::IDC_PLD_METHOD_INC})
    MapControl(BN_CLICKED, id, [this] { OnRadio(F::kCmdMethod); });
  for (UINT id : {mqd9::IDC_PLD_STEP_NONE, mqd9::IDC_PLD_STEP_CONTINUE, mqd9::IDC_PLD_STEP_CYCLE_END})
    MapControl(BN_CLICKED, id, [this] { OnRadio(F::kStepMode); });
  for (UINT id : {mqd9::IDC_PLD_MCODE_ENABLED, mqd9::IDC_PLD_MCODE_DISABLED})
    MapControl(BN_CLICKED, id, [this] { OnRadio(F::kMEnable); });
  for (UINT id : {mqd9::IDC_PLD_MCODE_DURING, mqd9::IDC_PLD_MCODE_AFTER})
    MapControl(BN_CLICKED, id, [this] { OnRadio(F::kMOutTiming); });
  for (const Detail& d : details_) {
    // Each handler keeps its own copy of the field, since it runs after the loop has ended.
    const F f = d.field;
    MapControl(EN_CHANGE, d.edit, [this, f] { OnEditChanged(f); });
    MapNotify(UDN_DELTAPOS, d.spin, [this, f](NMHDR* hdr, LRESULT* result) { OnSpin(f, hdr, result); });
  }

  namespace g = ocx::grid;
  const UINT grid = mqd9::IDC_PLD_GRID;
  // Only the word columns hand the focus to their radio buttons on a click. In a numeric column it
  // stays in the grid, where typing reaches TypeIntoDetail.
  MapEvent(grid, g::kClickEvent, [this](DispArgs&) {
    const int row = m_grid.GetRow(), col = m_grid.GetCol();
    if (row >= 1 && row <= Points() &&
        (col == ColOf(F::kCmdMethod) || col == ColOf(F::kStepMode) || col == ColOf(F::kMOutTiming)))
      FocusItemControl(col);
  });
  // The block may be dragged upwards, so its two ends are put in order and then held within the
  // points: a drag from row 5 up to the header row 0 gives 1 to 5.
  MapEvent(grid, g::kSelChangeEvent, [this](DispArgs&) {
    if (RedrawDepth != 0) return;
    const int row = m_grid.GetRow(), sel = m_grid.GetRowSel();
    SelTop = std::max(1, std::min(row, sel));
    SelBottom = std::min(Points(), std::max(row, sel));
  });
  MapEvent(grid, g::kKeyUpEvent, [this](DispArgs& a) {
    const int col = m_grid.GetCol();
    if (a[0].ToShort() == VK_RETURN && col >= 1 && col < Columns()) FocusItemControl(col);
  });
  // Painting moves the grid's current cell. Without the depth test, painting could reload the
  // detail controls and shrink the block to one row.
  MapEvent(grid, g::kRowColChangeEvent, [this](DispArgs&) {
    if (RedrawDepth == 0) LoadRow(m_grid.GetRow());
  });
  MapEvent(grid, g::kKeyDownEvent, [this](DispArgs& a) {
    OnKeyDown(a[0].ToShort(), a.size() > 1 ? a[1].ToShort() : 0);
  });
  MapEvent(grid, ocx::mouse::kMouseUpEvent, [this](DispArgs& a) {
    if (a[0].ToShort() == ocx::mouse::kRightButton)
      ContextMenu(a.size() > 2 ? static_cast<int>(a[2].ToLong()) : 0, a.size() > 3 ? static_cast<int>(a[3].ToLong()) : 0);
  });
}

CPldChartEditPageBase::~CPldChartEditPageBase() = default;

CPldChartEditPage::CPldChartEditPage() : CPldChartEditPageBase(mqd9::IDD_PLD_EDIT) {}
CPldTqChartEditPage::CPldTqChartEditPage() : CPldChartEditPageBase(mqd9::IDD_PLDTQ_EDIT) {}

// ---- Document and data set

CPldEditDocBase* CPldChartEditPageBase::Document() {
  // Goes up through the parent windows to the nearest view. The result is null when there is none
  // or its document is of another type.
  for (CWnd* w = GetParent(); w; w = w->GetParent())
    if (auto* view = dynamic_cast<CView*>(w)) return dynamic_cast<CPldEditDocBase*>(view->GetDocument());
  return nullptr;
}

// Looks the set up once and keeps the pointer, while the document stays the owner. As long as no
// document is found nothing is kept, and the next call looks again.
CPldDataSetBase* CPldChartEditPageBase::DataSet() {
  if (!DataSetPtr)
    if (CPldEditDocBase* doc = Document()) DataSetPtr = doc->GetDataSetBase();
  return DataSetPtr;
}

void CPldChartEditPageBase::SetDocumentModified() {
  if (CPldEditDocBase* doc = Document()) doc->SetModifiedFlag(true);
}

int CPldChartEditPageBase::GetEditMarks(int n) const {
  return n >= 1 && n <= layout_.points ? EditMarks[static_cast<std::size_t>(n)] : 0;
}

const CPldChartEditPageBase::Detail* CPldChartEditPageBase::DetailOf(F f) const {
  for (const Detail& d : details_)
    if (d.field == f) return &d;
  return nullptr;
}

CUieEditBox* CPldChartEditPageBase::EditOf(F f) {
  for (std::size_t i = 0; i < details_.size(); ++i)
    if (details_[i].field == f) return edits_[i].get();
  return nullptr;
}

std::string& CPldChartEditPageBase::TextOf(F f) {
  for (std::size_t i = 0; i < details_.size(); ++i)
    if (details_[i].field == f) return texts_[i];
  // A field without an edit box gets this shared dummy, so that callers can assign without a test;
  // the text reaches no control.
  static std::string none;
  return none;
}

// Inclusive bounds for typed and spun values. The position and timer limits depend on the record's
// decimals, so they are read anew for each change. DataSet() must not be null here; SetNumeric
// tests it first.
void CPldChartEditPageBase::Range(F f, double& lo, double& hi) {
  const PldLimits l = DataSet()->Limits();
  switch (f) {
    case F::kStopPos: lo = -l.pos_limit, hi = l.pos_limit; break;
    case F::kSpeed: lo = l.speed_min, hi = l.speed_max; break;
    case F::kStopTimer: lo = 0, hi = l.timer_max; break;
    case F::kAccelTime:
    case F::kDecelTime: lo = 0, hi = l.time_max; break;
    case F::kMCode: lo = 0, hi = 255; break;
    default: lo = 0, hi = 0; break;
  }
}

// ---- Set-up

void CPldChartEditPageBase::DoDataExchange(CDataExchange* dx) {
  CUieScalablePage::DoDataExchange(dx);
  // In the order of radios_, which the constructor fills with nine entries; a button added here
  // needs one more there.
  static constexpr UINT kRadios[] = {mqd9::IDC_PLD_MCODE_DURING,   mqd9::IDC_PLD_MCODE_AFTER,   mqd9::IDC_PLD_METHOD_ABS,
                                     mqd9::IDC_PLD_METHOD_INC,     mqd9::IDC_PLD_STEP_NONE,     mqd9::IDC_PLD_STEP_CONTINUE,
                                     mqd9::IDC_PLD_STEP_CYCLE_END, mqd9::IDC_PLD_MCODE_ENABLED, mqd9::IDC_PLD_MCODE_DISABLED};
  for (std::size_t i = 0; i < radios_.size(); ++i) DDX_Control(dx, static_cast<int>(kRadios[i]), *radios_[i]);
  for (std::size_t i = 0; i < details_.size(); ++i) {
    DDX_Control(dx, static_cast<int>(details_[i].edit), *edits_[i]);
    DDX_Text(dx, static_cast<int>(details_[i].edit), texts_[i]);
  }
  DDX_Control(dx, mqd9::IDC_PLD_GRID, m_grid);
}

bool CPldChartEditPageBase::OnInitDialog() {
  CUieScalablePage::OnInitDialog();
  const int lang = CICMCountry().GetIniLangID();
  const bool second = &layout_ == &kPldLayout2;
  const Widths* table = second ? kWidths2 : kWidths1;
  const std::size_t count = second ? std::size(kWidths2) : std::size(kWidths1);
  // Starts from the fallback entry; the loop stops short of it and replaces it when a language
  // matches.
  const Widths* widths = &table[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i)
    if (table[i].lang == lang) widths = &table[i];

  RedrawDepth = 0;
  BeginGridUpdate();
  m_grid.Clear();
  m_grid.SetCols(Columns());
  m_grid.SetRows(Points() + 1);
  m_grid.SetFixedRows(1);
  m_grid.SetFixedCols(1);
  m_grid.SetRow(0);
  m_grid.SetRowSel(Points());
  for (int c = 0; c < Columns(); ++c) {
    m_grid.SetCol(c);
    m_grid.SetText(c == 0 ? std::string("No.") : fw::LoadString(static_cast<UINT>(layout_.labels[c - 1])));
    // The tables count in units of 12 twips, so 50 becomes 600. After the loop last_col_width_
    // holds the last column's width, which OnSizeItems needs.
    m_grid.SetColWidth(c, widths->w[c] * 12);
    m_grid.SetColAlignment(c, static_cast<std::int16_t>(c == 1 || c == 2 ? kAlignLeft : kAlignRight));
    last_col_width_ = widths->w[c] * 12;
  }
  m_grid.SetCol(1);
  m_grid.SetRow(1);
  CurRow = SelBottom = SelTop = 1;
  EndGridUpdate();
  for (std::size_t i = 0; i < details_.size(); ++i)
    if (details_[i].limit > 0) edits_[i]->LimitText(details_[i].limit);
  SetDefID(mqd9::IDC_PLD_UPDATE);
  return true;
}

void CPldChartEditPageBase::OnSizeItems() {
  // Sizing may come before the grid is attached to its window.
  if (!m_grid.m_hWnd) return;
  MoveDlgItem(mqd9::IDC_PLD_GRID, 0x44);
  for (UINT id : {mqd9::IDC_PLD_COPY, mqd9::IDC_PLD_PASTE, mqd9::IDC_PLD_INSERT, mqd9::IDC_PLD_CUT,
                  mqd9::IDC_PLD_DELETE, mqd9::IDC_PLD_INITIAL, mqd9::IDC_PLD_DECIMALS})
    MoveDlgItem(static_cast<int>(id), 0x05);
  std::vector<UINT> bottom = {mqd9::IDC_PLD_METHOD_GROUP,  mqd9::IDC_PLD_STEP_GROUP,     mqd9::IDC_PLD_MCODE_ENABLE_GROUP,
                              mqd9::IDC_PLD_MCODE_TIMING_GROUP, mqd9::IDC_PLD_METHOD_ABS, mqd9::IDC_PLD_METHOD_INC,
                              mqd9::IDC_PLD_STEP_NONE,     mqd9::IDC_PLD_STEP_CONTINUE,  mqd9::IDC_PLD_STEP_CYCLE_END,
                              mqd9::IDC_PLD_MCODE_ENABLED, mqd9::IDC_PLD_MCODE_DISABLED, mqd9::IDC_PLD_MCODE_DURING,
                              mqd9::IDC_PLD_MCODE_AFTER,   mqd9::IDC_PLD_POSITION_LABEL, mqd9::IDC_PLD_SPEED_LABEL,
                              mqd9::IDC_PLD_TIMER_LABEL,   mqd9::IDC_PLD_MCODE_LABEL};
  // Only these two labels need a test for the layout; the edit boxes and spins follow from
  // details_.
  if (&layout_ == &kPldLayout2) {
    bottom.push_back(mqd9::IDC_PLD_ACCEL_LABEL);
    bottom.push_back(mqd9::IDC_PLD_DECEL_LABEL);
  }
  for (const Detail& d : details_) {
    bottom.push_back(d.edit);
    bottom.push_back(d.spin);
  }
  for (UINT id : bottom) MoveDlgItem(static_cast<int>(id), 0x50);
  // The grid grew or shrank: its last column takes the width beside the others.
  m_grid.FitLastColumn(last_col_width_);
}

// ---- Grid update bracket

void CPldChartEditPageBase::BeginGridUpdate() {
  // Brackets may nest: only the outermost one stops the redrawing and saves the cell, the
  // selection and the scroll position. Each call needs its EndGridUpdate, or the grid stays frozen
  // and its row and selection events stay ignored.
  if (RedrawDepth <= 0) {
    m_grid.SetRedraw(false);
    SavedRow = m_grid.GetRow();
    SavedCol = m_grid.GetCol();
    SavedRowSel = m_grid.GetRowSel();
    SavedColSel = m_grid.GetColSel();
    SavedTopRow = m_grid.GetTopRow();
  }
  ++RedrawDepth;
}

void CPldChartEditPageBase::EndGridUpdate() {
  // The depth drops to 0 only after the grid has been restored, so that events raised by these
  // calls are still ignored and leave the block and the detail controls alone.
  if (RedrawDepth == 1) {
    m_grid.SetRow(SavedRow);
    m_grid.SetCol(SavedCol);
    m_grid.SetRowSel(SavedRowSel);
    m_grid.SetColSel(SavedColSel);
    m_grid.SetRedraw(true);
    // The second layout keeps the scroll position as well.
    if (&layout_ == &kPldLayout2 && SavedTopRow >= 1) m_grid.SetTopRow(SavedTopRow);
  }
  --RedrawDepth;
}

// ---- Rows

COLORREF CPldChartEditPageBase::CellColor(int n, int item) {
  // A mark wins over an error, so a changed item of a point with an error shows as changed. Item 3
  // is tested with bit 3, value 8.
  if (GetEditMarks(n) & (1 << item)) return gPrmCellColors[kPrmCellModified];
  if (DataSet()->GetValues(n).Error != 0) return gPrmCellColors[kPrmCellError];
  return gPrmCellColors[kPrmCellNormal];
}

void CPldChartEditPageBase::RefreshAll() {
  if (!m_grid.m_hWnd || !DataSet()) return;
  CWaitCursor wait;
  BeginGridUpdate();
  for (int n = 1; n <= Points(); ++n) {
    m_grid.SetRow(n);
    m_grid.SetCol(0);
    char no[16];
    std::snprintf(no, sizeof no, "%3d", n);
    m_grid.SetText(no);
    m_grid.SetCellForeColor(static_cast<std::int32_t>(gPrmCellColors[kPrmCellNormal]));
    RefreshRow(n);
  }
  m_grid.SetForeColor(0);
  EndGridUpdate();
  // Comes after the bracket, which has put the current row back; inside it GetRow would give the
  // last row painted.
  LoadRow(m_grid.GetRow());
}

// Moves the grid's current cell without putting it back, so calls belong inside a grid update
// bracket.
void CPldChartEditPageBase::RefreshRow(int n) {
  CPldDataSetBase* set = DataSet();
  if (!set || n < 1 || n > Points()) return;
  m_grid.SetRow(n);
  for (int c = 1; c < Columns(); ++c) {
    m_grid.SetCol(c);
    m_grid.SetText(set->FormatValue(n, c - 1));
    m_grid.SetCellForeColor(static_cast<std::int32_t>(CellColor(n, c - 1)));
  }
  // The grey goes on last and covers a mark or error colour in the two M-code cells.
  if (srvUieDisplayMCodeColumn() && set->GetValues(n).MEnable == 0)
    for (F f : {F::kMCode, F::kMOutTiming}) {
      m_grid.SetCol(ColOf(f));
      m_grid.SetCellForeColor(static_cast<std::int32_t>(kGrey));
    }
}

void CPldChartEditPageBase::UpdateRowColors(int n) {
  CPldDataSetBase* set = DataSet();
  if (!set || n < 1 || n > Points()) return;
  m_grid.SetRow(n);
  // With Edit at 0 the point has no change left to send, so its marks go, and an error of the
  // point can show in CellColor.
  if (set->GetValues(n).Edit == 0) EditMarks[static_cast<std::size_t>(n)] = 0;
  for (int c = 1; c < Columns(); ++c) {
    m_grid.SetCol(c);
    m_grid.SetCellForeColor(static_cast<std::int32_t>(CellColor(n, c - 1)));
  }
}

void CPldChartEditPageBase::UpdateCellColors() {
  if (!m_grid.m_hWnd || !DataSet()) return;
  CWaitCursor wait;
  BeginGridUpdate();
  for (int n = 1; n <= Points(); ++n) UpdateRowColors(n);
  EndGridUpdate();
}

// Paints only; setting the EditMarks bit is up to the caller. Without that bit the next refresh
// takes the colour away again. Like RefreshRow, it moves the grid's current cell.
void CPldChartEditPageBase::PaintModified(int n, int item) {
  m_grid.SetRow(n);
  m_grid.SetCol(item + 1);
  m_grid.SetText(DataSet()->FormatValue(n, item));
  m_grid.SetCellForeColor(static_cast<std::int32_t>(gPrmCellColors[kPrmCellModified]));
}

// Runs DoDataExchange, which rewrites all the detail boxes from texts_ and not just one. A new
// text must therefore be in texts_ before the call.
void CPldChartEditPageBase::MoveTextsToControls() { UpdateData(false); }

void CPldChartEditPageBase::LoadRow(int n) {
  CPldDataSetBase* set = DataSet();
  if (!set || n < 1 || n > Points()) return;
  // Loading a row makes it the whole block; the grid's selection event sets a wider one.
  CurRow = SelBottom = SelTop = n;
  const PldPointValues p = set->GetValues(n);
  // Values without a button of their own fall to the last choice of each expression: a StepMode of
  // 5 checks the same button as 0.
  CheckRadioButton(mqd9::IDC_PLD_METHOD_ABS, mqd9::IDC_PLD_METHOD_INC,
                   p.CmdMethod == 1 ? mqd9::IDC_PLD_METHOD_INC : mqd9::IDC_PLD_METHOD_ABS);
  CheckRadioButton(mqd9::IDC_PLD_STEP_NONE, mqd9::IDC_PLD_STEP_CYCLE_END,
                   p.StepMode == 1   ? mqd9::IDC_PLD_STEP_CONTINUE
                   : p.StepMode == 2 ? mqd9::IDC_PLD_STEP_CYCLE_END
                                     : mqd9::IDC_PLD_STEP_NONE);
  CheckRadioButton(mqd9::IDC_PLD_MCODE_ENABLED, mqd9::IDC_PLD_MCODE_DISABLED,
                   p.MEnable == 1 ? mqd9::IDC_PLD_MCODE_ENABLED : mqd9::IDC_PLD_MCODE_DISABLED);
  CheckRadioButton(mqd9::IDC_PLD_MCODE_DURING, mqd9::IDC_PLD_MCODE_AFTER,
                   p.MOutTiming == 1 ? mqd9::IDC_PLD_MCODE_AFTER : mqd9::IDC_PLD_MCODE_DURING);
  EnableMCodeControls(p.MEnable);
  for (std::size_t i = 0; i < details_.size(); ++i) {
    const int item = ItemOf(details_[i].field);
    // The M-code box shows the code also while it is invalid.
    if (details_[i].field == F::kMCode) {
      char buf[16];
      // Hexadecimal, as OnEditChanged reads it back: code 10 shows as 0a.
      std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(p.MCode));
      texts_[i] = buf;
    } else {
      texts_[i] = set->FormatValue(n, item);
    }
  }
  MoveTextsToControls();
}

// The two buttons that switch the M code on and off are not in the list, so it can be switched on
// again. TypeIntoDetail also relies on the disabled box to ignore keys.
void CPldChartEditPageBase::EnableMCodeControls(int valid) {
  for (UINT id : {mqd9::IDC_PLD_MCODE_TIMING_GROUP, mqd9::IDC_PLD_MCODE_DURING, mqd9::IDC_PLD_MCODE_AFTER,
                  mqd9::IDC_PLD_MCODE_SPIN, mqd9::IDC_PLD_MCODE})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(valid != 0);
}

void CPldChartEditPageBase::FocusItemControl(int col) {
  // Column 3 is item 2, and the number column gives -1. The last item, MEnable, has no column and
  // is refused as well.
  const int item = col - 1;
  if (item < 0 || item >= layout_.items - 1) return;
  const F f = layout_.fields[item];
  // Finds the checked button of a group. When none is checked the result is null and the focus
  // stays where it is.
  auto checked = [this](std::initializer_list<UINT> ids) -> CWnd* {
    for (UINT id : ids)
      if (IsDlgButtonChecked(static_cast<int>(id))) return GetDlgItem(static_cast<int>(id));
    return nullptr;
  };
  CWnd* target = nullptr;
  switch (f) {
    case F::kCmdMethod: target = checked({mqd9::IDC_PLD_METHOD_ABS, mqd9::IDC_PLD_METHOD_INC}); break;
    case F::kStepMode:
      target = checked({mqd9::IDC_PLD_STEP_NONE, mqd9::IDC_PLD_STEP_CONTINUE, mqd9::IDC_PLD_STEP_CYCLE_END});
      break;
    case F::kMOutTiming: target = checked({mqd9::IDC_PLD_MCODE_DURING, mqd9::IDC_PLD_MCODE_AFTER}); break;
    default:
      if (CUieEditBox* e = EditOf(f)) {
        e->SetFocus();
        // Selects the whole text, so that the next key replaces it.
        e->SetSel(0, -1);
      }
      return;
  }
  if (target) target->SetFocus();
}

// ---- Detail radios

void CPldChartEditPageBase::OnRadio(F field) {
  CPldDataSetBase* set = DataSet();
  if (!set) return;
  // Remains -1 when no button of the group is checked, and then nothing is changed.
  int value = -1;
  switch (field) {
    case F::kCmdMethod:
      value = IsDlgButtonChecked(mqd9::IDC_PLD_METHOD_ABS) ? 0 : IsDlgButtonChecked(mqd9::IDC_PLD_METHOD_INC) ? 1 : -1;
      break;
    case F::kStepMode:
      value = IsDlgButtonChecked(mqd9::IDC_PLD_STEP_NONE)       ? 0
              : IsDlgButtonChecked(mqd9::IDC_PLD_STEP_CONTINUE)  ? 1
              : IsDlgButtonChecked(mqd9::IDC_PLD_STEP_CYCLE_END) ? 2
                                                                  : -1;
      break;
    case F::kMEnable:
      value = IsDlgButtonChecked(mqd9::IDC_PLD_MCODE_DISABLED) ? 0 : IsDlgButtonChecked(mqd9::IDC_PLD_MCODE_ENABLED) ? 1 : -1;
      break;
    case F::kMOutTiming:
      value = IsDlgButtonChecked(mqd9::IDC_PLD_MCODE_DURING) ? 0 : IsDlgButtonChecked(mqd9::IDC_PLD_MCODE_AFTER) ? 1 : -1;
      break;
    default: return;
  }
  if (value < 0) return;
  SetDocumentModified();
  BeginGridUpdate();
  for (int n = SelTop; n <= SelBottom; ++n) {
    PldPointValues p = set->GetValues(n);
    // Points that already hold the value are neither stored again nor marked: choosing 1 for three
    // points with 0, 1 and 0 changes two of them.
    if (static_cast<int>(p.Get(field)) == value) continue;
    p.Set(field, value);
    set->ChangePoint(n, p);
    if (field == F::kMEnable) {
      // The validity has no mark of its own: its two cells flash as changed
      // and are repainted from the marks.
      PaintModified(n, ItemOf(F::kMCode));
      PaintModified(n, ItemOf(F::kMOutTiming));
      RefreshRow(n);
    } else {
      EditMarks[static_cast<std::size_t>(n)] |= 1 << ItemOf(field);
      PaintModified(n, ItemOf(field));
    }
  }
  EndGridUpdate();
  // The M-code box takes the stored code of the current row, and its controls follow the new state
  // at once without a reload of the row.
  if (field == F::kMEnable) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(set->GetValues(CurRow).MCode));
    TextOf(F::kMCode) = buf;
    EnableMCodeControls(value);
  }
  MoveTextsToControls();
}

// ---- Numeric items

void CPldChartEditPageBase::SetNumeric(F field, double value, bool relative) {
  // A spin shifts each row of the block from its own value and stops at the limits: M code 254
  // spun up by 3 becomes 255. Typed values are the same for all rows, and one outside the range is
  // refused, not clamped.
  CPldDataSetBase* set = DataSet();
  if (!set) return;
  SetDocumentModified();
  double lo = 0, hi = 0;
  Range(field, lo, hi);
  const bool integer = field == F::kMCode;
  // M codes are whole numbers, so a fraction is cut off before the value is compared or added.
  if (integer) value = std::trunc(value);
  BeginGridUpdate();
  for (int n = SelTop; n <= SelBottom; ++n) {
    PldPointValues p = set->GetValues(n);
    const double old = p.Get(field);
    double v = value;
    if (relative) {
      v = old + value;
      if (v < lo) v = lo;
      if (v > hi) v = hi;
    } else if (!std::isfinite(value) || value == old || value < lo || value > hi) {
      // A value out of range or equal to the old one ends here: the point is not stored and gets
      // no mark.
      continue;
    }
    p.Set(field, v);
    set->ChangePoint(n, p);
    EditMarks[static_cast<std::size_t>(n)] |= 1 << ItemOf(field);
    PaintModified(n, ItemOf(field));
  }
  EndGridUpdate();
}

// Runs on each change of the text, so a value is stored while it is still being typed. The box
// itself is not rewritten, which would disturb the caret; the grid cells show the value in its
// display format.
void CPldChartEditPageBase::OnEditChanged(F field) {
  CPldDataSetBase* set = DataSet();
  if (!set) return;
  UpdateData(true);
  const std::string text = TextOf(field);
  // An emptied box counts as the start of a new entry, not as 0.
  if (text.empty()) return;
  double x = LeadingNumber(text);
  switch (field) {
    case F::kStopPos: {
      // Held to 0..5, the indexes of kPosTypedLimit.
      const int d = std::clamp(set->StopPosDecimals(), 0, 5);
      if (std::fabs(x) <= kPosTypedLimit[d]) x = Rounded(x, PosAttr(d));
      break;
    }
    // Four digits before the point and two decimals; the two times below take five digits and one
    // decimal.
    case F::kSpeed: x = Rounded(x, 0x4200); break;
    case F::kAccelTime:
    case F::kDecelTime: x = Rounded(x, 0x5100); break;
    // The setting is a choice here and not a count: 0 gives two decimals (0x3200), any other value
    // three (0x2300).
    case F::kStopTimer: x = Rounded(x, set->StopTimerDecimals() == 0 ? 0x3200 : 0x2300); break;
    case F::kMCode: {
      // At most two hexadecimal digits.
      if (!IsHex(text[0]) || (text.size() >= 2 && !IsHex(text[1]))) {
        // Lies below the M code's range of 0 to 255, so SetNumeric stores nothing.
        x = -1;
      } else {
        // "1f" gives 31, and a third character is ignored.
        x = static_cast<double>(std::strtol(text.substr(0, 2).c_str(), nullptr, 16));
      }
      break;
    }
    default: return;
  }
  SetNumeric(field, x, false);
}

// The step goes through SetNumeric for the whole block. The box then takes its text from the
// current row's stored value, which may have been held at a limit.
void CPldChartEditPageBase::OnSpin(F field, NMHDR* hdr, LRESULT* result) {
  *result = 0;
  CPldDataSetBase* set = DataSet();
  if (!set) return;
  // Negated, so that a negative iDelta raises the value: -3 on the speed, with its step of 0.01,
  // adds 0.03.
  const int delta = -reinterpret_cast<NMUPDOWN*>(hdr)->iDelta;
  const PldLimits l = set->Limits();
  double step = 1;
  switch (field) {
    case F::kStopPos: step = l.pos_step; break;
    case F::kSpeed: step = 0.01; break;
    case F::kAccelTime:
    case F::kDecelTime: step = 0.1; break;
    case F::kStopTimer: step = l.timer_step; break;
    default: step = 1; break;
  }
  SetNumeric(field, delta * step, true);
  const int item = ItemOf(field);
  if (field == F::kMCode) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(set->GetValues(CurRow).MCode));
    TextOf(field) = buf;
  } else {
    TextOf(field) = set->FormatValue(CurRow, item);
  }
  MoveTextsToControls();
}

// ---- Keys, menu, wheel, messages

void CPldChartEditPageBase::OnKeyDown(short key, short shift) {
  struct Shortcut {
    short key, shift;
    UINT command;
  };
  // In the second number 1 is Shift and 2 is Ctrl. It is compared as a whole, so with both held
  // (3) no entry matches and the key goes on to TypeIntoDetail.
  static constexpr Shortcut kShortcuts[] = {{'C', 2, ID_EDIT_COPY},  {VK_INSERT, 2, ID_EDIT_COPY},
                                            {'V', 2, ID_EDIT_PASTE}, {VK_INSERT, 1, ID_EDIT_PASTE},
                                            {'X', 2, ID_EDIT_CUT},   {VK_DELETE, 1, ID_EDIT_CUT},
                                            {VK_INSERT, 0, kCmdInsert}, {VK_DELETE, 0, kCmdDelete}};
  for (const Shortcut& s : kShortcuts)
    if (s.key == key && s.shift == shift) {
      // Posted, not sent, so that the command runs after the grid's event handler has returned.
      if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, s.command);
      return;
    }
  TypeIntoDetail(key);
}

void CPldChartEditPageBase::TypeIntoDetail(short key) {
  const int item = m_grid.GetCol() - 1;
  if (item < 0 || item >= layout_.items - 1) return;
  const F f = layout_.fields[item];
  CUieEditBox* edit = EditOf(f);
  // Word items have no edit box, and the M-code box is disabled while the code is off; the key is
  // then ignored.
  if (!edit || !edit->IsWindowEnabled()) return;
  char ch = 0;
  // These are key codes, not characters: the keypad digits are 96 to 105, so 101 becomes '5'. The
  // letters A to F can start a hexadecimal M code. A minus counts only for the position, the one
  // item whose range goes below 0.
  if (key >= 96 && key <= 105) ch = static_cast<char>('0' + key - 96);
  else if (key >= 48 && key <= 57) ch = static_cast<char>(key);
  else if (key >= 65 && key <= 70) ch = static_cast<char>(key);
  else if ((key == 109 || key == 189) && f == F::kStopPos) ch = '-';
  // A decimal point (keypad or main keys) starts an entry too.
  else if (key == 110 || key == 190) ch = '.';
  if (ch == 0) return;
  const char text[2] = {ch, 0};
  edit->SetFocus();
  // The character replaces the whole old text, and the focus is already in the box for the keys
  // that follow.
  edit->SetSel(0, -1);
  edit->ReplaceSel(text);
}

void CPldChartEditPageBase::ContextMenu(int x, int y) {
  PopupMenu.reset();
  auto menu = std::make_unique<CMenu>();
  if (!menu->CreatePopupMenu()) return;
  auto add = [&](int text, UINT command) { menu->AppendMenu(MF_STRING, command, fw::LoadString(static_cast<UINT>(text)).c_str()); };
  add(mqd9::IDS_PLD_BUTTON_COPY, ID_EDIT_COPY);
  add(mqd9::IDS_PLD_BUTTON_PASTE, ID_EDIT_PASTE);
  add(mqd9::IDS_PLD_BUTTON_CUT, ID_EDIT_CUT);
  menu->AppendMenu(MF_SEPARATOR);
  add(mqd9::IDS_PLD_BUTTON_INSERT, kCmdInsert);
  add(mqd9::IDS_PLD_BUTTON_DELETE, kCmdDelete);
  menu->AppendMenu(MF_SEPARATOR);
  add(mqd9::IDS_PLD_BUTTON_INITIAL, mqd9::IDC_PLD_INITIAL);
  // The event gives x and y relative to the grid, while TrackPopupMenu takes screen coordinates.
  CRect r;
  m_grid.GetWindowRect(&r);
  // Kept in the member, so that the menu still exists after TrackPopupMenu returns; the next one
  // opened replaces it.
  PopupMenu = std::move(menu);
  PopupMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, r.left + x, r.top + y, this);
}

void CPldChartEditPageBase::OnWheel(short delta) {
  if (!m_grid.m_hWnd) return;
  const int top = m_grid.GetTopRow();
  // Three rows for each message, whatever the size of delta. Row 0 is the fixed header, so
  // scrolling up stops at 1.
  m_grid.SetTopRow(delta < 0 ? top + 3 : std::max(top - 3, 1));
}

void CPldChartEditPageBase::OnUserCode(WPARAM code) {
  switch (code) {
    case kUieEditEnter:
    case kUieRadioEnter: m_grid.SetFocus(); break;
    case kUieEditUp:
      m_grid.SetFocus();
      // CurRow is not set here: the grid's row change event loads the new row and updates it.
      m_grid.SetRow(std::max(CurRow - 1, 1));
      break;
    case kUieEditDown:
      m_grid.SetFocus();
      m_grid.SetRow(std::min(CurRow + 1, Points()));
      break;
    default: break;
  }
}

LRESULT CPldChartEditPageBase::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  // The code is in wparam. Codes that OnUserCode does not list end here too and do not reach the
  // base class.
  if (msg == WM_USER) {
    OnUserCode(wparam);
    return 0;
  }
  if (msg == WM_MOUSEWHEEL) {
    // The cast to short keeps the sign, which tells the direction of the turn.
    OnWheel(static_cast<short>(HIWORD(wparam)));
    return 0;
  }
  return CUieScalablePage::WindowProc(msg, wparam, lparam);
}

// ---- Decimal places

void CPldChartEditPageBase::ChangeDecimals() {
  CPldDataSetBase* set = DataSet();
  if (!set) return;
  int station = set->StationNumber();
  if (station == 0) station = GetDefaultAmpNo(1);
  CPldPropertyDlg dlg(static_cast<std::uint16_t>(station), set->StopPosDecimals(), set->StopTimerDecimals(), this);
  if (dlg.DoModal() != IDOK) return;
  bool changed = false;
  // The stored digits stay and only the point moves: a position shown as 1234.5 with one decimal
  // reads 123.45 with two. So the points get no marks, and only the texts of this column are
  // rewritten.
  if (set->SetStopPosDecimals(dlg.GetStopPosDecimals())) {
    changed = true;
    CWaitCursor wait;
    BeginGridUpdate();
    for (int n = 1; n <= Points(); ++n)
      m_grid.SetTextMatrix(n, ColOf(F::kStopPos), set->FormatValue(n, ItemOf(F::kStopPos)));
    EndGridUpdate();
  }
  if (set->SetStopTimerDecimals(dlg.GetStopTimerDecimals())) {
    changed = true;
    CWaitCursor wait;
    BeginGridUpdate();
    for (int n = 1; n <= Points(); ++n)
      m_grid.SetTextMatrix(n, ColOf(F::kStopTimer), set->FormatValue(n, ItemOf(F::kStopTimer)));
    EndGridUpdate();
  }
  // The file holds the decimals: a change is one to save.
  if (changed) SetDocumentModified();
  // Brings the new decimals into the detail boxes.
  LoadRow(m_grid.GetRow());
}

// ---- Block operations

bool CPldChartEditPageBase::CheckWholeRows() {
  // A selection dragged from right to left starts at its higher column, hence min and max. Whole
  // rows run from column 1 to the last, without the number column. The refusal is reported here,
  // so callers just stop.
  const int c1 = std::min(m_grid.GetCol(), m_grid.GetColSel()), c2 = std::max(m_grid.GetCol(), m_grid.GetColSel());
  if (c1 == 1 && c2 == m_grid.GetCols() - 1) return true;
  srvUieWarnBoxId(mqd9::IDS_PLD_SELECT_WHOLE_ROWS);
  return false;
}

std::string CPldChartEditPageBase::BuildCopyText() {
  CPldDataSetBase* set = DataSet();
  if (!set) return {};
  const int c1 = std::min(m_grid.GetCol(), m_grid.GetColSel()), c2 = std::max(m_grid.GetCol(), m_grid.GetColSel());
  // The header line holds the layout's tag and the first column, which PasteRows compares with its
  // target. Columns 3 and 4 of two rows give a header with 3 and then two lines of two fields.
  std::string text = std::string(layout_.clip_tag) + "\t" + std::to_string(c1) + "\r\n";
  for (int n = SelTop; n <= SelBottom; ++n) {
    const PldPointValues p = set->GetValues(n);
    std::string line;
    for (int c = c1; c <= c2; ++c) {
      // A column without an item still adds an empty field, so that the number of fields matches
      // the columns.
      if (c >= 1 && c < Columns()) line += set->FormatCopyValue(p, c - 1);
      line += "\t";
    }
    if (!line.empty()) line.pop_back();
    text += line + "\r\n";
  }
  return text;
}

void CPldChartEditPageBase::CopyRows() {
  const std::string text = BuildCopyText();
  // Every block of the grid's points stays far below the limit; a longer
  // text is not copied rather than copied in part.
  if (text.empty() || text.size() > kMaxCopyText) return;
  srvUieClipboardSet(text.c_str());
}

void CPldChartEditPageBase::CutRows() {
  // Tested before the copy although DeleteRows tests again: a refused cut must not replace what
  // the clipboard holds.
  if (!CheckWholeRows()) return;
  CopyRows();
  DeleteRows();
}

// Measures the clipboard block, fits it to the selection and tries out its fields before the first
// point is touched, so a refused paste leaves the data set and the marks as they were. With insert
// the lines become new points and the later ones move down.
bool CPldChartEditPageBase::PasteRows(bool insert) {
  CPldDataSetBase* set = DataSet();
  if (!set) return false;
  std::string t = srvUieClipboardGet();
  std::string r = t;
  // Closes a last line that has no line end. After a text that ends with one it leaves an empty
  // line, where the counting below stops.
  t += "\n";
  std::string first;
  std::string data = t;
  // Stays 0 for text without this layout's tag, such as cells from a spreadsheet, and the column
  // check is then skipped.
  int header_col = 0;
  if (srvUieLineCut(first, r) >= 0 || !first.empty()) {
    const std::string tag = std::string(layout_.clip_tag) + "\t";
    if (first.compare(0, tag.size(), tag) == 0) {
      header_col = std::atoi(first.c_str() + tag.size());
      data = r + "\n";
    }
  }
  // Count the lines and the largest field count.
  std::string counting = data;
  int lines = 0, fields = 1;
  for (;;) {
    std::string line;
    if (counting.empty() || counting[0] == '\n' || srvUieLineCut(line, counting) < 0) break;
    ++lines;
    fields = std::max(fields, static_cast<int>(std::count(line.begin(), line.end(), '\t')) + 1);
  }
  const int max_fields = Columns() - 1;
  if (lines == 0 || lines > Points() || fields > max_fields) {
    srvUieWarnBoxId(mqd9::IDS_PLD_PASTE_BAD_FORMAT);
    return false;
  }
  int rows = SelBottom - SelTop + 1;
  // A single row is a starting point and takes the height of the block: with 99 points, three
  // lines fit from row 97 (96 + 3 = 99) but not from row 98.
  if (rows == 1) {
    rows = lines;
    if (SelTop - 1 + lines > Points()) {
      srvUieWarnBoxId(mqd9::IDS_PLD_BAD_SELECTION);
      return false;
    }
  } else if (rows % lines != 0) {
    // A larger selection must hold the block a whole number of times: two lines fill six rows, but
    // not five.
    srvUieWarnBoxId(mqd9::IDS_PLD_COPY_SELECTION_DIFFER);
    return false;
  }
  int c1 = std::min(m_grid.GetCol(), m_grid.GetColSel()), c2 = std::max(m_grid.GetCol(), m_grid.GetColSel());
  // A single column is a starting point too. With the first layout's 7 value columns, five fields
  // from column 3 end at 3 + 5 - 1 = 7 and fit; six do not.
  if (c1 == c2) {
    c2 = c1 + fields - 1;
    if (c2 > max_fields) {
      srvUieWarnBoxId(mqd9::IDS_PLD_BAD_SELECTION);
      return false;
    }
  } else if (c2 - c1 + 1 != fields) {
    srvUieWarnBoxId(mqd9::IDS_PLD_COPY_SELECTION_DIFFER);
    return false;
  }
  // A block with a header goes back only to the column it came from, so that positions cannot land
  // among the speeds.
  if (header_col > 0 && header_col != c1) {
    srvUieWarnBoxId(insert ? mqd9::IDS_PLD_INSERT_COLUMNS_DIFFER : mqd9::IDS_PLD_PASTE_COLUMNS_DIFFER);
    return false;
  }
  if (c1 < 1) c1 = 1;

  // Parse every line before anything changes. A line holds only the fields
  // of the block; the items not in it keep the target point's values.
  std::vector<std::vector<std::pair<int, std::string>>> parsed;
  std::string rest = data;
  for (int i = 0; i < lines; ++i) {
    std::string line;
    srvUieLineCut(line, rest);
    std::vector<std::pair<int, std::string>> fields_of_line;
    std::size_t pos = 0;
    for (int c = c1; c <= c2; ++c) {
      std::string field;
      // A line with fewer fields than the block gives empty texts for the rest, which ParseValue
      // then judges.
      if (pos != std::string::npos) {
        const std::size_t tab = c < c2 ? line.find('\t', pos) : std::string::npos;
        field = line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos);
        pos = tab == std::string::npos ? std::string::npos : tab + 1;
      }
      fields_of_line.emplace_back(c - 1, field);
    }
    parsed.push_back(std::move(fields_of_line));
  }
  bool valid = true;
  for (const auto& line : parsed) {
    // A point to try the texts on; its values are dropped and only the answers of ParseValue
    // count.
    PldPointValues probe;
    for (const auto& [item, text] : line)
      if (!set->ParseValue(probe, item, text)) valid = false;
  }
  if (!valid) {
    srvUieWarnBoxId(insert ? mqd9::IDS_PLD_INSERT_OUT_OF_RANGE : mqd9::IDS_PLD_PASTE_OUT_OF_RANGE);
    return false;
  }

  // One bit for each item with a grid column: 8 items give 127, 10 items give 511. MEnable, the
  // last item, has none.
  const int full = (1 << (layout_.items - 1)) - 1;
  // The marks move down with their points, from the bottom up, so that none is overwritten before
  // it is copied. With two rows inserted at 3, row 5 takes the marks of row 3.
  if (insert)
    for (int n = Points(); n >= SelTop + rows; --n)
      EditMarks[static_cast<std::size_t>(n)] = EditMarks[static_cast<std::size_t>(n - rows)];
  for (int k = 0; k < rows; ++k) {
    const int n = SelTop + k;
    if (n > Points()) break;
    // An inserted point starts from zeros, not from the values of the point now in that place.
    PldPointValues v = insert ? PldPointValues{} : set->GetValues(n);
    int marks = 0;
    for (const auto& [item, text] : parsed[static_cast<std::size_t>(k % lines)]) {
      set->ParseValue(v, item, text);
      marks |= 1 << item;
    }
    if (insert) {
      // Each call moves the later points down one place, so inserting at rising numbers keeps the
      // lines in their order. As many points are lost at the end.
      set->InsertPoint(n, v);
      marks = full;
    } else {
      set->ChangePoint(n, v);
    }
    EditMarks[static_cast<std::size_t>(n)] |= marks;
  }
  // Posted, so that the repaint runs after this command has finished.
  PostMessage(WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
  return true;
}

void CPldChartEditPageBase::DeleteRows() {
  CPldDataSetBase* set = DataSet();
  if (!set || !CheckWholeRows()) return;
  const int k = SelBottom - SelTop + 1;
  // The same number each time, because the next point moves up into the freed place.
  for (int i = 0; i < k; ++i) set->deleteLine(SelTop);
  // The marks follow their points: with rows 3 and 4 deleted, row 3 takes the marks of row 5 and
  // the last two rows end with none. Rising order reads each mark before it is overwritten.
  for (int i = 0; SelTop + i <= Points(); ++i) {
    const int from = SelBottom + 1 + i;
    EditMarks[static_cast<std::size_t>(SelTop + i)] = from <= Points() ? EditMarks[static_cast<std::size_t>(from)] : 0;
  }
  // Numbers the points by their place again, from the first deleted row on.
  for (int n = SelTop; n <= Points(); ++n) set->SetPointNo(n, n);
  CurRow = SelBottom = SelTop;
  PostMessage(WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
}

void CPldChartEditPageBase::SetInitialRows() {
  CPldDataSetBase* set = DataSet();
  if (!set) return;
  BeginGridUpdate();
  // A refused selection also runs on to EndGridUpdate; an early return here would leave the grid
  // frozen.
  if (CheckWholeRows()) {
    const int full = (1 << (layout_.items - 1)) - 1;
    for (int n = SelTop; n <= SelBottom; ++n) {
      set->InitPoint(n);
      // Set before RefreshRow, which takes the cell colours from the marks.
      EditMarks[static_cast<std::size_t>(n)] = full;
      RefreshRow(n);
    }
  }
  EndGridUpdate();
}
