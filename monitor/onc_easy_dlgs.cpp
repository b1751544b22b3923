/*
 * Runs a trial operation of the amplifier, easy tuning (or its slow run) and pattern operation,
 * from two pairs of dialogs that share one base class per operation. Extended() tells the variants
 * of a pair apart and selects the status reader, the texts and some of the rules. A start goes
 * through theOncManager and arms a timer; each timer turn reads a status block, decodes it, shows
 * it while the monitor is on and looks for the end of the run. An unconfirmed stop, or a failed
 * poll except in the non-extended tuning dialog, passes to EasyRunStop, which sends the stop if
 * needed, tells the user once and watches until the manager no longer owes it. The start button
 * stays disabled until all this is over and a last short timer has fired.
 */
#include "monitor/onc_easy_dlgs.h"

#include <cstdio>

#include "link/core/status.h"
#include "link/core/transaction.h"
#include "onc/onc_manager.h"
#include "onc/station_state.h"
#include "platform/fw/ddx.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNAMIC(COncEasyTuneBaseDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncEasyTune2Dlg, COncEasyTuneBaseDlg)
FW_IMPLEMENT_DYNAMIC(COncEasyTuneDlg, COncEasyTuneBaseDlg)
FW_IMPLEMENT_DYNAMIC(COncEasyDriveBaseDlg, COncTrialDrvDlg)
FW_IMPLEMENT_DYNAMIC(COncEasyDrive2Dlg, COncEasyDriveBaseDlg)
FW_IMPLEMENT_DYNAMIC(COncEasyDriveDlg, COncEasyDriveBaseDlg)

using namespace mqd9;

namespace {

// Both tables name their controls in the same order (acceleration, deceleration, stroke, speed,
// timer, direction), because the one field class takes either of them. A control moved in one
// table only would pair with another field's definition.
constexpr int kEasyTuneControls[kEasyFieldCount2] = {IDC_EASY_ACCEL, IDC_EASY_DECEL, IDC_EASY_STROKE,
                                                     IDC_EASY_SPEED, IDC_EASY_TIMER, IDC_EASY_DIRECTION};
constexpr int kEasyDriveControls[kEasyFieldCount2] = {IDC_PATTERN_ACCEL, IDC_PATTERN_DECEL, IDC_PATTERN_STROKE,
                                                      IDC_PATTERN_SPEED, IDC_PATTERN_TIMER, IDC_PATTERN_DIRECTION};
// Either status reader is handed a buffer of this size, so it must hold the longer of the two
// blocks.
constexpr std::size_t kEasyBlockSize = 20;
// As the second argument of Play this means up to the last frame, as the third repeat without end.
constexpr fw::UINT kEasyForever = static_cast<fw::UINT>(-1);

void EasyDlgInfo(int text) { srvUieMsgBoxId(static_cast<fw::UINT>(text), fw::MB_OK | fw::MB_ICONINFORMATION); }

// Gives the mouse capture back only if this dialog or one of its children holds it; a capture of
// any other window is left alone.
void EasyReleaseCapture(fw::CWnd* dlg) {
  fw::CWnd* capture = fw::CWnd::GetCapture();
  if (capture && (capture == dlg || dlg->IsChild(capture))) fw::CWnd::ReleaseCapture();
}

// The two results that mean the start was refused. The callers answer them with the operation's
// own "cannot start" text instead of the general error box.
bool EasyStartRefused(int result) {
  return result == OncSigned(kOncStr1Bit7Bit2) || result == OncSigned(kOncStr1Bit7);
}

void EasySetReadOnly(fw::CWnd* dlg, int id, bool on) { dlg->SendDlgItemMessage(id, fw::EM_SETREADONLY, on ? 1 : 0); }

// The station text is appended for the non-extended dialogs only: callers pass !Extended().
std::string EasyCaption(int text, bool with_station) {
  std::string caption = fw::LoadString(text);
  if (with_station) caption += GetTargetAmpText(false);
  return caption;
}

// After a failure that ends a run: its stop on the next turn (the failure has
// held the interface one time-out already), the watch of a stop not yet
// confirmed, and the start taken again only after the input queued meanwhile.
constexpr fw::UINT kStopSoonMs = 10;
constexpr fw::UINT kStopWatchMs = 1000;
constexpr fw::UINT kStartAgainMs = 10;

// The caller passes the plain caption each time, so the suffix is added to a fresh text and does
// not pile up; off puts the plain caption back.
void ShowStopping(fw::CWnd* dlg, const std::string& caption, bool on) {
  dlg->SetWindowText(on ? caption + fw::LoadString(IDS_ONC_RUN_STOPPING) : caption);
}

}  // namespace

// ---- The stop after a failure ------------------------------------------------------

EasyRunStop::Turn EasyRunStop::Next(int stopped_text) {
  if (failure_ == 0) return Turn::kGone;
  if (!sent_) {
    sent_ = true;
    theOncManager.RunEasyOperation(0);  // once; owed to the manager while unanswered
  }
  if (!told_) {
    // One box for the failure; the manager's tries go on while it stands.
    told_ = true;
    // The second argument says whether the stop is confirmed by now, so it has to be asked after
    // the send above.
    TrialStopBox(failure_, !theOncManager.IsStopOwed(COncManager::kOwedEasyRun), stopped_text);
    if (failure_ == 0) return Turn::kGone;  // closed meanwhile
  }
  // Asked again rather than kept from before the box: the manager may have had its answer while
  // the box stood.
  return theOncManager.IsStopOwed(COncManager::kOwedEasyRun) ? Turn::kWatch : Turn::kConfirmed;
}

// For a dialog that ends before the stop is confirmed. If no turn has sent the stop yet, the
// manager is told to owe it; if it was sent, the manager holds it already while unanswered.
// Clearing afterwards makes a Next that still waits in its box return kGone.
void EasyRunStop::LeaveToManager() {
  if (failure_ != 0 && !sent_) theOncManager.OweStop(COncManager::kOwedEasyRun);
  Clear();
}

// ---- Easy tuning ------------------------------------------------------------------------

COncEasyTuneBaseDlg::COncEasyTuneBaseDlg(fw::UINT template_id, int mode, fw::CWnd* parent)
    : COncTrialDrvDlg(template_id, mode, parent), m_fields(this, mode == kTrialModeEasyTune, kEasyTuneControls) {
  MapCommand(IDC_ONC_END_TIMED, [this] { OnCancel(); });
  MapCommand(IDC_EASY_SLOWRUN, [this] { SelectKind(0); });
  MapCommand(IDC_EASY_TUNING, [this] { SelectKind(1); });
  MapCommand(IDC_EASY_WRITE, [this] { m_fields.Write(); });
  MapCommand(IDC_EASY_START, [this] { OnStartStop(); });
  MapCommand(IDC_EASY_MONITOR, [this] { OnMonitor(); });
  // Each field is handled when the focus leaves it. The direction is a combo box and the others
  // are edit fields, so the notification differs. The id is captured by value because it ends with
  // the loop turn.
  for (int i = 0; i < m_fields.Count(); ++i) {
    const int id = m_fields.At(i).control;
    MapControl(m_fields.At(i).def->direction ? fw::CBN_KILLFOCUS : fw::EN_KILLFOCUS, static_cast<fw::UINT>(id),
               [this, id] { m_fields.Leave(id); });
  }
}

COncEasyTune2Dlg::COncEasyTune2Dlg(fw::CWnd* parent)
    : COncEasyTuneBaseDlg(IDD_ONC_EASY_TUNE2, kTrialModeEasyTune, parent) {}
COncEasyTuneDlg::COncEasyTuneDlg(fw::CWnd* parent)
    : COncEasyTuneBaseDlg(IDD_ONC_EASY_TUNE, kTrialModeEasyTune1, parent) {}

void COncEasyTuneBaseDlg::DoDataExchange(fw::CDataExchange* dx) {
  COncTrialDrvDlg::DoDataExchange(dx);
  fw::DDX_Control(dx, IDC_EASY_ANIM_SMALL, m_animSmall);
  fw::DDX_Control(dx, IDC_EASY_ANIM_PICTURE, m_animPicture);
  fw::DDX_Control(dx, IDC_EASY_ANIM_GAIN, m_animGain);
}

bool COncEasyTuneBaseDlg::OnInitDialog() {
  COncTrialDrvDlg::OnInitDialog();
  m_nTuneKind = 1;
  m_bRunning = 0;
  m_fields.ResetColours();
  m_bmpSlow.LoadBitmap(IDB_EASY_SLOWRUN);
  m_bmpTuning.LoadBitmap(IDB_EASY_TUNING);
  const std::string folder = srvUieModuleFolder();
  // The paths are kept in members because SelectKind opens other clips from them whenever the kind
  // changes.
  m_strAviTune2A = folder + "EasyTune2_A.avi";
  m_strAviTune2B = folder + "EasyTune2_B.avi";
  m_strAviTune3 = folder + "EasyTune3.avi";
  m_strAviTune1A = folder + "EasyTune1_A.avi";
  m_strAviTune1 = folder + "EasyTune1.avi";
  m_animSmall.Open(m_strAviTune1.c_str());
  if (m_animPicture.Open(m_strAviTune2B.c_str())) m_animPicture.Play(0, kEasyForever, 1);
  // This clip is not played but used as a gauge: Seek puts it on the frame for the gain, and the
  // middle frame stands for no change.
  m_animGain.Open(m_strAviTune3.c_str());
  m_animGain.Seek(static_cast<fw::UINT>(GainMiddle()));
  m_bMonitor = 1;
  SetDlgItemText(IDC_EASY_MONITOR, fw::LoadString(IDS_EASY_MONITOR_STOP));
  return true;
}

void COncEasyTuneBaseDlg::OnShowWindow(bool show, fw::UINT status) {
  COncTrialDrvDlg::OnShowWindow(show, status);
  if (!show) {
    KillTimer(kPollTimer);
    return;
  }
  if (!m_bShown) return;  // only a dialog opened in its test-run mode talks to the amplifier
  m_bRunning = 0;
  SetWindowText(EasyCaption(IDS_EASY_CAPTION, !Extended()));
  // The kind chosen last is kept while the dialog is hidden, so the buttons are set from it and
  // not from a default.
  CheckRadioButton(IDC_EASY_SLOWRUN, IDC_EASY_TUNING, m_nTuneKind == 0 ? IDC_EASY_SLOWRUN : IDC_EASY_TUNING);
  // Comes before the Seek below, since SelectKind opens the small clip anew.
  SelectKind(m_nTuneKind);
  m_fields.FillDirections();
  m_animSmall.Seek(0);
  m_animGain.Seek(static_cast<fw::UINT>(GainMiddle()));
  for (int id : {IDC_EASY_RUNS, IDC_EASY_GAIN, IDC_EASY_INERTIA, IDC_EASY_THERMAL, IDC_EASY_ACCEL_TIME,
                 IDC_EASY_TORQUE, IDC_EASY_PROGRESS})
    SetDlgItemText(id, "");
  if (const int result = m_fields.Read(); result != 0) TrialErrorBox(result);
}

// Changes the display and m_nTuneKind only; nothing is sent to the amplifier. Start later takes
// the operation from m_nTuneKind: 0 the slow run, 1 easy tuning.
void COncEasyTuneBaseDlg::SelectKind(int kind) {
  m_nTuneKind = kind;
  const bool slow = kind == 0;
  SetDlgItemText(IDC_EASY_DESCRIPTION,
                 fw::LoadString(slow ? (Extended() ? IDS_EASY_SLOWRUN_INFO_PICTURE : IDS_EASY_SLOWRUN_INFO)
                                     : (Extended() ? IDS_EASY_TUNING_INFO_PICTURE : IDS_EASY_TUNING_INFO)));
  // The slow run takes the acceleration from the parameters and its own
  // speed; easy tuning computes the acceleration and takes the speed.
  EasySetReadOnly(this, IDC_EASY_ACCEL, !slow);
  EasySetReadOnly(this, IDC_EASY_DECEL, !slow);
  EasySetReadOnly(this, IDC_EASY_SPEED, slow);
  for (int id : {IDC_EASY_ACCEL_LABEL, IDC_EASY_ACCEL_UNIT, IDC_EASY_ACCEL_TIME}) ShowItem(id, !slow);
  SetDlgItemText(IDC_EASY_COUNT_LABEL, fw::LoadString(slow ? IDS_EASY_COUNT_OF_ONE : IDS_EASY_COUNT_OF_25));
  m_animSmall.Open((slow ? m_strAviTune1A : m_strAviTune1).c_str());
  if (m_animPicture.Open((slow ? m_strAviTune2A : m_strAviTune2B).c_str())) m_animPicture.Play(0, kEasyForever, 1);
  if (auto* picture = static_cast<fw::CStatic*>(GetDlgItem(IDC_EASY_BITMAP)))
    picture->SetBitmap(slow ? &m_bmpSlow : &m_bmpTuning);
}

// The two variants have different block layouts, so DecodeEasyStatus must be given the same
// Extended() that chose the reader here.
int COncEasyTuneBaseDlg::ReadStatus(std::uint8_t* block) {
  return Extended() ? theOncManager.ReadEasyState2(block) : theOncManager.ReadEasyState(block);
}

void COncEasyTuneBaseDlg::OnStartStop() {
  if (m_stop.Stopping()) return;  // stopping: the manager sends the stop
  if (m_bRunning) {
    Stop();
  } else {
    Start();
  }
}

// Reads the status before it starts anything: the gain from before the run is the reference for
// the gain gauge, and a failed read leaves the amplifier unstarted.
void COncEasyTuneBaseDlg::Start() {
  if (!EnterOwnMode()) return;
  std::uint8_t block[kEasyBlockSize] = {};
  if (const int read = ReadStatus(block); read != 0) {
    TrialErrorBox(read);
    return;
  }
  m_byStartGain = static_cast<std::uint8_t>(DecodeEasyStatus(block, Extended()).gain);
  const int result = theOncManager.RunEasyOperation(m_nTuneKind == 0 ? kRunSlow : kRunTuning);
  SetDlgItemText(IDC_EASY_PROGRESS, "");
  if (result == 0) {
    m_watch.Answered();
    SetTimer(kPollTimer, kPollMs);
    m_bRunning = 1;
    // The kind must not change during a run: the poll and the stop choose their end texts by
    // m_nTuneKind.
    for (int id : {IDC_EASY_SLOWRUN, IDC_EASY_TUNING, IDC_EASY_WRITE}) EnableItem(id, false);
    EnableItem(IDC_EASY_MONITOR, true);
    m_bMonitor = 1;
    SetDlgItemText(IDC_EASY_MONITOR, fw::LoadString(IDS_EASY_MONITOR_STOP));
    m_animSmall.Play(0, kEasyForever, kEasyForever);
  } else if (EasyStartRefused(result)) {
    EasyDlgInfo(m_nTuneKind == 0 ? IDS_EASY_SLOWRUN_NG1_START : IDS_EASY_TUNING_NG1_START);
  } else {
    TrialErrorBox(result);
  }
}

void COncEasyTuneBaseDlg::Stop() {
  // Before the stop and its boxes: a box runs its own message loop, in which a poll could
  // otherwise still fire.
  KillTimer(kPollTimer);
  m_animSmall.Stop();
  const int result = theOncManager.RunEasyOperation(0);
  if (COncManager::IsUnconfirmed(result)) {
    // Not confirmed: the manager sends it again until it is; the dialog stops.
    StopAfterFailure(result, true);
    return;
  }
  if (result != 0) {
    TrialErrorBox(result);
    return;
  }
  EasyDlgInfo(m_nTuneKind == 0 ? IDS_EASY_SLOWRUN_STOPPED : IDS_EASY_TUNING_STOPPED);
  m_bRunning = 0;
  Ended();
}

// The buttons of an idle dialog; the start comes back after the input queued
// while the run went on, so that a click meant to stop it starts nothing.
void COncEasyTuneBaseDlg::Ended() {
  for (int id : {IDC_EASY_SLOWRUN, IDC_EASY_TUNING, IDC_EASY_WRITE}) EnableItem(id, true);
  EnableItem(IDC_EASY_MONITOR, false);
  EnableItem(IDC_EASY_START, false);
  // Windows delivers a timer message only when no input is waiting, so even this short delay puts
  // the enabling behind every click already queued. Those clicks meet a disabled button and are
  // lost.
  SetTimer(kStartTimer, kStartAgainMs);
}

// Puts the dialog into its stopping state without talking to the amplifier; the first turn of the
// stop timer does that. The failure must not be 0, because EasyRunStop reads 0 as nothing to stop.
// stop_sent is true when a stop has gone out already, so that it is not sent twice. m_bRunning
// stays set until EndAfterStop.
void COncEasyTuneBaseDlg::StopAfterFailure(int failure, bool stop_sent) {
  KillTimer(kPollTimer);
  m_animSmall.Stop();
  m_stop.Begin(failure, stop_sent);
  EnableItem(IDC_EASY_START, false);
  EnableItem(IDC_EASY_MONITOR, false);
  ShowStopping(this, EasyCaption(IDS_EASY_CAPTION, !Extended()), true);
  // The buttons have just been disabled; one still held down by the mouse would otherwise keep the
  // capture.
  EasyReleaseCapture(this);
  SetTimer(kStopTimer, kStopSoonMs);
}

void COncEasyTuneBaseDlg::OnStopTimer() {
  // The timer is made one-shot first, because Next may stand in its message box for long and no
  // second turn may start under it.
  KillTimer(kStopTimer);
  switch (m_stop.Next(m_nTuneKind == 0 ? IDS_EASY_SLOWRUN_STOPPED : IDS_EASY_TUNING_STOPPED)) {
    // The stop was dropped while the box stood, and whoever dropped it has reset the dialog too,
    // so nothing is touched here.
    case EasyRunStop::Turn::kGone: return;
    case EasyRunStop::Turn::kConfirmed: EndAfterStop(); return;
    case EasyRunStop::Turn::kWatch: SetTimer(kStopTimer, kStopWatchMs); return;
  }
}

void COncEasyTuneBaseDlg::EndAfterStop() {
  KillTimer(kStopTimer);
  m_stop.Clear();
  m_bRunning = 0;
  ShowStopping(this, EasyCaption(IDS_EASY_CAPTION, !Extended()), false);
  Ended();
}

// Ends the run without asking and does not refuse. A stop already under way is left to the
// manager, so the dialog need not wait for its confirmation.
bool COncEasyTuneBaseDlg::StopTrialDrv() {
  if (m_stop.Stopping()) {
    m_stop.LeaveToManager();
    EndAfterStop();
    return true;
  }
  if (m_bRunning) Stop();
  // Stop can itself end unconfirmed and enter the stopping state. The stop has been sent by then,
  // so only the dialog's side is left to put back.
  if (m_stop.Stopping()) EndAfterStop();
  return true;
}

// The monitor button stops and starts the display only: the poll is the
// run's watch and goes on either way.
void COncEasyTuneBaseDlg::OnMonitor() {
  m_bMonitor = m_bMonitor ? 0 : 1;
  SetDlgItemText(IDC_EASY_MONITOR, fw::LoadString(m_bMonitor ? IDS_EASY_MONITOR_STOP : IDS_EASY_MONITOR_START));
}

void COncEasyTuneBaseDlg::OnTimer(fw::UINT_PTR id) {
  if (id == kPollTimer) {
    Poll();
  } else if (id == kStopTimer) {
    OnStopTimer();
  } else if (id == kStartTimer) {
    KillTimer(kStartTimer);
    // Checked again when the timer fires, since the button may come back only to an idle dialog.
    if (!m_bRunning && !m_stop.Stopping()) EnableItem(IDC_EASY_START, true);
  }
}

// One turn of the run's watch: read, decode, show if wanted, then look at the end flags. No flag
// set means the run goes on and the timer stays armed.
void COncEasyTuneBaseDlg::Poll() {
  std::uint8_t block[kEasyBlockSize] = {};
  const int read = m_watch.Read([&] { return ReadStatus(block); });
  if (read != 0) {
    if (!Extended()) return;  // the first variant tries again next second
    // The run is not left going unwatched: its stop goes out on the next turn.
    StopAfterFailure(read, false);
    return;
  }
  const EasyStatusView v = DecodeEasyStatus(block, Extended());
  if (m_bMonitor) Show(v);
  if (v.end_flags == 0) return;
  // The timer goes before the end box is shown; otherwise a poll from the box's message loop would
  // find the same flags and report the end again.
  KillTimer(kPollTimer);
  m_bRunning = 0;
  m_animSmall.Stop();
  const bool slow = m_nTuneKind == 0;
  const int text = slow ? EasyEndText(v.end_flags, IDS_EASY_SLOWRUN_NG1, IDS_EASY_SLOWRUN_NG2, IDS_EASY_SLOWRUN_NG3,
                                      IDS_EASY_SLOWRUN_DONE)
                        : EasyEndText(v.end_flags, IDS_EASY_TUNING_NG1, IDS_EASY_TUNING_NG2, IDS_EASY_TUNING_NG3,
                                      IDS_EASY_TUNING_DONE);
  // The last reading may stop short of the full count, for example 48 of 50 shown as 96, so a
  // successful end writes 100 over it.
  if (text == IDS_EASY_TUNING_DONE && Extended() && m_bMonitor) SetDlgItemText(IDC_EASY_PROGRESS, "100[%]");
  EasyDlgInfo(text);
  Ended();
  EasyReleaseCapture(this);
}

void COncEasyTuneBaseDlg::Show(const EasyStatusView& v) {
  SetDlgItemInt(IDC_EASY_RUNS, static_cast<fw::UINT>(v.runs));
  if (m_nTuneKind == 1) {
    // The run byte counts to 50 in the extended variant and to 25 in the other, in whole percent
    // rounded down: 10 gives 20 or 40, and 7 gives 14 or 28.
    const int percent = v.run_byte * 100 / (Extended() ? 50 : 25);
    SetDlgItemText(IDC_EASY_PROGRESS, std::to_string(percent) + "[%]" + fw::LoadString(IDS_EASY_END));
  }
  SetDlgItemInt(IDC_EASY_GAIN, static_cast<fw::UINT>(v.gain));
  // The frame depends on the gain compared with m_byStartGain, which Start read before the run,
  // and not on the gain alone.
  m_animGain.Seek(static_cast<fw::UINT>(EasyGainFrame(v.gain, m_byStartGain, GainMiddle())));
  SetDlgItemText(IDC_EASY_INERTIA, v.inertia);
  SetDlgItemText(IDC_EASY_THERMAL, v.thermal);
  SetDlgItemText(IDC_EASY_ACCEL_TIME, v.accel);
  if (Extended()) SetDlgItemText(IDC_EASY_TORQUE, v.torque);
}

fw::CBrush* COncEasyTuneBaseDlg::OnCtlColor(fw::CDC* dc, fw::CWnd* wnd, fw::UINT ctl_color) {
  fw::CBrush* brush = COncTrialDrvDlg::OnCtlColor(dc, wnd, ctl_color);
  if (wnd && dc) {
    // A negative colour means the field has none of its own, and the colour set by the base class
    // stays.
    const long colour = m_fields.Colour(wnd->GetDlgCtrlID());
    if (colour >= 0) dc->SetTextColor(static_cast<fw::COLORREF>(colour));
  }
  return brush;
}

// ---- Pattern operation ------------------------------------------------------------------

COncEasyDriveBaseDlg::COncEasyDriveBaseDlg(fw::UINT template_id, int mode, fw::CWnd* parent)
    : COncTrialDrvDlg(template_id, mode, parent), m_fields(this, mode == kTrialModePattern, kEasyDriveControls) {
  MapCommand(IDC_ONC_END_TIMED, [this] { OnCancel(); });
  MapCommand(IDC_PATTERN_WRITE, [this] { m_fields.Write(); });
  MapCommand(IDC_PATTERN_START, [this] { OnStartStop(); });
  MapCommand(IDC_PATTERN_MONITOR, [this] { OnMonitor(); });
  for (int i = 0; i < m_fields.Count(); ++i) {
    const int id = m_fields.At(i).control;
    MapControl(m_fields.At(i).def->direction ? fw::CBN_KILLFOCUS : fw::EN_KILLFOCUS, static_cast<fw::UINT>(id),
               [this, id] { m_fields.Leave(id); });
  }
}

COncEasyDrive2Dlg::COncEasyDrive2Dlg(fw::CWnd* parent)
    : COncEasyDriveBaseDlg(IDD_ONC_EASY_DRIVE2, kTrialModePattern, parent) {}
COncEasyDriveDlg::COncEasyDriveDlg(fw::CWnd* parent)
    : COncEasyDriveBaseDlg(IDD_ONC_EASY_DRIVE, kTrialModePattern1, parent) {}

// Hours, minutes and seconds, each with at least two digits: 3725 gives 3725 / 3600 = 1, 62 % 60 =
// 2 and 3725 % 60 = 5, so "01 : 02 : 05". The hours are not wrapped at 24.
std::string COncEasyDriveBaseDlg::ElapsedText(int seconds) {
  char text[32] = {};
  std::snprintf(text, sizeof text, "%02d : %02d : %02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

void COncEasyDriveBaseDlg::DoDataExchange(fw::CDataExchange* dx) {
  COncTrialDrvDlg::DoDataExchange(dx);
  fw::DDX_Control(dx, IDC_PATTERN_ANIM_SMALL, m_animSmall);
  fw::DDX_Control(dx, IDC_PATTERN_ANIM_PICTURE, m_animPicture);
}

bool COncEasyDriveBaseDlg::OnInitDialog() {
  COncTrialDrvDlg::OnInitDialog();
  m_bRunning = 0;
  m_nStopState = kStopNone;
  m_fields.ResetColours();
  const std::string folder = srvUieModuleFolder();
  m_strAviTune1 = folder + "EasyTune1.avi";
  m_strAviTune2C = folder + "EasyTune2_C.avi";
  m_animSmall.Open(m_strAviTune1.c_str());
  if (m_animPicture.Open(m_strAviTune2C.c_str())) m_animPicture.Play(0, kEasyForever, 1);
  m_bMonitor = 1;
  SetDlgItemText(IDC_PATTERN_MONITOR, fw::LoadString(IDS_EASY_MONITOR_STOP));
  return true;
}

void COncEasyDriveBaseDlg::OnShowWindow(bool show, fw::UINT status) {
  COncTrialDrvDlg::OnShowWindow(show, status);
  if (!show) {
    KillTimer(kTickTimer);
    return;
  }
  if (!m_bShown) return;  // only a dialog opened in its test-run mode talks to the amplifier
  m_bRunning = 0;
  SetWindowText(EasyCaption(IDS_PATTERN_CAPTION, !Extended()));
  CheckDlgButton(IDC_PATTERN_RADIO, fw::BST_CHECKED);
  SetDlgItemText(IDC_PATTERN_DESCRIPTION, fw::LoadString(Extended() ? IDS_PATTERN_INFO_PICTURE : IDS_PATTERN_INFO));
  m_fields.FillDirections();
  m_animSmall.Seek(0);
  if (m_animPicture.IsOpen()) m_animPicture.Play(0, kEasyForever, 1);
  for (int id : {IDC_PATTERN_RUNS, IDC_PATTERN_GAIN, IDC_PATTERN_INERTIA, IDC_PATTERN_THERMAL, IDC_PATTERN_TIME,
                 IDC_PATTERN_TORQUE})
    SetDlgItemText(id, "");
  m_byRegenState = 0;
  ShowRegen(false);
  if (const int result = m_fields.Read(); result != 0) TrialErrorBox(result);
}

void COncEasyDriveBaseDlg::ShowRegen(bool on) {
  ShowItem(IDC_PATTERN_REGEN_TEXT, on);
  ShowItem(IDC_PATTERN_REGEN_PICTURE, on);
}

int COncEasyDriveBaseDlg::ReadStatus(std::uint8_t* block) {
  return Extended() ? theOncManager.ReadEasyState2(block) : theOncManager.ReadEasyState(block);
}

// One button for both directions. A start is complete when this returns, but a stop is only asked
// for here: the ticks go on until the status shows that the operation has ended, unlike easy
// tuning, whose Stop ends the run at once.
void COncEasyDriveBaseDlg::OnStartStop() {
  if (m_stop.Stopping()) return;  // stopping: the manager sends the stop
  if (!m_bRunning) {
    if (!EnterOwnMode()) return;
    const int result = theOncManager.RunEasyOperation(kRunPattern);
    if (result == 0) {
      m_watch.Answered();
      SetTimer(kTickTimer, kTickMs);
      m_bRunning = 1;
      EnableItem(IDC_PATTERN_WRITE, false);
      EnableItem(IDC_PATTERN_MONITOR, true);
      m_bMonitor = 1;
      SetDlgItemText(IDC_PATTERN_MONITOR, fw::LoadString(IDS_EASY_MONITOR_STOP));
      m_animSmall.Play(0, kEasyForever, kEasyForever);
      m_nElapsed = 0;
      SetDlgItemText(IDC_PATTERN_ELAPSED, ElapsedText(0));
      m_byRegenState = 0;
      ShowRegen(false);
    } else if (EasyStartRefused(result)) {
      EasyDlgInfo(IDS_PATTERN_NG1_START);
    } else {
      TrialErrorBox(result);
    }
    return;
  }
  // The extended variant lets the user back out of the stop; the other only announces it and goes
  // on.
  if (Extended()) {
    if (srvUieMsgBoxId(IDS_PATTERN_END_ASK, fw::MB_OKCANCEL | fw::MB_ICONINFORMATION) != fw::IDOK) return;
  } else {
    EasyDlgInfo(IDS_PATTERN_END_ASK);
  }
  // A poll failed under the question: the run is stopping already.
  if (m_stop.Stopping()) return;
  if (Extended()) SetTimer(kTickTimer, kTickMs);
  EnableItem(IDC_PATTERN_START, false);
  const int stop = theOncManager.RunEasyOperation(0);
  if (COncManager::IsUnconfirmed(stop)) {
    // Not confirmed: the manager sends it again until it is; the dialog stops.
    StopAfterFailure(stop, true);
    return;
  }
  // From here Tick follows the operation flags and calls EndHandling when they change.
  m_nStopState = kStopAsked;
}

void COncEasyDriveBaseDlg::OnMonitor() {
  if (m_bMonitor) {
    m_bMonitor = 0;
    SetDlgItemText(IDC_PATTERN_MONITOR, fw::LoadString(IDS_EASY_MONITOR_START));
    // States 3 and 4 are the two phases of the blinking warning. Show no longer runs with the
    // monitor off, so the warning is left on steadily and not frozen in its dark phase.
    if (m_byRegenState == 3 || m_byRegenState == 4) ShowRegen(true);
  } else {
    m_bMonitor = 1;
    SetDlgItemText(IDC_PATTERN_MONITOR, fw::LoadString(IDS_EASY_MONITOR_STOP));
  }
}

void COncEasyDriveBaseDlg::OnTimer(fw::UINT_PTR id) {
  if (id == kTickTimer) {
    Tick();
  } else if (id == kStopTimer) {
    OnStopTimer();
  } else if (id == kStartTimer) {
    KillTimer(kStartTimer);
    if (!m_bRunning && !m_stop.Stopping()) EnableItem(IDC_PATTERN_START, true);
  }
}

// The stop state is not changed here: with the tick timer gone nothing follows the handshake any
// more, and EndAfterStop resets it.
void COncEasyDriveBaseDlg::StopAfterFailure(int failure, bool stop_sent) {
  KillTimer(kTickTimer);
  m_animSmall.Stop();
  m_stop.Begin(failure, stop_sent);
  EnableItem(IDC_PATTERN_START, false);
  EnableItem(IDC_PATTERN_MONITOR, false);
  ShowStopping(this, EasyCaption(IDS_PATTERN_CAPTION, !Extended()), true);
  EasyReleaseCapture(this);
  SetTimer(kStopTimer, kStopSoonMs);
}

void COncEasyDriveBaseDlg::OnStopTimer() {
  KillTimer(kStopTimer);
  switch (m_stop.Next(IDS_PATTERN_ENDED)) {
    case EasyRunStop::Turn::kGone: return;
    case EasyRunStop::Turn::kConfirmed: EndAfterStop(); return;
    case EasyRunStop::Turn::kWatch: SetTimer(kStopTimer, kStopWatchMs); return;
  }
}

void COncEasyDriveBaseDlg::EndAfterStop() {
  KillTimer(kStopTimer);
  m_stop.Clear();
  ShowStopping(this, EasyCaption(IDS_PATTERN_CAPTION, !Extended()), false);
  // Set before EndHandling, which would show the "ended" box for kStopReported; EasyRunStop has
  // had its own box for this stop.
  m_nStopState = kStopNone;
  EndHandling();
}

// The tick is the run's watch, whatever the monitor button says: it reads
// the status, follows the stop handshake and the end; only the values and
// the regeneration warning wait for the monitor.
void COncEasyDriveBaseDlg::Tick() {
  std::uint8_t block[kEasyBlockSize] = {};
  const int read = m_watch.Read([&] { return ReadStatus(block); });
  if (read != 0) {
    // The run is not left going unwatched (the first variant's too, which
    // runs until stopped): its stop goes out on the next turn, unless a
    // STOP click has sent it already.
    StopAfterFailure(read, m_nStopState == kStopAsked);
    return;
  }
  const EasyStatusView v = DecodeEasyStatus(block, Extended());
  if (m_bMonitor) Show(v);
  // The handshake after a stop was asked for: with 0xC0 set the wait goes on, 0x80 alone gives
  // kStopReported, and without 0x80 the state is kStopQuiet whatever 0x40 says. Both results end
  // the run below, but only kStopReported makes EndHandling show a box.
  if (m_nStopState == kStopAsked) {
    if (!(v.op_flags & 0x80)) {
      m_nStopState = kStopQuiet;
    } else if (!(v.op_flags & 0x40)) {
      m_nStopState = kStopReported;
    }
  }
  if (v.end_flags != 0) {
    // The end is told right here, so the quiet state keeps EndHandling from showing a second box.
    // It applies to a run that ended by itself as well as to one being stopped.
    m_nStopState = kStopQuiet;
    KillTimer(kTickTimer);
    int text = IDS_PATTERN_ENDED;
    // The first matching bit wins: flags 0x03 give the NG1 text. Bit 0x04 has its text in the
    // non-extended variant only; in the extended one it falls back to the plain end text.
    if (v.end_flags & 0x01) {
      text = IDS_PATTERN_NG1;
    } else if (v.end_flags & 0x02) {
      text = IDS_PATTERN_NG2;
    } else if ((v.end_flags & 0x04) && !Extended()) {
      text = IDS_PATTERN_RESONANCE;
    }
    EasyDlgInfo(text);
    EasyReleaseCapture(this);
  }
  // Counts answered ticks and not clock time, and stops at kElapsedMax instead of growing on.
  // ElapsedText reads the count as seconds, so a change of the tick period would need a conversion
  // here.
  if (m_nElapsed < kElapsedMax) ++m_nElapsed;
  SetDlgItemText(IDC_PATTERN_ELAPSED, ElapsedText(m_nElapsed));
  if (m_nStopState == kStopReported || m_nStopState == kStopQuiet) EndHandling();
}

void COncEasyDriveBaseDlg::Show(const EasyStatusView& v) {
  SetDlgItemInt(IDC_PATTERN_RUNS, static_cast<fw::UINT>(v.run_byte));
  SetDlgItemInt(IDC_PATTERN_GAIN, static_cast<fw::UINT>(v.gain));
  SetDlgItemText(IDC_PATTERN_INERTIA, v.inertia);
  SetDlgItemText(IDC_PATTERN_THERMAL, v.thermal);
  SetDlgItemText(IDC_PATTERN_TIME, v.time3);
  if (Extended()) SetDlgItemText(IDC_PATTERN_TORQUE, v.torque);
  // The regeneration warning: mode 12 shows it only when the first
  // reading after the start allowed it, and from the tick after its bit.
  bool blink = true;
  // m_byRegenState: 0 nothing decided, 1 no warning for this run, 2 allowed and waiting for bit
  // 0x01, 3 to be shown next, 4 to be hidden next. The non-extended variant with flags 0x02, 0x03
  // and two more readings goes to 2, then 3, then shows (4), then hides (3). The extended variant
  // goes from 0 to 3 on bit 0x01 and shows in the same tick.
  if (Extended()) {
    if (m_byRegenState == 0 && (v.op_flags & 0x01)) m_byRegenState = 3;
  } else if (m_byRegenState == 0) {
    m_byRegenState = (v.op_flags & 0x02) ? 2 : 1;
    blink = false;
  } else if (m_byRegenState == 2) {
    if (v.op_flags & 0x01) m_byRegenState = 3;
    blink = false;
  }
  // Each reading flips the warning, so it blinks at the tick's pace. The flags are not looked at
  // again: once raised, the warning lasts until the state is set back to 0 at the next start or
  // showing.
  if (blink && m_byRegenState == 3) {
    ShowRegen(true);
    m_byRegenState = 4;
  } else if (blink && m_byRegenState == 4) {
    ShowRegen(false);
    m_byRegenState = 3;
  }
}

// The common end of a run, whether it ended by itself, was stopped or was given up after a
// failure. The timer goes first, as the box below runs a message loop in which a tick could come.
void COncEasyDriveBaseDlg::EndHandling() {
  KillTimer(kTickTimer);
  if (m_nStopState == kStopReported) EasyDlgInfo(IDS_PATTERN_ENDED);
  m_animSmall.Stop();
  m_bRunning = 0;
  EnableItem(IDC_PATTERN_WRITE, true);
  EnableItem(IDC_PATTERN_MONITOR, false);
  // The blinking may have ended in its dark phase; a warning raised during the run stays visible
  // after it.
  if (m_byRegenState == 3 || m_byRegenState == 4) ShowRegen(true);
  // The start comes back after the input queued while the run went on, so
  // that a click meant to stop it starts nothing.
  EnableItem(IDC_PATTERN_START, false);
  SetTimer(kStartTimer, kStartAgainMs);
  m_nStopState = kStopNone;
}

// Returns false only when the user of the extended variant cancels the question, and the run then
// goes on. With a stop already asked for, no question is put again.
bool COncEasyDriveBaseDlg::StopTrialDrv() {
  if (m_stop.Stopping()) {
    m_stop.LeaveToManager();
    EndAfterStop();
    return true;
  }
  if (!m_bRunning) return true;
  if (m_nStopState == kStopNone) {
    if (Extended()) {
      if (srvUieMsgBoxId(IDS_PATTERN_END_ASK, fw::MB_OKCANCEL | fw::MB_ICONINFORMATION) != fw::IDOK) return false;
    } else {
      EasyDlgInfo(IDS_PATTERN_END_ASK);
    }
    // A poll failed under the question: the run is stopping already.
    if (m_stop.Stopping()) return StopTrialDrv();
  }
  EnableItem(IDC_PATTERN_START, false);
  // Unlike the STOP button this does not wait for the handshake: the stop goes out and the dialog
  // returns to idle at once. An unanswered stop stays with the manager.
  theOncManager.RunEasyOperation(0);
  EndHandling();
  return true;
}

fw::CBrush* COncEasyDriveBaseDlg::OnCtlColor(fw::CDC* dc, fw::CWnd* wnd, fw::UINT ctl_color) {
  fw::CBrush* brush = COncTrialDrvDlg::OnCtlColor(dc, wnd, ctl_color);
  if (wnd && dc) {
    const long colour = m_fields.Colour(wnd->GetDlgCtrlID());
    if (colour >= 0) dc->SetTextColor(static_cast<fw::COLORREF>(colour));
  }
  return brush;
}
