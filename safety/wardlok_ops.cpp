// The form's amplifier operations: the workers behind the progress dialog
// (read all, write the changed settings, read every one back), the start-up
// read, the login, Read, Change and Save with the log of a save.
#include <cstdio>
#include <cstdlib>

#include "platform/fw/app.h"
#include "platform/fw/messages.h"
#include "platform/fw/resources.h"
#include "resources/wdl/ids.h"
#include "safety/messages.h"
#include "safety/wardlok_app.h"
#include "safety/wardlok_doc.h"
#include "safety/wardlok_view.h"
#include "uikit/amp_job.h"

namespace {

// A transfer of the form: its worker over the context, with the completion
// in the loader's own texts; it cannot be cancelled (a transfer cannot be
// stopped half way).
class CWdlTransferJob : public CUieJob {
 public:
  CWdlTransferJob(CWardlokDoc& document, CWDLComSender& sender, int mode, SfTransferProc proc, bool quiet)
      : context_{document, sender, progress(), mode, quiet}, proc_(proc) {
    clip = mode == 1 ? kUieJobWriteClip : kUieJobReadClip;
    cancellable = false;
    done_text = fw::LoadString(wdl::IDS_PROGRESS_DONE);
    close_text = fw::LoadString(wdl::IDS_PROGRESS_CLOSE);
  }

 protected:
  bool HasWork() const override { return proc_ != nullptr; }
  int Work() override { return proc_(context_); }

 private:
  SfTransferContext context_;
  SfTransferProc proc_;
};

// The failure of a worker: its message (unless the caller tells it), then its code for the job.
int WdlFail(const SfTransferContext& context, int code, int refused = 0) {
  if (const int id = context.quiet ? 0 : SfFailureMessage(code, refused)) ShowMessage(id, fw::MB_ICONEXCLAMATION);
  return code;
}

}  // namespace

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

int ReadParametersProc(SfTransferContext& context) {
  const SfParamList entries = context.document.GetEntries();
  context.progress.SetTotal(static_cast<std::int32_t>(entries.size()));
  context.progress.SetDone(0);
  for (SfParamEntry e : entries) {
    std::uint32_t value = 0;
    const int code = context.sender.Exchange(kWdlRead, 1, static_cast<std::uint8_t>(ParamNumber(e)), 0, &value);
    if (code != kWdlOk) return WdlFail(context, code);
    const std::string text = FormatAmpValue(e.decimals, AmpRawValue(e, value), e.bcd);
    (context.mode == 1 ? e.confirm2 : e.current) = text;
    context.document.UpdateEntry(e);
    if (ParamNumber(e) == 22)
      if (CWardlokApp* app = CWardlokApp::Get()) app->SetParam22Text(text);
    context.progress.Add(1);
  }
  return kWdlOk;
}

int WriteChangedParametersProc(SfTransferContext& context) {
  const SfParamList entries = context.document.GetEntries();
  SfParamList chosen;
  for (const SfParamEntry& e : entries)
    if (e.setting != (e.lastWritten.empty() ? e.current : e.lastWritten)) chosen.push_back(e);
  context.progress.SetTotal(static_cast<std::int32_t>(chosen.size() + entries.size()));
  context.progress.SetDone(0);
  if (context.progress.total() == 0) return kWdlOk;
  for (const SfParamEntry& e : chosen) {
    const int code = context.sender.Exchange(kWdlWrite, kWdlArgParameter, static_cast<std::uint8_t>(ParamNumber(e)),
                                SettingToAmpValue(e.setting, e.decimals, e.bcd));
    if (code != kWdlOk) return WdlFail(context, code, wdl::IDS_AMP_EXPORT_ERROR);
    context.progress.Add(1);
  }
  return kWdlOk;
}

int ReadBackParametersProc(SfTransferContext& context) {
  for (SfParamEntry e : context.document.GetEntries()) {
    std::uint32_t value = 0;
    const int code = context.sender.Exchange(kWdlReadBack, 1, static_cast<std::uint8_t>(ParamNumber(e)), 0, &value);
    if (code != kWdlOk) return WdlFail(context, code);
    const std::string text = FormatAmpValue(e.decimals, AmpRawValue(e, value), e.bcd);
    e.confirm1 = text;
    e.lastWritten = text;
    // A write counts only when the amplifier holds what was asked (1.0 and 1 are equal).
    e.mismatch = std::atof(e.setting.c_str()) != std::atof(e.confirm1.c_str()) ? 1 : 0;
    context.document.UpdateEntry(e);
    context.progress.Add(1);
  }
  return kWdlOk;
}

int ChangeParametersProc(SfTransferContext& context) {
  if (const int code = WriteChangedParametersProc(context); code != kWdlOk) return code;
  return ReadBackParametersProc(context);
}

// ---- The operations of the form

bool CWardlokView::RunWithProgress(int mode, SfTransferProc proc, bool quiet) {
  CWdlTransferJob job(*GetDocument(), sender, mode, proc, quiet);
  job.progress().SetTotal(static_cast<std::int32_t>(GetDocument()->EntryCount()));
  // A dialog that could not open never ran the worker: nothing was read.
  return job.Run(fw::AfxGetMainWnd() ? fw::AfxGetMainWnd() : this) == kWdlOk;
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
  const int code = sender.Exchange(kWdlStore, 0, 0, 0);
  if (code != kWdlOk) {
    if (const int id = SfFailureMessage(code, wdl::IDS_AMP_SAVE_ERROR)) ShowMessage(id, fw::MB_ICONEXCLAMATION);
    TellWhatTheFailedStoreLeft(code);
    AbortApplication();
    return;
  }
  LogSavedParameters();
  if (!RunWithProgress(1, &ReadParametersProc)) {
    // The amplifier answered the store as done; only what it holds now is unknown.
    ShowMessage(wdl::IDS_AMP_SAVED_UNREAD, fw::MB_ICONEXCLAMATION);
    AbortApplication();
    return;
  }
  CWardlokDoc* doc = GetDocument();
  for (SfParamEntry e : doc->GetEntries()) {
    e.mismatch = e.confirm2 != e.setting ? 1 : 0;
    // What the amplifier holds now is its current value.
    e.current = e.confirm2;
    doc->UpdateEntry(e);
  }
  const bool flagged = doc->HasFlaggedEntries();
  SetUiState(flagged ? 3 : 5);
  FillGrids();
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

bool CWardlokView::AmplifierHoldsTheSettings() const {
  for (const SfParamEntry& e : GetDocument()->GetEntries())
    if (e.confirm2 != e.setting) return false;
  return true;
}

void CWardlokView::TellWhatTheFailedStoreLeft(int code) {
  // Neither the guard's refusal nor a pipe that did not open let the store out.
  if (code == kWdlGuardRefused || code == kWdlNoPipe) {
    ShowMessage(wdl::IDS_AMP_SAVE_NOT_HELD, fw::MB_ICONEXCLAMATION);
    return;
  }
  // The store may have been carried out all the same (an answer lost or
  // spoilt on its way back): what the amplifier holds tells.
  if (!RunWithProgress(1, &ReadParametersProc, true)) {
    ShowMessage(wdl::IDS_AMP_SAVE_UNKNOWN, fw::MB_ICONEXCLAMATION);
    return;
  }
  RefreshGridValues();
  if (AmplifierHoldsTheSettings()) {
    LogSavedParameters();
    ShowMessage(wdl::IDS_AMP_SAVE_HELD, fw::MB_ICONINFORMATION);
  } else {
    ShowMessage(wdl::IDS_AMP_SAVE_NOT_HELD, fw::MB_ICONEXCLAMATION);
  }
}

void CWardlokView::LogSavedParameters() {
  for (const SfParamEntry& e : GetDocument()->GetEntries()) {
    char line[256];
    std::snprintf(line, sizeof line, "SF%02d\t%s\t%s", ParamNumber(e), e.current.c_str(), e.setting.c_str());
    WriteLog(line);
  }
}
