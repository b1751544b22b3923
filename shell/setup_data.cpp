/*
 * Defines the two global records; the link record is initialised before its file is opened.
 */
#include "shell/setup_data.h"

#include "platform/win/paths.h"

CPrdSetup theSetup;
CPrdSetupLnk theSetupLnk;

void initSetupData() {
  srvPrd_SupLnk_Init(theSetupLnk);
  srvPrd_SupLnk_Open(win::PathJoin(win::ProgramFolder(), "V9_SERVO.SET"), theSetupLnk);
}
