/*
 * Keeps one parameter set as a document: fills it from the amplifier, the initial values or a
 * file, writes it back to a file and titles the window from its identity. The loading methods fill
 * the set first and then rebuild the cached display names, since these are copies of the texts in
 * the set. Edits come in through ChangeValue, which marks the document modified and sends the
 * views a hint. On closing, SaveModified hands the document's state and a send function to the
 * shared close procedure.
 */
#include "editors/prm_edit_doc.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "editors/doc_close.h"
#include "editors/doc_title.h"
#include "link/core/connection.h"
#include "link/core/status.h"
#include "link/parameters/parameter_edit.h"
#include "link/texts/status_texts.h"
#include "onc/stations.h"
#include "platform/fw/app.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "uikit/app_services.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNCREATE(CPrmNewEditDoc, fw::CDocument)

namespace {

constexpr int kStatusTextSize = 600;

// The station the editor writes to: the only registered slot, else the
// selected station's (never a fixed slot that may be unused).
int SendStation() { return GetDefaultAmpNo(srvPrd_CurAmpKyoku_Rd()); }

}  // namespace

// The document holds its single set from here on, so the methods below use GetDataSet(0) without a
// null test. The set gets its kind after Clear, and a placeholder title until something is loaded.
CPrmNewEditDoc::CPrmNewEditDoc(int kind) : kind_(kind), names_(kPrdParaCount) {
  auto set = std::make_unique<CPrmNewDataSet>(kPrmKindSdp);
  set->Clear();
  set->SetKind(kind_);
  PrdSetText(set->Title, fw::LoadString(mqd9::IDS_PRM_DOC_TITLE_NONE));
  data_sets_.push_back(std::move(set));
}

CPrmNewEditDoc::~CPrmNewEditDoc() = default;

CPrmNewDataSet* CPrmNewEditDoc::GetDataSet(int index) {
  return index >= 0 && index < static_cast<int>(data_sets_.size()) ? data_sets_[static_cast<std::size_t>(index)].get()
                                                                   : nullptr;
}

std::string CPrmNewEditDoc::GetDataSetLabel(int set_index) const {
  if (set_index < 0 || set_index >= static_cast<int>(data_sets_.size())) return {};
  return PrdGetText(data_sets_[static_cast<std::size_t>(set_index)]->Title);
}

const std::string& CPrmNewEditDoc::GetParamName(int number) const {
  static const std::string kNone;
  // Numbers start at 1 and the vector at 0. The empty fallback is static because the method
  // returns a reference.
  return number >= 1 && number <= kPrdParaCount ? names_[static_cast<std::size_t>(number - 1)] : kNone;
}

int CPrmNewEditDoc::ChangeValue(int number, double value, int set_index, int base) {
  CPrmNewDataSet* set = GetDataSet(set_index);
  if (!set) return OncSigned(kOncInvalid);
  const int status = set->SetValue(number, value);
  if (status != 0) return status;
  SetModifiedFlag(true);
  // No view is named as the sender, so the view in which the edit was made gets the hint too.
  UpdateAllViews(nullptr, PrmChangeHint(number, set_index, base));
  return 0;
}

// Call again after each load, as names_ does not follow the sets. Only pointers are sorted, so set
// indices keep their meaning, and sets with equal bytes stay in document order. Names that differ
// are joined and repeated ones dropped: with "/" as separator, Gain, Speed, Gain becomes
// Gain/Speed.
void CPrmNewEditDoc::BuildParamNames() {
  const std::string separator = fw::LoadString(mqd9::IDS_PRM_NAME_SEPARATOR);
  // The sets in the order of their first identity byte.
  std::vector<const CPrmNewDataSet*> sets;
  for (const auto& s : data_sets_) sets.push_back(s.get());
  std::stable_sort(sets.begin(), sets.end(),
                   [](const CPrmNewDataSet* a, const CPrmNewDataSet* b) { return a->AmpCode5 < b->AmpCode5; });
  for (int n = 1; n <= kPrdParaCount; ++n) {
    std::vector<std::string> seen;
    std::string joined;
    for (const CPrmNewDataSet* s : sets) {
      const std::string name = PrdGetText(s->GetParam(n).Name);
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      if (!seen.empty()) joined += separator;
      joined += name;
      seen.push_back(name);
    }
    names_[static_cast<std::size_t>(n - 1)] = joined;
  }
}

void CPrmNewEditDoc::ShowStatusBox(int status) {
  char text[kStatusTextSize] = {};
  srvPrd_ErrMsg_Rd(static_cast<OncStatus>(status), kStatusTextSize, text);
  srvUieMsgBox(text, fw::MB_OK);
}

// Appends the set's identity texts to the given name, so pass a name without them and call it
// after the set is loaded.
void CPrmNewEditDoc::SetTitle(const char* title) {
  std::string text = title ? title : "";
  const CPrmNewDataSet& set = *GetDataSet(0);
  int count = 0;
  std::string item;
  if (srvPrd_NewPara_Ctl_Inf_Rd(&set, 11, &count, item) == 0) text += UieTitleStation(item);
  srvPrd_NewPara_Ctl_Inf_Rd(&set, 1, &count, item);
  text += "  " + item;
  if (srvPrd_NewPara_Ctl_Inf_Rd(&set, 3, &count, item) == 0) text += "  " + item;
  if (set.SpareByte2 == 1 && srvPrd_NewPara_Ctl_Inf_Rd(&set, 5, &count, item) == 0) text += "  " + item;
  fw::CDocument::SetTitle(text.c_str());
}

bool CPrmNewEditDoc::OnNewDocument() {
  if (!fw::CDocument::OnNewDocument()) return false;
  fw::CWaitCursor wait;
  CPrmNewDataSet& set = *GetDataSet(0);
  int status = 0;
  // A station number of 0 or more means read from that station; a negative one means start from
  // the initial values. A failure on either path rejects the new document.
  if (gnNewDocStation >= 0) {
    status = set.ReadAmp(gnNewDocStation);
    SetModifiedFlag(true);
  } else {
    status = set.LoadInitialValues();
    SetModifiedFlag(srvUieIniIntGet("Motiq", "NewFileNeedSave", 1) != 0);
  }
  BuildParamNames();
  if (status != 0) {
    ShowStatusBox(status);
    return false;
  }
  // The template's name without its number, then the local time.
  std::string stem = GetTitle();
  // A title such as "Para12 x" is cut to "Para12" and then to "Para". The stamp ends at the
  // minute, so two documents made from one template within a minute get the same name here.
  if (const std::size_t blank = stem.find(' '); blank != std::string::npos) stem.resize(blank);
  stem.erase(std::remove_if(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }), stem.end());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M", &local);
  SetTitle((stem + stamp).c_str());
  UpdateAllViews(nullptr, 0);
  return true;
}

bool CPrmNewEditDoc::OnOpenDocument(const char* path) {
  const int status = GetDataSet(0)->ReadFile(path);
  if (status != 0) {
    ShowStatusBox(status);
    return false;
  }
  BuildParamNames();
  UpdateAllViews(nullptr, 0);
  return true;
}

bool CPrmNewEditDoc::OnSaveDocument(const char* path) {
  fw::CWaitCursor wait;
  CPrmNewDataSet& set = *GetDataSet(0);
  const int status = set.WriteFile(path);
  if (status != 0) {
    srvUieErrorBox(status);
    return false;
  }
  // The set is now kept in that file, as one read from it is: its printout
  // and its information name it.
  if (path && *path) PrdSetText(set.FilePath, path);
  // Reached only after a successful write, so a failed save leaves the document marked as
  // modified.
  SetModifiedFlag(false);
  return true;
}

bool CPrmNewEditDoc::SaveModified() {
  CPrmNewDataSet& set = *GetDataSet(0);
  UieDocClose close;
  close.modified = IsModified();
  close.pending = set.HasPendingChanges();
  close.station = SendStation;
  // The false argument sends changed values only, as in the view's send-changed command.
  close.send = [&set](int station, bool* refused) { return set.WriteAmp(station, false, refused); };
  return UieSaveModified(*this, close);
}
