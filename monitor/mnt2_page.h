#pragma once
// The contract every page of the monitor-2 window follows:
//   - link step: the port lock, then the trace link (TrgNetOpen); a failure
//     releases the lock, switches monitoring off and shows the error's text;
//   - the target station is read before each exchange;
//   - after each exchange, good or bad, the link closes and the lock goes;
//   - a failed command switches monitoring off and shows the status's text;
//   - polling is one-shot: the timer handler kills its timer, stops while
//     monitoring is off, runs the first-time initialisation once after each
//     start, polls once and re-arms only after a good poll;
//   - showing the page posts its timer message to it while monitoring runs,
//     so it polls at once; hiding it stops its timer.
// CMnt2Page<Base> gives these steps to a page on the framework's property
// page (or the scalable page); each page's own timer handler puts them in the
// order its poll needs.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <string>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
#include "link/core/status.h"
#include "link/texts/status_texts.h"
#include "monitor/mnt2_state.h"
#include "platform/fw/dc.h"
#include "platform/fw/messages.h"
#include "platform/fw/propsheet.h"
#include "trace/engine/trace_exports.h"
#include "uikit/uie_settings.h"

// The page timers and their periods.
constexpr fw::UINT_PTR kMnt2TimerIo = 5, kMnt2TimerLife = 6, kMnt2TimerDamping = 7, kMnt2TimerPoll = 8;
constexpr fw::UINT kMnt2PollMs = 1000, kMnt2SlowPollMs = 5000;
// Timer states of a page.
constexpr std::uint16_t kMnt2TimerInitialised = 0, kMnt2TimerRunning = 1, kMnt2TimerStopped = 2;

// Shows the text of a status (400 bytes at most) in a warning box.
void Mnt2ShowStatus(OncStatus status);
// A failed exchange: monitoring off and the status's text.
void Mnt2Fail(OncStatus status);
// A failed initialisation: monitoring off and 13112.
void Mnt2FailInit();

// Shows a picture (null: none) in a picture control of a page.
void Mnt2SetPicture(fw::CWnd* page, int id, fw::CBitmap* picture);

template <class Base>
class CMnt2Page : public Base {
 public:
  // `kick_id`: the timer message that showing the page posts; `timer_id`: the page's own timer.
  CMnt2Page(fw::UINT template_id, fw::UINT_PTR kick_id, fw::UINT_PTR timer_id)
      : Base(template_id), m_nKickId(kick_id), m_nTimerId(timer_id) {}
  CMnt2Page(fw::UINT template_id, fw::UINT_PTR timer_id) : CMnt2Page(template_id, timer_id, timer_id) {}

  // The monitor view's window (the alarm page notifies it); set by the view.
  fw::HWND m_hViewWnd = 0;
  int m_nStation = 0;
  int m_nLock = -1;  // the port lock's handle
  bool m_bLinkOpen = false;
  std::uint16_t m_nTimerState = kMnt2TimerStopped;
  const fw::UINT_PTR m_nKickId;
  const fw::UINT_PTR m_nTimerId;

  bool OnSetActive() override {
    const bool shown = Base::OnSetActive();
    if (gbMnt2Monitoring == 1) this->PostMessage(fw::WM_TIMER, m_nKickId, 0);
    return shown;
  }

 protected:
  // The link step; true once the link is open (at once while it is).
  bool OpenLink() {
    if (m_bLinkOpen) return true;
    int lock = m_nLock;
    if (TrgComPortLock(&lock) == 0) m_nLock = lock;
    const int st = TrgNetOpen();
    if (st != 0) {
      TrgComPortUnLock(m_nLock);
      Mnt2Fail(static_cast<OncStatus>(st));
      return false;
    }
    m_bLinkOpen = true;
    return true;
  }
  // After an exchange: the link closed, the lock released (also when it did not open).
  void CloseLink() {
    if (m_bLinkOpen) TrgNetClose();
    TrgComPortUnLock(m_nLock);
    m_bLinkOpen = false;
  }
  void ReadStation() {
    int station = 0;
    if (srvPrd_TargetAmpKyoku_Rd(station) == 0) m_nStation = station;
  }
  // The system condition of the target station, read again first; the link is
  // open. Its bytes from STR1 on, as qli_rec names them (link/core/commands.h).
  OncStatus ReadCondition(std::uint8_t (&cond)[kOncSysConditionSize]) {
    ReadStation();
    return Onc_SysCondition_Rd(m_nStation, kOncSysConditionSize, cond);
  }
  void ArmTimer(fw::UINT period) {
    this->SetTimer(m_nTimerId, period);
    m_nTimerState = kMnt2TimerRunning;
  }
  void StopTimer() {
    if (this->m_hWnd) this->KillTimer(m_nTimerId);
    m_nTimerState = kMnt2TimerStopped;
  }
};
