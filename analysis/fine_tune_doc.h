#pragma once
// The fine-tuning assistant's document: its [FTSettings], the excitation's
// run settings, the five pattern-operation parameters, the parameter set
// through which every amplifier parameter is read, changed and written, the
// recommendation and adjustment-result rows, the measured samples and
// response curves, and the step the assistant has reached. It turns the
// calculation module's results (analysis/fine_calc.h) into the recommended
// parameters and a velocity gain into the five gain parameters. It never
// talks to the amplifier; nothing of it is stored in a file (the save
// commands stay disabled).
//
// Every document starts with a new, empty work folder of the module and
// deletes it when it goes.
//
// Threads: the user-interface thread, and the view's worker while one of its
// actions runs (bRunning, analysis/fine_tune_view.h). Nothing is locked; the
// document is the action's while it runs: the view disables every control
// that changes it and ignores what reaches it anyway (an edit that loses the
// focus it had), and the interface thread changes it only when the worker
// asks (its CallOnUiThread calls, the completion). The worker itself reads
// the settings and the run settings, reads and writes the parameter set
// through the data services' transfers, and writes the excitation's samples
// (pnTorque, pnAccel); every other change, and whatever a hint makes the
// views show, it makes through CallOnUiThread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fw/doc.h"
#include "uikit/frames.h"

class CPrmNewDataSet;
struct SPrdParaItem_Data;

struct FT_PARAM_RANGE {
  double minimum = 0, maximum = 0, value = 0;
};

struct tagRECOMMEND {
  std::string number, name, current, recommended;
};

struct tagADJUSTMENTRESULT {
  std::string parameter, before, after;
};

enum FTSTEP {
  FTSTEP_START = 0,
  FTSTEP_ANALYSING = 1,
  FTSTEP_ANALYSED = 2,
  FTSTEP_ADJUSTING = 3,
  FTSTEP_ADJUSTED = 4,
  FTSTEP_WRITING = 5,
  FTSTEP_WRITTEN = 6,
};

// Section [FTSettings] of "Motiq.INI", read once per document.
struct FT_SETTINGS {
  std::string WorkDir;
  double kpratio = 0.25;
  double kvinitcoeff = 0.5;
  double kvstepcoeff = 0.1;
  double kv2ndstepcoeff = 0.05;
  double kvmaxcoeff = 1;
  double wtfcoeff = 12;
  double bibdetectlevel = 2.5;
  int notchlevel = 7;
  double zmargin = 0.5;
  double trqbibdetectlevel = 30;
  double Jm = 1.35e-5;
  double T100 = 0.637;
  double kvapplylevel = 0.65;
  double Tvdet = 0;  // PA1_97 / 1000 at the last snapshot
};

// The fine-tuning errors: the index of their texts (0: none).
enum FineTuneError : int {
  kFineTuneNoError = 0,
  kFineTuneAlarm = 1,
  kFineTuneOtherFunction = 2,     // another function holds the amplifier
  kFineTuneConditionRefused = 3,  // the system condition allows no start
  kFineTuneOfflineFailed = 4,
  kFineTuneServoOnFailed = 5,     // the sequence mode after servo on
  kFineTuneStartRefused = 6,      // the amplifier refused the run's settings
  kFineTuneStrokeExceeded = 7,
  kFineTuneRunFailed = 8,         // the run ended without its data
  kFineTuneTorqueTooHigh = 9,
  kFineTuneTorqueTooLow = 10,
  kFineTuneFault = 11,
  kFineTuneInertiaTooHigh = 12,
  kFineTuneBadResult = 13,
  kFineTuneDiscardAsk = 14,
  kFineTuneRunningCannotClose = 15,
  kFineTuneStopped = 16,          // stopped by the user: the link's text of a cancel
};

// The fine-tuning texts of a failure: a link status and a fine-tuning error
// (FineTuneError); the status wins. Both 0: "".
std::string FineTuneMessage(int status, int index);
// The value rounded to n decimals (printed and read back); to the decimals
// of an attribute word's bits 8-11 (at most 5).
double FineTuneRound(double value, int decimals);
double FineTuneRoundParam(double value, std::uint16_t attr);
// Slider position 0..10 of a kvapplylevel, and back.
int FineTuneApplyLevelToPosition(double level);
double FineTunePositionToApplyLevel(int position);

class CFineTuneDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CFineTuneDoc)
 public:
  // Update hints of the views.
  static constexpr fw::LPARAM kHintAll = 0, kHintMode = 1, kHintTorque = 2, kHintStroke = 3, kHintDisturbance = 4,
                              kHintGraph = 5, kHintRecommend = 6, kHintSettling = 7, kHintOvershoot = 8,
                              kHintAccelTime = 9, kHintDecelTime = 10, kHintPatternStroke = 11, kHintSpeed = 12,
                              kHintDwellTime = 13, kHintResults = 14, kHintEnabling = 15;
  // The parameter groups of SelectParams and their sizes.
  static constexpr int kGroupAnalysisRead = 0, kGroupAdjustWrite = 1, kGroupPattern = 2, kGroupGains = 3,
                       kGroupResult = 4;
  static const std::vector<const char*>& GroupParams(int group);
  static constexpr int kSnapshotCount = 22;
  static constexpr int kRecommendRows = 15;
  static constexpr int kResultRows = 5;
  static constexpr int kSamples = 6144;
  static constexpr int kResponsePoints = 2560;
  static constexpr fw::UINT kIdFileSaveCopyAs = 0xE10B;  // the framework's "save a copy" (57611)

  CFineTuneDoc();
  ~CFineTuneDoc() override;

  // The fixed window title (text 10075).
  std::string GetTitle() const;
  std::string GetFrameTitle() override { return GetTitle(); }
  void Serialize(fw::CArchive&) override {}
  bool SaveModified() override;
  void PreCloseFrame(fw::CFrameWnd* frame) override;
  // A running action of a view is stopped and waited out first (servo off and online sent).
  void OnCloseDocument() override;

  // The record of a parameter named "g_nn"; a name without both parts, or
  // outside the set, throws std::invalid_argument.
  SPrdParaItem_Data& GetParam(const char* name);
  CPrmNewDataSet& DataSet() { return *set_; }

  // Run settings: each clamps, stores and broadcasts its hint.
  void SetExciteMode(int mode);
  void SetExciteTorque(int percent);
  void SetAllowedStroke(int revolutions);
  void SetDisturbance(int percent);
  void SetSettlingLevel(int position);
  void SetOvershootLevel(int position);
  void SetStep(int step);
  // The pattern parameters: clamped to their ranges, stored unrounded in the
  // range and rounded to the parameter's decimals in the set. A value that is
  // not a finite number changes nothing.
  void SetAccelTime(double ms);   // PA1_37
  void SetDecelTime(double ms);   // PA1_38
  void SetStroke(double rev);     // PA1_20
  void SetSpeed(double rpm);      // PA1_21
  void SetDwellTime(double s);    // PA1_22
  void SetSpeedGain(double hz);   // PA1_56, 1..2000, no hint
  void SetJm(double jm) { m_Settings.Jm = jm; }
  void SetT100(double t100) { m_Settings.T100 = t100; }

  void SelectParams(int group);
  void TakeSnapshot();
  void LoadPatternParams();
  // The recommendation from ftest3.txt and testtest.csv; nothing changes
  // unless both read.
  void Recommend();
  // kv1, kv2 and the notch values (wnot, wnot2, gnot2, gnot1) of
  // testtest.csv; 0 with kv1 = kv2 = 0 when it is missing.
  int ReadDesignResult(double* kv1, double* kv2, double notch[4]);
  // The five gains from kv (rad/s) and updprm<index + 1>.csv; 0 and nothing
  // stored when a gain would not be a finite number (kv of 0 or below).
  int ApplyGains(double wtfcoeff, double kv, double kpratio, double respRatio, int index);
  void FillRecommendRows(int mode);
  void FillResultRows(int mode);
  void ResetAnalysis();
  void ResetAdjustment();
  void RefreshGraph();
  void SaveApplyLevel();

  FT_SETTINGS m_Settings;
  int nExciteMode = 0;
  int nExciteTorque = 50;
  int nAllowedStroke = 3;
  int nDisturbance = 1;
  int nSettlingLevel = 5;
  int nOvershootLevel = 5;
  // PA1_37, PA1_38, PA1_20, PA1_21, PA1_22.
  FT_PARAM_RANGE m_Pattern[5];
  std::vector<tagRECOMMEND> m_Recommend;
  std::vector<tagADJUSTMENTRESULT> m_Results;
  double dSnapshot[kSnapshotCount] = {};
  std::vector<std::int16_t> pnTorque, pnAccel;
  std::vector<double> pdFit, pdAvg;
  int nResultPoints = 0;
  int nStep = FTSTEP_START;
  bool bRunning = false;
  bool bClosing = false;

 private:
  void InitData();
  void LoadSettings();
  void SetPattern(int index, double value);
  void SetRunSetting(int& field, int value, int lo, int hi, fw::LPARAM hint);
  void Broadcast(fw::LPARAM hint) { UpdateAllViews(nullptr, hint); }

  std::unique_ptr<CPrmNewDataSet> set_;
};
