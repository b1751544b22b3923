#include "uikit/app_services.h"

#include "platform/fw/messages.h"

namespace {
UieAppServices& Services() {
  static auto* services = new UieAppServices;
  return *services;
}
}  // namespace

void srvUieSetAppServices(UieAppServices services) { Services() = std::move(services); }

fw::CDocTemplate* srvUieDocTemplate(const char* ext) {
  return Services().getDocTemplate ? Services().getDocTemplate(ext ? ext : "") : nullptr;
}

std::string srvUieSaveFileSel(fw::CDocument* doc) {
  return Services().saveFileSel ? Services().saveFileSel(doc) : std::string();
}

int srvUieFileCloseAsk(UieFileCloseChoice& choice) {
  return Services().fileCloseAsk ? Services().fileCloseAsk(choice) : fw::IDCANCEL;
}
