// The historical channel grid: eleven columns, one row per channel of the
// configuration; each cell is prepared before its editor opens and an
// accepted text changes the configuration.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/parameters/parameter_set.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "traces/htm_view.h"

namespace {

// Must equal the number of entries in Col. GridReady compares the grid's column count with it to
// tell whether SetupGrid has run.
constexpr int kColumns = 11;
// The values are the grid's column numbers and also index the title, width and alignment lists.
// kGroup to kLevel must stay adjacent, because greying and the run lock treat them as one range.
enum Col { kCh = 0, kShown, kLine, kKind, kGroup, kName, kEdge, kLevel, kUnit, kDiv, kPos };
constexpr std::int32_t kNormalCell = 0xFFFFFF;
constexpr int kSampleW = 32, kSampleH = 12;
// The spin of column 10 counts down on its up arrow: its ends by row kind.
constexpr int kAnalogSpinMin = 32766, kAnalogSpinMax = -32758, kDigitalSpinMin = 20, kDigitalSpinMax = 0;

std::vector<std::string> TextList(int id) { return HtmCommaFields(fw::LoadString(static_cast<fw::UINT>(id))); }

// Position of the first equal item, so of two equal names the earlier one is found; -1 when there
// is none.
int IndexOf(const std::vector<std::string>& list, const std::string& item) {
  const auto at = std::find(list.begin(), list.end(), item);
  return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

// The dash pattern of a line kind (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot).
bool Inked(int kind, int x) {
  switch (kind) {
    // Five pixels inked and three blank: the 32-pixel sample shows four dashes. The other kinds
    // work the same way with their own period, a single remainder such as 7 being a dot.
    case 1: return x % 8 < 5;
    case 2: return x % 3 == 0;
    case 3: return x % 10 < 5 || x % 10 == 7;
    case 4: return x % 12 < 5 || x % 12 == 7 || x % 12 == 9;
    default: return true;
  }
}

}  // namespace

// The sum is limited to the rows the configuration arrays hold, so a row below RowCount() is a
// valid index into them.
int CHtmView::RowCount() const {
  const TRACE_CHANNEL_CONFIG& c = T().config;
  return std::clamp(c.analog_count + c.digital_count, 0, kTraceChannelRows);
}

bool CHtmView::GridReady() {
  return m_wndGrid.m_hWnd && m_wndGrid.GetOutsideControl() && m_wndGrid.GetCols() == kColumns;
}

void CHtmView::SetupGrid() {
  if (!m_wndGrid.m_hWnd || !m_wndGrid.GetOutsideControl()) return;
  // GridPrepare and GridCommit are static and get the view back from this value, so the view must
  // outlive the grid's use of them.
  m_wndGrid.m_dwOwnerData = reinterpret_cast<fw::UINT_PTR>(this);
  m_wndGrid.m_pfnPrepare = &CHtmView::GridPrepare;
  m_wndGrid.m_pfnCommit = &CHtmView::GridCommit;
  m_wndGrid.SetCols(kColumns);
  m_wndGrid.SetRows(2);
  m_wndGrid.SetFixedRows(1);
  m_wndGrid.SetFixedCols(1);
  const auto titles = TextList(mqd9::IDS_TRACE_GRID_TITLES);
  const auto widths = TextList(mqd9::IDS_TRACE_GRID_WIDTHS);
  const auto aligns = TextList(mqd9::IDS_TRACE_GRID_ALIGNMENTS);
  // A list shorter than the column count leaves the remaining columns at the grid's own settings.
  for (int c = 0; c < kColumns; ++c) {
    const std::size_t i = static_cast<std::size_t>(c);
    if (i < titles.size()) m_wndGrid.SetTextMatrix(0, c, titles[i]);
    if (i < widths.size()) m_wndGrid.SetColWidth(c, std::atoi(widths[i].c_str()));
    if (i < aligns.size()) m_wndGrid.SetColAlignment(c, static_cast<std::int16_t>(std::atoi(aligns[i].c_str())));
  }
  FillChannelGrid(1, 1);
}

void CHtmView::MakeLineSample(int channel) {
  const TRACE_LINE_STYLE_ENTRY& s = T().colours.channel[channel];
  std::vector<std::uint32_t> px(static_cast<std::size_t>(kSampleW * kSampleH), 0xFFFFFFFF);
  // Swaps red and blue: the stored colour has red in its low byte, the pixels are ARGB. Stored
  // 0x0000FF, pure red, becomes 0xFFFF0000.
  const std::uint32_t argb = 0xFF000000u | ((s.color & 0xFF) << 16) | (s.color & 0xFF00) | ((s.color >> 16) & 0xFF);
  // Thickness counts only for solid lines; the dashed kinds are one pixel high. The upper limit
  // keeps the rows inside the bitmap: width 3 fills rows 5 to 7, width 12 fills rows 0 to 11.
  const int width = std::clamp(s.kind == 0 ? s.thickness : 1, 1, kSampleH);
  const int top = kSampleH / 2 - width / 2;
  for (int y = top; y < top + width; ++y)
    for (int x = 0; x < kSampleW; ++x)
      if (Inked(s.kind, x)) px[static_cast<std::size_t>(y * kSampleW + x)] = argb;
  fw::CBitmap bitmap;
  // Emptied first, so a bitmap that cannot be created leaves an empty picture instead of the old
  // line style.
  m_LineSample[channel].CreateEmpty();
  if (bitmap.CreateFromPixels(kSampleW, kSampleH, px.data())) m_LineSample[channel].CreateFromBitmap(bitmap);
}

// Builds one row's texts and marks the cells that do not apply to its kind. FillChannelGrid uses
// the grey marks twice, for the background and to withhold an editor.
void CHtmView::RowTexts(int row, std::vector<std::string>& cells, std::vector<bool>& grey) {
  const TRACE_CHANNEL_CONFIG& c = T().config;
  cells.assign(kColumns, std::string());
  grey.assign(kColumns, false);
  cells[kCh] = std::to_string(row + 1);
  // A single space stands for a ticked box and an empty text for an unticked one; CommitCell tests
  // for the same space.
  cells[kShown] = c.hide[row] ? "" : " ";
  const int kind = c.kind[row];
  const bool analog = kind == kTraceChannelAnalog, digital = kind == kTraceChannelDigital;
  cells[kKind] = fw::LoadString(analog ? mqd9::IDS_TRACE_KIND_ANALOG
                                       : digital ? mqd9::IDS_TRACE_KIND_DIGITAL : mqd9::IDS_CMP_UNUSED);
  grey[kKind] = true;
  if (digital) {
    const int group = c.flag_group[row];
    // A group number beyond the loaded flag table shows as "0" instead of indexing past its end.
    cells[kGroup] = group < T().flagGroupCount ? PrdGetText(T().flagTable[static_cast<std::size_t>(group)].group_name) : "0";
  } else {
    grey[kGroup] = true;
  }
  if (analog) {
    if (const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[row])) cells[kName] = PrdGetText(s->name);
  } else if (digital) {
    GetFlagName(c.flag_group[row], c.source[row], cells[kName]);
  } else {
    grey[kName] = true;
  }
  if (analog || digital) {
    const auto edges = TextList(analog ? mqd9::IDS_TRACE_EDGES_ANALOG : mqd9::IDS_TRACE_EDGES_DIGITAL);
    const int e = c.edge[row];
    cells[kEdge] = e >= 0 && e < static_cast<int>(edges.size()) ? edges[static_cast<std::size_t>(e)] : "0";
  } else {
    grey[kEdge] = true;
  }
  grey[kUnit] = true;
  // Level and division are used only for analogue channels in the first kTraceAnalogMax rows.
  // Others get grey cells here and are refused again in CommitCell.
  if (analog && row < kTraceAnalogMax) {
    cells[kLevel] = std::to_string(c.trigger_level[row]);
    std::string unit;
    // Called with a raw value of 0 just to obtain the unit text; the converted value is not used.
    Channels().RawToPhysical(0, c.source[row], &unit, true);
    cells[kUnit] = unit;
    cells[kDiv] = std::to_string(c.y_division[row]);
  } else {
    grey[kLevel] = grey[kDiv] = true;
  }
  cells[kPos] = std::to_string(c.position[row]);
}

// Rebuilds every row and then selects the given cell; a negative row or column means the one
// selected now. Other methods call it after a change to bring texts, editors and colours back in
// line with the configuration.
void CHtmView::FillChannelGrid(int row, int col) {
  if (!GridReady()) return;
  if (row < 0) row = m_wndGrid.GetRow();
  if (col < 0) col = m_wndGrid.GetCol();
  const int rows = RowCount();
  for (int ch = 0; ch < kTraceChannelRows; ++ch) MakeLineSample(ch);
  // The loop moves the grid's current cell through the whole table, so drawing stays off until the
  // selection is back.
  m_wndGrid.SetRedraw(false);
  m_wndGrid.SetRows(rows + 1);
  std::vector<std::string> cells;
  std::vector<bool> grey;
  for (int r = 0; r < rows; ++r) {
    RowTexts(r, cells, grey);
    for (int c = 0; c < kColumns; ++c) {
      m_wndGrid.SetRow(r + 1);
      m_wndGrid.SetCol(c);
      const bool editable = c != kCh && c != kLine && !grey[static_cast<std::size_t>(c)];
      std::int32_t kind = -1;
      if (editable) {
        switch (c) {
          case kShown: kind = CEditableGrid::kCheckBox; break;
          case kGroup: case kName: case kEdge: case kDiv: kind = CEditableGrid::kListCombo; break;
          case kLevel: kind = CEditableGrid::kEditBox; break;
          case kPos: kind = CEditableGrid::kEditBox | CEditableGrid::kSpin; break;
          default: break;
        }
      }
      m_wndGrid.ModifyCellKind(kind, ~0);
      if (c == kLine) m_wndGrid.SetRefCellPicture(m_LineSample[r].GetPictureDispatch());
      else m_wndGrid.SetCellText(cells[static_cast<std::size_t>(c)]);
      // Keeps the run's grey when the grid is refilled during a run. This is colour only;
      // PrepareCell does the refusing.
      const bool running_grey = m_bGridGrey && c >= kGroup && c <= kLevel;
      m_wndGrid.SetCellBackColor(grey[static_cast<std::size_t>(c)] || running_grey ? kGreyCell : kNormalCell);
    }
  }
  // With no rows the clamp would have its lower bound above its upper one, so the selection is
  // left alone.
  if (rows > 0) {
    m_wndGrid.SetRow(std::clamp(row, 1, rows));
    m_wndGrid.SetCol(std::clamp(col, 1, kColumns - 1));
  }
  m_wndGrid.SetRedraw(true);
}

// Greying just paints over the cells. Taking it away needs a full refill, because cells that are
// grey for their channel kind must stay so. The flag is stored even when the grid is not ready,
// for the next fill to use.
void CHtmView::SetGridColumnsGrey(bool grey) {
  m_bGridGrey = grey;
  if (!GridReady()) return;
  if (!grey) {
    FillChannelGrid(-1, -1);
    return;
  }
  const int row = m_wndGrid.GetRow(), col = m_wndGrid.GetCol();
  for (int r = 1; r < m_wndGrid.GetRows(); ++r)
    for (int c = kGroup; c <= kLevel; ++c) {
      m_wndGrid.SetRow(r);
      m_wndGrid.SetCol(c);
      m_wndGrid.SetCellBackColor(kGreyCell);
    }
  m_wndGrid.SetRow(row);
  m_wndGrid.SetCol(col);
}

// ---- Editing ------------------------------------------------------------------------------------

bool CHtmView::GridPrepare(CEditableGrid*, fw::UINT_PTR data, fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin) {
  return reinterpret_cast<CHtmView*>(data)->PrepareCell(editor, spin);
}

void CHtmView::GridCommit(CEditableGrid* grid, fw::UINT_PTR data, CEditableGrid::CommitDefault def) {
  // The grid's own commit runs first, so GetText() below returns the accepted text.
  def();
  reinterpret_cast<CHtmView*>(data)->CommitCell(grid->GetText());
}

// Fills the editor for the current cell and returns whether it may open. The row is one less than
// the grid's because row 0 holds the titles.
bool CHtmView::PrepareCell(fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin) {
  const int row = m_wndGrid.GetRow() - 1, col = m_wndGrid.GetCol();
  if (row < 0 || row >= RowCount()) return false;
  const TRACE_CHANNEL_CONFIG& c = T().config;
  const bool analog = c.kind[row] == kTraceChannelAnalog, digital = c.kind[row] == kTraceChannelDigital;
  // These columns decide how a trace is recorded, so they are locked during a run, and with
  // samples present the user must first agree to clear them. Division and position affect only the
  // display and stay open.
  if (col >= kGroup && col <= kLevel) {
    if (Running()) return false;
    if (T().header.data_count != 0 && !ConfirmClear()) return false;
  }
  auto fill = [editor](const std::vector<std::string>& items, const std::string& current) {
    auto* list = dynamic_cast<fw::CComboBox*>(editor);
    if (!list) return false;
    list->ResetContent();
    for (const std::string& item : items) list->AddString(item.c_str());
    // A text that is not in the list, such as the "0" of an unknown group, selects the first item.
    const int at = IndexOf(items, current);
    list->SetCurSel(at >= 0 ? at : 0);
    return true;
  };
  const std::string current = m_wndGrid.GetText();
  switch (col) {
    case kGroup: return digital && fill(GetGroupList(), current);
    case kName:
      if (analog) return fill(GetSourceList(), current);
      if (digital) return fill(GetFlagList(c.flag_group[row]), current);
      return false;
    case kEdge:
      if (!analog && !digital) return false;
      return fill(TextList(analog ? mqd9::IDS_TRACE_EDGES_ANALOG : mqd9::IDS_TRACE_EDGES_DIGITAL), current);
    case kLevel: {
      if (!analog) return false;
      const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[row]);
      // Without a known source both limits are 0, so the only level CommitCell then accepts is 0.
      const int low = s ? static_cast<int>(s->negative_divisor) : 0, high = s ? static_cast<int>(s->positive_divisor) : 0;
      if (editor)
        editor->SendMessage(CEditableGridEdit::kSetRangeMessage, static_cast<fw::WPARAM>(static_cast<std::uint32_t>(low)),
                            static_cast<fw::LPARAM>(high));
      return true;
    }
    case kDiv: return analog && fill(TextList(mqd9::IDS_TRACE_DIVISIONS), current);
    case kPos:
      if (spin) {
        if (analog) spin->SetRange32(kAnalogSpinMin, kAnalogSpinMax);
        else spin->SetRange32(kDigitalSpinMin, kDigitalSpinMax);
        spin->SetPos32(c.position[row]);
      }
      return analog || digital;
    default: return false;
  }
}

// Display settings are applied at once and return from their case. Recording settings set changed
// and go on to ApplySettingChange at the end. A text that is unknown or brings no new value mostly
// returns early.
void CHtmView::CommitCell(const std::string& text) {
  const int row = m_wndGrid.GetRow() - 1, col = m_wndGrid.GetCol();
  if (row < 0 || row >= RowCount()) return;
  SHtmTrace_Data& t = T();
  TRACE_CHANNEL_CONFIG& c = t.config;
  const bool analog = c.kind[row] == kTraceChannelAnalog, digital = c.kind[row] == kTraceChannelDigital;
  const bool reference = m_pDisplayFit && m_pDisplayFit->IsReferenceShown();
  bool changed = false;
  switch (col) {
    case kShown:
      c.hide[row] = text == " " ? 0 : 1;
      // The header holds its own copy of the configuration, so display changes are written to
      // both.
      t.header.config.hide[row] = c.hide[row];
      if (m_pMonSetting) m_pMonSetting->ApplyTimeAxis();
      SyncLabelBar();
      LayoutScrollBars();
      return;
    case kGroup: {
      if (!digital) return;
      const auto groups = GetGroupList();
      const int group = IndexOf(groups, text);
      if (group < 0 || group == c.flag_group[row]) return;
      c.flag_group[row] = static_cast<std::uint8_t>(group);
      const auto flags = GetFlagList(group);
      // A group whose flags are all unused keeps the row's bit and shows no name.
      if (!flags.empty()) c.source[row] = static_cast<std::uint8_t>(FlagIndexToBit(group, 0));
      // The group's first flag becomes the row's source, and its name is shown beside the new
      // group straight away.
      m_wndGrid.SetTextMatrix(row + 1, kName, flags.empty() ? std::string() : flags.front());
      changed = true;
      break;
    }
    case kName:
      if (analog) {
        const int position = IndexOf(GetSourceList(), text);
        if (position < 0) return;
        // The list position is not the stored value; it is translated into the source's code,
        // which is what the configuration keeps.
        const int code = Channels().SourceCode(position);
        if (code == c.source[row]) return;
        c.source[row] = static_cast<std::uint8_t>(code);
        // A level is in the units and range of its source, so the old one would mean something
        // else for the new source.
        if (row < kTraceAnalogMax) c.trigger_level[row] = 0;
      } else if (digital) {
        const int position = IndexOf(GetFlagList(c.flag_group[row]), text);
        if (position < 0) return;
        c.source[row] = static_cast<std::uint8_t>(FlagIndexToBit(c.flag_group[row], position));
      } else {
        return;
      }
      changed = true;
      break;
    case kEdge: {
      const auto edges = TextList(analog ? mqd9::IDS_TRACE_EDGES_ANALOG : mqd9::IDS_TRACE_EDGES_DIGITAL);
      const int edge = IndexOf(edges, text);
      if (edge < 0 || (!analog && !digital)) return;
      c.edge[row] = static_cast<std::int16_t>(edge);
      // One analogue trigger at a time; digital rows may trigger together.
      if (analog && edge != 0)
        for (int r = 0; r < kTraceChannelRows; ++r)
          if (r != row && c.kind[r] == kTraceChannelAnalog && c.edge[r] != 0) {
            // If row 0 has edge 1 and row 2 is given edge 2, both analogue, row 0 drops to edge 0
            // and loses its trigger flag.
            c.edge[r] = 0;
            c.trigger_flag[r] = 0;
          }
      // Edge 0 means no trigger. The flag is derived from the edge and has to change with it.
      c.trigger_flag[row] = edge != 0 ? 1 : 0;
      changed = true;
      break;
    }
    case kLevel: {
      if (!analog || row >= kTraceAnalogMax) return;
      // The range the editor was given when the cell opened.
      int low = 0, high = 0;
      m_wndGrid.m_wndEdit.SendMessage(CEditableGridEdit::kGetRangeMessage, reinterpret_cast<fw::WPARAM>(&low),
                                      reinterpret_cast<fw::LPARAM>(&high));
      // std::clamp needs its bounds in order, hence the min and max. With a range of -100..100,
      // 250 becomes 100 and text without a number becomes 0.
      const int value = std::clamp(std::atoi(text.c_str()), std::min(low, high), std::max(low, high));
      // Written back before the comparison, so the cell shows the limited value even when the
      // level itself stays the same.
      m_wndGrid.SetText(std::to_string(value));
      if (value == c.trigger_level[row]) return;
      c.trigger_level[row] = static_cast<std::int16_t>(value);
      changed = true;
      break;
    }
    case kDiv: {
      if (!analog || row >= kTraceAnalogMax) return;
      const int div = std::atoi(text.c_str());
      // atoi gives 0 for text without a number, and a division of 0 is no usable scale.
      if (div == 0 || div == c.y_division[row]) return;
      c.y_division[row] = div;
      t.header.config.y_division[row] = div;
      // A shown reference takes the same division, so both traces keep one scale.
      if (reference) {
        t.refConfig.y_division[row] = div;
        t.refHeader.config.y_division[row] = div;
      }
      if (m_pMonSetting) m_pMonSetting->ApplyTimeAxis();
      return;
    }
    case kPos: {
      // The spin constants are named for its reversed direction, so they swap roles here: analogue
      // rows accept -32758..32766 and digital rows 0..20.
      const int lo = analog ? kAnalogSpinMax : kDigitalSpinMax, hi = analog ? kAnalogSpinMin : kDigitalSpinMin;
      const int value = std::clamp(std::atoi(text.c_str()), lo, hi);
      m_wndGrid.SetText(std::to_string(value));
      if (value == c.position[row]) return;
      c.position[row] = static_cast<std::int16_t>(value);
      t.header.config.position[row] = c.position[row];
      if (reference) {
        t.refConfig.position[row] = c.position[row];
        t.refHeader.config.position[row] = c.position[row];
      }
      if (m_pMonSetting) m_pMonSetting->ApplyTimeAxis();
      return;
    }
    default: return;
  }
  if (!changed) return;
  ApplySettingChange(&m_wndGrid);
  // A full refill is needed because one edit can change other cells: a new source changes the unit
  // and level, a new edge may clear another row's.
  FillChannelGrid(row + 1, col);
}
