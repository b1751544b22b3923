// The form's amplifier operations: the workers behind the progress dialog
// (read all, write the changed settings, read every one back), the start-up
// read, the login, Read, Change and Save with the log of a save.
#include <cstdio>
#include <cstdlib>

#include "platform/fw/app.h"
#include "platform/fw/messages.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "resources/wdl/ids.h"
#include "safety/messages.h"
#include "safety/wardlok_app.h"
#include "safety/wardlok_doc.h"
#include "safety/wardlok_view.h"
#include "uikit/progress_dlg.h"

namespace {

// The loader's progress dialog: no Cancel (a transfer cannot be stopped half
// way), the completion in the loader's own texts.
class CWloProgressDlg : public CUieProgressDlg {
 public:
  using CUieProgressDlg::CUieProgressDlg;

  bool OnInitDialog() override {
    const bool focus = CUieProgressDlg::OnInitDialog();
    HideCancel(true);
    return focus;
  }
  void OnCancel() override {
    if (m_nState == kUieProgressRunning) return;
    CUieProgressDlg::OnCancel();
  }
  void OnTimer(fw::UINT_PTR id) override {
    const std::int32_t before = m_nState;
    CUieProgressDlg::OnTimer(id);
    if (before != kUieProgressCompleted && m_nState == kUieProgressCompleted) {
      SetDlgItemText(mqd9::IDC_PROGRESS_TEXT, fw::LoadString(wdl::IDS_PROGRESS_DONE));
      if (fw::CWnd* cancel = GetDlgItem(fw::IDCANCEL)) cancel->SetWindowText(fw::LoadString(wdl::IDS_PROGRESS_CLOSE));
      HideCancel(false);  // enabled (as the base left it), so that the closing can press it
    }
  }

 private:
  void HideCancel(bool disable) {
    if (fw::CWnd* cancel = GetDlgItem(fw::IDCANCEL)) {
      cancel->ShowWindow(fw::SW_HIDE);
      if (disable) cancel->EnableWindow(false);
    }
  }
};

fw::UINT WloWorkerEntry(void* param) {
  auto* context = static_cast<SfTransferContext*>(param);
  if (context->proc) context->proc(context);
  context->finished = 1;
  return 0;
}

// The failure of a worker: its message, then the abort the dialog sees.
fw::UINT WloFail(SfTransferContext& context, int code, int refused = 0) {
  if (const int id = SfFailureMessage(code, refused)) ShowMessage(id, fw::MB_ICONEXCLAMATION);
  context.abort = 1;
  return 0;
}

}  // namespace

int SfExchange(CWDLComSender& sender, std::uint8_t command, std::uint8_t b, std::uint8_t c, std::uint32_t value,
               std::uint32_t* answer) {
  std::uint8_t reply[16] = {};
  int code = sender.SendCommand(command, b, c, value, reply);
  sender.CheckReply(reply, code);
  ++sender.sequence;
  if (answer) *answer = WdlReplyValue(reply);
  return code;
}

int SfFailureMessage(int code, int refused) {
  switch (code) {
    case kWdlOk:
    case kWdlGuardRefused: return 0;
    case kWdlBadSequence: return wdl::IDS_PIPE_RUNNING_ERROR;
    case kWdlBadCrc: return wdl::IDS_PIPE_CRC_ERROR;
    case kWdlRefused: return refused ? refused : wdl::IDS_PIPE_LINK_FAULT;
    default: return wdl::IDS_PIPE_LINK_FAULT;
  }
}

std::string GetProgressAnimationPath(int mode) {
  CWardlokApp* app = CWardlokApp::Get();
  const std::string folder = app ? app->GetProgramFolder() : win::ProgramFolder();
  return win::PathJoin(folder, mode == 1 ? "pc2amp.avi" : "amp2pc.avi");
}

std::int32_t ProgressPoll(std::int32_t request, void* param) {
  if (request != kUieProgressPoll) return 0;  // nothing to cancel
  auto* context = static_cast<SfTransferContext*>(param);
  if (context->abort) return -1;
  const int total = context->total;
  // A worker with nothing to count completes once it has returned.
  if (total <= 0) return context->finished ? 100 : 0;
  return static_cast<std::int32_t>(static_cast<long long>(context->done) * 100 / total);
}

fw::UINT ReadParametersProc(void* param) {
  auto& context = *static_cast<SfTransferContext*>(param);
  const SfParamList entries = context.document.GetEntries();
  context.total = static_cast<int>(entries.size());
  context.done = 0;
  for (SfParamEntry e : entries) {
    std::uint32_t value = 0;
    const int code = SfExchange(context.sender, kWdlRead, 1, static_cast<std::uint8_t>(ParamNumber(e)), 0, &value);
    if (code != kWdlOk) return WloFail(context, code);
    const std::string text = FormatAmpValue(e.decimals, AmpRawValue(e, value), e.bcd);
    (context.mode == 1 ? e.confirm2 : e.current) = text;
    context.document.UpdateEntry(e);
    if (ParamNumber(e) == 22)
      if (CWardlokApp* app = CWardlokApp::Get()) app->SetParam22Text(text);
    ++context.done;
  }
  return 1;
}

fw::UINT WriteChangedParametersProc(void* param) {
  auto& context = *static_cast<SfTransferContext*>(param);
  const SfParamList entries = context.document.GetEntries();
  SfParamList chosen;
  for (const SfParamEntry& e : entries)
    if (e.setting != (e.lastWritten.empty() ? e.current : e.lastWritten)) chosen.push_back(e);
  context.total = static_cast<int>(chosen.size() + entries.size());
  context.done = 0;
  if (context.total == 0) return 1;
  for (const SfParamEntry& e : chosen) {
    const int code = SfExchange(context.sender, kWdlWrite, kWdlArgParameter, static_cast<std::uint8_t>(ParamNumber(e)),
                                SettingToAmpValue(e.setting, e.decimals, e.bcd));
    if (code != kWdlOk) return WloFail(context, code, wdl::IDS_AMP_EXPORT_ERROR);
    ++context.done;
  }
  return 1;
}

fw::UINT ReadBackParametersProc(void* param) {
  auto& context = *static_cast<SfTransferContext*>(param);
  for (SfParamEntry e : context.document.GetEntries()) {
    std::uint32_t value = 0;
    const int code = SfExchange(context.sender, kWdlReadBack, 1, static_cast<std::uint8_t>(ParamNumber(e)), 0, &value);
    if (code != kWdlOk) return WloFail(context, code);
    const std::string text = FormatAmpValue(e.decimals, AmpRawValue(e, value), e.bcd);
    e.confirm1 = text;
    e.lastWritten = text;
    // A write counts only when the amplifier holds what was asked (1.0 and 1 are equal).
    e.mismatch = std::atof(e.setting.c_str()) != std::atof(e.confirm1.c_str()) ? 1 : 0;
    context.document.UpdateEntry(e);
    ++context.done;
  }
  return 1;
}

fw::UINT ChangeParametersProc(void* param) {
  auto& context = *static_cast<SfTransferContext*>(param);
  if (!WriteChangedParametersProc(param) || context.abort) return 0;
  return ReadBackParametersProc(param);
}

// ---- The operations of the form

bool CWardlokView::RunWithProgress(int mode, SfTransferProc proc) {
  SfTransferContext context{*GetDocument(), sender};
  context.total = static_cast<int>(GetDocument()->EntryCount());
  context.mode = mode;
  context.proc = proc;
  {
    CWloProgressDlg dlg(fw::AfxGetMainWnd() ? fw::AfxGetMainWnd() : this);
    dlg.m_bCancelAllowed = false;
    dlg.m_strAnimation = GetProgressAnimationPath(mode);
    dlg.m_pWorker = &WloWorkerEntry;
    dlg.m_pCallback = &ProgressPoll;
    dlg.m_pParam = &context;
    dlg.DoModal();
  }  // returns once the worker has
  // A dialog that could not open never ran the worker: nothing was read.
  return context.finished && !context.abort;
}

bool CWardlokView::ReadAllFromAmp(int state) {
  gridEventsEnabled = 0;
  if (!RunWithProgress(0, &ReadParametersProc)) {
    AbortApplication();
    return false;
  }
  FillGrids();
  RefreshGridValues();
  SetUiState(state);
  gridEventsEnabled = 1;
  if (m_grdSettings.m_hWnd && m_grdSettings.IsWindowEnabled()) FocusSettingsRow2();
  return true;
}

void CWardlokView::FocusSettingsRow2() {
  if (!m_grdSettings.m_hWnd || !m_grdSettings.GetOutsideControl()) return;
  if (m_grdSettings.GetRows() > 2) {
    m_grdSettings.SetRow(2);
    m_grdSettings.SetCol(kSettingColumn);
  }
  m_grdSettings.SetFocus();
}

void CWardlokView::OnStartRead() {
  if (!ReadAllFromAmp(1)) return;
  m_edtPassword.SetFocus();
}

void CWardlokView::OnPasswordEntered() {
  if (GetDocument()->uiState != 1) return;
  const std::string text = m_edtPassword.GetWindowText();
  if (text.size() != 4) {
    ShowMessage(wdl::IDS_BASIC_PASSWORD_FORMAT, fw::MB_ICONEXCLAMATION);
    return;
  }
  const int code = sender.SendPassword(std::atoi(text.c_str()));
  if (code == kWdlRefused) {
    ShowMessage(wdl::IDS_AMP_WRONG_PASSWORD, fw::MB_ICONEXCLAMATION);
    m_edtPassword.SetFocus();
    return;
  }
  if (code != kWdlOk) {
    if (const int id = SfFailureMessage(code)) ShowMessage(id, fw::MB_ICONEXCLAMATION);
    AbortApplication();
    return;
  }
  CWardlokDoc* doc = GetDocument();
  doc->AdoptCurrentValues();
  doc->Validate();
  RefreshGridValues();
  RecolourSettings(-1);
  loggedIn = 1;
  ShowMessage(0, 0);
  SetUiState(3);
  gridEventsEnabled = 1;
  FocusSettingsRow2();
}

void CWardlokView::OnRead() {
  ClearConfirmations(false);
  if (!ReadAllFromAmp(2)) return;
  GetDocument()->Validate();
  gridEventsEnabled = 0;
  RecolourSettings(0);
  SetUiState(StateAfterEdit());
  gridEventsEnabled = 1;
}

void CWardlokView::OnChange() {
  ClearConfirmations(false);
  if (!RunWithProgress(0, &ChangeParametersProc)) {
    AbortApplication();
    return;
  }
  RefreshGridValues();
  if (GetDocument()->HasFlaggedEntries()) {
    SetUiState(3);
    ShowMessage(wdl::IDS_AMP_WRITE_MISMATCH, 0);
  } else {
    SetUiState(4);
  }
  gridEventsEnabled = 1;
  FocusSettingsRow2();
}

void CWardlokView::OnSave() {
  const int code = SfExchange(sender, kWdlStore, 0, 0, 0);
  if (code != kWdlOk) {
    if (const int id = SfFailureMessage(code, wdl::IDS_AMP_SAVE_ERROR)) ShowMessage(id, fw::MB_ICONEXCLAMATION);
    AbortApplication();
    return;
  }
  LogSavedParameters();
  if (!RunWithProgress(1, &ReadParametersProc)) {
    AbortApplication();
    return;
  }
  CWardlokDoc* doc = GetDocument();
  for (SfParamEntry e : doc->GetEntries()) {
    e.mismatch = e.confirm2 != e.setting ? 1 : 0;
    doc->UpdateEntry(e);
  }
  const bool flagged = doc->HasFlaggedEntries();
  SetUiState(flagged ? 3 : 5);
  RefreshGridValues();
  gridEventsEnabled = 1;
  if (m_grdSettings.m_hWnd && m_grdSettings.GetOutsideControl() && m_grdSettings.GetRows() > 2) {
    m_grdSettings.SetRow(2);
    m_grdSettings.SetCol(kSettingColumn);
  }
  if (flagged) {
    // The amplifier does not hold every setting: never the message that all were saved.
    ShowMessage(wdl::IDS_AMP_WRITE_MISMATCH, 0);
    ShowMessage(wdl::IDS_AMP_SAVE_ERROR, fw::MB_ICONEXCLAMATION);
  } else {
    ShowMessage(wdl::IDS_AMP_SAVED, fw::MB_ICONINFORMATION);
  }
  if (fw::CWnd* exit = GetDlgItem(wdl::IDC_FORM_EXIT)) exit->SetFocus();
}

void CWardlokView::LogSavedParameters() {
  for (const SfParamEntry& e : GetDocument()->GetEntries()) {
    char line[256];
    std::snprintf(line, sizeof line, "SF%02d\t%s\t%s", ParamNumber(e), e.current.c_str(), e.setting.c_str());
    WriteLog(line);
  }
}
