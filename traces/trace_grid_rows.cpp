// The channel grid's rows of both trace windows (the grid itself is the trace
// views' common part, traces/trace_view_base.h): one row per channel of the
// configuration, each cell prepared before its editor opens, and an accepted
// text changing the configuration.
#include "traces/trace_grid_rows.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/parameters/parameter_set.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"

namespace {

// Turns the channels of a trace configuration into grid rows and carries accepted cell edits back
// into it. TraceGridRowTexts builds the texts and grey flags of one row; TraceGridPrepare decides
// whether the current cell may open and loads its list or range; TraceGridCommit takes the
// accepted text for that cell. List choices are matched by text, so both steps must build the same
// lists. Group, name, edge and level edits change only the configuration and end in settingChanged
// and refill, while shown, division and position edits are also copied into the header's
// configuration and end in displayChanged.
enum Col { kCh = 0, kShown, kLine, kKind, kGroup, kName, kEdge, kLevel, kUnit, kDiv, kPos, kColumnCount };
// The spin of column 10 counts down on its up arrow: its ends by row kind.
constexpr int kAnalogSpinMin = 32766, kAnalogSpinMax = -32758, kDigitalSpinMin = 20, kDigitalSpinMax = 0;

// An item's place in the comma-separated string can be the stored code itself, as with the edges,
// so reordering such a string changes what existing configurations mean.
std::vector<std::string> TextList(int id) { return TraceCommaFields(fw::LoadString(static_cast<fw::UINT>(id))); }

// Returns the first match, so of two items with equal texts the later one can't be chosen; -1
// means not found.
int IndexOf(const std::vector<std::string>& list, const std::string& item) {
  const auto at = std::find(list.begin(), list.end(), item);
  return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

}  // namespace

// The row counts from 0 and must be below 10, since it indexes the configuration's arrays
// directly. Both vectors are reset first, so nothing of an earlier row remains.
void TraceGridRowTexts(const STraceGridHost& h, int row, std::vector<std::string>& cells, std::vector<bool>& grey) {
  const TRACE_CHANNEL_CONFIG& c = h.trace.config;
  cells.assign(kColumnCount, std::string());
  grey.assign(kColumnCount, false);
  cells[kCh] = std::to_string(row + 1);
  // The check box cell: a blank shows the row.
  cells[kShown].assign(c.hide[row] ? 0 : 1, ' ');
  const int kind = c.kind[row];
  const bool analog = kind == kTraceChannelAnalog, digital = kind == kTraceChannelDigital;
  cells[kKind] = fw::LoadString(analog ? mqd9::IDS_TRACE_KIND_ANALOG
                                       : digital ? mqd9::IDS_TRACE_KIND_DIGITAL : mqd9::IDS_CMP_UNUSED);
  grey[kKind] = true;
  if (digital) {
    const int group = c.flag_group[row];
    // A group index past the flag table, possible because the stored byte is not limited here,
    // shows "0" instead of reading beyond the table.
    cells[kGroup] = group < h.trace.flagGroupCount ? PrdGetText(h.trace.flagTable[static_cast<std::size_t>(group)].group_name) : "0";
  } else {
    grey[kGroup] = true;
  }
  if (analog) {
    if (const TRACE_SIGNAL_SOURCE* s = h.tables.LookupSignalSource(c.source[row])) cells[kName] = PrdGetText(s->name);
  } else if (digital) {
    h.tables.GetFlagName(c.flag_group[row], c.source[row], cells[kName]);
  } else {
    grey[kName] = true;
  }
  if (analog || digital) {
    const auto edges = TextList(analog ? mqd9::IDS_TRACE_EDGES_ANALOG : mqd9::IDS_TRACE_EDGES_DIGITAL);
    const int e = c.edge[row];
    // The edge code picks its text by position: a digital 3 takes the fourth item. A code outside
    // the list shows "0".
    cells[kEdge] = e >= 0 && e < static_cast<int>(edges.size()) ? edges[static_cast<std::size_t>(e)] : "0";
  } else {
    grey[kEdge] = true;
  }
  grey[kUnit] = true;
  // Trigger level and division have five entries against ten rows, so row 4 is the last that may
  // read them.
  if (analog && row < kTraceAnalogMax) {
    cells[kLevel] = std::to_string(c.trigger_level[row]);
    std::string unit;
    // Called for the unit text alone; the converted value of raw 0 is dropped.
    h.tables.Channels().RawToPhysical(0, c.source[row], &unit, true);
    cells[kUnit] = unit;
    cells[kDiv] = std::to_string(c.y_division[row]);
  } else {
    grey[kLevel] = grey[kDiv] = true;
  }
  cells[kPos] = std::to_string(c.position[row]);
}

// ---- Editing ------------------------------------------------------------------------------------

bool TraceGridPrepare(const STraceGridHost& h, fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin) {
  // Grid row 0 is the heading, so grid row 1 is channel index 0 and the heading gives -1, which is
  // refused.
  const int row = h.grid.GetRow() - 1, col = h.grid.GetCol();
  if (row < 0 || row >= h.rows) return false;
  const TRACE_CHANNEL_CONFIG& c = h.trace.config;
  const CTraceChannelTables& t = h.tables;
  const bool analog = c.kind[row] == kTraceChannelAnalog, digital = c.kind[row] == kTraceChannelDigital;
  // The range test relies on the enum order: group, name, edge and level must stay adjacent. These
  // settings are locked while the trace runs, and once samples are held the user must first agree
  // to clear them.
  if (col >= kGroup && col <= kLevel) {
    if (h.running) return false;
    if (h.trace.header.data_count != 0 && !h.confirmClear()) return false;
  }
  // Returns false when the editor is not a combo box, which keeps the cell closed. A current text
  // missing from the list, such as the "0" of an invalid code, selects the first item.
  auto fill = [editor](const std::vector<std::string>& items, const std::string& current) {
    auto* list = dynamic_cast<fw::CComboBox*>(editor);
    if (!list) return false;
    list->ResetContent();
    for (const std::string& item : items) list->AddString(item.c_str());
    const int at = IndexOf(items, current);
    list->SetCurSel(at >= 0 ? at : 0);
    return true;
  };
  const std::string current = h.grid.GetText();
  switch (col) {
    case kGroup: return digital && fill(t.GetGroupList(), current);
    case kName:
      if (analog) return fill(t.GetSourceList(), current);
      if (digital) return fill(t.GetFlagList(c.flag_group[row]), current);
      return false;
    case kEdge:
      if (!analog && !digital) return false;
      return fill(TextList(analog ? mqd9::IDS_TRACE_EDGES_ANALOG : mqd9::IDS_TRACE_EDGES_DIGITAL), current);
    case kLevel: {
      if (!analog) return false;
      const TRACE_SIGNAL_SOURCE* s = t.LookupSignalSource(c.source[row]);
      // An unknown source gives the range 0 to 0, so a commit under that range can only yield 0.
      const int low = s ? static_cast<int>(s->negative_divisor) : 0, high = s ? static_cast<int>(s->positive_divisor) : 0;
      if (editor)
        editor->SendMessage(CEditableGridEdit::kSetRangeMessage, static_cast<fw::WPARAM>(static_cast<std::uint32_t>(low)),
                            static_cast<fw::LPARAM>(high));
      return true;
    }
    case kDiv: return analog && fill(TextList(mqd9::IDS_TRACE_DIVISIONS), current);
    case kPos:
      if (spin) {
        // The ends are passed reversed, 32766 as minimum and -32758 as maximum for an analogue
        // row, which makes the up arrow count down.
        if (analog) spin->SetRange32(kAnalogSpinMin, kAnalogSpinMax);
        else spin->SetRange32(kDigitalSpinMin, kDigitalSpinMax);
        spin->SetPos32(c.position[row]);
      }
      return analog || digital;
    default: return false;
  }
}

void TraceGridCommit(const STraceGridHost& h, const std::string& text) {
  CEditableGrid& grid = h.grid;
  const int row = grid.GetRow() - 1, col = grid.GetCol();
  if (row < 0 || row >= h.rows) return;
  STrace_Data& t = h.trace;
  const CTraceChannelTables& tables = h.tables;
  TRACE_CHANNEL_CONFIG& c = t.config;
  const bool analog = c.kind[row] == kTraceChannelAnalog, digital = c.kind[row] == kTraceChannelDigital;
  const bool reference = h.reference;
  bool changed = false;
  switch (col) {
    case kShown:
      // A single blank means shown, the same convention TraceGridRowTexts uses to fill the cell.
      c.hide[row] = text == " " ? 0 : 1;
      t.header.config.hide[row] = c.hide[row];
      h.displayChanged();
      return;
    case kGroup: {
      if (!digital) return;
      const auto groups = tables.GetGroupList();
      const int group = IndexOf(groups, text);
      if (group < 0 || group == c.flag_group[row]) return;
      c.flag_group[row] = static_cast<std::uint8_t>(group);
      const auto flags = tables.GetFlagList(group);
      // A group whose flags are all unused keeps the row's bit and shows no name.
      if (!flags.empty()) c.source[row] = static_cast<std::uint8_t>(tables.FlagIndexToBit(group, 0));
      // The name shown must belong to the bit just stored, so both come from the first item of the
      // new group's list.
      grid.SetTextMatrix(row + 1, kName, flags.empty() ? std::string() : flags.front());
      changed = true;
      break;
    }
    case kName:
      if (analog) {
        const int position = IndexOf(tables.GetSourceList(), text);
        if (position < 0) return;
        const int code = tables.Channels().SourceCode(position);
        // Choosing the same source again stops here, so the trigger level below is not reset.
        if (code == c.source[row]) return;
        c.source[row] = static_cast<std::uint8_t>(code);
        // The level is in the display units of the source, so the old number would mean something
        // else under the new one.
        if (row < kTraceAnalogMax) c.trigger_level[row] = 0;
      } else if (digital) {
        const int position = IndexOf(tables.GetFlagList(c.flag_group[row]), text);
        if (position < 0) return;
        c.source[row] = static_cast<std::uint8_t>(tables.FlagIndexToBit(c.flag_group[row], position));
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
            // With rows 0 and 2 analogue, giving row 2 a rising edge clears both edge and trigger
            // flag of row 0; the two must change together.
            c.edge[r] = 0;
            c.trigger_flag[r] = 0;
          }
      c.trigger_flag[row] = edge != 0 ? 1 : 0;
      changed = true;
      break;
    }
    case kLevel: {
      if (!analog || row >= kTraceAnalogMax) return;
      // The range the editor was given when the cell opened.
      int low = 0, high = 0;
      grid.m_wndEdit.SendMessage(CEditableGridEdit::kGetRangeMessage, reinterpret_cast<fw::WPARAM>(&low),
                                      reinterpret_cast<fw::LPARAM>(&high));
      // std::clamp needs its bounds in order, hence min and max. Text that is no number counts as
      // 0 before clamping: with a range of 10 to 200 it becomes 10.
      const int value = std::clamp(std::atoi(text.c_str()), std::min(low, high), std::max(low, high));
      // Written back before the unchanged test, so that 500 typed over a level of 200 with a limit
      // of 200 still leaves 200 in the cell.
      grid.SetText(std::to_string(value));
      if (value == c.trigger_level[row]) return;
      c.trigger_level[row] = static_cast<std::int16_t>(value);
      changed = true;
      break;
    }
    case kDiv: {
      if (!analog || row >= kTraceAnalogMax) return;
      const int div = std::atoi(text.c_str());
      // Zero is also what atoi gives for text that is no number, so neither reaches the
      // configuration.
      if (div == 0 || div == c.y_division[row]) return;
      c.y_division[row] = div;
      t.header.config.y_division[row] = div;
      if (reference) {
        t.refConfig.y_division[row] = div;
        t.refHeader.config.y_division[row] = div;
      }
      h.displayChanged();
      return;
    }
    case kPos: {
      // The reversed spin ends are swapped back to low and high here: 40000 in an analogue row
      // becomes 32766, which still fits the 16-bit field, and 25 in a digital row becomes 20.
      const int lo = analog ? kAnalogSpinMax : kDigitalSpinMax, hi = analog ? kAnalogSpinMin : kDigitalSpinMin;
      const int value = std::clamp(std::atoi(text.c_str()), lo, hi);
      grid.SetText(std::to_string(value));
      if (value == c.position[row]) return;
      c.position[row] = static_cast<std::int16_t>(value);
      t.header.config.position[row] = c.position[row];
      if (reference) {
        t.refConfig.position[row] = c.position[row];
        t.refHeader.config.position[row] = c.position[row];
      }
      h.displayChanged();
      return;
    }
    default: return;
  }
  if (!changed) return;
  h.settingChanged();
  // Refill takes the grid's row number, one above the channel index.
  h.refill(row + 1, col);
}
