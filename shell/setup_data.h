#pragma once
// The plug-in's global setup records: the setup record the communication
// dialogs fill, and the paths of the setup and connection files in use.
#include "link/files/setup_files.h"

class CPrdSetup : public SPrdSup_Data {
 public:
  virtual ~CPrdSetup() = default;
};

class CPrdSetupLnk : public SPrdSupLnk_Data {
 public:
  virtual ~CPrdSetupLnk() = default;
};

extern CPrdSetup theSetup;
extern CPrdSetupLnk theSetupLnk;

// Fills the setup-link record with the paths in use and installs the
// program folder's "V9_SERVO.SET" as the setup file. Exported by name
// (plugin/exports.map).
__attribute__((visibility("default"))) void initSetupData();
