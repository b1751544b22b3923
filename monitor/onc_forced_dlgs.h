#pragma once
// The forced output dialogs: forced OUT signal output (mode 15), which
// switches one of the amplifier's OUT signals on or off and shows each
// signal's lamp and assigned function, and forced pulse output (mode 16),
// which makes the amplifier put out A/B-phase pulses at a set frequency or
// switch its Z-phase output. Entering either mode puts the amplifier into its
// forced output mode, which only a power cycle of the amplifier ends.
// Every close of the forced OUT dialog (its button, Esc, the close box, the
// menu, the stop of all test runs, the program's end) forces off the signals
// it forced on, and so does another dialog taking the amplifier's mode.
//
// The state reads open the link through the trace engine's link functions
// for their duration; the output commands go through the online command
// manager. Every close of the forced pulse dialog (its close button, Esc, the
// close box, the menu, the program's end) stops the pulses first.
//
// Threads: user-interface thread only.
#include <array>
#include <cstdint>
#include <memory>

#include "monitor/onc_trial_dlg.h"
#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "uikit/small_controls.h"

struct SPrdNewPara_Data;

// The number of OUT signals by model kind x 10 + amplifier kind (six model
// kinds, ten amplifier kinds), shared with the I/O monitor's forced outputs.
constexpr int kOutSignalCountSize = 60;
extern const int gnOutSignalCount[kOutSignalCountSize];
// The last system condition the forced OUT dialog read: model kind (byte 3),
// amplifier kind (byte 13) and their index into gnOutSignalCount.
extern int gnOutModelKind, gnOutAmpKind, gnOutSignalIndex;
// The count of an index; 0 (no forced output) outside the table.
int OutSignalCountAt(int index);

class COncStsOutDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncStsOutDlg)
 public:
  explicit COncStsOutDlg(fw::CWnd* parent);
  ~COncStsOutDlg() override;

  std::array<fw::CStatic, 8> m_lamps;
  fw::CBitmap m_bmpOn, m_bmpOff;
  int m_bLinkOpen = 0;
  std::uint8_t m_byDiDo[10] = {};
  std::uint8_t m_byAssign[8][6] = {};
  std::unique_ptr<SPrdNewPara_Data> m_pPara;
  bool m_bFzAvailable = false;

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnShowWindow(bool show, fw::UINT status) override;

  // The OUT signals the connected amplifier has.
  int SignalCount() const { return OutSignalCountAt(gnOutSignalIndex); }
  // Reads the OUT states and assignments and shows them; false on a failure (shown).
  bool Refresh();
  // The OUT signals this dialog has forced on and not yet off (bit i-1 for
  // OUT i): every close, and another dialog taking the mode, force them off.
  std::uint8_t m_byForcedOn = 0;
  bool StopTrialDrv() override;
  void ModeTakenOver() override;

 private:
  // Forces off what this dialog forced on; false when that failed (shown).
  bool ReleaseForced();
  bool OpenLink();
  void CloseLink();
  void Force(std::uint8_t code);
  std::string FunctionText(const std::uint8_t* item);
};

class COncPlsOutDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncPlsOutDlg)
 public:
  explicit COncPlsOutDlg(fw::CWnd* parent);
  ~COncPlsOutDlg() override;

  static constexpr int kFrequencyMin = -1000, kFrequencyMax = 1000;

  int m_nFrequency = 0;
  int m_bLinkOpen = 0;
  fw::CSpinButtonCtrl m_spin;
  CUieEditBox m_editFrequency;

  void DoDataExchange(fw::CDataExchange* dx) override;
  void OnShowWindow(bool show, fw::UINT status) override;
  // Stops the pulses (code 6 value 0, then frequency 0) before any close,
  // and when another dialog takes the amplifier's mode.
  bool StopTrialDrv() override;
  void ModeTakenOver() override { StopTrialDrv(); }

 private:
  void OnSpinMoved();
  void OnFrequencyChanged();
  void OnPhaseAB();
  void OnPhaseZ();
  // The Z output off, then `frequency`; one box tells the first failure.
  void ZOffThenFrequency(std::uint16_t frequency);
  bool exchanging_ = false;
};
