#pragma once
// One parameter set of the parameter editor in memory: the data services'
// record and the set's kind, with the numbering, value and range texts,
// compare line and cell colours the pages and dialogs show, and the amplifier
// transfers, which run as amplifier jobs (uikit/amp_job.h) over the set's
// progress cells: the user-interface thread waits in the progress dialog, the
// cancel reaches the services through the set's cancel request.
//
// Threads: the operations run on the user-interface thread; only the services
// of a transfer run on the job's worker, and they touch nothing but the set.
#include <functional>
#include <string>

#include "link/parameters/parameter_set.h"
#include "platform/fw/types.h"

// The three kinds' rows: service kind code and document resource id (the
// transfer dialog's icon).
constexpr int kPrmKindTableServiceKind = 0, kPrmKindTableDocResource = 1;
extern const int PrmKindTable[3][3];

// Text colours of the value cells: normal, error, modified, reserved (red in
// the lowest byte). The main frame points this at the colours it loads from
// [CellColor]; until then it names the standard ones.
extern fw::COLORREF* gPrmCellColors;
constexpr int kPrmCellNormal = 0, kPrmCellError = 1, kPrmCellModified = 2, kPrmCellReserved = 3;

// The [Motiq] settings of "Motiq.INI" the editor follows: all seven groups
// shown and written (Scp), a write of all values covering them too
// (WriteScpParam), the faster parameter read (ParaLoadFast).
bool PrmIsSupportScp();
bool PrmWriteScpParam();
bool PrmIsParaLoadFast();

// The parameters the editor shows and writes: 693 with Scp, else 396.
int PrmShownCount();

// Label of a parameter's group ("PA1".."PA5" and the two hidden groups).
std::string PrmGroupLabel(int n);

// Cell colours of one record: the [CellColor] Error colour for a record whose
// last write failed, else Modified for an edited one, else Normal; the back
// colour marks a record with a comment.
fw::COLORREF PrmTextColor(const SPrdParaItem_Data& item);
fw::COLORREF PrmBackColor(const SPrdParaItem_Data& item);

// Compare line of `item` against `other`: line "%s %2d : %s\t%-20s\t%-20s" and
// copy line "%s %d\t%s\t%s" (label, number in the group, name, both values);
// 0 when the parameter is not compared, 1 equal, 2 different.
int PrmFormatCompareLine(const SPrdParaItem_Data& item, const SPrdParaItem_Data& other, std::string& line,
                         std::string& copy_line);

class CPrmNewDataSet;
class CUieAmpJob;

// Before an editor writes a sheet to `station`: when a USB link without a bus
// unit would write a sheet of station `sheet` (nonzero) while another station
// is selected, asks the user (text 11055); false when the user refused.
bool UieConfirmSheetStation(int station, int sheet);

// Runs a transfer of an editor's set with `station` as the amplifier job
// `job` (over the set's cells, its total set): the clip of the direction, the
// icon `icon`; `transfer` runs on the job's worker with the station as the
// services take it. The transfer's status, -31 when cancelled.
int UieRunTransferJob(CUieAmpJob& job, int station, bool write, int icon,
                      const std::function<int(const char* station)>& transfer);

class CPrmNewDataSet : public SPrdNewPara_Data {
 public:
  explicit CPrmNewDataSet(int kind = kPrmKindSdp);
  virtual ~CPrmNewDataSet();
  CPrmNewDataSet(const CPrmNewDataSet&) = delete;
  CPrmNewDataSet& operator=(const CPrmNewDataSet&) = delete;

  int PrmKind = kPrmKindSdp;

  void SetKind(int kind);
  // The record of parameter n (1..693; the callers pass valid numbers).
  SPrdParaItem_Data& GetParam(int n) { return Items[n - 1]; }
  const SPrdParaItem_Data& GetParam(int n) const { return Items[n - 1]; }
  int GetKindTableEntry(int column) const;

  // Statuses are the data services' (0 success, -31 cancelled).
  int LoadInitialValues();
  int ReadFile(const char* path);
  int WriteFile(const char* path);
  int SetValue(int n, double value);
  int SetInitialValues();
  // Whether some shown, defined parameter is edited or failed its last write.
  bool HasPendingChanges() const;
  std::string GetComment() const;
  int SetComment(const char* text);
  std::string GetRangeText(int n) const;
  // First parameter of group code 6, 7 or 8; -1 otherwise or when none.
  int FindGroupParam(int group_code) const;

  // Amplifier transfers behind the progress dialog. WriteAmp asks first when
  // the sheet came from another station than the selected one; a refused
  // question writes nothing, gives 0 and sets `refused`.
  int WriteAmp(int station, bool write_all, bool* refused = nullptr);
  int ReadAmp(int station);
};
