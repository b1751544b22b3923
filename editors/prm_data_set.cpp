/*
 * Moves one parameter set between memory, files and the amplifier, and turns its records into
 * labels, colours and compare lines. Initial values, file reads and amplifier reads share one read
 * service, and both writes share one write service; whether a path or a station is passed tells
 * the cases apart. Amplifier transfers are wrapped in a job whose worker calls the service while
 * the caller waits. Parameter numbers start at 1, and the [Motiq] settings decide how many are
 * shown or written.
 */
#include "editors/prm_data_set.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <strings.h>

#include "editors/data_set_watch.h"
#include "link/core/connection.h"
#include "link/files/setup_files.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/parameter_file.h"
#include "link/parameters/parameter_transfer.h"
#include "platform/fw/fw.h"
#include "resources/mqd9/ids.h"
#include "uikit/amp_job.h"
#include "uikit/uie_settings.h"

const int PrmKindTable[3][3] = {{0, 130, 0}, {1, 131, 0}, {2, 132, 0}};

namespace {
fw::COLORREF gStandardCellColors[4] = {fw::RGB(0, 0, 0), fw::RGB(255, 0, 0), fw::RGB(0, 0, 255),
                                       fw::RGB(0, 128, 255)};

}  // namespace

fw::COLORREF* gPrmCellColors = gStandardCellColors;

bool PrmIsSupportScp() { return srvUieIniIntGet("Motiq", "Scp", 0) != 0; }
bool PrmWriteScpParam() { return srvUieIniIntGet("Motiq", "WriteScpParam", 0) != 0; }
bool PrmIsParaLoadFast() { return srvUieIniIntGet("Motiq", "ParaLoadFast", 0) != 0; }
int PrmShownCount() { return PrmIsSupportScp() ? kPrdParaCount : kPrdParaShownCount; }

std::string PrmGroupLabel(int n) {
  static const int kLabels[kPrdParaGroupCount] = {mqd9::IDS_PRM_GROUP_PA1,     mqd9::IDS_PRM_GROUP_PA2,
                                                  mqd9::IDS_PRM_GROUP_PA3,     mqd9::IDS_PRM_GROUP_PA4,
                                                  mqd9::IDS_PRM_GROUP_PA5,     mqd9::IDS_PRM_GROUP_HIDDEN1,
                                                  mqd9::IDS_PRM_GROUP_HIDDEN2};
  // Groups count from 1 and the label table from 0, so the table must stay in group order; a
  // number outside the groups gives an empty label.
  const int g = PrdParaGroupOf(n);
  return g >= 1 && g <= kPrdParaGroupCount ? fw::LoadString(kLabels[g - 1]) : std::string();
}

fw::COLORREF PrmTextColor(const SPrdParaItem_Data& item) {
  // A failed write outranks an edit: a record with both flags set shows the error colour.
  if (item.Error != 0) return gPrmCellColors[kPrmCellError];
  return item.Edited != 0 ? gPrmCellColors[kPrmCellModified] : gPrmCellColors[kPrmCellNormal];
}

fw::COLORREF PrmBackColor(const SPrdParaItem_Data& item) { return item.GetCellBackColor(); }

int PrmFormatCompareLine(const SPrdParaItem_Data& item, const SPrdParaItem_Data& other, std::string& line,
                         std::string& copy_line) {
  const std::string a = item.GetValueText(0), b = other.GetValueText(0);
  const std::string label = PrmGroupLabel(item.No);
  const int no = PrdParaNoInGroup(item.No);
  const std::string name = PrdGetText(item.Name);
  char buf[512];
  // The tabs are the column borders at which the result list cuts the line, and snprintf cuts a
  // text too long for the buffer.
  std::snprintf(buf, sizeof buf, "%s %2d : %s\t%-20s\t%-20s", label.c_str(), no, name.c_str(), a.c_str(),
                b.c_str());
  line = buf;
  std::snprintf(buf, sizeof buf, "%s %d\t%s\t%s", label.c_str(), no, a.c_str(), b.c_str());
  copy_line = buf;
  // Both texts are already filled here, so even a row that is not compared can be shown.
  if ((item.Attr & 0x0F) == 0) return 0;
  // The verdict comes from the stored values, not from the two formatted texts.
  return item.Value == other.Value ? 1 : 2;
}

bool UieConfirmSheetStation(int station, int sheet) {
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  // Any one of these conditions makes the question needless. With station 3 selected, a sheet of
  // station 5 asks, while a sheet of station 3 or 0 does not.
  if (setup.Medium == 0 || station == 0 || srvPrd_LinkUnit_Rd() != 0 || sheet == 0 ||
      sheet == srvPrd_CurAmpKyoku_Rd())
    return true;
  return srvUieMsgBoxId(mqd9::IDS_PLD_WRITE_OTHER_STATION, fw::MB_OKCANCEL | fw::MB_ICONINFORMATION) == fw::IDOK;
}

int UieRunTransferJob(CUieAmpJob& job, int station, bool write, int icon,
                      const std::function<int(const char* station)>& transfer) {
  char text[12];
  std::snprintf(text, sizeof text, "%d", station);
  job.clip = write ? kUieJobWriteClip : kUieJobReadClip;
  job.icon = static_cast<fw::UINT>(icon);
  // The body holds references to this function's locals and parameters, so it may run only until
  // Run returns.
  job.body = [&](CUieAmpJob&) { return transfer(text); };
  return job.Run();
}

CPrmNewDataSet::CPrmNewDataSet(int kind) { SetKind(kind); }
// Tells the watchers while the record is still intact, so that windows such as a compare result
// drop their pointer to it.
CPrmNewDataSet::~CPrmNewDataSet() { DataSetGone(this); }

// Both copies of the kind must agree: the table lookup uses PrmKind, the inherited record carries
// Kind.
void CPrmNewDataSet::SetKind(int kind) {
  PrmKind = kind;
  Kind = kind;
}

// An unknown kind falls back to row 0 and an unknown column gives 0: kind 2, column 1 gives 132,
// and kind 7, column 1 gives 130.
int CPrmNewDataSet::GetKindTableEntry(int column) const {
  const int k = PrmKind >= 0 && PrmKind < 3 ? PrmKind : 0;
  return column >= 0 && column < 3 ? PrmKindTable[k][column] : 0;
}

int CPrmNewDataSet::LoadInitialValues() {
  return srvPrd_NewPara_ComRd(nullptr, nullptr, GetKindTableEntry(kPrmKindTableServiceKind), this, 0, 0, 0, 0);
}

int CPrmNewDataSet::ReadFile(const char* path) {
  return srvPrd_NewPara_ComRd(path, nullptr, GetKindTableEntry(kPrmKindTableServiceKind), this, 0, 0, 0,
                              PrmIsParaLoadFast() ? 1 : 0);
}

int CPrmNewDataSet::WriteFile(const char* path) {
  // Clears a cancel left over from an earlier transfer, since the services watch this cell.
  CancelRequest = 0;
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  const bool csv = dot && std::strchr(dot, '/') == nullptr && std::strchr(dot, '\\') == nullptr &&
                   ::strcasecmp(dot, ".CSV") == 0;
  // Set anew on each write because the flag is global and would otherwise keep the previous file's
  // choice.
  gnCsvAllGroups = PrmIsSupportScp() && csv ? 1 : 0;
  return srvPrd_NewPara_ComWt(path, nullptr, GetKindTableEntry(kPrmKindTableServiceKind), 1, this);
}

int CPrmNewDataSet::SetValue(int n, double value) { return srvPrd_NewPara_Dat_Chg(this, n, value); }

int CPrmNewDataSet::SetInitialValues() {
  for (int n = 1; n <= ParamCount && n <= kPrdParaCount; ++n) srvPrd_NewPara_Dat_Init(this, n);
  return 0;
}

// Without Scp, changes in the two hidden groups do not count, as the loop ends at the shown count.
bool CPrmNewDataSet::HasPendingChanges() const {
  const int count = PrmShownCount();
  for (int n = 1; n <= count; ++n) {
    const SPrdParaItem_Data& p = GetParam(n);
    if (p.Attr != 0 && (p.Error != 0 || p.Edited != 0)) return true;
  }
  return false;
}

std::string CPrmNewDataSet::GetComment() const {
  std::string text;
  return srvPrd_NewPara_FileCmt_Rd(this, text) == 0 ? text : std::string();
}

int CPrmNewDataSet::SetComment(const char* text) {
  char buffer[1000] = {};
  // Copies at most 999 bytes into the zeroed buffer, so the text stays terminated; a null text
  // stores an empty comment.
  if (text) std::strncpy(buffer, text, 999);
  return srvPrd_NewPara_FileCmt_Wt(this, buffer);
}

std::string CPrmNewDataSet::GetRangeText(int n) const {
  // Stays -1 if the lookup sets nothing, which leads to the record's own range text below.
  int code = -1;
  srvPrd_NewPara_No_Skubun_Rd(this, n, &code);
  const SPrdParaItem_Data& p = GetParam(n);
  int id = 0;
  if (code == kPrdClassC1 || code == kPrdClassC2 || code == kPrdClassC0) id = mqd9::IDS_PRM_RANGE_UNIQUE;
  else if (code == kPrdClassO1 || code == kPrdClassO2 || code == kPrdClassO0) id = mqd9::IDS_PRM_RANGE;
  if (id == 0) return PrdGetText(p.RangeText);
  char buf[128];
  // The loaded text is itself the format, so it must take exactly two ints, minimum first.
  std::snprintf(buf, sizeof buf, fw::LoadString(id).c_str(), static_cast<int>(p.Min), static_cast<int>(p.Max));
  return buf;
}

int CPrmNewDataSet::FindGroupParam(int group_code) const {
  if (group_code != kPrdClassSS && group_code != kPrdClassAA && group_code != kPrdClassBB) return -1;
  int n = -1;
  if (srvPrd_NewPara_Skubun_No_Rd(this, group_code, 0, &n) != 0 || n < 1) return -1;
  return n;
}

int CPrmNewDataSet::WriteAmp(int station, bool write_all, bool* refused) {
  if (refused) *refused = false;
  // A station text without leading digits becomes 0, which skips the question.
  if (!UieConfirmSheetStation(station, std::atoi(PrdGetText(Station).c_str()))) {
    if (refused) *refused = true;
    // 0 is also the success status, so only the refused flag tells the two apart.
    return 0;
  }
  const int kind = GetKindTableEntry(kPrmKindTableServiceKind);
  // The total must match what is sent: with Scp on, writing all values without WriteScpParam
  // counts 396, otherwise 693.
  ProgressTotal = PrmIsSupportScp() && (!write_all || PrmWriteScpParam()) ? kPrdParaCount : kPrdParaShownCount;
  CUieAmpJob job(*this);
  return UieRunTransferJob(job, station, true, GetKindTableEntry(kPrmKindTableDocResource), [&](const char* text) {
    return srvPrd_NewPara_ComWt(nullptr, text, kind, write_all ? 1 : 0, this);
  });
}

int CPrmNewDataSet::ReadAmp(int station) {
  const int kind = GetKindTableEntry(kPrmKindTableServiceKind);
  const int fast = PrmIsParaLoadFast() ? 1 : 0;
  // A read counts all 693 parameters whatever Scp says, unlike a write.
  ProgressTotal = kPrdParaCount;
  CUieAmpJob job(*this);
  return UieRunTransferJob(job, station, false, GetKindTableEntry(kPrmKindTableDocResource), [&](const char* text) {
    return srvPrd_NewPara_ComRd(nullptr, text, kind, this, 0, 0, 0, fast);
  });
}
