#pragma once
// What the windows of the later subsystems ask of the plug-in's application:
// its own document templates, its save-file selection and the close dialog of
// a changed document. The application
// sets them when it registers its templates; without them the answers are
// empty. User-interface thread only.
#include <functional>
#include <string>

namespace fw {
class CDocTemplate;
class CDocument;
}  // namespace fw
struct SPrdPld_Data;
struct SPrdPldTq_Data;

// The close dialog's question about a document: its name and what it still
// lacks, preset from the document and read back after OK.
struct UieFileCloseChoice {
  std::string name;
  bool send = false;  // send the changes to the amplifier
  bool save = false;  // save them to a file
};

struct UieAppServices {
  std::function<fw::CDocTemplate*(const char* ext)> getDocTemplate;
  std::function<std::string(fw::CDocument* doc)> saveFileSel;
  std::function<int(UieFileCloseChoice& choice)> fileCloseAsk;
  // The factory initial value of one positioning point into the record
  // (marked changed when it differs); 0 or a status.
  std::function<int(int point, SPrdPld_Data* rec)> posInitialValue;
  std::function<int(int point, SPrdPldTq_Data* rec)> posInitialValueTq;
  // [CellColor] DisplayMCodeTxt: M-code texts of invalid M codes shown (grey).
  std::function<bool()> displayMCodeColumn;
};

void srvUieSetAppServices(UieAppServices services);
// The application's template of the extension (".V9R"; "" the trace window's), or null.
fw::CDocTemplate* srvUieDocTemplate(const char* ext);
// The path the user chose to save the document under (the template's filter
// plus CSV); "" when cancelled.
std::string srvUieSaveFileSel(fw::CDocument* doc);
// Runs the close dialog: IDOK with the boxes in `choice`, IDCANCEL to keep the
// document open (also when the application has no dialog).
int srvUieFileCloseAsk(UieFileCloseChoice& choice);
// The initial value of a positioning point (-1 when the application has none).
int srvUiePosInitialValue(int point, SPrdPld_Data* rec);
int srvUiePosInitialValue(int point, SPrdPldTq_Data* rec);
bool srvUieDisplayMCodeColumn();
