// The input/output page: 32 input and 32 output lamps with the names of the
// functions their terminals are assigned.
#include <cmath>
#include <cstring>

#include "link/amplifier/session.h"
#include "link/core/bcd.h"
#include "link/core/commands.h"
#include "link/parameters/definition_table.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/parameter_set.h"
#include "monitor/mnt2_pages.h"
#include "platform/fw/frame.h"
#include "platform/fw/resources.h"
#include "platform/fw/thread.h"
#include "resources/mqd9/ids.h"

// InitMonitor fills this from the system condition, and ReadSignals chooses its extra reads and
// the signal counts by it. Being global, it outlives the page.
SMnt2IoKind_Data gMnt2IoKind;

namespace {

constexpr int kParaAnswer = 512;
// One flag byte and ten BCD digits, two to a byte.
constexpr int kValueBytes = 6;

}  // namespace

CMnt2IOMonitor2::CMnt2IOMonitor2() : CMnt2Page(mqd9::IDD_MNT2_IO, kMnt2TimerIo) {}

CMnt2IOMonitor2::~CMnt2IOMonitor2() {
  m_nTimerState = kMnt2TimerStopped;
  CloseLink();
}

bool CMnt2IOMonitor2::OnInitDialog() {
  fw::CPropertyPage::OnInitDialog();
  // The window's frame goes to the top-left corner of its parent, nearly as
  // large as the main window's client area; the view then fits its height.
  if (fw::CFrameWnd* frame = GetParentFrame()) {
    fw::CRect client;
    if (fw::CWnd* top = fw::AfxGetMainWnd()) top->GetClientRect(&client);
    frame->MoveWindow(0, 0, client.Width() - 20, client.Height() - 60);
  }
  // The chain stops at the first bitmap that does not load, so a single warning is given and the
  // page still opens.
  const bool loaded = m_bmpInOn.LoadBitmap(mqd9::IDB_MNT2_INPUT_ON) && m_bmpInOff.LoadBitmap(mqd9::IDB_MNT2_INPUT_OFF) &&
                      m_bmpOutOn.LoadBitmap(mqd9::IDB_MNT2_OUTPUT_ON) &&
                      m_bmpOutOff.LoadBitmap(mqd9::IDB_MNT2_OUTPUT_OFF);
  if (!loaded) srvUieWarnBoxId(mqd9::IDS_FORCED_INIT_FAILED);
  // Only allocated here; InitMonitor fills it on the first tick and fails if it is missing.
  m_pPara = std::make_unique<SPrdNewPara_Data>();
  return true;
}

void CMnt2IOMonitor2::OnTimer(fw::UINT_PTR) {
  // The timer rests during the poll, so the interval runs from the end of the reads. The early
  // returns below leave it stopped.
  KillTimer(kMnt2TimerIo);
  if (gbMnt2Monitoring == 0) return;
  if (gbMnt2FirstTime[kMnt2FirstIo] == 0) {
    if (!InitMonitor()) return;
    // Set only after success, so a failed initialisation is tried again the next time the timer is
    // started.
    gbMnt2FirstTime[kMnt2FirstIo] = 1;
  }
  // A link that did not open at the initialisation has been reported once already.
  if (gbMnt2Monitoring != 0 && ReadSignals()) m_nTimerState = kMnt2TimerRunning;
  // Re-armed whatever the poll gave: after a failure monitoring is off and the next tick stops.
  SetTimer(kMnt2TimerIo, kMnt2PollMs);
}

bool CMnt2IOMonitor2::OnKillActive() {
  if (m_nTimerState == kMnt2TimerRunning) KillTimer(kMnt2TimerIo);
  return fw::CPropertyPage::OnKillActive();
}

void CMnt2IOMonitor2::OnDestroy() {
  // The timer is stopped before the base class handles the destruction, while the window still
  // exists.
  KillTimer(kMnt2TimerIo);
  m_nTimerState = kMnt2TimerStopped;
  fw::CPropertyPage::OnDestroy();
}

bool CMnt2IOMonitor2::InitMonitor() {
  m_bLinkOpen = false;
  if (OpenLink()) {
    std::uint8_t cond[kOncSysConditionSize] = {};
    const OncStatus st = ReadCondition(cond);
    // Closed before the status is looked at, so the failure path needs no close of its own.
    CloseLink();
    if (st != 0) {
      Mnt2FailInit();
      return false;
    }
    const PrdSysCondition c = PrdSysCondition::Decode(cond);
    gMnt2IoKind.model_kind = c.ModelKind;
    gMnt2IoKind.interface_type = c.AmpCode13;
    // The same key as in Mnt2SignalCounts: kind 1 with type 3 gives 13.
    gMnt2IoKind.count_index = c.AmpCode13 + 10 * c.ModelKind;
    gMnt2IoKind.option = (c.AmpFlags14 & qli_rec::kOptionIo) != 0;
  }
  // A link that did not open has been reported; the kind of the last initialisation stays.
  if (!m_pPara) {
    Mnt2FailInit();
    return false;
  }
  // This has to follow the update of the kind, since FunctionName looks up its texts in the
  // definitions loaded here.
  srvPrd_NewParaIni_Rd(gMnt2IoKind.model_kind, gMnt2IoKind.interface_type, 0, m_pPara.get(), false);
  m_nTimerState = kMnt2TimerInitialised;
  return true;
}

// Makes all its reads before it draws, so a failed read returns without redrawing a lamp from
// half-fetched data. The lamps come from the signal bytes, the names from the values of items 199
// to 230 for inputs and 249 to 280 for outputs.
bool CMnt2IOMonitor2::ReadSignals() {
  ReadStation();
  if (!OpenLink()) {
    CloseLink();
    return false;
  }
  const bool general = gMnt2IoKind.interface_type == 0;
  // Every failed read goes through here, so the link is closed on those returns too.
  auto failed = [this](OncStatus st) {
    Mnt2Fail(st);
    CloseLink();
    return false;
  };
  std::uint8_t signals[10] = {};
  OncStatus st = Onc_DiDo_Rd2(m_nStation, 10, signals);
  if (st != 0) return failed(st);
  if (general) {
    std::uint8_t ext[6] = {};
    st = Onc_ExtDiDo_Rd(m_nStation, 6, ext);
    if (st != 0) return failed(st);
    // Bits 0 and 1 of the extension byte become bits 6 and 7 of byte 5, which are inputs 31 and
    // 32. The mask clears the old bits first, so a 0 in the extension turns the lamp off.
    if (ext[2] != 0) signals[5] = static_cast<std::uint8_t>((signals[5] & 0x3F) | ((ext[3] & 0x03) << 6));
    // Likewise bit 0 becomes bit 7 of byte 9, output 32.
    if (ext[4] != 0) signals[9] = static_cast<std::uint8_t>((signals[9] & 0x7F) | ((ext[5] & 0x01) << 7));
  }
  std::memcpy(m_bySignals, signals, sizeof signals);
  std::memset(m_byInValues, 0, sizeof m_byInValues);
  std::memset(m_byOutValues, 0, sizeof m_byOutValues);
  std::uint8_t answer[kParaAnswer];
  for (int i = 0; i < 8; ++i) {
    st = Onc_Para_Rd2(m_nStation, 4, 199 + 4 * i, kParaAnswer, answer);
    if (st != 0) return failed(st);
    // Request 2 starts at item 207 and fills inputs 9 to 12. One copy spans four rows, so a row
    // must be exactly kValueBytes wide.
    std::memcpy(m_byInValues[4 * i], answer + 2, 4 * kValueBytes);
  }
  if (general && (st = Onc_Para_Rd2(m_nStation, 2, 246, kParaAnswer, answer)) != 0) return failed(st);
  for (int i = 0; i < 8; ++i) {
    st = Onc_Para_Rd2(m_nStation, 4, 249 + 4 * i, kParaAnswer, answer);
    if (st != 0) return failed(st);
    std::memcpy(m_byOutValues[4 * i], answer + 2, 4 * kValueBytes);
  }
  if (general && (st = Onc_Para_Rd2(m_nStation, 1, 296, kParaAnswer, answer)) != 0) return failed(st);

  const Mnt2IoCounts counts =
      Mnt2SignalCounts(gMnt2IoKind.model_kind, gMnt2IoKind.interface_type, gMnt2IoKind.option);
  for (int pass = 0; pass < 2; ++pass) {
    const bool input = pass == 0;
    for (int n = 1; n <= 32; ++n) {
      std::string text;
      if (!Mnt2SignalPresent(input, n, counts, gMnt2IoKind.interface_type, gMnt2IoKind.option)) {
        // ShowSignal takes the picture from this member, not from an argument, so it has to be set
        // for each signal before the Show call.
        m_pSelected = nullptr;
      } else {
        const bool on = Mnt2SignalOn(m_bySignals, input, n);
        m_pSelected = input ? (on ? &m_bmpInOn : &m_bmpInOff) : (on ? &m_bmpOutOn : &m_bmpOutOff);
        double value = 0;
        // A value that cannot be converted leaves the text empty, which also blanks the label; a
        // readable value without a function gets the no-name text instead.
        if (srvPrd_Bcd_to_Double(input ? m_byInValues[n - 1] : m_byOutValues[n - 1], 10, value) == 0)
          FunctionName(input, value, text);
      }
      // Both count from 1: signal 10 is column 2, row 2, which ShowInput turns back into 8 + 2.
      const int column = (n - 1) / 8 + 1, row = (n - 1) % 8 + 1;
      if (input) ShowInput(column, row, text);
      else ShowOutput(column, row, text);
    }
  }
  CloseLink();
  return true;
}

bool CMnt2IOMonitor2::FunctionName(bool input, double value, std::string& text) {
  const std::string none = fw::LoadString(mqd9::IDS_MNT2_NO_FUNCTION_NAME);
  const std::string no_function = fw::LoadString(mqd9::IDS_FORCED_NO_FUNCTION);
  // Set first, so each failure below leaves a text that can be shown and the caller may ignore the
  // result.
  text = none;
  // A value beyond any choice, or not a number, names nothing.
  if (!m_pPara || !(value >= 0) || value >= 1e6) return false;
  int item = 0, choice = 0;
  // The range check above makes the cast fit an int.
  Mnt2FunctionChoice(input, static_cast<int>(std::trunc(value)), item, choice);
  std::string name;
  // Function 99 gives choice 10, the last one looked up; 100 would give 11. The name is compared
  // only after a successful read.
  if (choice > 10 || srvPrd_NewPara_ValueString_Rd(m_pPara.get(), item, choice, name) != 0 || name.empty() ||
      name == no_function || name == none)
    return false;
  text = name;
  return true;
}

void CMnt2IOMonitor2::ShowSignal(bool input, int n, const std::string& text) {
  const int i = n - 1;
  Mnt2SetPicture(this, input ? mqd9::kMnt2InputLamp[i] : mqd9::kMnt2OutputLamp[i], m_pSelected);
  SetDlgItemText(input ? mqd9::kMnt2InputText[i] : mqd9::kMnt2OutputText[i], text);
  // The label number is base plus index, so the label ids must be consecutive, unlike the lamps
  // and texts, which come from tables.
  if (text.empty())
    SetDlgItemText((input ? mqd9::IDC_MNT2_INPUT_LABEL_BASE : mqd9::IDC_MNT2_OUTPUT_LABEL_BASE) + i, "");
}

void CMnt2IOMonitor2::ShowInput(int column, int row, const std::string& text) {
  ShowSignal(true, 8 * (column - 1) + row, text);
}
void CMnt2IOMonitor2::ShowOutput(int column, int row, const std::string& text) {
  ShowSignal(false, 8 * (column - 1) + row, text);
}
