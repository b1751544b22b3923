/*
 * Ties the plug-in to the shell's application, from loading its modules to ending the amplifier
 * link. InitInstance installs the hooks and loads the text modules. SetHost then has to name the
 * shell's application before InitDocument registers the templates, because template lookups go
 * through that host. File commands turn an extension into a template with getDocTemplate and leave
 * the opening, or the questions about unsaved changes, to the template and its documents.
 * Callbacks given to other parts hold a pointer to this object, and ExitInstance clears them after
 * the last requests have gone to the amplifier.
 */
#include "shell/motiq_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "analysis/analysis_docs.h"
#include "editors/editor_docs.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/files/file_kinds.h"
#include "link/positioning/positioning_file.h"
#include "link/texts/languages.h"
#include "link/texts/window_picture.h"
#include "monitor/monitor_docs.h"
#include "onc/connection_check.h"
#include "onc/onc_manager.h"
#include "platform/fw/backend.h"
#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/loop.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/ui_thread.h"
#include "platform/fw/view.h"
#include "platform/loader/commands.h"
#include "platform/ocx/graph.h"
#include "platform/ocx/grid.h"
#include "platform/qli/qli.h"
#include "platform/qli/qli_wait.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "resources/mqd9/ids.h"
#include "shell/about_dlg.h"
#include "shell/file_dialogs.h"
#include "shell/main_frame.h"
#include "shell/setup_data.h"
#include "trace/fft_doc.h"
#include "trace/fft_view.h"
#include "traces/htm_view.h"
#include "traces/rtm_view.h"
#include "uikit/app_services.h"
#include "uikit/dialog_bases.h"
#include "uikit/frames.h"
#include "uikit/uie_settings.h"

namespace V9 {

FW_IMPLEMENT_DYNAMIC(CMotiqApp, fw::CWinApp)

const char* const kOwnExtensions[7] = {".V9P", ".V9L", ".V9R", ".V9H", ".V9F", ".V9B", ".V9V"};

// The three tables hold empty strings until InitDocument calls InitArray. Each entry is a
// terminated string of at most 1023 bytes.
char gszAlarmNameOld[32][kTextEntrySize];
char gszAlarmName[48][kTextEntrySize];
char gszUnitName[16][kTextEntrySize];

CMotiqApp theApp;

namespace {

// A request of the interface thread waiting for its answer keeps the windows
// live. A program told to end waits for no answer long: its stop, servo off
// and online still go out to a line that takes requests, and it ends within
// its bound when the answers are lost.
constexpr int kEndingWaitMs = 500;

// Called while a link request waits; false gives the wait up. Threads other than the interface
// thread get true at once, since only the interface thread may keep the windows live. While the
// session is ending, a wait of 499 ms still goes on and one of 500 ms stops; otherwise this hook
// sets no limit.
bool OnLinkWait(int waited_ms) {
  if (!fw::IsUiThread()) return true;
  fw::KeepLive();
  return !(fw::SessionEnding() && waited_ms >= kEndingWaitMs);
}

// The language menu, built once per run and shared by the menu it is added to.
fw::CMenu g_lang_popup;
// Stays true for the life of the library, so the entries and the check mark are those of the first
// build.
bool g_lang_popup_built = false;

// Both sides must carry the dot or both must lack it: ".v9p" equals ".V9P", but "V9P" does not.
bool SameExt(const std::string& a, const std::string& b) { return win::Cp932EqualsNoCase(a, b); }

// The extension of a path from its last ".", "" without one.
std::string ExtFromLastDot(const char* path) {
  const std::string p = path ? path : "";
  const std::size_t dot = p.rfind('.');
  return dot == std::string::npos ? std::string() : p.substr(dot);
}

// Cuts the text at no more than 1023 bytes, which leaves one byte for the terminator. The cut goes
// through the code page helper because a character of code page 932 can take two bytes and must
// not be split.
void CopyText(char (&entry)[kTextEntrySize], int text_id) {
  const std::string text = fw::LoadString(text_id);
  const std::size_t n = win::Cp932SafePrefix(text, kTextEntrySize - 1);
  std::memcpy(entry, text.data(), n);
  entry[n] = '\0';
}

// Whether a template of the shell claims `path` by its extension.
bool IsKnownKind(fw::CWinApp& host, const char* path) {
  // Only the two strongest answers of a template count. A template that would merely attempt the
  // file does not make its kind known, so openFileSel still reports the file.
  for (fw::CDocTemplate* t : host.GetDocTemplates()) {
    fw::CDocument* open = nullptr;
    const auto match = t->MatchDocType(path, open);
    if (match == fw::CDocTemplate::yesAlreadyOpen || match == fw::CDocTemplate::yesAttemptNative) return true;
  }
  return false;
}

int YesNoBox(const std::string& text) {
  return fw::AfxMessageBox(text.c_str(), fw::MB_YESNO | fw::MB_ICONQUESTION);
}

}  // namespace

CMotiqApp::CMotiqApp() {
  // The About box, from the shell's Help menu (the shell passes the commands it does not handle).
  MapCommand(fw::ID_APP_ABOUT, [this] { OnAppAbout(); });
}

CMotiqApp::~CMotiqApp() = default;

// ---- Start and end ----------------------------------------------------------

bool CMotiqApp::InitInstance() {
  // Lets ExitInstance do its work again when the library is started anew after an end.
  exited_ = false;
  // The settings read once are read once per load of the plug-in.
  scp_.reset();
  // An empty optional means not read yet, so the next query goes to the settings file again.
  connect_.reset();
  eqx_.reset();
  write_scp_.reset();
  // The outside controls the templates place.
  ocx::RegisterGridControl();
  ocx::RegisterGraphControl();
  // The language chooser reports through the framework's boxes; a missing
  // module with no fall-back ends the process as the platform's exit would.
  CountryHooks hooks;
  hooks.ask_yes_no = [](const std::string& text) { return YesNoBox(text) == fw::IDYES; };
  hooks.show_error = [](const std::string& text) {
    fw::AfxMessageBox(text.c_str(), fw::MB_OK | fw::MB_ICONERROR);
  };
  // _Exit runs no destructors and no exit handlers, and need not write out buffered streams; hence
  // the flush before it.
  hooks.exit_process = [](int code) {
    std::fflush(nullptr);
    std::_Exit(code);
  };
  // Must come before the LoadLangDll calls below, which report a missing module through these
  // hooks.
  SetCountryHooks(hooks);
  // The data services' copy of a window takes its picture from the presentation.
  srvPrd_WndClip_SetCapture([](win::Hwnd window) { return fw::GetBackend().CaptureWindow(window); });
  qli::SetWaitHook(&OnLinkWait);

  {
    CICMCountry country;
    lang_module_ = country.LoadLangDll("mqd9");
    // LangSelect compares a later choice with this value to decide whether to announce a change.
    lang_in_force_ = country.GetLangID();
  }
  {
    CICMCountry country;
    oth_module_ = country.LoadLangDll("Oth9");
  }
  // From here LoadString finds the plug-in's texts. InitArray and the menu code depend on it.
  fw::AfxSetResourceHandle(lang_module_);

  // The setup record is written back only after a successful read, so a failed read cannot
  // overwrite the file with an unfilled record.
  SPrdSup_Data setup;
  if (srvPrd_Set_Rd(setup) == 0) {
    setup.ToolStartFlag = gnTtoolCase == 1 ? 1 : 0;
    srvPrd_SetOnc_Wt(setup);
  }
  return true;
}

// The order matters: the language choice is stored first, the modules are released, and the owed
// amplifier requests go out while the link and its wait hook still exist. Only then is the link
// closed and are the callbacks removed.
int CMotiqApp::ExitInstance() {
  // Called through the interface and again by the library's end: once is enough.
  if (exited_) return 0;
  exited_ = true;
  // -1 means that no language was chosen in this run, and the stored choice stays as it is.
  if (chosen_language_ >= 0) {
    CICMCountry country;
    country.SetCurLangByIndex(chosen_language_);
  }
  // The handle is cleared only if it still names this module; a handle set by someone else is left
  // alone. It must happen before the module is freed.
  if (fw::AfxGetResourceHandle() == lang_module_) fw::AfxSetResourceHandle(0);
  if (lang_module_) win::FreeModule(lang_module_);
  if (oth_module_) win::FreeModule(oth_module_);
  lang_module_ = oth_module_ = 0;
  pos_initial_lin_.reset();
  pos_initial_linqx_.reset();
  pos_initial_tq_.reset();
  // What the amplifier still owes to be safe goes out once more.
  theOncManager.SendOwedAtEnd();
  // Removed only after the owed requests, because the hook is what bounds their wait when the
  // session is ending.
  qli::SetWaitHook(nullptr);
  qliExit();
  SetCountryHooks({});
  CChildFrame::SetMenuExpander(nullptr);
  // The services registered by InitDocument capture this object, so they are replaced by empty
  // ones.
  srvUieSetAppServices({});
  return 0;
}

// Call this before InitDocument. Without a host the templates go to the framework's own list, and
// getDocTemplate, which searches the host's list, returns null.
IF::IMotiqAppDLL* CMotiqApp::SetHost(fw::CWinApp* shell_app) {
  host_ = shell_app;
  return this;
}

// ---- Templates --------------------------------------------------------------

void CMotiqApp::AddDocTemplate(fw::CDocTemplate* tmpl) {
  if (!tmpl) return;
  // The shell's application owns the templates; without one the framework's own list keeps it.
  if (host_) host_->AddDocTemplate(tmpl);
  else fw::CWinApp::AddDocTemplate(tmpl);
  // A second, non-owning list. It tells the plug-in's templates from others in the host's list.
  own_templates_.push_back(tmpl);
}

// Compares pointers, not extensions, so another template with the same extension does not pass for
// one of the plug-in's.
int CMotiqApp::IsRegistedDocTemplate(const fw::CDocTemplate* tmpl) const {
  for (const fw::CDocTemplate* t : own_templates_)
    if (t == tmpl) return 1;
  return 0;
}

// Needs the language module from InitInstance, since InitArray loads texts. Each call adds another
// set of templates, because nothing here checks for an earlier one.
void CMotiqApp::InitDocument() {
  auto add = [this](fw::UINT id, const fw::CRuntimeClass* doc, const fw::CRuntimeClass* frame,
                    const fw::CRuntimeClass* view) { AddDocTemplate(new fw::CMultiDocTemplate(id, doc, frame, view)); };
  add(mqd9::IDR_PRM_DOC, FW_RUNTIME_CLASS(CPrmNewEditDoc), FW_RUNTIME_CLASS(CPrmChildFrame), FW_RUNTIME_CLASS(CPrmNewEditView));
  add(mqd9::IDR_PLD_DOC, FW_RUNTIME_CLASS(CPldEditDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CPldEditView));
  add(mqd9::IDR_RTM_DOC, FW_RUNTIME_CLASS(CRtmDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CRtmView));
  add(mqd9::IDR_HTM_DOC, FW_RUNTIME_CLASS(CHtmDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CHtmView));
  add(mqd9::IDR_MNT2_DOC, FW_RUNTIME_CLASS(CMnt2Doc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CMonitor2View));
  add(mqd9::IDR_FFT_DOC, FW_RUNTIME_CLASS(CFftDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CFftView));
  add(mqd9::IDR_DGNNMV_DOC, FW_RUNTIME_CLASS(CDgnNmvDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CDgnNmvView));
  add(mqd9::IDR_SANA_DOC, FW_RUNTIME_CLASS(CSanaDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CSanaView));
  add(mqd9::IDR_PLDTQ_DOC, FW_RUNTIME_CLASS(CPldTqEditDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CPldTqEditView));
  // Trace documents share the view class of the CRtmDoc template; their kind is set afterwards
  // with SetTraceType.
  add(mqd9::IDR_TRACE_DOC, FW_RUNTIME_CLASS(CTraceDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CRtmView));
  add(mqd9::IDR_FINETUNE_DOC, FW_RUNTIME_CLASS(CFineTuneDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CFineTuneView));
  add(mqd9::IDR_OBJMON_DOC, FW_RUNTIME_CLASS(CObjectMonitorDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CObjectMonitorView));
  CPrmChildFrame::SetInfoPaneClass(FW_RUNTIME_CLASS(CPrmParamInfo));
  // These callbacks let other parts reach the application without knowing its class. They stay
  // valid until ExitInstance replaces them.
  srvUieSetAppServices({[this](const char* ext) { return getDocTemplate(ext); },
                        [this](fw::CDocument* doc) { return saveFileSel(doc); }, &RunFileCloseDlg,
                        [this](int point, SPrdPld_Data* rec) { return getPosInitialValueData(point, rec); },
                        [this](int point, SPrdPldTq_Data* rec) { return getPosInitialValueDataTq(point, rec); },
                        [this] { return IsDisplayMCodeColumn(); }});
  // A document window's first activation extends the shell's menu as the frame's creation did.
  CChildFrame::SetMenuExpander([this] { expandMenu(nullptr); });
  initSetupData();
  display_mcode_ = srvUieIniIntGet("CellColor", "DisplayMCodeTxt", 0) != 0;
  srvPrd_Version_Set(VersionText());
  InitArray();
}

// Searches in the host's order and returns the first template that has the extension and was added
// through AddDocTemplate. Null means no host or no match, and callers have to test for it.
fw::CDocTemplate* CMotiqApp::getDocTemplate(const char* ext) {
  if (!host_) return nullptr;
  const std::string wanted = ext ? ext : "";
  for (fw::CDocTemplate* t : host_->GetDocTemplates())
    if (SameExt(t->GetDocString(fw::CDocTemplate::filterExt), wanted) && IsRegistedDocTemplate(t)) return t;
  return nullptr;
}

// The extension is expected with its dot, in either case: ".v9h" gives 1, "V9H" gives 0, and null
// counts as an empty string and gives 0.
int CMotiqApp::IsMyExt(const char* ext) {
  const std::string e = ext ? ext : "";
  for (const char* own : kOwnExtensions)
    if (SameExt(e, own)) return 1;
  return 0;
}

// ---- File commands ----------------------------------------------------------

void CMotiqApp::OnFileOpen() { openFileSel(""); }

// Builds the dialog's filter from the host's templates, then hands the chosen path to the host. An
// extension narrows the list to that kind; null or an empty one lists every kind that passes the
// tests below.
void CMotiqApp::openFileSel(const char* ext_arg) {
  if (!host_) return;
  const std::string ext = ext_arg ? ext_arg : "";
  std::string filter;
  if (ext.empty()) filter = fw::LoadString(mqd9::IDS_APP_FILTER_ALL_SYSTEM_FILES);
  bool scp_met = false;
  const bool vel_only = srvUieIniIntGet("Amp", "VelOnly", 0) != 0;
  for (fw::CDocTemplate* t : host_->GetDocTemplates()) {
    const std::string e = t->GetDocString(fw::CDocTemplate::filterExt);
    if (!ext.empty() && !SameExt(e, ext)) continue;
    // ".V9V" gets no entry of its own because the ".V9L" entry below already includes it.
    if (SameExt(e, ".MN2") || SameExt(e, ".NMV") || SameExt(e, ".V9V")) continue;
    if (SameExt(e, ".V9S")) {
      const bool skip = !isSupportScp() || scp_met;
      scp_met = true;
      if (skip) continue;
    }
    if (SameExt(e, ".V9L") && vel_only) continue;
    if (!IsMyExt(e.c_str())) continue;
    const std::string name = t->GetDocString(fw::CDocTemplate::filterName);
    // Filter entries are pairs of name and pattern, each closed by "|". A template named N with
    // ".V9L" gives "N|*.V9V;*.V9L|", and one with ".V9P" gives "N|*.V9P|".
    if (SameExt(e, ".V9L")) filter += name + "|*.V9V;*" + e + "|";
    else filter += name + "|*" + e + "|";
  }
  filter += fw::LoadString(mqd9::IDS_APP_FILTER_ALL_FILES);

  const std::string initial = srvUieModuleFolder() + (ext.empty() ? std::string("*.wpa") : "*" + ext);
  // The dialog takes the default extension without its dot, so ".V9P" becomes "V9P".
  const std::string def_ext = !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
  CUiePathLenFileDialog dialog(true, def_ext.empty() ? nullptr : def_ext.c_str(), initial.c_str(),
                               fw::OFN_HIDEREADONLY | fw::OFN_OVERWRITEPROMPT, filter.c_str(), host_->GetMainWnd());
  if (dialog.DoModal() != fw::IDOK) return;
  const std::string path = dialog.GetPathName();
  fw::CDocument* doc = host_->OpenDocumentFile(path.c_str());
  // A file of a known kind that did not open has told why (a damaged file);
  // only a name whose extension no kind claims is told here.
  if (!doc && host_->GetMainWnd() && !IsKnownKind(*host_, path.c_str()))
    fw::ShowMessageBox(host_->GetMainWnd()->m_hWnd, fw::LoadString(mqd9::IDS_APP_UNKNOWN_FILE_KIND), fw::LoadString(mqd9::IDS_APP_FILE_OPEN_ERROR).c_str(),
                       fw::MB_OK | fw::MB_ICONINFORMATION, 0);
}

// Asks for a name and returns the path; it writes nothing itself. An empty result means no
// document, no template, a cancelled dialog or a declined CSV warning, so callers must not save
// then.
std::string CMotiqApp::saveFileSel(fw::CDocument* doc) {
  if (!doc || !doc->GetDocTemplate()) return {};
  fw::CDocTemplate* t = doc->GetDocTemplate();
  const std::string name = t->GetDocString(fw::CDocTemplate::filterName);
  const std::string ext = t->GetDocString(fw::CDocTemplate::filterExt);
  // The kinds that can be saved only as CSV are recognised by their filter name in the current
  // language, so those texts have to agree with the template strings.
  const bool csv_only = name == fw::LoadString(mqd9::IDS_APP_FILTER_MONITOR2) || fw::LoadString(mqd9::IDR_OBJMON_DOC).find(name) != std::string::npos;

  // The dialog's file name follows the chosen filter's extension.
  CUieFileDialog::ClearExtensions();
  std::string filter, def_ext;
  if (csv_only) {
    filter = fw::LoadString(mqd9::IDS_APP_FILTER_CSV);
    def_ext = "CSV";
    CUieFileDialog::SetExtension(1, ".CSV");
  } else {
    // Text 11070 starts with the separator itself: one "|" between the two entries.
    std::string csv = fw::LoadString(mqd9::IDS_APP_FILTER_CSV_APPENDED);
    filter = name + "|*" + ext + (csv.empty() || csv[0] != '|' ? "|" : "") + csv;
    def_ext = !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
    // The numbers are filter positions counted from 1, and must follow the order of the entries in
    // the filter string.
    CUieFileDialog::SetExtension(1, ext);
    CUieFileDialog::SetExtension(2, ".CSV");
  }
  std::string proposed = doc->GetPathName();
  // A parameter document without a path proposes its title up to the first blank: "Name 1" becomes
  // "Name".
  if (proposed.empty() && doc->IsKindOf(FW_RUNTIME_CLASS(CPrmNewEditDoc))) {
    proposed = doc->GetTitle();
    if (const std::size_t blank = proposed.find(' '); blank != std::string::npos) proposed.resize(blank);
  }
  CUieFileDialog dialog(false, def_ext.c_str(), proposed.c_str(), fw::OFN_HIDEREADONLY | fw::OFN_OVERWRITEPROMPT,
                        filter.c_str(), host_ ? host_->GetMainWnd() : nullptr);
  // Opens the dialog on the second filter, the CSV one, when the proposed name already contains
  // ".CSV" in either case.
  if (!csv_only && win::Cp932ToUpper(proposed).find(".CSV") != std::string::npos) dialog.m_ofn.nFilterIndex = 2;
  if (dialog.DoModal() != fw::IDOK) return {};
  const std::string path = dialog.GetPathName();
  // GetFileExt gives the extension without a dot. The warning is for kinds that also have a format
  // of their own; a CSV-only kind returns here without it.
  if (csv_only || !SameExt(dialog.GetFileExt(), "CSV")) return path;
  const int answer = fw::ShowMessageBox(host_ && host_->GetMainWnd() ? host_->GetMainWnd()->m_hWnd : 0,
                                        fw::LoadString(mqd9::IDS_APP_CSV_SAVE_WARNING), fw::LoadString(mqd9::IDS_APP_SAVE_AS_CAPTION).c_str(),
                                        fw::MB_OKCANCEL | fw::MB_ICONINFORMATION, 0);
  return answer == fw::IDOK ? path : std::string();
}

// The choice is an index into kFileNewKinds, checked before use. Entries 0 and 3 first ask for an
// amplifier, and cancelling that dialog creates nothing.
void CMotiqApp::OnFileNew() {
  CUieFileNewDlg chooser(host_ ? host_->GetMainWnd() : nullptr);
  if (chooser.DoModal() != fw::IDOK) return;
  int choice = chooser.GetChoice();
  if (choice < 0 || choice >= kFileNewKindCount) return;
  if (choice == 0) {
    CUieAmpSelDlg amp(host_ ? host_->GetMainWnd() : nullptr);
    if (amp.DoModal() != fw::IDOK) return;
  } else if (choice == 3) {
    CUieAmpSelDlg amp(host_ ? host_->GetMainWnd() : nullptr);
    amp.AddDisabledTypes(kAmpSelPositioningMask);
    amp.SetPositioningOnly(true);
    if (amp.DoModal() != fw::IDOK) return;
    SPrdSup_Data setup;
    srvPrd_Set_Rd(setup);
    // Read after the dialog, since the model kind decides between two positioning documents: with
    // model kind 0, choice 3 becomes entry 8.
    if (setup.ModelKind == 0) choice = 8;
  }
  const char* ext = kFileNewKinds[choice];
  TRACE_TYPE type;
  // Trace kinds do not have a template each. They share one, so the document is created first and
  // then told its type.
  if (CTraceDoc::GetTraceTypeFromPath(ext, type)) {
    fw::CDocTemplate* trace = getDocTemplate("");
    if (!trace) return;
    if (auto* doc = dynamic_cast<CTraceDoc*>(trace->OpenDocumentFile(nullptr))) doc->SetTraceType(type);
    return;
  }
  if (fw::CDocTemplate* t = getDocTemplate(ext)) t->OpenDocumentFile(nullptr);
}

// Tells the caller through handled whether to go on: 0 means the plug-in leaves the file to the
// caller, 1 means the result is final, even when it is null. A ".V9P" path gives 0 and null. A
// ".V9F" path gives 1 only if a document of that kind is already open.
fw::CDocument* CMotiqApp::OpenDocumentFile(const char* path, int* handled) {
  int dummy = 0;
  int& h = handled ? *handled : dummy;
  h = 1;
  const std::string ext = ExtFromLastDot(path);
  const bool trace = SameExt(ext, ".V9R") || SameExt(ext, ".V9H");
  if (!trace && !SameExt(ext, ".V9F") && !SameExt(ext, ".V9B") && !SameExt(ext, ".MN2")) {
    h = 0;
    return nullptr;
  }
  if (trace) {
    (SameExt(ext, ".V9R") ? gRtmTrace.openedFromFile : gHtmTrace.openedFromFile) = 1;
    return OpenTraceFile(path, SameExt(ext, ".V9R") ? TRACE_TYPE_REALTIME : TRACE_TYPE_HISTORICAL);
  }
  fw::CDocTemplate* t = getDocTemplate(ext.c_str());
  if (!t || t->GetDocuments().empty()) {
    h = 0;
    return nullptr;
  }
  // The file is loaded into the first open document instead of a new window.
  fw::CDocument* doc = t->GetDocuments().front();
  // The user is asked about unsaved changes before loading replaces the contents. If the question
  // is cancelled or the load fails, the document keeps its path and is still returned.
  if (doc->SaveModified() && doc->OnOpenDocument(path)) {
    doc->SetPathName(path);
    doc->UpdateAllViews(nullptr);
  }
  return doc;
}

// Loads into the first trace document, creating one if none is open. A refused SaveModified
// returns the document unchanged, so a non-null result does not prove that the file was loaded.
fw::CDocument* CMotiqApp::OpenTraceFile(const char* path, TRACE_TYPE type) {
  fw::CDocTemplate* t = getDocTemplate("");
  if (!t) return nullptr;
  fw::CDocument* doc = t->GetDocuments().empty() ? nullptr : t->GetDocuments().front();
  bool created = false;
  if (!doc) {
    doc = t->OpenDocumentFile(nullptr);
    if (!doc) return nullptr;
    created = true;
  }
  if (!doc->SaveModified()) return doc;
  if (!doc->OnOpenDocument(path)) {
    // Closes only a document made for this file; one that was open before stays open after a
    // failed load.
    if (created) doc->OnCloseDocument();
    return nullptr;
  }
  // The type is set before UpdateAllViews, so that the views redraw with the right kind.
  if (auto* trace = dynamic_cast<CTraceDoc*>(doc)) trace->SetTraceType(type);
  doc->SetPathName(path);
  doc->UpdateAllViews(nullptr);
  return doc;
}

// ---- Menu -------------------------------------------------------------------

void CMotiqApp::expandMenu(fw::CMenu* menu) {
  if (!menu && host_ && host_->GetMainWnd()) menu = host_->GetMainWnd()->GetMenu();
  if (!menu) return;
  const std::string lang_title = fw::LoadString(mqd9::IDS_APP_MENU_LANGUAGE);
  for (int i = menu->GetMenuItemCount() - 1; i >= 0; --i) {
    fw::CMenu* popup = menu->GetSubMenu(i);
    // The popup is recognised by its first command, which does not change with the language as its
    // title does.
    if (!popup || popup->GetMenuItemCount() <= 0 || popup->GetMenuItemID(0) != motiq::ID_SETUP_COMM) continue;
    if (!g_lang_popup_built) {
      g_lang_popup.CreatePopupMenu();
      CICMCountry country;
      for (int k = 0; k < country.GetUserLangCount(); ++k) {
        const fw::UINT flags = fw::MF_STRING | (country.GetUserLangID(k) == country.GetLangID() ? fw::MF_CHECKED : 0);
        // The command number carries the index: entry k has ID_LANG_FIRST + k, and LangSelect
        // subtracts it again.
        g_lang_popup.AppendMenu(flags, motiq::ID_LANG_FIRST + static_cast<fw::UINT>(k),
                                country.GetUserLangName(k).c_str());
      }
      g_lang_popup_built = true;
    }
    // The language entry is recognised as the last item by its caption. An item appended after it
    // would make the next call add it again.
    const int last = popup->GetMenuItemCount() - 1;
    if (popup->GetMenuString(static_cast<fw::UINT>(last), fw::MF_BYPOSITION) != lang_title)
      popup->AppendMenu(fw::MF_POPUP, &g_lang_popup, lang_title.c_str());
  }
  removeMenuServoAmpAndServoMotor(menu);
  if (isSupportScp()) {
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
      fw::CMenu* popup = menu->GetSubMenu(i);
      if (!popup || popup->GetMenuItemCount() <= 0) continue;
      if (popup->GetMenuItemID(0) != motiq::ID_TOOL_CAPACITY) continue;
      // ID_MENU_DEBUG is appended last below and so marks a popup already extended; keep it the
      // last item.
      if (popup->GetMenuItemID(popup->GetMenuItemCount() - 1) == motiq::ID_MENU_DEBUG) continue;
      popup->AppendMenu(fw::MF_SEPARATOR);
      popup->AppendMenu(fw::MF_STRING, motiq::ID_MENU_PARALOADFAST, fw::LoadString(mqd9::IDS_APP_MENU_PARA_LOAD_FAST).c_str());
      popup->AppendMenu(fw::MF_SEPARATOR);
      popup->AppendMenu(fw::MF_STRING, motiq::ID_MENU_DEBUG, fw::LoadString(mqd9::IDS_APP_MENU_DEBUG).c_str());
    }
  }
}

// Removes each submenu that contains all three commands; one with only one or two of them stays.
void CMotiqApp::removeMenuServoAmpAndServoMotor(fw::CMenu* menu) {
  if (!menu) return;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    fw::CMenu* popup = menu->GetSubMenu(i);
    if (!popup) continue;
    // Runs backwards because RemoveMenu shifts the later positions down; a forward loop would skip
    // the item after a removed one.
    for (int k = popup->GetMenuItemCount() - 1; k >= 0; --k) {
      fw::CMenu* sub = popup->GetSubMenu(k);
      if (sub && sub->FindCommand(motiq::ID_SERVO_AMP, nullptr) && sub->FindCommand(motiq::ID_SERVO_MOTOR, nullptr) &&
          sub->FindCommand(motiq::ID_SERVO_ENCODER, nullptr))
        popup->RemoveMenu(static_cast<fw::UINT>(k), fw::MF_BYPOSITION);
    }
  }
}

// Only remembers the index, for example 2 for ID_LANG_FIRST + 2. ExitInstance stores it, and the
// modules already loaded stay in use until then.
void CMotiqApp::LangSelect(fw::UINT command) {
  chosen_language_ = static_cast<int>(command) - static_cast<int>(motiq::ID_LANG_FIRST);
  // The language in force needs no restart; the choice still replaces an
  // earlier one.
  if (CICMCountry().GetUserLangID(chosen_language_) == lang_in_force_) return;
  fw::AfxMessageBox(fw::LoadString(mqd9::IDS_APP_LANGUAGE_CHANGED).c_str(), fw::MB_OK | fw::MB_ICONINFORMATION);
}

// Makes the language module the source of texts and dialogs again, in case another handle was set
// meanwhile.
void CMotiqApp::ActivateApp() { fw::AfxSetResourceHandle(lang_module_); }

// ---- Idle and closing ---------------------------------------------------------

bool CMotiqApp::OnIdle(long count) {
  // The first idle call after a message: the user may have been active.
  if (count == 0) theOncConnectionCheck.OnIdle();
  return false;
}

// Decides whether the program may close: true lets it, false keeps it open. It saves no documents
// itself. Test runs are stopped first, then their dialogs closed, and only then is the amplifier
// switched online.
bool CMotiqApp::SaveAllModified() {
  CMainFrame* frame = CMainFrame::Instance();
  if (!frame) return true;
  frame->stopAllTrialDrv(false);
  // Every open test-run dialog closes, so that the last one's switch to mode 0
  // takes the servo off as well as going online; a dialog the user keeps open
  // (a run left going, a cancelled question) keeps the program open too.
  if (frame->HideAllTrialDlg() == 0) return false;
  // 0 means nothing stands in the way of closing. Any other result asks the user, with No as the
  // default button.
  if (frame->switchToOnlineIfNeed() == 0) return true;
  const std::string caption = host_ ? fw::AfxGetAppName() : std::string();
  const int answer = fw::ShowMessageBox(host_ && host_->GetMainWnd() ? host_->GetMainWnd()->m_hWnd : 0,
                                        fw::LoadString(mqd9::IDS_APP_EXIT_NOT_ONLINE), caption.c_str(),
                                        fw::MB_YESNO | fw::MB_ICONWARNING | fw::MB_DEFBUTTON2, 0);
  return answer != fw::IDNO;
}

// ---- Settings flags -----------------------------------------------------------

namespace {
// Reads the key on first use and keeps the answer, so a change to the settings file shows only
// after InitInstance has emptied the cache.
bool Once(std::optional<bool>& cache, const char* key) {
  if (!cache) cache = srvUieIniIntGet("Motiq", key, 0) != 0;
  return *cache;
}
}  // namespace

bool CMotiqApp::isSupportScp() { return Once(scp_, "Scp"); }
bool CMotiqApp::isConnectType() { return Once(connect_, "Connect"); }
bool CMotiqApp::isSupportEqx() { return Once(eqx_, "EQX"); }
bool CMotiqApp::WriteScpParam() { return Once(write_scp_, "WriteScpParam"); }
// Read afresh on each call, unlike the flags above, because WriteParaLoadFast can change it during
// the run.
bool CMotiqApp::isParaLoadFast() { return srvUieIniIntGet("Motiq", "ParaLoadFast", 0) != 0; }
bool CMotiqApp::WriteParaLoadFast(bool on) { return srvUieIniIntSet("Motiq", "ParaLoadFast", on ? 1 : 0); }

bool CMotiqApp::isWin10() {
  // The platform's version test: this system is always of the newer generation.
  return true;
}

// An empty result is kept too, so the registry is asked once even if it has no version. A product
// code in the settings takes precedence over the built-in default.
const std::string& CMotiqApp::VersionText() {
  if (!version_) {
    std::string code = srvUieIniStringGet("Motiq", "ProductCode");
    if (code.empty()) code = win::kDefaultProductCode;
    version_ = win::RegistryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + code,
                                       "DisplayVersion")
                   .value_or(std::string());
  }
  return *version_;
}

void CMotiqApp::InitArray() {
  // The old table has 23 texts, for indexes 0 to 22. Index 22 loads base + 22, while 23 to 31
  // repeat the text of index 0.
  for (int i = 0; i < 32; ++i) CopyText(gszAlarmNameOld[i], mqd9::IDS_ALARM_NAME_OLD_BASE + (i <= 22 ? i : 0));
  for (int i = 0; i < 48; ++i) CopyText(gszAlarmName[i], mqd9::IDS_ALARM_NAME_BASE + i);
  for (int i = 0; i < 16; ++i) CopyText(gszUnitName[i], mqd9::IDS_UNIT_BASE + i);
}

void CMotiqApp::OnAppAbout() {
  CAboutDlg about(VersionText(), host_ ? host_->GetMainWnd() : nullptr);
  about.DoModal();
}

// ---- Factory initial positioning values ---------------------------------------

namespace {

// Reads the installed initial data of `kind` into a new cache, with the setup
// file's model kind set to it for the read and restored afterwards.
template <typename Rec, typename ReadFn>
int FillCache(std::unique_ptr<Rec>& cache, int kind, ReadFn read) {
  // Returns 0 when the cache is filled, -4 without memory and -3 when the setup file or the
  // initial data cannot be read or the model kind cannot be set.
  if (cache) return 0;
  std::unique_ptr<Rec> fresh(new (std::nothrow) Rec);
  if (!fresh) return -4;
  SPrdSup_Data setup;
  if (srvPrd_Set_Rd(setup) != 0) return -3;
  const std::int32_t kept = setup.ModelKind;
  if (srvPrd_SetKisyu_Wt(kind) != 0) return -3;
  const std::int16_t st = read(*fresh);
  // Restored before the read's status is tested, so that a failed read also leaves the setup file
  // with its former model kind.
  srvPrd_SetKisyu_Wt(kept);
  if (st != 0) return -3;
  // Only a successful read reaches the cache; after a failure the next call tries again.
  cache = std::move(fresh);
  return 0;
}

// Replaces one point of rec by its initial value. If either record has no such point, nothing
// changes and the caller still returns 0.
template <typename Rec>
void ApplyInitial(const Rec& cache, Rec& rec, int point) {
  auto* target = rec.Point(point);
  const auto* initial = cache.Point(point);
  if (!target || !initial) return;
  // Compares the whole entry, Edit included. An equal point is left as it is, without an edit
  // mark.
  if (std::memcmp(target, initial, sizeof *target) != 0) {
    *target = *initial;
    target->Edit = 1;
  }
}

}  // namespace

// Serves kinds 2 and 4, each with its own cache, and returns -1 for a null record or another kind.
// Otherwise the result is FillCache's status, and rec is changed only when that is 0.
int CMotiqApp::getPosInitialValueData(int point, SPrdPld_Data* rec) {
  if (!rec) return -1;
  const int kind = srvPrd_KisyuNo_Mak(rec->ModelKind, rec->BusFlag);
  if (kind != 2 && kind != 4) return -1;
  std::unique_ptr<SPrdPld_Data>& cache = kind == 2 ? pos_initial_lin_ : pos_initial_linqx_;
  const int st = FillCache(cache, kind, [](SPrdPld_Data& r) { return srvPrd_ItiDatFil_Rd(nullptr, r); });
  if (st != 0) return st;
  ApplyInitial(*cache, *rec, point);
  return 0;
}

// The counterpart for the second record layout: it accepts kind 0 only and reads through the
// reader for that layout.
int CMotiqApp::getPosInitialValueDataTq(int point, SPrdPldTq_Data* rec) {
  if (!rec) return -1;
  if (srvPrd_KisyuNo_Mak(rec->ModelKind, rec->BusFlag) != 0) return -1;
  const int st = FillCache(pos_initial_tq_, 0, [](SPrdPldTq_Data& r) { return srvPrd_ItiTqDatFil_Rd(nullptr, r); });
  if (st != 0) return st;
  ApplyInitial(*pos_initial_tq_, *rec, point);
  return 0;
}

}  // namespace V9
