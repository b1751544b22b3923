/*
 * Runs two test-run dialogs that make the amplifier switch its OUT signals or put out pulses.
 * State reads go over a link that is opened, used and closed within one function, while the output
 * commands go through theOncManager. Showing the OUT dialog reads the system condition, stores its
 * kinds in the gnOut globals and then refreshes; those globals decide which rows are usable and
 * which definitions name them. The OUT dialog records in m_byForcedOn what it has to undo on
 * closing, whereas the pulse dialog sends its full stop on closing whatever was sent before.
 */
#include "monitor/onc_forced_dlgs.h"

#include <cstring>
#include <string>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/bcd.h"
#include "link/core/commands.h"
#include "link/core/status.h"
#include "link/files/setup_files.h"
#include "link/parameters/definition_table.h"
#include "link/parameters/parameter_edit.h"
#include "monitor/mnt2_decode.h"
#include "onc/onc_manager.h"
#include "platform/fw/ddx.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNAMIC(COncStsOutDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncPlsOutDlg, COncTrialDrvDlg)

using namespace mqd9;

// Ten columns a row (amplifier kinds 0 to 9), six rows (model kinds 0 to 5).
const int gnOutSignalCount[kOutSignalCountSize] = {
    5,  2,  2,  2,  32, 32, 32, 32, 32, 32,  // model kind 0
    10, 10, 32, 10, 32, 32, 32, 32, 32, 32,  // 1
    5,  2,  32, 2,  32, 32, 32, 32, 32, 32,  // 2
    24, 7,  8,  7,  32, 32, 32, 32, 32, 32,  // 3
    32, 32, 32, 32, 32, 32, 32, 32, 32, 32,  // 4
    32, 19, 32, 19, 32, 32, 32, 32, 32, 32,  // 5
};
// These stay 0 until a showing has read the condition and stored its model kind; a showing that
// fails earlier leaves the previous values in use.
int gnOutModelKind = 0, gnOutAmpKind = 0, gnOutSignalIndex = 0;

// The index is built from bytes the amplifier sent, so it is checked here: model kind 6 with
// amplifier kind 0 gives 60, one past the end, and counts as no signals.
int OutSignalCountAt(int index) {
  return index >= 0 && index < kOutSignalCountSize ? gnOutSignalCount[index] : 0;
}

namespace {

// Both item numbers are 198 above the PA3 number beside them: 198 + 98 = 296 and 198 + 51 = 249.
constexpr int kForcedFzItem = 296;      // PA3 98
constexpr int kForcedAssignItem = 249;  // PA3 51
// The dialog has eight rows, one for each bit of m_byDiDo[6]; a table count above 8, such as 32,
// simply enables them all.
constexpr int kForcedSignals = 8;

// Opens the link for a state read as the trace engine does; 0 or the status (shown).
int ForcedOpenLink() {
  // The port lock is taken before the open and given back here when the open fails, so a caller
  // calls ForcedCloseLink only after a 0. The unlock comes before the box, so the port is not held
  // while the box is up.
  TrgComPortLock();
  const int code = TrgNetOpen();
  if (code != 0) {
    TrgComPortUnLock();
    TrialErrorBox(code);
  }
  return code;
}

void ForcedCloseLink() {
  // The reverse of the opening order: the link is closed while the port is still locked.
  TrgNetClose();
  TrgComPortUnLock();
}

int ForcedStation() {
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  return station & 0xFF;
}

// The system condition's model kind into the setup file; false (13112 shown) when it fails.
bool ForcedWriteModelKind(const std::uint8_t* cond) {
  if (srvPrd_SetKisyu_Wt(srvPrd_KisyuNo_Mak(cond[qli_rec::kCondModelKind], 0)) == 0) return true;
  srvUieWarnBoxId(IDS_FORCED_INIT_FAILED);
  return false;
}

}  // namespace

// ---- Forced OUT signal output -----------------------------------------------------------

COncStsOutDlg::COncStsOutDlg(fw::CWnd* parent) : COncTrialDrvDlg(IDD_ONC_STS_OUT, kTrialModeSignalOutput, parent) {
  MapCommand(IDC_STSOUT_ON, [this] { Force(1); });
  MapCommand(IDC_STSOUT_OFF, [this] { Force(2); });
}

COncStsOutDlg::~COncStsOutDlg() {
  // The flag is still set here only if a read was cut short before its own CloseLink; without this
  // the port would stay locked.
  if (m_bLinkOpen) CloseLink();
}

void COncStsOutDlg::DoDataExchange(fw::CDataExchange* dx) {
  COncTrialDrvDlg::DoDataExchange(dx);
  for (int i = 0; i < kForcedSignals; ++i) fw::DDX_Control(dx, kStsOutLamp[i], m_lamps[static_cast<std::size_t>(i)]);
}

bool COncStsOutDlg::OnInitDialog() {
  COncTrialDrvDlg::OnInitDialog();
  CheckRadioButton(kStsOutRadio[0], kStsOutRadio[kForcedSignals - 1], kStsOutRadio[0]);
  // Refresh hands the lamps pointers to these two bitmaps, so they are members and are loaded
  // once, before the first refresh.
  if (!m_bmpOn.LoadBitmap(IDB_MNT2_OUTPUT_ON) || !m_bmpOff.LoadBitmap(IDB_MNT2_OUTPUT_OFF))
    srvUieWarnBoxId(IDS_FORCED_INIT_FAILED);
  std::memset(m_byAssign, 0, sizeof m_byAssign);
  // The definitions are read when the window shows (each refresh reads them
  // for the connected amplifier): at the main frame's creation the language
  // files need not be in place yet. Their set (5 MB, cleared) is made by the
  // first refresh, not with the dialog, which the main frame makes hidden at
  // its start.
  return true;
}

bool COncStsOutDlg::OpenLink() {
  if (ForcedOpenLink() != 0) return false;
  m_bLinkOpen = 1;
  return true;
}

void COncStsOutDlg::CloseLink() {
  ForcedCloseLink();
  m_bLinkOpen = 0;
}

void COncStsOutDlg::OnShowWindow(bool show, fw::UINT status) {
  COncTrialDrvDlg::OnShowWindow(show, status);
  // Only a dialog opened in its test-run mode talks to the amplifier.
  if (!show || !m_bShown) return;
  std::uint8_t cond[kOncSysConditionSize] = {};
  m_bFzAvailable = false;
  if (OpenLink()) {
    const int station = ForcedStation();
    if (Onc_SysCondition_Rd(station, kOncSysConditionSize, cond) != 0) {
      // Clears whatever a failed read left in the buffer, so that the steps below work with kinds
      // 0 and 0 and not with half an answer.
      std::memset(cond, 0, sizeof cond);
      srvUieWarnBoxId(IDS_FORCED_INIT_FAILED);
    }
    // Only amplifier kind 0 has the FZ row, so only there is its parameter read; a nonzero last
    // byte of the answer makes it available.
    if (cond[qli_rec::kCondAmpKind] == 0) {
      std::uint8_t answer[qli_rec::kParamOneAnswer] = {};
      const OncStatus st = Onc_Para_Rd2(station, 1, kForcedFzItem, sizeof answer, answer);
      if (st == 0) {
        m_bFzAvailable = answer[qli_rec::kParamOneLast] != 0;
      } else {
        TrialErrorBox(OncSigned(st));
      }
    }
    // Closed before the model kind is written, which may show a box, and before Refresh, which
    // opens the link itself.
    CloseLink();
    if (!ForcedWriteModelKind(cond)) return;
    gnOutModelKind = cond[qli_rec::kCondModelKind];
    gnOutAmpKind = cond[qli_rec::kCondAmpKind];
    // Row times ten plus column: model kind 3 with amplifier kind 2 gives 32, and entry 32 of the
    // table is 8 signals.
    gnOutSignalIndex = gnOutModelKind * 10 + gnOutAmpKind;
  }
  // Blanked first, so that a refresh that fails leaves empty rows and not the states of an earlier
  // showing.
  for (int i = 0; i < kForcedSignals; ++i) {
    SetDlgItemText(kStsOutText[i], "");
    m_lamps[static_cast<std::size_t>(i)].SetBitmap(nullptr);
  }
  const int count = SignalCount();
  for (int i = 0; i < kForcedSignals; ++i) EnableItem(kStsOutRadio[i], i < count);
  // With fewer than eight signals the last row is free and serves FZ: a count of 5 leaves rows 0
  // to 4 and row 7 usable. With eight or more the last radio button stays an ordinary signal.
  if (gnOutAmpKind == 0 && count < kForcedSignals) {
    const int fz = kStsOutRadio[kForcedSignals - 1];
    SetDlgItemText(fz, "FZ");
    EnableItem(fz, m_bFzAvailable);
    // Force goes by the check marks alone, so a disabled button must not stay checked.
    if (!m_bFzAvailable) CheckDlgButton(fz, fw::BST_UNCHECKED);
  }
  Refresh();
}

// Turns a 6-byte assignment into a name: BCD to number, number to parameter item and choice, then
// the choice's text from m_pPara, which Refresh must have filled. An undecodable value gives an
// empty text; one without a name gives the "no name" text.
std::string COncStsOutDlg::FunctionText(const std::uint8_t* item) {
  double value = 0;
  if (srvPrd_Bcd_to_Double(item, 10, value) != 0) return "";
  const std::string none = fw::LoadString(IDS_MNT2_NO_FUNCTION_NAME);
  const std::string no_function = fw::LoadString(IDS_FORCED_NO_FUNCTION);
  // Written as a negation so that a NaN is refused too; the upper limit keeps the cast to int
  // below in range.
  if (!(value >= 0) || value >= 1e6) return none;
  int item_no = 0, choice = 0;
  Mnt2FunctionChoice(false, static_cast<int>(value), item_no, choice);
  std::string name;
  if (choice > 10 || srvPrd_NewPara_ValueString_Rd(m_pPara.get(), item_no, choice, name) != 0 || name.empty() ||
      name == no_function || name == none)
    return none;
  return name;
}

// All reads come before any drawing, so a failure part way leaves the rows on screen as they were.
// The gnOut globals must already describe the connected amplifier.
bool COncStsOutDlg::Refresh() {
  const int station = ForcedStation();
  if (!OpenLink()) return false;
  const bool kind0 = gnOutAmpKind == 0;
  // Each early exit after the open goes through here, which keeps the link from staying open.
  const auto failed = [this](OncStatus st) {
    TrialErrorBox(OncSigned(st));
    CloseLink();
    return false;
  };
  OncStatus st = Onc_DiDo_Rd2(station, sizeof m_byDiDo, m_byDiDo);
  if (st != 0) return failed(st);
  if (kind0) {
    std::uint8_t ext[6] = {};
    if ((st = Onc_ExtDiDo_Rd(station, sizeof ext, ext)) != 0) return failed(st);
    // Moves the FZ state into bit 7, so that the lamp loop can treat it as the eighth signal: 0x05
    // with ext[5] = 1 becomes 0x85, lighting rows 0, 2 and 7. When ext[4] is 0 the bit stays as
    // first read.
    if (ext[4] != 0) m_byDiDo[6] = static_cast<std::uint8_t>((m_byDiDo[6] & 0x7F) | ((ext[5] & 0x01) << 7));
  }
  // Two leading bytes and eight assignments of 6 bytes make the 50 asked for below; the copy skips
  // the first two.
  std::uint8_t answer[2 + kForcedSignals * 6] = {};
  if ((st = Onc_Para_Rd2(station, kForcedSignals, kForcedAssignItem, 50, answer)) != 0) return failed(st);
  std::memcpy(m_byAssign, answer + 2, sizeof m_byAssign);
  if (kind0) {
    std::uint8_t fz[8] = {};
    if ((st = Onc_Para_Rd2(station, 1, kForcedFzItem, sizeof fz, fz)) != 0) return failed(st);
    // For this kind the last row shows the assignment of FZ, so it replaces the eighth one just
    // read.
    std::memcpy(m_byAssign[kForcedSignals - 1], fz + 2, 6);
  }
  CloseLink();
  if (!m_pPara) m_pPara = std::make_unique<SPrdNewPara_Data>();
  srvPrd_NewParaIni_Rd(gnOutModelKind, gnOutAmpKind, 0, m_pPara.get(), false);
  const int count = SignalCount();
  for (int i = 0; i < kForcedSignals; ++i) {
    // Rows past the count stay blank, except the last one of kind 0, which is FZ.
    if (i >= count && !(kind0 && i == kForcedSignals - 1)) continue;
    SetDlgItemText(kStsOutText[i], FunctionText(m_byAssign[i]));
    const bool on = (m_byDiDo[6] >> i) & 1;
    m_lamps[static_cast<std::size_t>(i)].SetBitmap(on ? &m_bmpOn : &m_bmpOff);
  }
  return true;
}

// Sends one code per signal: the checked one gets 1 (on) or 2 (off), the others 0.
void COncStsOutDlg::Force(std::uint8_t code) {
  std::uint8_t codes[kForcedSignals] = {};
  for (int i = 0; i < kForcedSignals; ++i)
    if (IsDlgButtonChecked(kStsOutRadio[i]) == fw::BST_CHECKED) codes[i] = code;
  const int result = theOncManager.WriteStsOut(codes);
  // A lost answer does not tell whether the amplifier forced the outputs on:
  // they count as on, so that an ending of the dialog forces them off.
  const bool maybe_sent = result == 0 || COncManager::IsLineFailure(result);
  // Forcing OUT 3 on sets bit 0x04. An off command clears its bit only when it succeeded, so after
  // a lost answer the signal is still released later.
  for (int i = 0; i < kForcedSignals; ++i) {
    const auto bit = static_cast<std::uint8_t>(1u << i);
    if (codes[i] == 1 && maybe_sent) m_byForcedOn = static_cast<std::uint8_t>(m_byForcedOn | bit);
    if (codes[i] == 2 && result == 0) m_byForcedOn = static_cast<std::uint8_t>(m_byForcedOn & ~bit);
  }
  if (result == 0) {
    Refresh();
  } else {
    TrialErrorBox(result);
  }
}

// Sends the off code for each remembered bit, so 0x05 fills slots 0 and 2. The bits are cleared
// only on success, which lets a later close try again; with no bits set nothing is sent.
bool COncStsOutDlg::ReleaseForced() {
  if (m_byForcedOn == 0) return true;
  std::uint8_t codes[kForcedSignals] = {};
  for (int i = 0; i < kForcedSignals; ++i)
    if ((m_byForcedOn >> i) & 1) codes[i] = 2;
  const int result = theOncManager.WriteStsOut(codes);
  if (result != 0) {
    TrialErrorBox(result);
    return false;
  }
  m_byForcedOn = 0;
  return true;
}

bool COncStsOutDlg::StopTrialDrv() {
  // A failed release does not hold the close: it stays owed to the next one.
  if (m_bShown) ReleaseForced();
  return true;
}

void COncStsOutDlg::ModeTakenOver() {
  // ReleaseForced is also true when nothing was owed, so the lamps are read again in that case
  // too.
  if (ReleaseForced()) Refresh();
}

// ---- Forced pulse output ----------------------------------------------------------------

COncPlsOutDlg::COncPlsOutDlg(fw::CWnd* parent) : COncTrialDrvDlg(IDD_ONC_PLS_OUT, kTrialModePulseOutput, parent) {
  // The spin control sends this notification before its position changes. The posted command is
  // handled afterwards, when GetPos gives the new position.
  MapNotify(fw::UDN_DELTAPOS, IDC_PLSOUT_SPIN, [this](fw::NMHDR*, fw::LRESULT*) {
    PostMessage(fw::WM_COMMAND, fw::MAKEWPARAM(IDC_PLSOUT_SPIN_MOVED, fw::BN_CLICKED), 0);
  });
  MapCommand(IDC_PLSOUT_SPIN_MOVED, [this] { OnSpinMoved(); });
  MapControl(fw::EN_CHANGE, IDC_PLSOUT_FREQUENCY, [this] { OnFrequencyChanged(); });
  MapCommand(IDC_PLSOUT_AB, [this] { OnPhaseAB(); });
  MapCommand(IDC_PLSOUT_Z, [this] { OnPhaseZ(); });
  // A negative frequency travels as 16-bit two's complement: -1000 is sent as 0xFC18.
  MapCommand(IDC_PLSOUT_SET, [this] { TrialErrorBox(theOncManager.SetPulseOut(static_cast<std::uint16_t>(m_nFrequency))); });
  MapCommand(IDC_PLSOUT_Z_ON, [this] { TrialErrorBox(theOncManager.StartPulseOut()); });
  MapCommand(IDC_PLSOUT_Z_OFF, [this] { TrialErrorBox(theOncManager.StopPulseOut()); });
}

COncPlsOutDlg::~COncPlsOutDlg() {
  if (m_bLinkOpen) ForcedCloseLink();
}

void COncPlsOutDlg::DoDataExchange(fw::CDataExchange* dx) {
  COncTrialDrvDlg::DoDataExchange(dx);
  fw::DDX_Control(dx, IDC_PLSOUT_SPIN, m_spin);
  fw::DDX_Control(dx, IDC_PLSOUT_FREQUENCY, m_editFrequency);
  fw::DDX_Text(dx, IDC_PLSOUT_FREQUENCY, m_nFrequency);
  // The text is already in m_nFrequency when this check refuses it, which is why
  // OnFrequencyChanged keeps the earlier value.
  fw::DDV_MinMaxInt(dx, m_nFrequency, kFrequencyMin, kFrequencyMax);
}

void COncPlsOutDlg::OnShowWindow(bool show, fw::UINT status) {
  COncTrialDrvDlg::OnShowWindow(show, status);
  // Only a dialog opened in its test-run mode talks to the amplifier.
  if (!show || !m_bShown) return;
  if (ForcedOpenLink() != 0) return;
  m_bLinkOpen = 1;
  std::uint8_t cond[kOncSysConditionSize] = {};
  const OncStatus st = Onc_SysCondition_Rd(ForcedStation(), kOncSysConditionSize, cond);
  ForcedCloseLink();
  m_bLinkOpen = 0;
  if (st != 0) {
    srvUieWarnBoxId(IDS_FORCED_INIT_FAILED);
    return;
  }
  if (!ForcedWriteModelKind(cond)) return;
  m_spin.SetRange32(kFrequencyMin, kFrequencyMax);
  m_spin.SetPos32(0);
  // Setting the text raises the change notification at once; the flag makes OnFrequencyChanged
  // ignore it, and the member is set directly below.
  exchanging_ = true;
  SetDlgItemText(IDC_PLSOUT_FREQUENCY, "0");
  exchanging_ = false;
  m_nFrequency = 0;
  CheckDlgButton(IDC_PLSOUT_AB, fw::BST_CHECKED);
  CheckDlgButton(IDC_PLSOUT_Z, fw::BST_UNCHECKED);
  for (int id : {IDC_PLSOUT_FREQUENCY, IDC_PLSOUT_SPIN, IDC_PLSOUT_SET}) EnableItem(id, true);
  for (int id : {IDC_PLSOUT_Z_ON, IDC_PLSOUT_Z_OFF}) EnableItem(id, false);
}

void COncPlsOutDlg::OnSpinMoved() {
  // The position is in the low word and must be read as signed: -5 arrives as 0xFFFB, which would
  // otherwise be 65531.
  const auto pos = static_cast<std::int16_t>(m_spin.GetPos() & 0xFFFF);
  // The member is not set here: the text change runs OnFrequencyChanged, which checks and stores
  // the value.
  SetDlgItemText(IDC_PLSOUT_FREQUENCY, std::to_string(pos));
}

// Brings the member and the spin position in line with the typed text. Nothing is sent to the
// amplifier until the set button or a phase change.
void COncPlsOutDlg::OnFrequencyChanged() {
  if (exchanging_) return;
  exchanging_ = true;
  // A refused value (no number, outside -1000..1000) is reported by the
  // exchange and leaves the frequency as it was.
  const int before = m_nFrequency;
  if (UpdateData(true)) {
    m_spin.SetPos32(m_nFrequency);
  } else {
    m_nFrequency = before;
  }
  exchanging_ = false;
}

void COncPlsOutDlg::OnPhaseAB() {
  for (int id : {IDC_PLSOUT_FREQUENCY, IDC_PLSOUT_SPIN, IDC_PLSOUT_SET}) EnableItem(id, true);
  for (int id : {IDC_PLSOUT_Z_ON, IDC_PLSOUT_Z_OFF}) EnableItem(id, false);
  // Going back to A/B sends the kept frequency at once, without the set button.
  ZOffThenFrequency(static_cast<std::uint16_t>(m_nFrequency));
}

void COncPlsOutDlg::ZOffThenFrequency(std::uint16_t frequency) {
  // Both go out before any box: a box the person leaves up holds nothing back.
  int failure = theOncManager.StopPulseOut();
  if (failure == OncSigned(kOncStr1Bit7)) failure = 0;  // the Z output was off already
  // Sent even when the Z stop failed, so that on a close the zero frequency still goes out.
  const int set = theOncManager.SetPulseOut(frequency);
  TrialErrorBox(failure != 0 ? failure : set);
}

void COncPlsOutDlg::OnPhaseZ() {
  for (int id : {IDC_PLSOUT_FREQUENCY, IDC_PLSOUT_SPIN, IDC_PLSOUT_SET}) EnableItem(id, false);
  for (int id : {IDC_PLSOUT_Z_ON, IDC_PLSOUT_Z_OFF}) EnableItem(id, true);
  // Stops the A/B pulses but leaves m_nFrequency alone, so OnPhaseAB can resume with it.
  TrialErrorBox(theOncManager.SetPulseOut(0));
}

bool COncPlsOutDlg::StopTrialDrv() {
  // Both stops are sent whichever phase is selected, and a failure is told but does not hold the
  // close.
  if (m_bShown) ZOffThenFrequency(0);
  return true;
}
