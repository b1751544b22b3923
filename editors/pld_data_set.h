#pragma once
// The positioning data of one editor document, in either record layout: the
// record and the operations the document, the view, the edit page and the
// compare and initialise dialogs use (point changes, deleting a point, initial
// values, decimals, comment, the item texts the grid, the clipboard and the
// compare list show and read), and the amplifier transfers, which run as
// amplifier jobs (uikit/amp_job.h) over the record's progress cells.
//
// The two layouts differ in their point count and in two items (acceleration
// and deceleration time after the speed in the second); `PldLayout` holds the
// differences, so that the windows are written once over `CPldDataSetBase`.
//
// Threads: user-interface thread, except the transfers on the job's worker,
// which touch only the record of their set.
#include <cstdint>
#include <memory>
#include <string>

#include "link/positioning/positioning_data.h"

// What an item of a point stands for.
enum class PldField : int {
  kCmdMethod,
  kStepMode,
  kStopPos,
  kSpeed,
  kAccelTime,
  kDecelTime,
  kStopTimer,
  kMCode,
  kMOutTiming,
  kMEnable,
};

struct PldLayout {
  int points;              // 99 or 31
  int items;               // value items, the last (MEnable) without a grid column
  const PldField* fields;  // field of each item
  const int* labels;       // label text id of each item
  unsigned busy_bit;       // the view's bit in gwCommActivity
  const char* extension;   // ".V9L" / ".V9V"
  const char* clip_tag;    // first word of a clipboard header line
  int doc_resource;        // template id (the transfer dialog's icon)

  // The item of a field, -1 when the layout has none.
  int ItemOf(PldField f) const;
  // Grid columns: "No." and one per item but MEnable.
  int Columns() const { return items; }
};
extern const PldLayout kPldLayout1;  // first layout
extern const PldLayout kPldLayout2;  // second layout

// A point's values without regard to the layout (the first layout's points
// have no acceleration and deceleration: 0 here, ignored when stored).
struct PldPointValues {
  int No = 0, Edit = 0;
  int CmdMethod = 0, StepMode = 0;
  double StopPos = 0, Speed = 0, AccelTime = 0, DecelTime = 0, StopTimer = 0;
  int MCode = 0, MEnable = 0, MOutTiming = 0;
  int Error = 0;

  // The item's field as a number (the integer fields widened).
  double Get(PldField f) const;
  void Set(PldField f, double v);
};

// Ranges of the numeric items and the decimals the record uses.
struct PldLimits {
  double pos_limit;              // +- 2,000,000,000 x 10^-d
  double pos_step;               // 10^-d
  double speed_min, speed_max;   // 0.01 .. the motor's maximum speed
  double timer_step, timer_max;  // 0.01 / 0.001, 65535 steps
  double time_max;               // acceleration and deceleration
};

class CPldDataSetBase {
 public:
  explicit CPldDataSetBase(const PldLayout& layout) : layout_(layout) {}
  // Tells the windows that watch sets that this one goes.
  virtual ~CPldDataSetBase();
  CPldDataSetBase(const CPldDataSetBase&) = delete;
  CPldDataSetBase& operator=(const CPldDataSetBase&) = delete;

  const PldLayout& Layout() const { return layout_; }
  // A new data set of the same layout, cleared (for reads and comparisons).
  virtual std::unique_ptr<CPldDataSetBase> MakeEmpty() const = 0;

  // ---- Points (n = 1..PointCount)
  virtual int PointCount() const = 0;
  // The values of point n (all zero outside the points).
  virtual PldPointValues GetValues(int n) const = 0;
  // Stores the values of point n and sets its Edit to 1 (No and Error stay).
  virtual int ChangePoint(int n, const PldPointValues& v) = 0;
  // Moves points n.. one place down (the last is lost) and stores v at n.
  virtual int InsertPoint(int n, const PldPointValues& v) = 0;
  // Removes point n: the later values move up one place (a receiving point
  // whose Edit was 0 gets 2), the last point takes its initial value with Edit
  // 2. A number outside 1..PointCount changes nothing and gives -1.
  virtual int deleteLine(int n) = 0;
  // Sets the No field of point n.
  virtual void SetPointNo(int n, int no) = 0;
  // Point n := its initial value when different, marked changed.
  virtual int InitPoint(int n) = 0;
  // The same for every point; the last nonzero status, else 0.
  int InitAllPoints();
  // Whether a point is still to be sent (Edit or Error nonzero).
  bool HasPendingPoints() const;

  // ---- Record
  virtual int StopPosDecimals() const = 0;
  virtual int StopTimerDecimals() const = 0;
  // Whether d differs from the old value; the stored values keep their digits.
  virtual bool SetStopPosDecimals(int d) = 0;
  virtual bool SetStopTimerDecimals(int d) = 0;
  virtual std::string GetComment() const = 0;
  // The text cut to 999 characters.
  virtual int SetComment(const char* text) = 0;
  // The number in the first 9 characters of Station.
  virtual int StationNumber() const = 0;
  virtual int MotorCode() const = 0;
  virtual std::string FilePath() const = 0;
  virtual void SetFilePath(const std::string& path) = 0;
  // The identity text of that kind (1..12) and its status.
  virtual int CtlInfRd(int kind, std::string& text) const = 0;
  // Everything but the progress cells from a set of the same layout.
  virtual void CopyRecordFrom(const CPldDataSetBase& other) = 0;

  // ---- Files and the amplifier (statuses of the services; -31 cancelled)
  // A file, or the installed initial data without a path.
  virtual int ReadFromFile(const char* path) = 0;
  // The file, or its CSV export for a ".CSV" path; every point is written.
  virtual int WriteToFile(const char* path) = 0;
  int ReadFromAmp(int station);
  // Asks first when the sheet came from another station than the selected
  // one: a refused question writes nothing and gives 0 (and sets `refused`).
  int WriteToAmp(int station, bool send_all, bool* refused = nullptr);

  // ---- Texts of the items
  PldLimits Limits() const;
  // Display format of an item ("%s" for the word items).
  std::string GetValueFormat(int item) const;
  // Display text of item `item` of point n with its display format.
  std::string FormatValue(int n, int item) const;
  std::string FormatValue(const PldPointValues& p, int item, const std::string& format) const;
  // Clipboard text of one item.
  std::string FormatCopyValue(const PldPointValues& p, int item) const;
  // Reads a clipboard field into the item of p: false when the text is no
  // value of the item or lies outside its range (the item is then left as it
  // was, or -1 for a word item).
  bool ParseValue(PldPointValues& p, int item, const std::string& text) const;
  std::string GetItemLabel(int item) const;
  // Compare line of one item of two points: 2 different, 1 equal.
  int FormatCompareLine(const PldPointValues& a, const PldPointValues& b, int item, const std::string& format,
                        std::string& out) const;

  // The transfer on the job's worker, and the cells the job's dialog polls.
  virtual int TransferRead(const char* station) = 0;
  virtual int TransferWrite(const char* station, int send_all) = 0;
  virtual PrdSharedInt32& ProgressTotal() = 0;
  virtual PrdSharedInt32& ProgressDone() = 0;
  virtual PrdSharedInt32& CancelRequest() = 0;

 private:
  int RunTransfer(int station, bool write, int send_all);
  const PldLayout& layout_;
};

// The data set of one record layout.
template <class Rec>
class CPldDataSetT : public CPldDataSetBase {
 public:
  CPldDataSetT();
  ~CPldDataSetT() override;

  Rec& GetRecord() { return *rec_; }
  const Rec& GetRecord() const { return *rec_; }
  typename Rec::PointType* GetPoint(int n) { return rec_->Point(n); }

  std::unique_ptr<CPldDataSetBase> MakeEmpty() const override;
  int PointCount() const override { return rec_->Count() > 0 ? rec_->Count() : Rec::kPoints; }
  PldPointValues GetValues(int n) const override;
  int ChangePoint(int n, const PldPointValues& v) override;
  int InsertPoint(int n, const PldPointValues& v) override;
  int deleteLine(int n) override;
  void SetPointNo(int n, int no) override;
  int InitPoint(int n) override;
  int StopPosDecimals() const override { return rec_->StopPosDecimals; }
  int StopTimerDecimals() const override { return rec_->StopTimerDecimals; }
  bool SetStopPosDecimals(int d) override;
  bool SetStopTimerDecimals(int d) override;
  std::string GetComment() const override;
  int SetComment(const char* text) override;
  int StationNumber() const override;
  int MotorCode() const override { return rec_->MotorCode9; }
  std::string FilePath() const override { return PrdGetText(rec_->FilePath); }
  void SetFilePath(const std::string& path) override { PrdSetText(rec_->FilePath, path); }
  int CtlInfRd(int kind, std::string& text) const override;
  void CopyRecordFrom(const CPldDataSetBase& other) override;
  int ReadFromFile(const char* path) override;
  int WriteToFile(const char* path) override;
  int TransferRead(const char* station) override;
  int TransferWrite(const char* station, int send_all) override;
  PrdSharedInt32& ProgressTotal() override { return rec_->ProgressTotal; }
  PrdSharedInt32& ProgressDone() override { return rec_->ProgressDone; }
  PrdSharedInt32& CancelRequest() override { return rec_->CancelRequest; }

 private:
  // On the heap: the record is several kilobytes and its type is over-aligned.
  std::unique_ptr<Rec> rec_;
};

class CPldDataSet : public CPldDataSetT<SPrdPld_Data> {};
class CPldTqDataSet : public CPldDataSetT<SPrdPldTq_Data> {};
