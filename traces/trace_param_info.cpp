// The parameter-information dialog of both trace windows.
#include "traces/trace_param_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/fw/ddx.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "traces/trace_state.h"
#include "uikit/uie_settings.h"

namespace {
// The split goes by position in the entry array, not by the number stored in an entry: indices 0
// to 49 go left.
constexpr int kLeftEntries = 50;  // parameters 1-50 at the left, the rest at the right
constexpr int kCellMarginPx = 12;  // a list cell's text margins

// The item column as wide as its widest name, never narrower than it was:
// long names were cut short at the column's own width.
void FitItemColumn(fw::CListCtrl& list) {
  int widest = 0;
  for (int row = 0; row < list.GetItemCount(); ++row)
    widest = std::max(widest, list.GetStringWidth(list.GetItemText(row, 1).c_str()));
  // The margin counts in the comparison too: a widest name of 200 pixels sets a 180 pixel column
  // to 212, while one of 150 needs 162 and leaves it alone.
  if (widest + kCellMarginPx > list.GetColumnWidth(1)) list.SetColumnWidth(1, widest + kCellMarginPx);
}
}  // namespace

CTraceParamInfo::CTraceParamInfo(fw::UINT template_id, STrace_Data& trace, fw::CWnd* parent)
    : CUieScalableDlg(template_id, parent), trace_(trace) {}

void CTraceParamInfo::DoDataExchange(fw::CDataExchange* dx) {
  CUieScalableDlg::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_HTM_INFO_LEFT_LIST, m_lstLeft);
  fw::DDX_Control(dx, mqd9::IDC_HTM_INFO_RIGHT_LIST, m_lstRight);
}

// An entry with show 0 and number 12 appears only with the option on; one with show 0 and number 0
// stays out either way.
bool CTraceParamInfo::Listed(const TRACE_PARAM_ENTRY& entry, bool scp) {
  const std::int32_t show = entry.show, number = entry.number;
  return show != 0 || (scp && number != 0);
}

// Sets up the columns, fills the rows, then fits the item column and lays out the controls. The
// rows are copies of the texts, so later changes to the entries do not reach an open dialog.
bool CTraceParamInfo::OnInitDialog() {
  CUieScalableDlg::OnInitDialog();
  const std::string item = fw::LoadString(mqd9::IDS_HTM_INFO_COLUMN_ITEM);
  const std::string value = fw::LoadString(mqd9::IDS_HTM_INFO_COLUMN_VALUE);
  for (fw::CListCtrl* list : {&m_lstLeft, &m_lstRight}) {
    if (!list->m_hWnd) continue;
    list->SetExtendedStyle(fw::LVS_EX_FULLROWSELECT | fw::LVS_EX_GRIDLINES);
    list->InsertColumn(0, "PA1", fw::LVCFMT_LEFT, 35);
    list->InsertColumn(1, item.c_str(), fw::LVCFMT_LEFT, 180);
    list->InsertColumn(2, value.c_str(), fw::LVCFMT_LEFT, 79);
  }
  // Without stored entries both lists keep their headers and stay empty.
  if (const TRACE_PARAM_ENTRY* entries = trace_.paramEntries) {
    const bool scp = srvUieIniIntGet("Motiq", "Scp", 0) != 0;
    for (int i = 0; i < kTraceParamEntries; ++i) {
      const TRACE_PARAM_ENTRY entry = entries[i];
      if (!Listed(entry, scp)) continue;
      fw::CListCtrl& list = i < kLeftEntries ? m_lstLeft : m_lstRight;
      if (!list.m_hWnd) continue;
      char number[16];
      std::snprintf(number, sizeof number, "%3d", static_cast<int>(entry.number));
      // The texts of a stored header need not end inside their fields.
      const std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
      const std::string text(entry.value, strnlen(entry.value, sizeof entry.value));
      // Appending at the end keeps the rows in array order; the returned row index is then used
      // for the other two columns.
      const int row = list.InsertItem(list.GetItemCount(), number);
      list.SetItemText(row, 1, name.c_str());
      list.SetItemText(row, 2, text.c_str());
    }
  }
  // Must follow the filling, since the width is measured from the rows present.
  for (fw::CListCtrl* list : {&m_lstLeft, &m_lstRight})
    if (list->m_hWnd) FitItemColumn(*list);
  ArrangeControls();
  return true;
}

// Closing is posted rather than done here, so it takes place after this handler has returned. The
// base OnOK is not called.
void CTraceParamInfo::OnOK() { PostMessage(fw::WM_CLOSE, 0, 0); }

void CTraceParamInfo::ArrangeControls() {
  fw::CRect client;
  GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  if (fw::CWnd* close = GetDlgItem(fw::IDOK)) {
    const fw::CRect r = close->GetWindowRect();
    close->MoveWindow((w - r.Width()) / 2, h - 5 - r.Height(), r.Width(), r.Height());
  }
  // In a client area of 800 x 600 each group is 390 wide and 565 high, and each list is 380 by
  // 545. The right group starts at 405 and its list at 410, so a list sits 5 pixels inside its
  // group on either side.
  const int group_w = w / 2 - 10, list_w = w / 2 - 20;
  const struct {
    int id, x, y, cx, cy;
  } places[] = {
      {mqd9::IDC_HTM_INFO_LEFT_GROUP, 5, 5, group_w, h - 35},
      {mqd9::IDC_HTM_INFO_RIGHT_GROUP, w / 2 + 5, 5, group_w, h - 35},
      {mqd9::IDC_HTM_INFO_LEFT_LIST, 10, 20, list_w, h - 55},
      {mqd9::IDC_HTM_INFO_RIGHT_LIST, w / 2 + 10, 20, list_w, h - 55},
  };
  // In a very small window the computed sizes turn negative, so they are held at zero.
  for (const auto& p : places)
    if (fw::CWnd* c = GetDlgItem(p.id)) c->MoveWindow(p.x, p.y, std::max(0, p.cx), std::max(0, p.cy));
}

// Zeroing clears both the show flag and the number, so Listed rejects every entry with or without
// the option. The array itself stays allocated and the pointer valid.
void CTraceParamInfo::ClearEntries(STrace_Data& trace) {
  if (trace.paramEntries)
    std::memset(static_cast<void*>(trace.paramEntries), 0, sizeof(TRACE_PARAM_ENTRY) * kTraceParamEntries);
}
