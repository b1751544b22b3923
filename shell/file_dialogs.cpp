#include "shell/file_dialogs.h"

#include "link/files/setup_files.h"
#include "uikit/uie_settings.h"

int CUieAmpSelDlg::ShowIfNeeded() {
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  if (setup.ModelKind != 3 && srvUieIniIntGet("Amp", "AlwaysQuery", 0) == 0) return fw::IDCANCEL;
  return DoModal();
}
