#pragma once
// What the windows of the later subsystems ask of the plug-in's application:
// its own document templates and its save-file selection. The application
// sets them when it registers its templates; without them the answers are
// empty. User-interface thread only.
#include <functional>
#include <string>

namespace fw {
class CDocTemplate;
class CDocument;
}  // namespace fw

struct UieAppServices {
  std::function<fw::CDocTemplate*(const char* ext)> getDocTemplate;
  std::function<std::string(fw::CDocument* doc)> saveFileSel;
};

void srvUieSetAppServices(UieAppServices services);
// The application's template of the extension (".V9R"; "" the trace window's), or null.
fw::CDocTemplate* srvUieDocTemplate(const char* ext);
// The path the user chose to save the document under (the template's filter
// plus CSV); "" when cancelled.
std::string srvUieSaveFileSel(fw::CDocument* doc);
