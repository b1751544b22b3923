/*
 * Runs the electronic gear calculator: a tabbed main dialog, the small dialogs that edit one
 * machine record, and the final step that turns record, encoder, unit and step into a fraction.
 * Each tab has its own record in m_machine. The pinion and chain dialogs write into it through a
 * pointer, while the value and gear dialogs work on their own members, which the main dialog fills
 * before DoModal and copies back after IDOK. Either way a record changes only once the entry has
 * passed its range check. SwitchTab sets m_nTab, by which the display, settings and result code
 * pick their record.
 */
#include "editors/gear_calc_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/fw/ddx.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

using namespace mqd9;

namespace {

// A text of the module (or a literal format) with its values.
template <class... Args>
std::string Format(const std::string& format, Args... args) {
  // snprintf cuts the result to 255 characters. Formats can come from string resources, where the
  // compiler cannot check them against the arguments, so a text and its call must be changed
  // together: a double needs an %f kind, an int a %d kind, and a string goes in as c_str().
  char text[256];
  std::snprintf(text, sizeof text, format.c_str(), args...);
  return text;
}
template <class... Args>
std::string FormatId(int text_id, Args... args) {
  return Format(fw::LoadString(text_id), args...);
}

// atof gives 0 for an empty field or text without a leading number, and "12mm" reads as 12. The
// minimums of the fields read this way lie above 0, so an empty field fails the range check.
double TextValue(const fw::CWnd* dlg, int id) { return std::atof(dlg->GetDlgItemText(id).c_str()); }

// The cast holds only for UDN_DELTAPOS, whose NMUPDOWN begins with the plain notification header.
int SpinDelta(fw::NMHDR* hdr) { return reinterpret_cast<fw::NMUPDOWN*>(hdr)->iDelta; }

// What each mechanism tab shows and opens.
struct TabInfo {
  // Resource ids. The button id also decides whether SwitchTab shows the settings group at all.
  int text, bitmap, group, button;  // 0: none
  // The value dialog's settings (title 0: the tab has no value dialog).
  int value_title, value_prompt;
  // Must suit a double. It is null where value_title is 0, and OnSettings does not read it there.
  const char* value_format;
  int value_range;
  // Both limits are allowed values; the step is the change for a spin delta of 1.
  double value_min, value_max, value_step;
  // Places of the settings, gear-2 and gear-1 buttons from the picture's corner.
  fw::CPoint settings, gear2, gear1;
};
// Indexed by mechanism code, so the rows must keep the order of UieAbMechanism. Pinion and chain
// have no value title because OnSettings opens dialogs of their own for them; the table has no
// settings, its travel being fixed at 360 degrees per turn.
constexpr TabInfo kTabs[kUieAbMechanismCount] = {
    {IDS_GEAR_BALL_SCREW, IDB_GEAR_BALL_SCREW, IDS_GEAR_BALL_SCREW_CAPTION, IDS_GEAR_BALL_SCREW_BUTTON,
     IDS_GEAR_BALL_SCREW_CAPTION, IDS_GEAR_SCREW_LEAD_PROMPT, "%.0lf", IDS_GEAR_RANGE_LEAD, 1.0, 1000.0, 1.0,
     {40, 17}, {105, 152}, {105, 190}},
    {IDS_GEAR_RACK_PINION, IDB_GEAR_RACK_PINION, IDS_GEAR_PINION_CAPTION, IDS_GEAR_PINION_BUTTON, 0, 0, nullptr, 0,
     0, 0, 0, {20, 5}, {105, 152}, {105, 190}},
    {IDS_GEAR_CONVEYOR, IDB_GEAR_CONVEYOR, IDS_GEAR_PULLEY_CAPTION, IDS_GEAR_PULLEY_BUTTON,
     IDS_GEAR_CONVEYOR_CAPTION, IDS_GEAR_PULLEY_PROMPT, "%.2lf", IDS_GEAR_RANGE_DIAMETER, 0.01, 1000.0, 0.01,
     {5, 12}, {5, 140}, {115, 190}},
    {IDS_GEAR_CHAIN, IDB_GEAR_CHAIN, IDS_GEAR_CHAIN_CAPTION, IDS_GEAR_CHAIN_BUTTON, 0, 0, nullptr, 0, 0, 0, 0,
     {25, 20}, {25, 120}, {25, 150}},
    {IDS_GEAR_TABLE, IDB_GEAR_TABLE, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, {25, 30}, {10, 170}, {115, 115}},
    {IDS_GEAR_FEED_ROLL, IDB_GEAR_FEED_ROLL, IDS_GEAR_ROLL_CAPTION, IDS_GEAR_ROLL_BUTTON, IDS_GEAR_ROLL_CAPTION,
     IDS_GEAR_ROLL_PROMPT, "%.2lf", IDS_GEAR_RANGE_ROLL, 0.01, 9000.0, 0.01, {20, 12}, {100, 165}, {100, 200}},
};

// Shared by the pinion and chain dialogs; the spins clamp to these limits and OnOK tests against
// them.
constexpr double kDiameterMin = 0.01, kDiameterMax = 9000.0, kDiameterStep = 0.01;
constexpr double kModuleMin = 0.1, kModuleMax = 10.0, kModuleStep = 0.1;
constexpr int kTeethMin = 2, kTeethMax = 100;
// Gear terms run from 1 to 9999. Zero has to stay out: the work teeth are divisors in
// UieAbTravelPerTurn, and zero motor teeth would make the travel 0, by which UieAbPulsesPerUnit
// divides.
constexpr int kGearTeethMax = 9999;
constexpr int kOtherMin = 1, kOtherMax = 40000;

}  // namespace

// ---- CUieValueInputDlg ------------------------------------------------------

CUieValueInputDlg::CUieValueInputDlg(fw::CWnd* parent) : fw::CDialog(IDD_VALUE_INPUT, parent) {
  // Follows the user's typing. Changes that ShowValue makes are skipped, or the rounded text would
  // replace the exact value: with "%.0lf" a 2.6 would come back as 3.
  MapControl(fw::EN_CHANGE, IDC_VALUE_INPUT_EDIT, [this] {
    if (!busy_) m_dValue = TextValue(this, IDC_VALUE_INPUT_EDIT);
  });
  MapNotify(fw::UDN_DELTAPOS, IDC_VALUE_INPUT_SPIN, [this](fw::NMHDR* hdr, fw::LRESULT* result) {
    // With a step of 1 and a maximum of 1000, a delta of 1 takes 20 to 21 and leaves 1000 where it
    // is.
    m_dValue = std::clamp(m_dValue + SpinDelta(hdr) * m_dStep, m_dMin, m_dMax);
    ShowValue();
    *result = 0;
  });
}

bool CUieValueInputDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  // An empty title or prompt falls back to the standard text. The caller has to fill the members
  // before DoModal, as they are shown from here.
  SetWindowText(m_strTitle.empty() ? fw::LoadString(IDS_VALUE_INPUT_CAPTION) : m_strTitle);
  SetDlgItemText(IDC_VALUE_INPUT_PROMPT,
                 m_strPrompt.empty() ? fw::LoadString(IDS_VALUE_INPUT_PROMPT) : m_strPrompt);
  SetDlgItemText(IDC_VALUE_INPUT_RANGE, m_strRange);
  // The position carries no value, only the delta is used. A lower end below the upper one makes
  // the up arrow send a positive delta.
  if (auto* spin = static_cast<fw::CSpinButtonCtrl*>(GetDlgItem(IDC_VALUE_INPUT_SPIN))) spin->SetRange32(-32767, 32767);
  ShowValue();
  return true;
}

void CUieValueInputDlg::ShowValue() {
  busy_ = true;
  // Setting the text raises EN_CHANGE during the call, hence the flag around it.
  SetDlgItemText(IDC_VALUE_INPUT_EDIT, Format(m_strFormat, m_dValue));
  busy_ = false;
}

void CUieValueInputDlg::OnOK() {
  // Written as a negated in-range test so that a NaN, which atof can read from "nan", is refused
  // as well. Returning before the base call keeps the dialog open.
  if (!(m_dValue >= m_dMin && m_dValue <= m_dMax)) {
    srvUieWarnBoxId(IDS_GEAR_OUT_OF_RANGE);
    return;
  }
  fw::CDialog::OnOK();
}

// ---- CUieAbPinionDlg --------------------------------------------------------

CUieAbPinionDlg::CUieAbPinionDlg(fw::CWnd* parent, SUieAbMachine_Data* record)
    : fw::CDialog(IDD_GEAR_PINION, parent), record_(record) {
  // record_ belongs to the caller and must outlive the dialog; it is read in OnInitDialog and
  // written in OnOK.
  MapControl(fw::BN_CLICKED, IDC_GEAR_BY_DIAMETER, [this] { EnableByMode(); });
  MapControl(fw::BN_CLICKED, IDC_GEAR_BY_OTHER, [this] { EnableByMode(); });
  MapNotify(fw::UDN_DELTAPOS, IDC_GEAR_DIAMETER_SPIN, [this](fw::NMHDR* hdr, fw::LRESULT* result) {
    // While the dialog is open the edit's text is the only store of the diameter: it is read,
    // stepped, clamped and written back. "20.00" becomes "20.01", and an empty field stepped up
    // becomes "0.01".
    const double v = TextValue(this, IDC_GEAR_DIAMETER) + SpinDelta(hdr) * kDiameterStep;
    SetDlgItemText(IDC_GEAR_DIAMETER, Format("%.2lf", std::clamp(v, kDiameterMin, kDiameterMax)));
    *result = 0;
  });
  // The module's spin keeps its default (inverted) range, so its delta is
  // subtracted for "up" to raise the module.
  MapNotify(fw::UDN_DELTAPOS, IDC_GEAR_MODULE_SPIN, [this](fw::NMHDR* hdr, fw::LRESULT* result) {
    // A delta of -1 takes "2.0" to "2.1".
    const double v = TextValue(this, IDC_GEAR_MODULE) - SpinDelta(hdr) * kModuleStep;
    SetDlgItemText(IDC_GEAR_MODULE, Format("%.1lf", std::clamp(v, kModuleMin, kModuleMax)));
    *result = 0;
  });
}

bool CUieAbPinionDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  // The spin must be attached before the range and position calls below can reach it.
  teeth_spin_.SubclassDlgItem(IDC_GEAR_TEETH_SPIN, this);
  // Any mode but 1 selects the module and teeth, the same split UieAbBaseTravel makes.
  CheckRadioButton(IDC_GEAR_BY_DIAMETER, IDC_GEAR_BY_OTHER,
                   record_->mode == 1 ? IDC_GEAR_BY_DIAMETER : IDC_GEAR_BY_OTHER);
  SetDlgItemText(IDC_GEAR_DIAMETER, Format("%.2lf", record_->value));
  SetDlgItemText(IDC_GEAR_MODULE, Format("%.1lf", record_->module));
  if (auto* spin = static_cast<fw::CSpinButtonCtrl*>(GetDlgItem(IDC_GEAR_DIAMETER_SPIN))) spin->SetRange32(-32767, 32767);
  // This bounds the arrows; a number typed into the edit is checked in OnOK.
  teeth_spin_.SetRange32(kTeethMin, kTeethMax);
  teeth_spin_.SetPos32(record_->teeth);
  SetDlgItemInt(IDC_GEAR_TEETH, static_cast<fw::UINT>(record_->teeth));
  EnableByMode();
  return true;
}

// Enables the inputs of the chosen mode and greys the others. Greyed fields keep their text, so
// switching back and forth loses nothing.
void CUieAbPinionDlg::EnableByMode() {
  const bool by_diameter = IsDlgButtonChecked(IDC_GEAR_BY_DIAMETER) != 0;
  for (int id : {IDC_GEAR_DIAMETER, IDC_GEAR_DIAMETER_SPIN}) GetDlgItem(id)->EnableWindow(by_diameter);
  for (int id : {IDC_GEAR_MODULE, IDC_GEAR_MODULE_SPIN, IDC_GEAR_TEETH, IDC_GEAR_TEETH_SPIN})
    GetDlgItem(id)->EnableWindow(!by_diameter);
}

void CUieAbPinionDlg::OnOK() {
  const bool by_diameter = IsDlgButtonChecked(IDC_GEAR_BY_DIAMETER) != 0;
  const double diameter = TextValue(this, IDC_GEAR_DIAMETER);
  const double module = TextValue(this, IDC_GEAR_MODULE);
  const int teeth = static_cast<int>(GetDlgItemInt(IDC_GEAR_TEETH));
  // Only the chosen mode's fields are tested, because only they enter the travel.
  const bool ok = by_diameter ? diameter >= kDiameterMin && diameter <= kDiameterMax
                              : module >= kModuleMin && module <= kModuleMax && teeth >= kTeethMin && teeth <= kTeethMax;
  if (!ok) {
    srvUieWarnBoxId(IDS_GEAR_SETTING_OUT_OF_RANGE);
    return;
  }
  record_->mode = by_diameter ? 1 : 0;
  // The fields of both modes are stored, so the other mode's entries show again at the next
  // opening.
  record_->value = diameter;
  record_->module = module;
  record_->teeth = teeth;
  fw::CDialog::OnOK();
}

// ---- CUieAbChainDlg ---------------------------------------------------------

CUieAbChainDlg::CUieAbChainDlg(fw::CWnd* parent, SUieAbMachine_Data* record)
    : fw::CDialog(IDD_GEAR_CHAIN, parent), record_(record) {
  MapControl(fw::BN_CLICKED, IDC_GEAR_BY_DIAMETER, [this] { EnableByMode(); });
  MapControl(fw::BN_CLICKED, IDC_GEAR_BY_OTHER, [this] { EnableByMode(); });
  MapControl(fw::CBN_SELCHANGE, IDC_GEAR_CHAIN_NUMBER, [this] { ShowPitch(); });
  MapNotify(fw::UDN_DELTAPOS, IDC_GEAR_DIAMETER_SPIN, [this](fw::NMHDR* hdr, fw::LRESULT* result) {
    const double v = TextValue(this, IDC_GEAR_DIAMETER) + SpinDelta(hdr) * kDiameterStep;
    SetDlgItemText(IDC_GEAR_DIAMETER, Format("%.2lf", std::clamp(v, kDiameterMin, kDiameterMax)));
    *result = 0;
  });
}

bool CUieAbChainDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  numbers_.SubclassDlgItem(IDC_GEAR_CHAIN_NUMBER, this);
  teeth_spin_.SubclassDlgItem(IDC_GEAR_TEETH_SPIN, this);
  CheckRadioButton(IDC_GEAR_BY_DIAMETER, IDC_GEAR_BY_OTHER,
                   record_->mode == 1 ? IDC_GEAR_BY_DIAMETER : IDC_GEAR_BY_OTHER);
  SetDlgItemText(IDC_GEAR_DIAMETER, Format("%.2lf", record_->value));
  if (auto* spin = static_cast<fw::CSpinButtonCtrl*>(GetDlgItem(IDC_GEAR_DIAMETER_SPIN))) spin->SetRange32(-32767, 32767);
  for (const auto& row : kUieAbChains) {
    // The list index is used directly as an index into kUieAbChains by ShowPitch and OnOK, so the
    // entries must stay in table order; a sorting combo box would pair numbers with wrong pitches.
    const int i = numbers_.AddString(Format("%d", row.number).c_str());
    // A number missing from the table selects nothing: the pitch stays blank and OnOK refuses the
    // number mode until one is chosen.
    if (row.number == record_->chainNumber) numbers_.SetCurSel(i);
  }
  teeth_spin_.SetRange32(kTeethMin, kTeethMax);
  teeth_spin_.SetPos32(record_->teeth);
  SetDlgItemInt(IDC_GEAR_TEETH, static_cast<fw::UINT>(record_->teeth));
  // Selecting by code sends no CBN_SELCHANGE, so the pitch has to be shown by hand.
  ShowPitch();
  EnableByMode();
  return true;
}

void CUieAbChainDlg::EnableByMode() {
  const bool by_diameter = IsDlgButtonChecked(IDC_GEAR_BY_DIAMETER) != 0;
  for (int id : {IDC_GEAR_DIAMETER, IDC_GEAR_DIAMETER_SPIN}) GetDlgItem(id)->EnableWindow(by_diameter);
  for (int id : {IDC_GEAR_CHAIN_NUMBER, IDC_GEAR_TEETH, IDC_GEAR_TEETH_SPIN}) GetDlgItem(id)->EnableWindow(!by_diameter);
}

void CUieAbChainDlg::ShowPitch() {
  // GetCurSel gives -1 when nothing is chosen, and the pitch text is then emptied.
  const int sel = numbers_.GetCurSel();
  SetDlgItemText(IDC_GEAR_CHAIN_PITCH,
                 sel >= 0 && sel < static_cast<int>(std::size(kUieAbChains)) ? FormatId(IDS_GEAR_CHAIN_PITCH, kUieAbChains[sel].pitch)
                                                                             : std::string());
}

void CUieAbChainDlg::OnOK() {
  const bool by_diameter = IsDlgButtonChecked(IDC_GEAR_BY_DIAMETER) != 0;
  const double diameter = TextValue(this, IDC_GEAR_DIAMETER);
  const int sel = numbers_.GetCurSel();
  const bool have_number = sel >= 0 && sel < static_cast<int>(std::size(kUieAbChains));
  const int teeth = static_cast<int>(GetDlgItemInt(IDC_GEAR_TEETH));
  const bool ok = by_diameter ? diameter >= kDiameterMin && diameter <= kDiameterMax
                              : have_number && teeth >= kTeethMin && teeth <= kTeethMax;
  if (!ok) {
    srvUieWarnBoxId(IDS_GEAR_SETTING_OUT_OF_RANGE);
    return;
  }
  record_->mode = by_diameter ? 1 : 0;
  record_->value = diameter;
  // In diameter mode OK is possible without a selection, and the record then keeps its former
  // number.
  if (have_number) record_->chainNumber = kUieAbChains[sel].number;
  // By diameter the pitch does not enter the travel and goes back to the default; the next OK by
  // number takes it from the table again. Number 60 stores 19.05, which with 36 teeth gives 685.8
  // mm per turn.
  record_->chainPitch = by_diameter || !have_number ? 12.7 : kUieAbChains[sel].pitch;
  record_->teeth = teeth;
  fw::CDialog::OnOK();
}

// ---- CUieGearRatioDlg -------------------------------------------------------

CUieGearRatioDlg::CUieGearRatioDlg(fw::CWnd* parent, int stage) : fw::CDialog(IDD_GEAR_RATIO, parent), stage_(stage) {}

bool CUieGearRatioDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  const std::string number = std::to_string(stage_);
  // The caption and prompt of the dialog template are themselves formats with a place for the
  // stage number, passed as text. They are replaced by their filled form, so this can be done only
  // once per window.
  SetWindowText(Format(GetWindowText(), number.c_str()));
  SetDlgItemText(IDC_GEAR_RATIO_PROMPT, Format(GetDlgItemText(IDC_GEAR_RATIO_PROMPT), number.c_str()));
  motor_spin_.SubclassDlgItem(IDC_GEAR_RATIO_MOTOR_SPIN, this);
  work_spin_.SubclassDlgItem(IDC_GEAR_RATIO_WORK_SPIN, this);
  // The range comes before the position because the control cuts a position to its current range:
  // under the default 0 to 100, a count of 500 would become 100.
  motor_spin_.SetRange32(1, kGearTeethMax);
  work_spin_.SetRange32(1, kGearTeethMax);
  motor_spin_.SetPos32(static_cast<int>(m_nMotor));
  work_spin_.SetPos32(static_cast<int>(m_nWork));
  SetDlgItemInt(IDC_GEAR_RATIO_MOTOR, m_nMotor, false);
  SetDlgItemInt(IDC_GEAR_RATIO_WORK, m_nWork, false);
  return true;
}

void CUieGearRatioDlg::OnOK() {
  bool motor_ok = false, work_ok = false;
  // Read as unsigned, so a minus sign counts as unreadable. The flag tells unreadable text from a
  // number.
  const fw::UINT motor = GetDlgItemInt(IDC_GEAR_RATIO_MOTOR, &motor_ok, false);
  const fw::UINT work = GetDlgItemInt(IDC_GEAR_RATIO_WORK, &work_ok, false);
  if (!motor_ok || !work_ok || motor == 0 || work == 0 || motor > kGearTeethMax || work > kGearTeethMax) {
    srvUieWarnBoxId(IDS_GEAR_OUT_OF_RANGE);
    return;
  }
  // Changed only after the check, so the caller's values survive a refused entry.
  m_nMotor = motor;
  m_nWork = work;
  fw::CDialog::OnOK();
}

// ---- CUieAbPicture ----------------------------------------------------------

void CUieAbPicture::OnPaint() {
  // Created before the early return on purpose: it validates the window's update region, without
  // which Windows would go on sending paint messages.
  fw::CPaintDC dc(this);
  const fw::CRect r = GetClientRect();
  // There is nothing to draw before SwitchTab has set a bitmap, or when the bitmap has no data.
  if (!m_pBitmap || !m_pBitmap->Data()) return;
  const fw::CSize size = m_pBitmap->GetBitmapDimension();
  // The whole bitmap goes into the client area less one pixel on each side.
  dc.DrawBitmap(fw::CRect(1, 1, r.right - 1, r.bottom - 1), m_pBitmap->Data(), fw::CRect(0, 0, size.cx, size.cy));
}

// ---- CUieAbBaseDlg ----------------------------------------------------------

CUieAbBaseDlg::CUieAbBaseDlg(fw::CWnd* parent) : fw::CDialog(IDD_GEAR_CALC, parent) {
  // Relies on the ids of the encoder buttons forming one unbroken range.
  MapControlRange(fw::BN_CLICKED, IDC_GEAR_ENC16, IDC_GEAR_ENC_OTHER, [this](fw::UINT) { EnableOther(); });
  MapNotify(fw::UDN_DELTAPOS, IDC_GEAR_ENC_SPIN, [this](fw::NMHDR* hdr, fw::LRESULT* result) {
    // The number lives in the edit and the spin supplies only the change: 2000 with a delta of -1
    // becomes 1999.
    const int v = static_cast<int>(GetDlgItemInt(IDC_GEAR_ENC_VALUE)) + SpinDelta(hdr);
    SetDlgItemInt(IDC_GEAR_ENC_VALUE, static_cast<fw::UINT>(std::clamp(v, kOtherMin, kOtherMax)));
    *result = 0;
  });
  MapNotify(fw::TCN_SELCHANGE, IDC_GEAR_TABS, [this](fw::NMHDR*, fw::LRESULT* result) {
    // TCN_SELCHANGE arrives after the selection has moved, so this is already the new tab.
    SwitchTab(m_tab.GetCurSel());
    *result = 0;
  });
  MapCommand(IDC_GEAR_SETTINGS, [this] { OnSettings(); });
  MapCommand(IDC_GEAR_GEAR1, [this] { OnGear(1); });
  MapCommand(IDC_GEAR_GEAR2, [this] { OnGear(2); });
}

void CUieAbBaseDlg::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  // OnInitDialog uses these three members right after its base call, so they must be attached by
  // then.
  fw::DDX_Control(dx, IDC_GEAR_TABS, m_tab);
  fw::DDX_Control(dx, IDC_GEAR_ENC_SPIN, m_spin);
  fw::DDX_Control(dx, IDC_GEAR_PICTURE, m_picture);
}

bool CUieAbBaseDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  // Inserted in code order, so that a tab's index is also its mechanism code and the index into
  // kTabs and m_machine.
  for (int t = 0; t < kUieAbMechanismCount; ++t) m_tab.InsertItem(t, fw::LoadString(kTabs[t].text).c_str());
  // Encoder codes are offsets from the first button's id, so code 4 (24 bits) checks
  // IDC_GEAR_ENC16 + 4. OnOK reverses this, and the units and steps work alike.
  CheckRadioButton(IDC_GEAR_ENC16, IDC_GEAR_ENC_OTHER, IDC_GEAR_ENC16 + m_result.encoder);
  SetDlgItemText(IDC_GEAR_ENC_VALUE, "2000");
  m_spin.SetRange32(1, 32767);
  m_spin.SetPos32(16383);
  EnableOther();
  // Must precede SwitchTab, which checks this button when no unit is checked yet.
  m_nLastUnit = IDC_GEAR_UNIT_MM + m_result.unit;
  CheckRadioButton(IDC_GEAR_STEP_1, IDC_GEAR_STEP_LAST, IDC_GEAR_STEP_1 + m_result.step);
  m_tab.SetCurSel(m_result.tab);
  // SetCurSel sends no TCN_SELCHANGE, so the page is filled by a direct call.
  SwitchTab(m_result.tab);
  return true;
}

void CUieAbBaseDlg::EnableOther() {
  GetDlgItem(IDC_GEAR_ENC_VALUE)->EnableWindow(IsDlgButtonChecked(IDC_GEAR_ENC_OTHER) != 0);
}

void CUieAbBaseDlg::SwitchTab(int tab) {
  // GetCurSel gives -1 without a selection. Leaving here keeps m_nTab at its former value, and so
  // a bad index out of the arrays it selects from.
  if (tab < 0 || tab >= kUieAbMechanismCount) return;
  m_nTab = tab;
  // The table turns in degrees; every other mechanism travels in mm, m or
  // inch, the one last chosen (also before a visit to the table).
  const bool table = tab == kUieAbTable;
  const int unit = GetCheckedRadioButton(IDC_GEAR_UNIT_MM, IDC_GEAR_UNIT_DEG);
  // The degree button, and 0 for none checked, fail this test. Inch on the ball screw thus
  // survives a visit to the table and is checked again on the chain tab.
  if (unit >= IDC_GEAR_UNIT_MM && unit <= IDC_GEAR_UNIT_INCH) m_nLastUnit = unit;
  for (int id = IDC_GEAR_UNIT_MM; id <= IDC_GEAR_UNIT_INCH; ++id) GetDlgItem(id)->EnableWindow(!table);
  GetDlgItem(IDC_GEAR_UNIT_DEG)->EnableWindow(table);
  if (table) {
    CheckRadioButton(IDC_GEAR_UNIT_MM, IDC_GEAR_UNIT_DEG, IDC_GEAR_UNIT_DEG);
  } else {
    CheckRadioButton(IDC_GEAR_UNIT_MM, IDC_GEAR_UNIT_DEG, m_nLastUnit);
  }

  const TabInfo& info = kTabs[tab];
  // Loaded at the first visit and kept; while there is no data, each further visit tries again.
  if (!m_bitmaps[tab].Data()) m_bitmaps[tab].LoadBitmap(static_cast<fw::UINT>(info.bitmap));
  // The picture only points into m_bitmaps, so that array must live as long as the picture can
  // paint.
  m_picture.m_pBitmap = &m_bitmaps[tab];
  m_picture.Invalidate();

  // Only the table has no button id, so its settings group is hidden. The two gear buttons stay,
  // since both stages count for every mechanism.
  const int shown = info.button ? fw::SW_SHOW : fw::SW_HIDE;
  for (int id : {IDC_GEAR_GROUP, IDC_GEAR_SETTINGS, IDC_GEAR_LINE1, IDC_GEAR_LINE2}) GetDlgItem(id)->ShowWindow(shown);
  if (info.button) {
    SetDlgItemText(IDC_GEAR_GROUP, fw::LoadString(info.group));
    SetDlgItemText(IDC_GEAR_SETTINGS, fw::LoadString(info.button));
  }
  WriteLines();

  fw::CRect frame;
  // Window rectangles come in screen coordinates but MoveWindow takes the dialog's own, so the
  // frame is converted. With the picture at (10, 20), the ball screw's settings button lands at
  // (50, 37).
  m_picture.GetWindowRect(&frame);
  ScreenToClient(&frame);
  const std::pair<int, fw::CPoint> places[] = {
      {IDC_GEAR_SETTINGS, info.settings}, {IDC_GEAR_GEAR2, info.gear2}, {IDC_GEAR_GEAR1, info.gear1}};
  for (const auto& [id, at] : places) {
    fw::CWnd* button = GetDlgItem(id);
    fw::CRect r;
    button->GetWindowRect(&r);
    // Only the button's width and height are used, which are the same in both coordinate systems,
    // so its rectangle needs no conversion.
    button->MoveWindow(frame.left + at.x, frame.top + at.y, r.Width(), r.Height());
  }
}

void CUieAbBaseDlg::WriteLines() {
  const SUieAbMachine_Data& m = m_machine[m_nTab];
  // Both start empty, so a line the mechanism does not use is cleared instead of keeping the
  // previous tab's text.
  std::string line1, line2;
  switch (m_nTab) {
    case kUieAbBallScrew: line1 = FormatId(IDS_GEAR_SCREW_LEAD, m.value); break;
    case kUieAbRackPinion:
      if (m.mode == 1) {
        line1 = FormatId(IDS_GEAR_PINION_DIAMETER, m.value);
      } else {
        line1 = FormatId(IDS_GEAR_PINION_MODULE, m.module);
        line2 = FormatId(IDS_GEAR_PINION_TEETH, m.teeth);
      }
      break;
    case kUieAbConveyor: line1 = FormatId(IDS_GEAR_PULLEY_DIAMETER, m.value); break;
    case kUieAbChain:
      if (m.mode == 1) {
        line1 = FormatId(IDS_GEAR_CHAIN_DIAMETER, m.value);
      } else {
        line1 = FormatId(IDS_GEAR_CHAIN_NUMBER, m.chainNumber);
        line2 = FormatId(IDS_GEAR_CHAIN_TEETH, m.teeth);
      }
      break;
    case kUieAbFeedRoll: line1 = FormatId(IDS_GEAR_ROLL_DIAMETER, m.value); break;
    default: break;
  }
  SetDlgItemText(IDC_GEAR_LINE1, line1);
  SetDlgItemText(IDC_GEAR_LINE2, line2);
  SetDlgItemText(IDC_GEAR_GEAR1_LINE, FormatId(IDS_GEAR_RATIO, m.gear1Motor, m.gear1Work));
  SetDlgItemText(IDC_GEAR_GEAR2_LINE, FormatId(IDS_GEAR_RATIO, m.gear2Motor, m.gear2Work));
}

void CUieAbBaseDlg::OnSettings() {
  SUieAbMachine_Data& m = m_machine[m_nTab];
  const TabInfo& info = kTabs[m_nTab];
  // Stays false after a cancel and on the table tab, which matches none of the branches.
  bool changed = false;
  if (m_nTab == kUieAbRackPinion) {
    CUieAbPinionDlg dlg(this, &m);
    changed = dlg.DoModal() == fw::IDOK;
  } else if (m_nTab == kUieAbChain) {
    CUieAbChainDlg dlg(this, &m);
    changed = dlg.DoModal() == fw::IDOK;
  } else if (info.value_title) {
    CUieValueInputDlg dlg(this);
    dlg.m_strTitle = fw::LoadString(info.value_title);
    dlg.m_strPrompt = fw::LoadString(info.value_prompt);
    dlg.m_strFormat = info.value_format;
    dlg.m_strRange = fw::LoadString(info.value_range);
    dlg.m_dMin = info.value_min;
    dlg.m_dMax = info.value_max;
    dlg.m_dStep = info.value_step;
    // A copy: the dialog changes it with each keystroke, and the record takes it over only after
    // IDOK.
    dlg.m_dValue = m.value;
    if (dlg.DoModal() == fw::IDOK) {
      m.value = dlg.m_dValue;
      changed = true;
    }
  }
  if (changed) WriteLines();
}

void CUieAbBaseDlg::OnGear(int stage) {
  SUieAbMachine_Data& m = m_machine[m_nTab];
  // References, so that an accepted pair goes straight back to the stage it came from. Any stage
  // but 1 means the second.
  std::int32_t& motor = stage == 1 ? m.gear1Motor : m.gear2Motor;
  std::int32_t& work = stage == 1 ? m.gear1Work : m.gear2Work;
  CUieGearRatioDlg dlg(this, stage);
  dlg.m_nMotor = static_cast<std::uint32_t>(motor);
  dlg.m_nWork = static_cast<std::uint32_t>(work);
  if (dlg.DoModal() != fw::IDOK) return;
  motor = static_cast<std::int32_t>(dlg.m_nMotor);
  work = static_cast<std::int32_t>(dlg.m_nWork);
  WriteLines();
}

void CUieAbBaseDlg::OnOK() {
  // Cleared so that a group with no button checked gives code 0 and not an old choice. This
  // happens before the result is known, so m_result holds a finished result only after IDOK.
  m_result.numerator = m_result.denominator = m_result.step = m_result.unit = m_result.encoder = 0;
  m_result.tab = m_nTab;

  const int encoder = GetCheckedRadioButton(IDC_GEAR_ENC16, IDC_GEAR_ENC_OTHER);
  if (encoder) m_result.encoder = encoder - IDC_GEAR_ENC16;
  m_result.baseValue = static_cast<std::int32_t>(GetDlgItemInt(IDC_GEAR_ENC_VALUE));
  const int unit = GetCheckedRadioButton(IDC_GEAR_UNIT_MM, IDC_GEAR_UNIT_DEG);
  const int unit_code = unit ? unit - IDC_GEAR_UNIT_MM : kUieAbUnitMm;
  // Degrees enter the calculation but are not remembered, because the table tab selects them by
  // itself; the stored unit is then 0, mm.
  if (unit_code != kUieAbUnitDeg) m_result.unit = unit_code;
  const int step = GetCheckedRadioButton(IDC_GEAR_STEP_1, IDC_GEAR_STEP_LAST);
  // With no step checked, -1 makes UieAbStepSize take 0.01.
  const int step_code = step ? step - IDC_GEAR_STEP_1 : -1;
  if (step) m_result.step = step_code;

  // For a 20 mm lead, 1:1 gears, 24 bits, mm and step 0.001, e = 0.001 x 16777216 / 20 = 838.8608,
  // which comes out as 524288/625.
  const double e = UieAbPulsesPerUnit(m_nTab, m_machine[m_nTab], m_result.encoder, m_result.baseValue, unit_code,
                                      step_code);
  UieAbGearFraction(e, &m_result.numerator, &m_result.denominator);
  // A term is 0 when e is too small or too large for the search limits; an e of 0, as from an
  // "other" encoder value of 0, ends here too. The dialog stays open for another try.
  if (m_result.numerator == 0 || m_result.denominator == 0) {
    MessageBox(fw::LoadString(IDS_GEAR_RESULT_OUT_OF_RANGE).c_str(), fw::LoadString(IDS_GEAR_CAPTION).c_str(),
               fw::MB_OK | fw::MB_ICONWARNING);
    return;
  }
  EndDialog(fw::IDOK);
}
