// The status page: the sequence state, up to 26 monitor values at 32 places
// by the amplifier's interface type, and the positioning monitor.
#include <cstring>

#include "link/core/commands.h"
#include "link/core/generic_access.h"
#include "monitor/mnt2_pages.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "uikit/uie_montable.h"

// InitMonitor settles the layout, variant, unit index, positions and channel descriptions here
// once per start of monitoring; ReadValues then renews only the readings at each poll.
SMnt2Status_Data gMnt2Status;

namespace {

// 6 bytes ahead of the values plus four 32-bit values: 6 + 4 * 4 = 22.
constexpr int kMonitorAnswer = 22;
constexpr int kUnitAnswer = qli_rec::kParamOneAnswer;
// The resonance note follows its value only among places 23 to 26; offsets are measured from place
// 25.
constexpr int kNoteReferenceFirst = 23, kNoteReferenceLast = 26, kNoteHome = 25;

// The value, name and unit controls of place p (1 to 32).
int ValueId(int p) { return p == 1 ? mqd9::IDC_MNT2_VALUE_FIRST : mqd9::IDC_MNT2_MODE + mqd9::IDC_MNT2_PLACE_STRIDE * (p - 1); }
int NameId(int p) { return mqd9::IDC_MNT2_NAME_BASE + mqd9::IDC_MNT2_PLACE_STRIDE * (p - 1); }
int UnitId(int p) { return mqd9::IDC_MNT2_UNIT_BASE + mqd9::IDC_MNT2_PLACE_STRIDE * (p - 1); }

// Least significant byte first. The bytes are widened to unsigned before the shift, so a top byte
// of 0x80 or more never shifts into a sign bit: FE FF FF FF gives -2.
std::int32_t Le32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

SUieMonTable_Data& MonTable() {
  static SUieMonTable_Data table;
  return table;
}

}  // namespace

// The state outlives the page object, so a new page puts it back to its defaults.
CMnt2Digital::CMnt2Digital() : CMnt2Page(mqd9::IDD_MNT2_STATUS, kMnt2TimerPoll) { gMnt2Status = SMnt2Status_Data{}; }

CMnt2Digital::~CMnt2Digital() {
  m_nTimerState = kMnt2TimerStopped;
  CloseLink();
}

bool CMnt2Digital::OnInitDialog() {
  // The template's places stand as they are until the first initialisation lays them out.
  return CUieScalablePage::OnInitDialog();
}

// Each tick is a single shot: the timer is killed first and armed again only at the end of a poll,
// so a slow exchange cannot pile up ticks. When the initialisation or ReadValues fails, the switch
// goes to 0 and nothing is armed.
void CMnt2Digital::OnTimer(fw::UINT_PTR id) {
  KillTimer(kMnt2TimerPoll);
  if (gbMnt2Monitoring == 0) return;
  if (gbMnt2FirstTime[kMnt2FirstStatus] == 0) {
    if (!InitMonitor()) {
      gbMnt2Monitoring = 0;
      return;
    }
    // Set only after a complete initialisation, so a failed one is run again at the next start.
    gbMnt2FirstTime[kMnt2FirstStatus] = 1;
  }
  if (id != kMnt2TimerPoll) return;
  if (!ReadValues()) {
    gbMnt2Monitoring = 0;
    return;
  }
  // The result is not passed back. If the link could not be opened, the switch is already 0 and
  // the tick armed below ends at the switch test.
  ReadActivePositioning();
  UpdateControls();
  ArmTimer(kMnt2PollMs);
}

bool CMnt2Digital::OnKillActive() {
  StopTimer();
  CloseLink();
  return CUieScalablePage::OnKillActive();
}

void CMnt2Digital::OnDestroy() {
  StopTimer();
  CUieScalablePage::OnDestroy();
}

// The order matters: the condition record gives the layout and variant, the unit index must be
// known before the channels are looked up, and the positions before labels and places are shown.
// True means that a first set of values is on the page and the timer is armed.
bool CMnt2Digital::InitMonitor() {
  SUieMonTable_Data& table = MonTable();
  srvUieMonTableRead(table);
  // Taken once, before the note is ever moved. Measuring again at a later start would take the
  // moved place for the template's, and the shifts would add up.
  if (!m_bNoteKept) {
    if (fw::CWnd* note = GetDlgItem(mqd9::IDC_MNT2_RESONANCE_NOTE)) {
      m_rcNote = note->GetWindowRect();
      ScreenToClient(&m_rcNote);
      m_bNoteKept = true;
    }
  }
  if (!OpenLink()) {
    CloseLink();
    return false;
  }
  std::uint8_t cond[kOncSysConditionSize] = {};
  const OncStatus st = ReadCondition(cond);
  if (st != 0) {
    CloseLink();
    Mnt2FailInit();
    return false;
  }
  SMnt2Status_Data& s = gMnt2Status;
  s.layout = Mnt2StatusLayoutOf(cond[qli_rec::kCondAmpKind]);
  s.model_kind = cond[qli_rec::kCondModelKind];
  s.variant = Mnt2PositioningVariantOf(cond);
  ReadUnit();
  for (int k = 0; k < kMnt2StatusSlots; ++k) {
    s.position[k] = Mnt2StatusPosition(s.layout, k);
    // Position 0 means that this layout does not show the slot. Its texts are emptied because an
    // earlier start may have filled them for another layout.
    if (s.position[k] == 0) {
      s.channel[k].szName[0] = '\0';
      s.channel[k].szUnit[0] = '\0';
      continue;
    }
    const int id = kMnt2StatusChannel[k];
    if (id == 43) MoveResonanceNote(s.position[k]);
    // The positions take the position unit of the amplifier's settings.
    Mnt2LookupChannel(table, id, s.channel[k], id == 2 || id == 41 ? s.unit_index : -1);
  }
  ShowLabels();
  ShowLayout();
  if (!ReadValues()) {
    CloseLink();
    return false;
  }
  ReadActivePositioning();
  ArmTimer(kMnt2PollMs);
  CloseLink();
  UpdateControls();
  return true;
}

// The last byte of the parameter answer chooses the position unit: 0 gives index 13 (text 12155 +
// 13 - 1 = 12167), anything else index 12 (text 12166).
bool CMnt2Digital::ReadUnit() {
  ReadStation();
  if (!OpenLink()) return false;
  std::uint8_t answer[kUnitAnswer] = {};
  const OncStatus st =
      srvPrd_Onc_General_Acs(m_nStation, qli_req::kCmdRead, 0, qli_req::kKindBasicParams, qli_req::kParamOne,
                             qli_req::kPa1DeviationUnit, qli_req::kParamRead, 0, nullptr, kUnitAnswer, answer);
  CloseLink();
  if (st != 0) {
    Mnt2Fail(st);
    return false;
  }
  gMnt2Status.unit_index = answer[qli_rec::kParamOneLast] == 0 ? 13 : 12;
  return true;
}

// The texts are rebuilt only after every exchange has succeeded, so a failure half way leaves the
// last complete set of texts, even though some raw monitors may already be new.
bool CMnt2Digital::ReadValues() {
  ReadStation();
  if (!OpenLink()) return false;
  std::uint8_t sequence[512] = {};
  OncStatus st = Onc_Seqmod_Rd(m_nStation, sizeof sequence, sequence);
  if (st != 0) {
    CloseLink();
    Mnt2Fail(st);
    return false;
  }
  std::memcpy(m_bySequence, sequence, sizeof m_bySequence);
  SMnt2Status_Data& s = gMnt2Status;
  // Four monitors go into each request, so kMnt2MonitorsRead has to be a multiple of 4; a
  // remainder would not be read.
  for (int j = 0; j < kMnt2MonitorsRead / 4; ++j) {
    std::uint8_t numbers[4];
    for (int i = 0; i < 4; ++i) {
      const int n = 4 * j + i + 1;
      // Monitor numbers count from 1 and are sent as two decimal digits, one per half byte: j = 2,
      // i = 1 gives n = 10, sent as 0x10.
      numbers[i] = static_cast<std::uint8_t>(((n / 10) << 4) | (n % 10));
    }
    std::uint8_t answer[kMonitorAnswer] = {};
    st = srvPrd_Onc_General_Acs(m_nStation, qli_req::kCmdRead, 0, qli_req::kKindMonitor, 0, 0, qli_req::kMonitorValues,
                                4, numbers, kMonitorAnswer, answer);
    if (st != 0) {
      CloseLink();
      Mnt2Fail(st);
      return false;
    }
    // Monitor n lands at index n - 1. The last value, i = 3, takes bytes 18 to 21, the end of the
    // 22-byte answer.
    for (int i = 0; i < 4; ++i) s.monitors[4 * j + i] = Le32(answer + 6 + 4 * i);
  }
  char state[kTrgTextSize] = {}, mode[kTrgTextSize] = {}, third[kTrgTextSize] = {};
  getSqMonitor2(m_bySequence, state, mode, third);
  m_strControlMode = state;
  m_strMode = mode;
  // Places that no slot uses must come out blank, so all texts are emptied before the used ones
  // are written.
  for (std::string& v : m_strValue) v.clear();
  for (int k = 0; k < kMnt2StatusSlots; ++k) {
    if (s.position[k] == 0) continue;
    // Slots past the monitors read have no reading of their own and show 0. Positions count from
    // 1, the texts from 0.
    s.raw[k] = k < kMnt2MonitorsRead ? s.monitors[k] : 0;
    m_strValue[s.position[k] - 1] = Mnt2ValueText(s.raw[k], s.channel[k]);
  }
  CloseLink();
  return true;
}

bool CMnt2Digital::ReadPositioning(Mnt2PositioningVariant variant) {
  ReadStation();
  if (!OpenLink()) {
    CloseLink();
    // Cleared here because ReadActivePositioning drops the result, so OnTimer would not learn of
    // the failure.
    gbMnt2Monitoring = 0;
    return false;
  }
  const bool a = variant == kMnt2PositioningA;
  const int size = a ? kMnt2PositioningASize : kMnt2PositioningBSize;
  // Sized for variant A and used for both, so B's record must not be the longer one.
  std::uint8_t answer[kMnt2PositioningASize] = {};
  const std::uint8_t record = a ? qli_req::kMonitorPositioningA : qli_req::kMonitorPositioning;
  const OncStatus st = srvPrd_Onc_General_Acs(m_nStation, qli_req::kCmdRead, 0, qli_req::kKindMonitor, 0, 0, record, 0,
                                              nullptr, size, answer);
  if (st != 0) {
    CloseLink();
    Mnt2Fail(st);
    return false;
  }
  m_positioning = Mnt2DecodePositioning(answer, variant);
  CloseLink();
  return true;
}

// Without a variant nothing is read; ShowLayout has hidden the positioning controls in that case.
void CMnt2Digital::ReadActivePositioning() {
  if (gMnt2Status.variant == kMnt2PositioningB) ReadPositioningB();
  else if (gMnt2Status.variant == kMnt2PositioningA) ReadPositioningA();
}

// All places are blanked first, since the previous start may have labelled places that this layout
// leaves empty.
void CMnt2Digital::ShowLabels() {
  for (int p = 1; p <= kMnt2StatusPositions; ++p) {
    SetDlgItemText(NameId(p), "");
    SetDlgItemText(UnitId(p), "");
  }
  const SMnt2Status_Data& s = gMnt2Status;
  for (int k = 0; k < kMnt2StatusSlots; ++k) {
    if (s.position[k] == 0) continue;
    SetDlgItemText(NameId(s.position[k]), s.channel[k].szName);
    SetDlgItemText(UnitId(s.position[k]), s.channel[k].szUnit);
  }
}

void CMnt2Digital::ShowLayout() {
  // Element 0 collects the slots with position 0; the loop over the places starts at 1 and so
  // passes over it.
  bool used[kMnt2StatusPositions + 1] = {};
  for (int k = 0; k < kMnt2StatusSlots; ++k) used[gMnt2Status.position[k]] = true;
  for (int p = 1; p <= kMnt2StatusPositions; ++p)
    if (fw::CWnd* w = GetDlgItem(ValueId(p))) w->ShowWindow(used[p] ? fw::SW_SHOW : fw::SW_HIDE);
  const Mnt2PositioningVariant variant = gMnt2Status.variant;
  static constexpr int kPositioningIds[] = {
      mqd9::IDC_MNT2_POS_GROUP,          mqd9::IDC_MNT2_POS_L_DATA,        mqd9::IDC_MNT2_POS_L_EXECUTION,
      mqd9::IDC_MNT2_POS_L_ADDRESS,      mqd9::IDC_MNT2_POS_L_METHOD,      mqd9::IDC_MNT2_POS_L_STEP,
      mqd9::IDC_MNT2_POS_L_STOP_POSITION, mqd9::IDC_MNT2_POS_L_SPEED,      mqd9::IDC_MNT2_POS_L_STOP_TIMER,
      mqd9::IDC_MNT2_POS_L_M_CODE,       mqd9::IDC_MNT2_POS_L_TIMING,      mqd9::IDC_MNT2_POS_L_FEEDBACK,
      mqd9::IDC_MNT2_POS_L_ACCEL,        mqd9::IDC_MNT2_POS_L_DECEL,       mqd9::IDC_MNT2_POS_ADDRESS,
      mqd9::IDC_MNT2_POS_METHOD,         mqd9::IDC_MNT2_POS_STEP,          mqd9::IDC_MNT2_POS_STOP_POSITION,
      mqd9::IDC_MNT2_POS_SPEED,          mqd9::IDC_MNT2_POS_FEEDBACK,      mqd9::IDC_MNT2_POS_M_CODE,
      mqd9::IDC_MNT2_POS_STOP_TIMER,     mqd9::IDC_MNT2_POS_TIMING,        mqd9::IDC_MNT2_POS_EXECUTION,
      mqd9::IDC_MNT2_POS_ACCEL,          mqd9::IDC_MNT2_POS_DECEL,
  };
  for (int id : kPositioningIds)
    if (fw::CWnd* w = GetDlgItem(id)) w->ShowWindow(variant != kMnt2PositioningNone ? fw::SW_SHOW : fw::SW_HIDE);
  // Variant B leaves the acceleration and deceleration fields visible but disabled; the other
  // variants enable them again.
  for (int id : {mqd9::IDC_MNT2_POS_L_ACCEL, mqd9::IDC_MNT2_POS_L_DECEL, mqd9::IDC_MNT2_POS_ACCEL,
                 mqd9::IDC_MNT2_POS_DECEL})
    if (fw::CWnd* w = GetDlgItem(id)) w->EnableWindow(variant != kMnt2PositioningB);
}

// The shift is worked out from the kept template rectangle and not from the note's present place,
// so repeated calls do not add up. With place 25 at left 300, the reference at 420 and the note
// kept at 310, the new left edge is 310 + (420 - 300) = 430. Place 25 itself gives a shift of 0.
void CMnt2Digital::MoveResonanceNote(int position) {
  if (position < kNoteReferenceFirst || position > kNoteReferenceLast || !m_bNoteKept) return;
  fw::CWnd* note = GetDlgItem(mqd9::IDC_MNT2_RESONANCE_NOTE);
  fw::CWnd* home = GetDlgItem(ValueId(kNoteHome));
  fw::CWnd* reference = GetDlgItem(ValueId(position));
  if (!note || !home || !reference) return;
  fw::CRect h = home->GetWindowRect(), r = reference->GetWindowRect();
  // Window rectangles come in screen coordinates, while m_rcNote and MoveWindow work in the page's
  // client coordinates.
  ScreenToClient(&h);
  ScreenToClient(&r);
  fw::CRect moved = m_rcNote;
  moved.left = m_rcNote.left + (r.left - h.left);
  note->MoveWindow(moved);
}

void CMnt2Digital::UpdateControls() {
  SetDlgItemText(mqd9::IDC_MNT2_CONTROL_MODE, m_strControlMode);
  SetDlgItemText(mqd9::IDC_MNT2_MODE, m_strMode);
  // Place 1 has a control id of its own; by the stride formula it would be IDC_MNT2_MODE, and this
  // loop would overwrite the mode text set above.
  for (int p = 1; p <= kMnt2StatusPositions; ++p) SetDlgItemText(ValueId(p), m_strValue[p - 1]);
  const Mnt2PositioningTexts& t = m_positioning;
  SetDlgItemText(mqd9::IDC_MNT2_POS_ADDRESS, t.address);
  SetDlgItemText(mqd9::IDC_MNT2_POS_METHOD, t.method);
  SetDlgItemText(mqd9::IDC_MNT2_POS_STEP, t.step);
  SetDlgItemText(mqd9::IDC_MNT2_POS_STOP_POSITION, t.stop_position);
  SetDlgItemText(mqd9::IDC_MNT2_POS_SPEED, t.speed);
  SetDlgItemText(mqd9::IDC_MNT2_POS_FEEDBACK, t.feedback);
  SetDlgItemText(mqd9::IDC_MNT2_POS_M_CODE, t.m_code);
  SetDlgItemText(mqd9::IDC_MNT2_POS_STOP_TIMER, t.stop_timer);
  SetDlgItemText(mqd9::IDC_MNT2_POS_TIMING, t.timing);
  SetDlgItemText(mqd9::IDC_MNT2_POS_EXECUTION, t.execution);
  SetDlgItemText(mqd9::IDC_MNT2_POS_ACCEL, t.accel);
  SetDlgItemText(mqd9::IDC_MNT2_POS_DECEL, t.decel);
}
