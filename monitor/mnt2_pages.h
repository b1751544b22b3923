#pragma once
// The seven pages of the monitor-2 window, in tab order: inputs and outputs,
// status values, alarm history, warnings and life forecasts, automatic
// damping, the IQ area and the system identity. Each follows the page
// contract of mnt2_page.h: it talks to the amplifier only from its own
// one-shot timer while monitoring runs and it is shown, and any failure shows
// its text and switches monitoring off.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "link/amplifier/connected_amplifier.h"
#include "monitor/mnt2_decode.h"
#include "monitor/mnt2_page.h"
#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "uikit/dialog_bases.h"
#include "uikit/ocx_grid.h"

struct SPrdNewPara_Data;

// What the input/output page's first-time initialisation keeps of the
// connected amplifier for the life of the plug-in.
struct SMnt2IoKind_Data {
  int model_kind = 0, interface_type = 0, count_index = 0;
  bool option = false;
};
extern SMnt2IoKind_Data gMnt2IoKind;

// ---- Input/output page -----------------------------------------------------------

class CMnt2IOMonitor2 : public CMnt2Page<fw::CPropertyPage> {
 public:
  CMnt2IOMonitor2();
  ~CMnt2IOMonitor2() override;
  bool OnInitDialog() override;
  void OnTimer(fw::UINT_PTR id) override;
  bool OnKillActive() override;
  void OnDestroy() override;

  bool InitMonitor();
  bool ReadSignals();
  // The name of the function a terminal is assigned (input or output).
  bool FunctionName(bool input, double value, std::string& text);
  // One signal's lamp (the selected picture; none when absent) and text;
  // an empty text also empties its number label.
  void ShowInput(int column, int row, const std::string& text);
  void ShowOutput(int column, int row, const std::string& text);

  std::unique_ptr<SPrdNewPara_Data> m_pPara;
  fw::CBitmap m_bmpInOn, m_bmpInOff, m_bmpOutOn, m_bmpOutOff;
  fw::CBitmap* m_pSelected = nullptr;  // the picture ShowInput/ShowOutput give
  std::uint8_t m_bySignals[10] = {};
  std::uint8_t m_byInValues[32][6] = {}, m_byOutValues[32][6] = {};

 private:
  void ShowSignal(bool input, int n, const std::string& text);
};

// ---- Status page ------------------------------------------------------------------

class CMnt2Digital : public CMnt2Page<CUieScalablePage> {
 public:
  CMnt2Digital();
  ~CMnt2Digital() override;
  bool OnInitDialog() override;
  void OnTimer(fw::UINT_PTR id) override;
  bool OnKillActive() override;
  void OnDestroy() override;

  bool InitMonitor();
  bool ReadUnit();
  bool ReadValues();
  bool ReadPositioningA() { return ReadPositioning(kMnt2PositioningA); }
  bool ReadPositioningB() { return ReadPositioning(kMnt2PositioningB); }
  void ShowLabels();
  void ShowLayout();
  void MoveResonanceNote(int position);

  std::uint8_t m_bySequence[5] = {};
  std::string m_strControlMode, m_strMode;
  std::string m_strValue[kMnt2StatusPositions];
  Mnt2PositioningTexts m_positioning;
  fw::CRect m_rcNote;  // the note's client rectangle as the page first initialised
  bool m_bNoteKept = false;

 private:
  bool ReadPositioning(Mnt2PositioningVariant variant);
  void ReadActivePositioning();
  void UpdateControls();
};

// What the status page keeps process-wide, rebuilt by each first-time initialisation.
struct SMnt2Status_Data {
  Mnt2StatusLayout layout = kMnt2LayoutC;
  int position[kMnt2StatusSlots] = {};  // the place of each slot (0 none)
  SMnt2Channel_Data channel[kMnt2StatusSlots];
  std::int32_t raw[kMnt2StatusSlots] = {};
  std::int32_t monitors[kMnt2MonitorsRead] = {};
  int model_kind = 0;
  Mnt2PositioningVariant variant = kMnt2PositioningNone;
  int unit_index = 13;
};
extern SMnt2Status_Data gMnt2Status;

// ---- Alarm-history page -----------------------------------------------------------------

class CMnt2Alarm2 : public CMnt2Page<CUieScalablePage> {
 public:
  CMnt2Alarm2();
  ~CMnt2Alarm2() override;
  bool OnInitDialog() override;
  void OnTimer(fw::UINT_PTR id) override;
  bool OnKillActive() override;
  void OnDestroy() override;
  fw::LRESULT WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) override;
  fw::CBrush* OnCtlColor(fw::CDC* dc, fw::CWnd* wnd, fw::UINT ctl_color) override;
  void DoDataExchange(fw::CDataExchange* dx) override;

  bool InitMonitor();
  bool ReadStatus();
  bool ReadHistory();
  void DecodeHistory(const Mnt2HistoryBlocks& raw);
  bool ShowHistoryRow(int row);
  void OnGridRowColChange();
  void ShowCommError(bool on);
  void OnAlarmReset() { ResetOrClear(true); }
  void OnHistoryClear() { ResetOrClear(false); }
  void OnCsvOut();

  COcxGrid m_grid;
  std::uint8_t m_byCurrentCode = 0;
  std::string m_strCurrentSubCode, m_strCurrentDescription;
  int m_nRow = 0;
  int m_nNotice = 0;
  Mnt2HistoryBlocks m_byHistory = {};  // the last raw history, for change detection

 private:
  void ResetOrClear(bool reset);
  void SetupGrid();
  void NotifyView();
};

// ---- Warning page ----------------------------------------------------------------------------

class CMnt2Warning : public CMnt2Page<fw::CPropertyPage> {
 public:
  CMnt2Warning();
  ~CMnt2Warning() override;
  bool OnInitDialog() override;
  void OnTimer(fw::UINT_PTR id) override;
  bool OnKillActive() override;
  void OnDestroy() override;
  fw::CBrush* OnCtlColor(fw::CDC* dc, fw::CWnd* wnd, fw::UINT ctl_color) override;

  bool LoadLamps();
  bool ReadLife();
  void ShowLife(bool battery, std::int64_t capacitor_elapsed, std::int64_t capacitor_remaining,
                std::int64_t fan_elapsed, std::int64_t fan_remaining);

  fw::CBitmap m_bmpOn, m_bmpOff;
  bool m_bCapacitorRed = false, m_bFanRed = false;
};

// ---- Automatic damping page ---------------------------------------------------------------------

class CMnt2AutoDmpen : public CMnt2Page<fw::CPropertyPage> {
 public:
  CMnt2AutoDmpen();
  ~CMnt2AutoDmpen() override;
  void OnTimer(fw::UINT_PTR id) override;
  bool OnKillActive() override;
  void OnDestroy() override;

  void ResetDisplay();
  bool ReadState();
  void ShowState();
  void OnLearn() { SetLearning(1); }
  void OnDisable() { SetLearning(0); }

  std::uint8_t m_byAnswer[4] = {};  // bytes 2 to 5: kept, learning state, two counts
  std::int32_t m_nFrequency = 0;    // tenths of a hertz

 private:
  void SetLearning(std::uint8_t value);
};

// ---- IQ area page -------------------------------------------------------------------------------

class CMnt2IQMonitor : public CMnt2Page<CUieScalablePage> {
 public:
  CMnt2IQMonitor();
  ~CMnt2IQMonitor() override;
  bool OnInitDialog() override;
  void OnTimer(fw::UINT_PTR id) override;
  bool OnKillActive() override;
  void OnDestroy() override;
  fw::LRESULT WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) override;
  void DoDataExchange(fw::CDataExchange* dx) override;

  bool InitMonitor();
  std::uint16_t ReadArea();
  void ShowArea(const std::uint8_t* answer);

  COcxGrid m_gridToPlc, m_gridFromPlc;
  int m_nModelKind = 0, m_nInterfaceType = 0;
};

// ---- System page ------------------------------------------------------------------------------------

class CMnt2System : public CMnt2Page<fw::CPropertyPage> {
 public:
  CMnt2System();
  void OnTimer(fw::UINT_PTR id) override;

  bool ReadIdentity();
  void ShowIdentity();

  SPrdAmpIdentity_Data m_identity = {};
};
