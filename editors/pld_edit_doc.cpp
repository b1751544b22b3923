/*
 * Each document owns one positioning data set and moves it between the amplifier, files and the
 * title. New, open and save each run one transfer on the set and, on a nonzero status, show it and
 * return false. Closing hands the set's pending points and a send callback to the shared save
 * question, so unsent changes count besides unsaved ones.
 */
#include "editors/pld_edit_doc.h"

#include "editors/doc_close.h"
#include "editors/doc_title.h"
#include "link/core/connection.h"
#include "link/core/status.h"
#include "onc/stations.h"
#include "platform/fw/app.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "uikit/app_services.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNAMIC(CPldEditDocBase, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CPldEditDoc, CPldEditDocBase)
FW_IMPLEMENT_DYNCREATE(CPldTqEditDoc, CPldEditDocBase)

namespace {

std::string UpToBlank(std::string text) {
  if (const std::size_t blank = text.find(' '); blank != std::string::npos) text.resize(blank);
  return text;
}
}  // namespace

CPldEditDocBase::CPldEditDocBase(std::unique_ptr<CPldDataSetBase> set) : set_(std::move(set)) {
  MapCommand(fw::ID_FILE_SAVE_AS, [this] { OnSaveAs(); });
}

CPldEditDocBase::~CPldEditDocBase() = default;

CPldEditDoc::CPldEditDoc() : CPldEditDocBase(std::make_unique<CPldDataSet>()) {}
CPldTqEditDoc::CPldTqEditDoc() : CPldEditDocBase(std::make_unique<CPldTqDataSet>()) {}

int CPldEditDocBase::SendStation() const {
  const int station = set_->StationNumber();
  return station != 0 ? station : GetDefaultAmpNo(srvPrd_CurAmpKyoku_Rd());
}

void CPldEditDocBase::SetTitle(const char* title) {
  std::string text = title ? title : "";
  std::string item;
  // The station part is left out when its text cannot be read.
  if (set_->CtlInfRd(11, item) == 0) text += UieTitleStation(item);
  set_->CtlInfRd(1, item);
  text += "  " + item;
  fw::CDocument::SetTitle(text.c_str());
}

bool CPldEditDocBase::OnNewDocument() {
  if (!fw::CDocument::OnNewDocument()) return false;
  fw::CWaitCursor wait;
  const int station = gnNewDocStation;
  int status = 0;
  // A negative station means no upload: the set starts from the installed initial data.
  if (station < 0) {
    status = set_->ReadFromFile(nullptr);
    SetModifiedFlag(srvUieIniIntGet("Motiq", "NewFileNeedSave", 1) != 0);
  } else {
    status = set_->ReadFromAmp(station);
    // Uploaded data is in no file yet, so closing has to ask about it.
    SetModifiedFlag(true);
  }
  if (status != 0) {
    srvUieErrorBox(status);
    // A cancelled transfer (-31) needs no second message.
    if (station >= 0 && status != -31)
      srvUieWarnBoxId(status == -22 ? mqd9::IDS_PLD_AMP_NOT_THIS_SERIES : mqd9::IDS_PLD_AMP_READ_FAILED);
    return false;
  }
  // SetTitle appends the station and kind, so only the title's first word goes in; otherwise the
  // additions would pile up.
  SetTitle(UpToBlank(GetTitle()).c_str());
  UpdateAllViews(nullptr, 0);
  return true;
}

bool CPldEditDocBase::OnOpenDocument(const char* path) {
  const int status = set_->ReadFromFile(path);
  if (status != 0) {
    srvUieErrorBox(status);
    return false;
  }
  UpdateAllViews(nullptr, 0);
  return true;
}

bool CPldEditDocBase::OnSaveDocument(const char* path) {
  fw::CWaitCursor wait;
  const int status = set_->WriteToFile(path);
  if (status != 0) {
    srvUieErrorBox(status);
    return false;
  }
  // The set is now kept in that file, as one read from it is: its printout
  // and its information name it.
  if (path && *path) set_->SetFilePath(path);
  SetModifiedFlag(false);
  return true;
}

void CPldEditDocBase::OnSaveAs() {
  const std::string path = srvUieSaveFileSel(this);
  // An empty path means no file was chosen.
  if (!path.empty()) DoSave(path.c_str(), true);
}

bool CPldEditDocBase::SaveModified() {
  UieDocClose close;
  close.modified = IsModified();
  close.pending = set_->HasPendingPoints();
  close.station = [this] { return SendStation(); };
  close.send = [this](int station, bool* refused) { return set_->WriteToAmp(station, false, refused); };
  close.tell_save = true;
  return UieSaveModified(*this, close);
}
