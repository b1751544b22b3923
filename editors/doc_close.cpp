/*
 * Decides whether a document may close by running the steps in a fixed order: ask the user, send
 * to the amplifier, save to a file. The first step that is cancelled or fails returns false at
 * once, so after a failed send the save is not tried.
 */
#include "editors/doc_close.h"

#include "link/core/status.h"
#include "platform/fw/doc.h"
#include "platform/fw/messages.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "uikit/app_services.h"
#include "uikit/uie_settings.h"

std::string UieCloseDialogName(const fw::CDocument& doc) {
  const std::string& path = doc.GetPathName();
  if (path.empty()) {
    std::string name = doc.GetTitle();
    // A title such as "Data1 (new)" is cut to "Data1"; one without a blank is kept whole.
    if (const std::size_t blank = name.find(' '); blank != std::string::npos) name.resize(blank);
    return name;
  }
  return std::string(win::PathFileName(path));
}

bool UieSaveModified(fw::CDocument& doc, const UieDocClose& close) {
  if (!close.modified && !close.pending) return true;

  UieFileCloseChoice choice;
  choice.name = UieCloseDialogName(doc);
  choice.send = close.pending;
  choice.save = close.modified;
  if (srvUieFileCloseAsk(choice) != fw::IDOK) return false;

  if (choice.send) {
    const int station = close.station();
    if (station <= 0) {
      srvUieErrorBox(OncSigned(kOncRowUnused));
      return false;
    }
    bool refused = false;
    const int status = close.send(station, &refused);
    // Tested before the status, so that a user who just said no gets no error box on top.
    if (refused) return false;
    if (status != 0) {
      srvUieErrorBox(status);
      return false;
    }
  }
  if (choice.save) {
    const std::string path = srvUieSaveFileSel(&doc);
    if (path.empty()) return false;
    // A failed save has told its cause in its own box.
    if (!doc.DoSave(path.c_str())) return false;
    if (close.tell_save) srvUieMsgBoxId(mqd9::IDS_PLD_SAVED, fw::MB_OK | fw::MB_ICONINFORMATION);
  }
  return true;
}
