#pragma once
// The plug-in's application object: loads the language modules when the
// library starts, registers the twelve document templates with the shell's
// application, answers the shell's file commands, extends the shell's menu
// and offers the settings flags, the version text and the factory initial
// positioning values to the rest of the plug-in.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/files/setup_files.h"
#include "link/positioning/positioning_data.h"
#include "platform/fw/app.h"
#include "platform/fw/menu.h"
#include "platform/loader/motiqif.h"
#include "platform/win/module.h"
#include "traces/trace_docs.h"

namespace V9 {

class CMotiqApp : public fw::CWinApp, public IF::IMotiqAppDLL {
  FW_DECLARE_DYNAMIC(CMotiqApp)
 public:
  CMotiqApp();
  ~CMotiqApp() override;

  // ---- The framework's start and end of the library
  bool InitInstance() override;
  // Also the interface's: does its work once however often it is called.
  int ExitInstance() override;

  // ---- IF::IMotiqAppDLL
  void InitDocument() override;
  void OnFileOpen() override;
  void openFileSel(const char* ext) override;
  std::string saveFileSel(fw::CDocument* doc) override;
  fw::CDocTemplate* getDocTemplate(const char* ext) override;
  bool OnIdle(long count) override;
  bool SaveAllModified() override;
  void OnFileNew() override;
  fw::CDocument* OpenDocumentFile(const char* path, int* handled) override;
  void expandMenu(fw::CMenu* menu) override;
  bool isSupportScp() override;
  bool isConnectType() override;
  void LangSelect(fw::UINT command) override;
  int LoadParaFile(int mode) override;
  void ActivateApp() override;
  int IsMyExt(const char* ext) override;

  // ---- Other operations
  IF::IMotiqAppDLL* SetHost(fw::CWinApp* shell_app);
  fw::CWinApp* Host() const { return host_; }
  void AddDocTemplate(fw::CDocTemplate* tmpl);
  int IsRegistedDocTemplate(const fw::CDocTemplate* tmpl) const;
  const std::vector<fw::CDocTemplate*>& OwnTemplates() const { return own_templates_; }
  void InitArray();
  bool IsDisplayMCodeColumn() const { return display_mcode_; }
  bool isParaLoadFast();
  bool WriteParaLoadFast(bool on);
  bool WriteScpParam();
  bool isSupportEqx();
  bool isWin10();
  void OnAppAbout();
  fw::CDocument* OpenTraceFile(const char* path, TRACE_TYPE type);
  int LoadParaFile(int mode, SPrdSup_Data* unused);
  int getPosInitialValueData(int point, SPrdPld_Data* rec);
  int getPosInitialValueDataTq(int point, SPrdPldTq_Data* rec);
  void removeMenuServoAmpAndServoMotor(fw::CMenu* menu);
  // The installed product's version ("" when the registry has none), read once.
  const std::string& VersionText();

  // The language module: the resource module of every text and dialog.
  win::ModuleHandle LanguageModule() const { return lang_module_; }

 private:
  fw::CWinApp* host_ = nullptr;
  win::ModuleHandle lang_module_ = 0;
  win::ModuleHandle oth_module_ = 0;
  bool display_mcode_ = false;
  std::unique_ptr<SPrdPld_Data> pos_initial_lin_;    // model kind 2
  std::unique_ptr<SPrdPld_Data> pos_initial_linqx_;  // model kind 4
  std::unique_ptr<SPrdPldTq_Data> pos_initial_tq_;   // model kind 0, second layout
  std::vector<fw::CDocTemplate*> own_templates_;
  int chosen_language_ = -1;
  int lang_in_force_ = 0;  // the language of the modules loaded at the start
  bool exited_ = false;
  std::optional<bool> scp_, connect_, eqx_, write_scp_;
  std::optional<std::string> version_;
};

// Exported by name (plugin/exports.map).
extern __attribute__((visibility("default"))) CMotiqApp theApp;

// The seven kinds the plug-in reads and writes itself.
extern const char* const kOwnExtensions[7];

// Text tables of the language module (entries of 1024 bytes), filled by InitArray.
constexpr int kTextEntrySize = 1024;
extern char gszAlarmNameOld[32][kTextEntrySize];
extern char gszAlarmName[48][kTextEntrySize];
extern char gszUnitName[16][kTextEntrySize];

}  // namespace V9
