#pragma once
// The monitor-2 window: its document, which writes the alarm history as CSV,
// and its view, a strip with the monitoring lamp and the ON / OFF switch
// above a property sheet of the seven monitor pages (mnt2_pages.h).
//
// The switch starts monitoring for all pages at once after a check of the
// amplifier's model; while it is on, the view blinks the lamp once a second
// and notices within that second when a page switched monitoring off. The
// station dialogs are locked (bit 0x10) and the communication busy bit 0x8
// is set while monitoring runs; every stop path releases both. Only one
// monitor-2 window exists at a time.
//
// Threads: user-interface thread only.
#include <memory>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/doc.h"
#include "platform/fw/propsheet.h"
#include "platform/fw/view.h"
#include "uikit/frames.h"

class CMnt2IOMonitor2;
class CMnt2Digital;
class CMnt2Alarm2;
class CMnt2Warning;
class CMnt2AutoDmpen;
class CMnt2IQMonitor;
class CMnt2System;

class CMnt2Doc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CMnt2Doc)
 public:
  CMnt2Doc();
  // The window's title (text 13111).
  std::string GetTitle() const;
  std::string GetFrameTitle() override { return GetTitle(); }

  void OnFileSave();
  void OnFileSaveAs();
  // Writes the alarm-history CSV when the path's extension says CSV.
  bool OnSaveDocument(const char* path) override;
  bool WriteAlarmHisCsv(const char* path);

 private:
  // The two checks before a save: the alarm page has loaded its channels and the history has rows.
  static bool HasHistory();
};

// The view's private messages.
constexpr fw::UINT kMnt2ShowWarningPage = fw::WM_USER + 2;
constexpr fw::UINT kMnt2AlarmNotify = fw::WM_USER + 3;
constexpr fw::UINT_PTR kMnt2TimerLamp = 10;
constexpr int kMnt2PageCount = 7;
constexpr int kMnt2StripHeight = 30;

class CMonitor2View : public fw::CScrollView {
  FW_DECLARE_DYNCREATE(CMonitor2View)
 public:
  CMonitor2View();
  ~CMonitor2View() override;

  bool Create(const char* class_name, const char* window_name, fw::DWORD style, const fw::CRect& rect,
              fw::CWnd* parent, fw::UINT id, fw::CCreateContext* context = nullptr) override;
  void OnInitialUpdate() override;
  void OnDraw(fw::CDC*) override {}
  void OnMonitorSwitch();
  void OnTimer(fw::UINT_PTR id) override;
  fw::LRESULT OnShowWarningPage(fw::WPARAM, fw::LPARAM);
  fw::LRESULT OnAlarmNotify(fw::WPARAM, fw::LPARAM) { return 0; }

  fw::CPropertySheet* GetSheet() const { return m_pSheet.get(); }
  fw::CPropertyPage* GetPage(int index) const;

  std::unique_ptr<fw::CPropertySheet> m_pSheet;
  CMnt2IOMonitor2* m_pIo = nullptr;
  CMnt2Digital* m_pStatus = nullptr;
  CMnt2Alarm2* m_pAlarm = nullptr;
  CMnt2Warning* m_pWarning = nullptr;
  CMnt2AutoDmpen* m_pDamping = nullptr;
  CMnt2IQMonitor* m_pIq = nullptr;
  CMnt2System* m_pSystem = nullptr;
  fw::CStatic m_lamp;
  fw::CButton m_button;
  fw::CFont m_font;
  fw::CBitmap m_bmpLit, m_bmpUnlit, m_bmpIdle;
  int m_nBlink = 0;

 private:
  void Release();  // the station dialogs and the busy bit
  void ShowLamp(fw::CBitmap* picture);
  void KickPages();
};
