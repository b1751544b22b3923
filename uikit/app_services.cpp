/*
 * Holds one process-wide set of application callbacks and forwards each question to it. A callback
 * that is not set is answered here instead of called: null, an empty string, cancel, -1 or false.
 * srvUieSetAppServices replaces the whole set, so a second call also drops the callbacks it leaves
 * empty.
 */
#include "uikit/app_services.h"

#include "platform/fw/messages.h"

namespace {
UieAppServices& Services() {
  // Never deleted, so the set can still be reached while other statics are destroyed at exit.
  static auto* services = new UieAppServices;
  return *services;
}
}  // namespace

void srvUieSetAppServices(UieAppServices services) { Services() = std::move(services); }

fw::CDocTemplate* srvUieDocTemplate(const char* ext) {
  // A null extension is passed on as "", so the callback need not handle null.
  return Services().getDocTemplate ? Services().getDocTemplate(ext ? ext : "") : nullptr;
}

std::string srvUieSaveFileSel(fw::CDocument* doc) {
  return Services().saveFileSel ? Services().saveFileSel(doc) : std::string();
}

int srvUieFileCloseAsk(UieFileCloseChoice& choice) {
  return Services().fileCloseAsk ? Services().fileCloseAsk(choice) : fw::IDCANCEL;
}

int srvUiePosInitialValue(int point, SPrdPld_Data* rec) {
  return Services().posInitialValue ? Services().posInitialValue(point, rec) : -1;
}

int srvUiePosInitialValue(int point, SPrdPldTq_Data* rec) {
  return Services().posInitialValueTq ? Services().posInitialValueTq(point, rec) : -1;
}

bool srvUieDisplayMCodeColumn() { return Services().displayMCodeColumn && Services().displayMCodeColumn(); }
