#pragma once
// The fine-tuning calculation module: plain functions over one module state,
// no window and no link. The fine-tuning document and view hand it their
// inputs and take its results as text files in the module's work folder
// (names below); the module keeps no other tie to its callers.
//
//   ftestalt.csv  6144 lines "%lf , %lf": raw torque, raw acceleration
//   aparam.txt    "Tmax = %lf , Jm = %g", "AccMode = %d"
//   ftest3.txt    "Jrest = %f , Dest = %f , peaknum = %d", then per peak
//                 "wa = %f , wm = %f , zetaz = %f , zetap = %f" (rad/s)
//   ftestf.csv    a heading and 2560 lines: f, ftrq, facc, a/t, avg(a/t), fit
//   fparam.txt    "Tvdet = %lf , kpratio = %lf , margin = %lf", "notchlevel = %d"
//   testtest.csv  "kv1 = %f", "wnot = %f , wnot2 = %f , gnot2 = %f , gnot1 = %f", "kv2 = %f"
//
// The work folder. The configured folder (environment variables expanded) is
// only the parent: the module works in a subfolder of its own ("ftcalc",
// or "ftcalc-2".. when a folder of that name without the module's marker is
// already there), which it creates with a marker file. It deletes only such a
// marked folder, never a root, a home folder or the temporary folder itself,
// and never follows a symbolic link; a configured root is not taken (the
// temporary folder's "FTWORK" is). So a mis-set setting cannot make it delete
// the user's files.
//
// Results never carry a NaN or an infinity: a torque bin of 0 gives a/t 0, a
// fit that would take the logarithm of 0 or divide by a zero determinant
// gives result 4, and the design without an inertia (ftest3.txt missing)
// writes nothing and gives 0.
//
// Threads: one caller at a time (the fine-tuning view's worker); the state is
// not locked.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// ---- Frequency grid: 2560 points, 0.48828125 Hz apart up to 999.5 Hz, then
// 1.953125 Hz apart from 1000 to 1998.05 Hz.
constexpr int kFtGridPoints = 2560;
constexpr int kFtSampleCount = 6144;
constexpr int kFtMaxPeaks = 4;

double ftCalc_FreqOfIndex(int k);
// Index of a frequency in Hz, truncated; above the grid gives indices above 2559.
int ftCalc_IndexOfFreq(double hz);

// ---- Work folder and files
// Takes the configured parent folder ("%temp%\FTWORK" when the caller has none).
void ftCalc_WorkDir_Set(const char* folder);
// The work folder (the module's marked subfolder), created with its parents
// when missing; "" when it cannot be made.
std::string ftCalc_WorkDir_Get();
// Deletes the work folder with its content when it carries the marker.
void ftCalc_WorkDir_Delete();
// Opens a work file: "d:" in the name stands for the work folder ("d:\ftest3.txt").
std::FILE* ftCalc_WorkFile_Open(const char* name, const char* mode);
// Writes a work file whole (named as for ftCalc_WorkFile_Open), through a
// temporary beside it and a rename: a write that fails or is cut short (the
// program killed, the disk full) leaves the previous file as it was. The
// bytes are the text's. 1 written, 0 not. Every work file is written so.
int ftCalc_WorkFile_Write(const char* name, std::string_view text);
// Appends printf output to the text of a work file.
void ftCalc_Printf(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Deletes the work files whose names match the pattern ('*', '?'), files
// only, without recursion, never the marker; the number deleted.
int ftCalc_WorkFiles_Delete(const char* pattern);
// The module's own work-file names and patterns, the only files the resets delete.
extern const char* const kFtWorkFilePatterns[];
extern const int kFtWorkFilePatternCount;

int ftCalc_Samples_Wt(const std::int16_t* torque, const std::int16_t* accel, int count);
int ftCalc_AParam_Wt(double tmax, double jm, int acc_mode);
int ftCalc_FParam_Wt(double tvdet, double kpratio, double margin, int notchlevel);

// ---- Response analysis
// 0 done, 1 acceleration saturated, 2 acceleration range too small (also a
// missing or short ftestalt.csv), 3 inertia ratio above 100, 4 below 0.5 or a
// resonance model that fits worse than none.
int ftCalc_Resp_Analyze();

struct FtPeak {
  double wa = 0, wm = 0, zetaz = 0, zetap = 0;
};
// Reads ftest3.txt; 1 read, 0 missing. The peak count is bounded to 0..4.
int ftCalc_Resonance_Rd(double* jrest, double* dest, int* peaks, double wa[4], double wm[4], double zetaz[4],
                        double zetap[4]);

// The pieces of the analysis, for their tests.
// Magnitude spectra of the 6144 samples on the grid (torque, scaled
// acceleration), the same as the direct sums sqrt(C^2 + S^2) / N.
void ftCalc_Spectra(const double* torque, const double* accel, double* ftrq, double* facc);
// The direct sums themselves, for one bin of one record (the reference).
double ftCalc_DftMagnitude(const double* x, int n, int bin);
void ftCalc_BandAverage(const double* at, double* avg);
struct FtPeakSearch {
  int n = 0;           // peaks 0..4
  int s[6] = {};       // starts 1..n
  int p[6] = {};       // maxima 0..n
  int v[7] = {};       // valleys 0..n+1
  int falling = 0;     // F: the last peak's falling side was found
};
FtPeakSearch ftCalc_PeakSearch(const double* y);
double ftCalc_ZetaSearch(double a, double b);
// The resonance factor of one peak at w (rad/s).
double ftCalc_ResonanceFactor(double w, double wa, double wm, double zetaz, double zetap);

// ---- Design
// 1 done (testtest.csv written), 0 when it could not be done: no inertia
// ratio (ftest3.txt missing or Jrest not above 0) or an escaped exception.
int ftCalc_Design_Run();

struct FtNotches {
  double wnot = 0, gnot1 = 1, wnot2 = 0, gnot2 = 1;  // rad/s and linear depths
};
// Open-loop gain and phase of the velocity loop at w (rad/s).
struct FtLoop {
  double kv = 0, kpratio = 0.25, tvdet = 0;
  const FtPeak* peaks = nullptr;
  int n = 0;
};
void ftCalc_OpenLoop(const FtLoop& loop, double wf, double w, double* gain, double* phase);
// Phase margin (rad) and crossover (rad/s) of the loop with torque-filter corner wf.
double ftCalc_PhaseMargin(const FtLoop& loop, double wf, double* wc);
// The largest stable kv on the grid 2 pi 10^(i/100), and the crossover of its last evaluation.
double ftCalc_KvLimit(double kpratio, double tvdet, const FtPeak* peaks, int n, double* wc);
void ftCalc_SecondOrderRatio(double x, double a, double b, double y, double y2, double* gain, double* phase);
FtNotches ftCalc_NotchSelect(double wc, const FtPeak* peaks, int n, double notchlevel);

// ---- Adjustment
int ftCalc_Vibration_Chk(const int* x, int level);
int ftCalc_StepResp_Chk(int code, const int* x, double limit, double* amplitude, double* frequency);
int ftCalc_KvStep_Next(int* stage, double* kv, int code, double kvmax, double kvstep, double kv2ndstep,
                       double* kvlimit);
int ftCalc_Progress_Get(int stage, double kvlimit, double kvmax, double kv, double kvinit);
// 1, or 0 with the outputs 0 when a value would not be finite (kv or a
// coefficient of 0).
int ftCalc_Gains_Calc(double wtfcoeff, double kpratio, double kv, double* kp, double* ti, double* tf);
int ftCalc_TimeConst_Calc(double gain, double ratio, double* tc);
