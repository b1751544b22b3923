/*
 * Closes nested opens one by one through the close for the link's kind, and only afterwards
 * overwrites the state records, since the loop reads its count and kind from them.
 */
#include "link/amplifier/link_reset.h"

#include "link/amplifier/amplifier_names.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/core/bcd.h"
#include "link/core/connection.h"
#include "link/core/debug_log.h"
#include "link/core/link_state.h"
#include "link/core/serial_link.h"
#include "link/core/transaction.h"
#include "link/detail/state_reset.h"
#include "link/parameters/parameter_file.h"

void PrdLink_Reset() {
  // Every pass relies on its close lowering open_count; otherwise the loop would not end.
  while (Onc_Net_State().open_count > 0) {
    if (Onc_Net_State().kind == OncNetKind::kSerialPort)
      Onc_Net_ComClose();
    else
      Onc_Net_Close();
  }
  if (Onc_Net_State().library_started) Onc_Net_Close();
  Onc_Net_State() = OncNetState{};
  OncLinkState& link = Onc_Link();
  // Closed explicitly while the old record still holds it, before the assignment below replaces
  // that record.
  link.lock_file.Close();
  link = OncLinkState{};
  srvPrd_CurAmpKyoku_Wt(1);
  Onc_SetWaitHook(nullptr);
  Onc_SetLogHooks({&srvPrd_Onc_Log_Wt, &Onc_WriteLog, &srvPrd_OncLog_SetLastLines});
  PrdDebugLog_Reset();
  PrdAmpCode_Forget();
  PrdNotify_Reset();
  srvPrd_AmpName_Wt("");
  srvPrd_FileAmpName_Wt("");
  srvPrd_FileAmpNameFlg_Wt(0);
  gnCsvAllGroups = 0;
  PrdFileTextMode = 0;
}
