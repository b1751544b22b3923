/*
 * Implements the pages and the dialog that the trace windows share, plus three helpers for their
 * setting pages. Colour edits run from a button through a modal dialog into the view's colour
 * table; the view then applies the entry to its graph, saves it and redraws. Readout pages keep no
 * cursor state beyond their list selections: a choice goes to the view, which passes it back to
 * the pages. The comment dialog writes straight into the window's shared trace state when OK is
 * pressed. A page asks for its view on every use, and without a view the action does nothing.
 */
#include "traces/trace_pages.h"

#include <algorithm>
#include <cstdlib>

#include "platform/fw/ddx.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "trace/trace_line_color_dlg.h"
#include "traces/trace_state.h"
#include "traces/trace_view_base.h"

// ---- The colour page

CTraceColourPage::CTraceColourPage(fw::UINT template_id, const STraceColourPageIds& ids)
    : fw::CDialog(template_id), ids_(ids) {}

// The list is filled in channel order, so a selection index serves directly as the index into the
// colour table. CheckRadioButton clears the whole id range from its first to its second argument,
// so each pair of radio ids must be ascending with no foreign button between them.
bool CTraceColourPage::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  if (auto* channels = dynamic_cast<fw::CComboBox*>(GetDlgItem(ids_.channel))) {
    channels->ResetContent();
    for (const std::string& item : TraceChannelItems(kTraceChannelRows, false)) channels->AddString(item.c_str());
    channels->SetCurSel(0);
  }
  CheckRadioButton(ids_.yGrid, ids_.xGrid, ids_.yGrid);
  CheckRadioButton(ids_.cursorA, ids_.cursorB, ids_.cursorA);
  return true;
}

// The button ids are known only at run time, so they are compared here one by one. Whatever is not
// a click on one of these five buttons goes on to the base class.
bool CTraceColourPage::OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) {
  if (fw::HIWORD(wparam) == fw::BN_CLICKED) {
    const int id = fw::LOWORD(wparam);
    if (id == ids_.channelLine) return OnChannelLine(), true;
    if (id == ids_.gridLine) return OnGridLine(), true;
    if (id == ids_.cursorLine) return OnCursorLine(), true;
    if (id == ids_.back) return OnBackground(), true;
    if (id == ids_.defaults) return OnDefault(), true;
  }
  return fw::CDialog::OnCommand(wparam, lparam);
}

// Gives -1 both for a missing list and for an empty selection, so callers must check the range
// before indexing.
int CTraceColourPage::SelectedChannel() const {
  auto* channels = dynamic_cast<fw::CComboBox*>(GetDlgItem(ids_.channel));
  return channels ? channels->GetCurSel() : -1;
}

// The dialog works on a local copy, so Cancel leaves the entry exactly as it was. That copy must
// outlive the dialog, which holds its address. The colour is unsigned in the table and signed in
// the dialog's style, hence the casts in both directions.
bool CTraceColourPage::EditStyle(TRACE_LINE_STYLE_ENTRY& entry) {
  TRACE_LINE_STYLE style;
  style.colour = static_cast<std::int32_t>(entry.color);
  style.kind = entry.kind;
  style.thickness = entry.thickness;
  auto* dialog = new CTraceLineColorDlg(this, &style);
  const bool ok = dialog->DoModal() == fw::IDOK;
  delete dialog;
  if (!ok) return false;
  entry.color = static_cast<std::uint32_t>(style.colour);
  entry.kind = style.kind;
  entry.thickness = style.thickness;
  return true;
}

void CTraceColourPage::OnChannelLine() {
  ITraceColourView* v = ColourView();
  const int channel = SelectedChannel();
  // This check must come before EditStyle, because the channel indexes the table directly; -1 from
  // an empty selection ends here.
  if (!v || channel < 0 || channel >= kTraceChannelRows) return;
  if (!EditStyle(v->Colours().channel[channel])) return;
  v->ApplyChannelStyle(channel);
  v->SaveChannelStyle(channel);
  v->RefreshGraph();
}

// A grid or cursor entry of the table with its view's apply and save.
struct STraceColourEntry {
  // Pointers to members let a single routine serve all four entries: one picks the field in the
  // table, the other two pick the matching view calls. The three must belong to the same entry,
  // otherwise an edit would change one style and apply or save another.
  TRACE_LINE_STYLE_ENTRY STraceColours::*entry;
  void (ITraceColourView::*apply)();
  void (ITraceColourView::*save)();
};

namespace {
constexpr STraceColourEntry kYGrid{&STraceColours::yGrid, &ITraceColourView::ApplyYGridStyle,
                                   &ITraceColourView::SaveYGridStyle};
constexpr STraceColourEntry kXGrid{&STraceColours::xGrid, &ITraceColourView::ApplyXGridStyle,
                                   &ITraceColourView::SaveXGridStyle};
constexpr STraceColourEntry kCursorA{&STraceColours::cursorA, &ITraceColourView::ApplyCursorAStyle,
                                     &ITraceColourView::SaveCursorAStyle};
constexpr STraceColourEntry kCursorB{&STraceColours::cursorB, &ITraceColourView::ApplyCursorBStyle,
                                     &ITraceColourView::SaveCursorBStyle};
}  // namespace

// The new style is already in the table when apply and save run, as neither takes the style as an
// argument. The short-circuit keeps the table from being touched without a view.
void CTraceColourPage::EditEntry(const STraceColourEntry& e) {
  ITraceColourView* v = ColourView();
  if (!v || !EditStyle(v->Colours().*e.entry)) return;
  (v->*e.apply)();
  (v->*e.save)();
  v->RefreshGraph();
}

// "横線" is the horizontal lines, the Y grid.
void CTraceColourPage::OnGridLine() { EditEntry(IsDlgButtonChecked(ids_.yGrid) ? kYGrid : kXGrid); }

// Cursor B is the fallback: it is edited whenever the A button is not checked.
void CTraceColourPage::OnCursorLine() { EditEntry(IsDlgButtonChecked(ids_.cursorA) ? kCursorA : kCursorB); }

void CTraceColourPage::OnBackground() {
  ITraceColourView* v = ColourView();
  if (!v) return;
  auto* dialog = new fw::CColorDialog(v->Colours().back, 0, this);
  const bool ok = dialog->DoModal() == fw::IDOK;
  // The colour has to be fetched before the dialog is deleted; it is used only after OK.
  const fw::COLORREF colour = dialog->GetColor();
  delete dialog;
  if (!ok) return;
  // SaveBackColor takes no colour, so the table must hold the new one before it is called.
  v->Colours().back = colour;
  v->SetGraphBackColor(colour);
  v->RefreshGraph();
  v->SaveBackColor();
}

void CTraceColourPage::OnDefault() {
  ITraceColourView* v = ColourView();
  if (!v) return;
  const std::string caption = fw::LoadString(mqd9::IDS_FFT_COLOUR_CAPTION);
  if (fw::ShowMessageBox(m_hWnd, fw::LoadString(mqd9::IDS_FFT_COLOUR_RESET_ASK), caption.c_str(),
                         fw::MB_YESNO | fw::MB_ICONQUESTION, 0) != fw::IDYES)
    return;
  // A reference into the view's own table, so each assignment below changes what the following
  // apply and save calls work with. Keep every copy ahead of its two calls.
  STraceColours& k = v->Colours();
  const STraceColours& d = TraceDefaultButtonColours();
  k.back = d.back;
  v->SaveBackColor();
  for (int ch = 0; ch < kTraceChannelRows; ++ch) {
    k.channel[ch] = d.channel[ch];
    v->ApplyChannelStyle(ch);
    v->SaveChannelStyle(ch);
  }
  k.xGrid = d.xGrid;
  v->ApplyXGridStyle();
  v->SaveXGridStyle();
  k.yGrid = d.yGrid;
  v->ApplyYGridStyle();
  v->SaveYGridStyle();
  k.cursorA = d.cursorA;
  v->ApplyCursorAStyle();
  v->SaveCursorAStyle();
  k.cursorB = d.cursorB;
  v->ApplyCursorBStyle();
  v->SaveCursorBStyle();
  // The background was saved first but reaches the graph only here, so that the single refresh
  // afterwards shows the whole palette at once.
  v->SetGraphBackColor(k.back);
  v->RefreshGraph();
}

// ---- The comment

CTraceComment::CTraceComment(fw::UINT template_id, int edit_id, STrace_Data& trace, fw::CWnd* parent)
    : fw::CDialog(template_id, parent), edit_id_(edit_id), trace_(trace) {}

bool CTraceComment::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  if (auto* edit = dynamic_cast<fw::CEdit*>(GetDlgItem(edit_id_))) {
    edit->SetLimitText(kMaxChars);
    // A longer comment read from a file is shown as far as the edit holds it.
    const std::string& text = trace_.comment;
    edit->SetWindowText(text.size() > static_cast<std::size_t>(kMaxChars) ? text.substr(0, kMaxChars) : text);
  }
  ArrangeControls();
  return true;
}

// The length is cut again here, so the stored comment keeps to the limit whatever the edit
// returns. The comparison with the old comment must come before the move, or no change would be
// noticed. A trace without samples takes the comment but is not marked unsaved.
void CTraceComment::OnOK() {
  std::string text = GetDlgItemText(edit_id_);
  if (text.size() > static_cast<std::size_t>(kMaxChars)) text.resize(kMaxChars);
  // An edited comment is unsaved work: closing the window asks, as after a recording.
  if (text != trace_.comment && trace_.header.data_count != 0) trace_.completedRead = 1;
  trace_.comment = std::move(text);
  fw::CDialog::OnOK();
}

void CTraceComment::OnSize(fw::UINT type, int cx, int cy) {
  fw::CDialog::OnSize(type, cx, cy);
  ArrangeControls();
}

fw::LRESULT CTraceComment::OnNcHitTest(fw::CPoint pt) {
  ArrangeControls();
  return fw::CDialog::OnNcHitTest(pt);
}

void CTraceComment::ArrangeControls() {
  fw::CWnd* edit = GetDlgItem(edit_id_);
  fw::CWnd* ok = GetDlgItem(fw::IDOK);
  fw::CWnd* cancel = GetDlgItem(fw::IDCANCEL);
  // A size message can arrive before the controls exist, so nothing is moved until all three are
  // there.
  if (!edit || !ok || !cancel) return;
  fw::CRect client, ok_rect, cancel_rect;
  GetClientRect(&client);
  // Window rectangles are in screen coordinates, but only their widths and heights are used, so no
  // conversion is needed.
  ok->GetWindowRect(&ok_rect);
  cancel->GetWindowRect(&cancel_rect);
  // With a client area of 400 x 300, Cancel at 80 x 25 and OK 90 wide, top is 275, Cancel starts
  // at 320, OK at 220, and the edit gets 400 x 275.
  const int top = client.Height() - cancel_rect.Height();
  const int cancel_left = client.Width() - cancel_rect.Width();
  cancel->MoveWindow(cancel_left, top, cancel_rect.Width(), cancel_rect.Height());
  ok->MoveWindow(cancel_left - 10 - ok_rect.Width(), top, ok_rect.Width(), cancel_rect.Height());
  edit->MoveWindow(0, 0, client.Width(), top > 0 ? top : 0);
}

// ---- What both readout pages share

namespace g = ocx::graph;

CTraceReadoutPage::CTraceReadoutPage(fw::UINT template_id, const STraceReadoutPageIds& ids,
                                     const STraceWindow& window)
    : fw::CDialog(template_id), ids_(ids), window_(window) {}

// Attaches the list members to their controls. Until this has run their m_hWnd is null, which is
// why the selection getters test it and answer -1.
void CTraceReadoutPage::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  fw::DDX_Control(dx, ids_.kind, m_cmbKind);
  fw::DDX_Control(dx, ids_.moved, m_cmbMoved);
  fw::DDX_Control(dx, ids_.channel, m_cmbChannel);
}

bool CTraceReadoutPage::OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) {
  const int id = fw::LOWORD(wparam), code = fw::HIWORD(wparam);
  // While the notification lockout names this page, a selection change is not treated as the
  // user's choice and goes to the base class instead.
  if (code == fw::CBN_SELCHANGE && fw::NotificationLockout() != m_hWnd) {
    if (id == ids_.kind) return OnSelchangeCursorKind(), true;
    if (id == ids_.moved) return OnSelchangeMovedCursor(), true;
    if (id == ids_.channel) return OnSelchangeChannel(), true;
  }
  return fw::CDialog::OnCommand(wparam, lparam);
}

int CTraceReadoutPage::CursorKind() const { return m_cmbKind.m_hWnd ? m_cmbKind.GetCurSel() : -1; }
int CTraceReadoutPage::MovedCursor() const { return m_cmbMoved.m_hWnd ? m_cmbMoved.GetCurSel() : -1; }
int CTraceReadoutPage::Channel() const { return m_cmbChannel.m_hWnd ? m_cmbChannel.GetCurSel() : -1; }
bool CTraceReadoutPage::KindListEnabled() const { return m_cmbKind.m_hWnd && m_cmbKind.IsWindowEnabled(); }

void CTraceReadoutPage::ClearValues() {
  for (int id : {ids_.valueA, ids_.valueB, ids_.valueBA, ids_.mean, ids_.rms, ids_.timeA, ids_.timeB, ids_.timeBA})
    SetField(id, {});
}

// Leaves the cursor values, the mean and the RMS standing, unlike ClearValues.
void CTraceReadoutPage::ClearTimes() {
  for (int id : {ids_.timeA, ids_.timeB, ids_.timeBA}) SetField(id, {});
}

void CTraceReadoutPage::BlankPage() {
  SetField(ids_.name, {});
  SetField(ids_.unit, {});
  ClearValues();
  // Pointers are needed here because the list members themselves are to be changed. A list not yet
  // attached is skipped.
  for (fw::CComboBox* list : {&m_cmbKind, &m_cmbMoved, &m_cmbChannel}) {
    if (!list->m_hWnd) continue;
    list->SetCurSel(-1);
    list->EnableWindow(false);
  }
}

void CTraceReadoutPage::SelectMovedOfKind(int kind) {
  m_cmbMoved.SetCurSel(TraceMovedOfKind(kind));
  m_cmbMoved.EnableWindow(TraceMovedChoosable(kind));
}

void CTraceReadoutPage::FillChannels(int count, int entry) {
  m_cmbChannel.ResetContent();
  for (const std::string& item : TraceChannelItems(count, true)) m_cmbChannel.AddString(item.c_str());
  // With 5 channels, entry 3 selects 3 and entry 7 falls back to 0; with no channels the selection
  // is cleared with -1.
  m_cmbChannel.SetCurSel(entry >= 0 && entry < count ? entry : count > 0 ? 0 : -1);
}

// The page does not apply the choice itself: it passes itself along, and the view calls back into
// it and the other pages.
void CTraceReadoutPage::OnSelchangeCursorKind() {
  if (CTraceViewBase* v = HostView()) v->CursorKindChosen(*this, CursorKind());
}

void CTraceReadoutPage::OnSelchangeMovedCursor() {
  if (CTraceViewBase* v = HostView()) v->MovedCursorChosen(*this, MovedCursor());
}

// The colour is read from the table at each call, so the cursor takes the style as it stands then.
// Cursor B is left alone.
void CTraceReadoutPage::ShowVCursorA() {
  if (CTraceViewBase* v = HostView()) {
    v->GSet(g::kVCursorShownA, fw::Variant(true));
    v->GSet(g::kVCursorColorA, fw::Variant(static_cast<std::int32_t>(v->Colours().cursorA.color)));
  }
}

void CTraceReadoutPage::ShowVCursorB() {
  if (CTraceViewBase* v = HostView()) {
    v->GSet(g::kVCursorShownB, fw::Variant(true));
    v->GSet(g::kVCursorColorB, fw::Variant(static_cast<std::int32_t>(v->Colours().cursorB.color)));
  }
}

// Unlike the vertical cursors, a horizontal one is also placed by a call to the graph, after it
// has been shown and coloured.
void CTraceReadoutPage::ShowHCursorA() {
  if (CTraceViewBase* v = HostView()) {
    v->GSet(g::kHCursorShownA, fw::Variant(true));
    v->GSet(g::kHCursorColorA, fw::Variant(static_cast<std::int32_t>(v->Colours().cursorA.color)));
    v->GCall(g::kPlaceHCursorA, {fw::Variant(std::int32_t{-1}), fw::Variant(std::int32_t{0})});
  }
}

void CTraceReadoutPage::ShowHCursorB() {
  if (CTraceViewBase* v = HostView()) {
    v->GSet(g::kHCursorShownB, fw::Variant(true));
    v->GSet(g::kHCursorColorB, fw::Variant(static_cast<std::int32_t>(v->Colours().cursorB.color)));
    v->GCall(g::kPlaceHCursorB, {fw::Variant(std::int32_t{-1}), fw::Variant(std::int32_t{0})});
  }
}

// ---- What both monitor-setting pages do alike

void TraceFillCombo(fw::CDialog& page, int id, const char* const* items, int count, int selected, int fallback) {
  auto* list = dynamic_cast<fw::CComboBox*>(page.GetDlgItem(id));
  if (!list) return;
  list->ResetContent();
  for (int i = 0; i < count; ++i) list->AddString(items[i]);
  // The fallback is not checked against the count, so callers must pass a valid index, or -1 for
  // no selection.
  list->SetCurSel(selected >= 0 && selected < count ? selected : fallback);
}

// The row count is limited to the size of the channel table, so a negative count changes nothing.
// If channels 0 and 1 are analogue and channel 2 is digital, they get positions 1, 2 and 6.
void TraceResetPositions(TRACE_CHANNEL_CONFIG& config, int rows) {
  for (int i = 0; i < std::clamp(rows, 0, kTraceChannelRows); ++i)
    config.position[i] = static_cast<std::int16_t>(config.kind[i] == kTraceChannelDigital ? 2 * i + 2 : i + 1);
}

// strtod stops at the first character that is not part of the number, and the whole remainder is
// the unit. For 2000 samples "1ms" gives 2 s and "500μs" gives 1 s. Even a space before "ms" would
// lead to the microsecond branch; a text without a number gives 0.
double TraceMeasuringSeconds(const std::string& sampling, long samples) {
  char* end = nullptr;
  const double number = std::strtod(sampling.c_str(), &end);
  const std::string unit = end ? std::string(end) : std::string();
  return unit == "ms" ? number * static_cast<double>(samples) / 1000 : number * static_cast<double>(samples) / 1000000;
}
