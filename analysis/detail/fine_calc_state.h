#pragma once
// The calculation module's one state, shared by its three units (work files,
// response analysis, design). Internal to analysis/fine_calc_*.cpp.
#include <string>

#include "analysis/fine_calc.h"

struct FtCalcState {
  std::string parent;   // the configured folder, expanded
  double tmax = 1.911;  // N m of raw torque 8192
  double jm = 1.35e-5;  // motor inertia, kg m^2
  int acc_mode = 0;     // 0 normal, 1 up-down
  // Design inputs of fparam.txt, kept when it is missing.
  double tvdet = 0;
  double kpratio = 0.25;
  double margin = 0.5;
  double notchlevel = 7;
  double torque[kFtSampleCount] = {};
  double accel[kFtSampleCount] = {};
  double raw_acc_max = 0, raw_acc_min = 0;
  double ftrq[kFtGridPoints] = {};
  double facc[kFtGridPoints] = {};
  double at[kFtGridPoints] = {};
  double avg[kFtGridPoints] = {};
  double fit[kFtGridPoints] = {};
  double ratio[kFtGridPoints] = {};
};

FtCalcState& FtState();
// Reads aparam.txt into the state (values kept when it is missing or bad).
void FtAParam_Rd();
// Reads ftestalt.csv into the scaled samples; false when it is missing or
// holds fewer than 6144 pairs of finite numbers.
bool FtSamples_Rd();
