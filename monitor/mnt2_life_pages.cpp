// The warning page (battery warning, life forecasts of the main-circuit
// capacitor and the cooling fan) and the automatic damping page (the learning
// of the anti-resonance frequency), both polled every 5 seconds.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "link/amplifier/session.h"
#include "link/core/bcd.h"
#include "link/core/commands.h"
#include "link/core/generic_access.h"
#include "monitor/mnt2_pages.h"
#include "resources/mqd9/ids.h"

namespace {

constexpr int kWarningAnswer = qli_rec::kOpStateSize, kDampingAnswer = 12;
// The answer header is followed by one fixed-size value per life parameter; ReadLife picks them
// out at offsets 2, 8, 14 and 20.
constexpr int kLifeAnswer = qli_rec::kAnswerData + qli_req::kLifeHoursCount * qli_rec::kParamValueSize;
constexpr fw::COLORREF kRed = fw::RGB(255, 0, 0), kBlack = fw::RGB(0, 0, 0);

// A life value in whole hours (0 when it does not decode).
std::int64_t Hours(const std::uint8_t* bcd) {
  double v = 0;
  if (srvPrd_Bcd_to_Double(bcd, 10, v) != 0) return 0;
  // The fraction is dropped, not rounded: 1234.9 becomes 1234.
  return static_cast<std::int64_t>(std::trunc(v));
}

std::string Decimal(std::int64_t v) {
  // The longest 64-bit value takes 20 characters with its sign, so 24 bytes hold it and the
  // terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
  return text;
}

}  // namespace

// ---- Warning page -----------------------------------------------------------------------

CMnt2Warning::CMnt2Warning() : CMnt2Page(mqd9::IDD_MNT2_WARNING, kMnt2TimerLife) {}

CMnt2Warning::~CMnt2Warning() { CloseLink(); }

bool CMnt2Warning::OnInitDialog() {
  fw::CPropertyPage::OnInitDialog();
  LoadLamps();
  return true;
}

bool CMnt2Warning::LoadLamps() {
  // The second picture is not tried when the first fails. OnInitDialog ignores the result, so the
  // page still opens after the warning.
  const bool loaded = m_bmpOn.LoadBitmap(mqd9::IDB_MNT2_OUTPUT_ON) && m_bmpOff.LoadBitmap(mqd9::IDB_MNT2_OUTPUT_OFF);
  if (!loaded) srvUieWarnBoxId(mqd9::IDS_FORCED_INIT_FAILED);
  return loaded;
}

void CMnt2Warning::OnTimer(fw::UINT_PTR) {
  KillTimer(kMnt2TimerLife);
  // The next period starts only after a good read has finished, so a slow exchange cannot overlap
  // the following one.
  if (gbMnt2Monitoring == 1 && ReadLife()) ArmTimer(kMnt2SlowPollMs);
}

bool CMnt2Warning::OnKillActive() {
  StopTimer();
  return fw::CPropertyPage::OnKillActive();
}

void CMnt2Warning::OnDestroy() {
  StopTimer();
  fw::CPropertyPage::OnDestroy();
}

// Both exchanges share one link. The second is skipped when the first fails, so the status
// reported is that of the first failure, and the display keeps its previous values.
bool CMnt2Warning::ReadLife() {
  ReadStation();
  if (!OpenLink()) {
    gbMnt2Monitoring = 0;
    return false;
  }
  std::uint8_t warning[kWarningAnswer] = {}, life[kLifeAnswer] = {};
  OncStatus st = srvPrd_Onc_General_Acs(m_nStation, qli_req::kCmdRead, 0, qli_req::kKindStatus, 0, 0,
                                        qli_req::kStatusOpState, 0, nullptr, kWarningAnswer, warning);
  if (st == 0)
    st = srvPrd_Onc_General_Acs(m_nStation, qli_req::kCmdRead, 0, qli_req::kKindLifeParams, qli_req::kLifeHoursCount,
                                qli_req::kLifeHoursFirst, qli_req::kParamRead, 0, nullptr, kLifeAnswer, life);
  if (st != 0) {
    Mnt2Fail(st);
    CloseLink();
    return false;
  }
  // Bit 3 of byte 23 is the battery warning: 0x0C lights the lamp, 0x04 does not.
  const bool battery = (warning[23] & 0x08) != 0;
  // The two elapsed times come first, then the two lifetimes in the same order, so the capacitor
  // uses offsets 2 and 14 and the fan 8 and 20. Remaining is lifetime minus elapsed: 30000 - 12000
  // = 18000 hours. A lifetime that does not decode counts as 0, which leaves nothing remaining and
  // lights the lamp.
  const std::int64_t capacitor = Hours(life + 2), fan = Hours(life + 8);
  const std::int64_t capacitor_life = Hours(life + 14), fan_life = Hours(life + 20);
  ShowLife(battery, capacitor, capacitor_life - capacitor, fan, fan_life - fan);
  CloseLink();
  return true;
}

void CMnt2Warning::ShowLife(bool battery, std::int64_t capacitor_elapsed, std::int64_t capacitor_remaining,
                            std::int64_t fan_elapsed, std::int64_t fan_remaining) {
  SetDlgItemText(mqd9::IDC_MNT2_CAPACITOR_ELAPSED, Decimal(capacitor_elapsed));
  SetDlgItemText(mqd9::IDC_MNT2_CAPACITOR_REMAINING, Decimal(capacitor_remaining));
  SetDlgItemText(mqd9::IDC_MNT2_FAN_ELAPSED, Decimal(fan_elapsed));
  SetDlgItemText(mqd9::IDC_MNT2_FAN_REMAINING, Decimal(fan_remaining));
  Mnt2SetPicture(this, mqd9::IDC_MNT2_BATTERY_LAMP, battery ? &m_bmpOn : &m_bmpOff);
  // Exactly 0 hours left already counts as expired. The flags are stored because OnCtlColor needs
  // them whenever the texts are painted, not just now.
  m_bCapacitorRed = capacitor_remaining <= 0;
  m_bFanRed = fan_remaining <= 0;
  Mnt2SetPicture(this, mqd9::IDC_MNT2_CAPACITOR_LAMP, m_bCapacitorRed ? &m_bmpOn : &m_bmpOff);
  Mnt2SetPicture(this, mqd9::IDC_MNT2_FAN_LAMP, m_bFanRed ? &m_bmpOn : &m_bmpOff);
  // Forces a repaint so that the texts take the colour of the new flags.
  for (int id : {mqd9::IDC_MNT2_CAPACITOR_REMAINING, mqd9::IDC_MNT2_FAN_REMAINING})
    if (fw::CWnd* w = GetDlgItem(id)) w->Invalidate();
}

// The base class runs first and supplies the brush; only the text colour is then replaced for the
// two remaining-time controls. Before the first read both flags are false, so the texts are black.
fw::CBrush* CMnt2Warning::OnCtlColor(fw::CDC* dc, fw::CWnd* wnd, fw::UINT ctl_color) {
  fw::CBrush* brush = fw::CPropertyPage::OnCtlColor(dc, wnd, ctl_color);
  const int id = wnd ? wnd->GetDlgCtrlID() : 0;
  if (id == mqd9::IDC_MNT2_CAPACITOR_REMAINING) dc->SetTextColor(m_bCapacitorRed ? kRed : kBlack);
  if (id == mqd9::IDC_MNT2_FAN_REMAINING) dc->SetTextColor(m_bFanRed ? kRed : kBlack);
  return brush;
}

// ---- Automatic damping page --------------------------------------------------------------

CMnt2AutoDmpen::CMnt2AutoDmpen() : CMnt2Page(mqd9::IDD_MNT2_DAMPING, kMnt2TimerDamping, kMnt2TimerLife) {
  MapCommand(mqd9::IDC_MNT2_LEARN, [this] { OnLearn(); });
  MapCommand(mqd9::IDC_MNT2_LEARN_OFF, [this] { OnDisable(); });
}

CMnt2AutoDmpen::~CMnt2AutoDmpen() { CloseLink(); }

// Showing the page posts kMnt2TimerDamping, while the repeating timer is kMnt2TimerLife. The
// handler ignores the id, so both take the same path.
void CMnt2AutoDmpen::OnTimer(fw::UINT_PTR) {
  KillTimer(kMnt2TimerLife);
  if (gbMnt2Monitoring == 0) return;
  if (gbMnt2FirstTime[kMnt2FirstDamping] == 0) {
    // Clears what an earlier run left on the page before the first read of this one.
    ResetDisplay();
    gbMnt2FirstTime[kMnt2FirstDamping] = 1;
  }
  if (ReadState()) ArmTimer(kMnt2SlowPollMs);
}

bool CMnt2AutoDmpen::OnKillActive() {
  StopTimer();
  return fw::CPropertyPage::OnKillActive();
}

void CMnt2AutoDmpen::OnDestroy() {
  StopTimer();
  fw::CPropertyPage::OnDestroy();
}

void CMnt2AutoDmpen::ResetDisplay() {
  std::memset(m_byAnswer, 0, sizeof m_byAnswer);
  m_nFrequency = 0;
  for (int id : {mqd9::IDC_MNT2_LEARN_STATE, mqd9::IDC_MNT2_LEARN_COUNT, mqd9::IDC_MNT2_LEARN_FREQUENCY})
    SetDlgItemText(id, "");
}

bool CMnt2AutoDmpen::ReadState() {
  ReadStation();
  if (!OpenLink()) {
    CloseLink();
    gbMnt2Monitoring = 0;
    return false;
  }
  std::uint8_t answer[kDampingAnswer] = {};
  const OncStatus st = srvPrd_Onc_General_Acs(m_nStation, qli_req::kCmdRead, 0, qli_req::kKindMonitor, 0, 0,
                                              qli_req::kMonitorDamping, 0, nullptr, kDampingAnswer, answer);
  if (st != 0) {
    Mnt2Fail(st);
    CloseLink();
    return false;
  }
  // Shifts the indexes by two: answer byte 3 becomes m_byAnswer[1], the state, and bytes 4 and 5
  // become the counts in [2] and [3].
  std::memcpy(m_byAnswer, answer + 2, sizeof m_byAnswer);
  // The lowest byte comes first: E8 03 00 00 gives 1000, which is 100.0 Hz in tenths. The bytes
  // are widened to unsigned first so that the top one can be shifted into bit 31.
  m_nFrequency = static_cast<std::int32_t>(static_cast<std::uint32_t>(answer[6]) |
                                           (static_cast<std::uint32_t>(answer[7]) << 8) |
                                           (static_cast<std::uint32_t>(answer[8]) << 16) |
                                           (static_cast<std::uint32_t>(answer[9]) << 24));
  ShowState();
  CloseLink();
  return true;
}

void CMnt2AutoDmpen::ShowState() {
  SetDlgItemText(mqd9::IDC_MNT2_LEARN_STATE, Mnt2DampingStateText(m_byAnswer[1]));
  char count[24];
  std::snprintf(count, sizeof count, "%d / %d", m_byAnswer[2], m_byAnswer[3]);
  SetDlgItemText(mqd9::IDC_MNT2_LEARN_COUNT, count);
  SetDlgItemText(mqd9::IDC_MNT2_LEARN_FREQUENCY, Mnt2DampingFrequencyText(m_nFrequency));
}

// Runs from the two buttons and does not look at gbMnt2Monitoring. ReadCondition also reads the
// target station again, so the write goes to the station selected now.
void CMnt2AutoDmpen::SetLearning(std::uint8_t value) {
  if (!OpenLink()) return;  // the link step has shown its text
  std::uint8_t cond[kOncSysConditionSize] = {};
  OncStatus st = ReadCondition(cond);
  // An amplifier that is not served is refused here, before anything is written to it.
  if (st == 0 && !PrdSysCondition::Decode(cond).Served()) st = OncNeg(-22);
  if (st == 0) {
    // PA1_77 as the amplifier takes it from here: a read command with the value in data byte 5.
    std::uint8_t data[8] = {};
    data[5] = value;
    std::uint8_t answer[2] = {};
    st = srvPrd_Onc_General_Acs(m_nStation, qli_req::kCmdRead, 0, qli_req::kKindBasicParams, qli_req::kParamOne,
                                qli_req::kPa1DampingSelect, qli_req::kParamWrite, sizeof data, data, sizeof answer,
                                answer);
    // An exchange can succeed while the answer itself carries an error, so a non-zero first byte
    // is turned into a status of its own.
    if (st == 0 && answer[0] != 0) st = srvPrd_Onc_STR_ERR_Chk(answer);
  }
  // The link is closed before the message box, and a failed write also ends the monitoring.
  CloseLink();
  if (st != 0) Mnt2Fail(st);
}
