#include "link/parameters/parameter_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "link/amplifier/session.h"
#include "link/amplifier/transfer_progress.h"
#include "link/core/bcd.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/debug_log.h"
#include "link/core/generic_access.h"
#include "link/files/file_ids.h"
#include "link/parameters/definition_table.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/parameter_file.h"
#include "link/texts/status_texts.h"
#include "platform/win/profile.h"

namespace {

constexpr int kReadBlock = 3;        // a run is sent when one more arrives: 4 a block
constexpr int kReadBlockLarge = 20;  // 21 a block
constexpr int kWriteBlock = 2;
constexpr int kLastReadTable = 495;  // the amplifier's attributes and limits are taken up to here

// The station a read addresses. A USB medium reaches the amplifier it is
// plugged into (the direct link's station 0, or the setup record's station on
// a bus route): no row applies there, and row 0 would be the connection
// file's third header line, which is no station row.
OncStatus ReadStation(const char* text, const SPrdSup_Data& setup, int& station) {
  if (setup.Medium == 0) {
    station = 0;
    return kOncSuccess;
  }
  return PrdStation_OfRow(text, station);
}

// The STR1 code of a write's answer word; the amplifier's "cannot now" (-33)
// counts as "cannot in this state" (-35).
OncStatus WriteCode(std::uint16_t word) {
  const OncStatus code = PrdStrWord_Code(word);
  return code == kOncStr1Bit7 ? kOncStr1Bit7Bit2 : code;
}

// A write's command status: an echo mismatch reports the answer's STR1 code
// (-33 counted as -35) when it has one.
OncStatus WriteStatus(OncStatus status, std::uint16_t word) {
  if (status != kOncEchoMismatch) return status;
  const OncStatus code = WriteCode(word);
  return code != kOncSuccess ? code : status;
}

// The transfer's length when the caller gave none (see the header).
int Clamp(int n) { return std::min(n, kPrdParaCount); }

int CountOf(SPrdNewPara_Data& set, int given) {
  if (given > 0) return Clamp(given);
  const int total = set.ProgressTotal.load();
  if (total > 0) return Clamp(total);
  const int n = PrdPara_DefaultCount();
  set.ProgressTotal = n;
  return n;
}

// A byte image of a set to give it back as it was, without its progress
// cells, which the dialog reads and writes meanwhile. The image's 5 MB are
// kept for the thread's next read; a read inside a read gets its own.
class SavedSet {
 public:
  explicit SavedSet(const SPrdNewPara_Data& set) {
    if (t_busy) {
      own_.reset(new unsigned char[kSize]);
      bytes_ = own_.get();
    } else {
      if (!t_kept) t_kept.reset(new unsigned char[kSize]);
      bytes_ = t_kept.get();
      t_busy = owner_ = true;
    }
    const auto* from = reinterpret_cast<const unsigned char*>(&set);
    std::memcpy(bytes_, from, kHead);
    std::memcpy(bytes_ + kHead, from + kTail, kTailEnd - kTail);
  }
  ~SavedSet() {
    if (owner_) t_busy = false;
  }
  SavedSet(const SavedSet&) = delete;
  SavedSet& operator=(const SavedSet&) = delete;
  void Restore(SPrdNewPara_Data& set) const {
    auto* to = reinterpret_cast<unsigned char*>(&set);
    std::memcpy(to, bytes_, kHead);
    std::memcpy(to + kTail, bytes_ + kHead, kTailEnd - kTail);
  }

 private:
  static constexpr std::size_t kHead = offsetof(SPrdNewPara_Data, ProgressTotal);
  static constexpr std::size_t kTail = offsetof(SPrdNewPara_Data, PageGroup);
  static constexpr std::size_t kTailEnd = offsetof(SPrdNewPara_Data, SparePath) + sizeof(SPrdNewPara_Data::SparePath);
  static constexpr std::size_t kSize = kTailEnd - kTail + kHead;
  static thread_local std::unique_ptr<unsigned char[]> t_kept;
  static thread_local bool t_busy;
  std::unique_ptr<unsigned char[]> own_;
  unsigned char* bytes_ = nullptr;
  bool owner_ = false;
};
thread_local std::unique_ptr<unsigned char[]> SavedSet::t_kept;
thread_local bool SavedSet::t_busy = false;
static_assert(offsetof(SPrdNewPara_Data, CancelRequest) + 4 == offsetof(SPrdNewPara_Data, PageGroup));

// ---- Amplifier read ---------------------------------------------------------------

void DecodeTable(const std::uint8_t* e, SPrdParaItem_Data& r) {
  r.Attr = static_cast<std::uint16_t>(((e[0] << 8) | e[1]) & 0xFF9F);
  r.Step = std::pow(10.0, -PrdParaAttrDecimals(r.Attr));
  double v = 0;
  if (srvPrd_ParaBcd_to_Double(e + 2, r.Attr, v) == 0) r.Initial = v;
  if (srvPrd_ParaBcd_to_Double(e + 8, r.Attr, v) == 0) r.Max = v;
  if (srvPrd_ParaBcd_to_Double(e + 14, r.Attr, v) == 0) r.Min = v;
}

void DecodeValue(const std::uint8_t* bcd, int number, SPrdParaItem_Data& r) {
  const double fallback = number <= kLastReadTable ? r.Initial : 0.0;
  if (bcd[0] & kPrdBcdNotSetBit) {
    r.Value = fallback;
    r.Error = OncSigned(kOncNotSet);
    return;
  }
  double v = 0;
  const OncStatus status = OncOf(srvPrd_ParaBcd_to_Double(bcd, r.Attr, v));
  r.Value = status == kOncSuccess ? v : fallback;
  r.Error = OncSigned(status);
}

// One run of n consecutive parameters from number f.
OncStatus ReadRun(int station, SPrdNewPara_Data& set, int f, int n, int walked) {
  std::uint8_t values[2 + 6 * (kReadBlockLarge + 1)] = {};
  std::uint8_t table[2 + 20 * (kReadBlockLarge + 1)] = {};
  PrdTransferProgress progress(set);
  OncStatus status = Onc_Para_Rd2(station, n, f, 6 * n + 2, values);
  // A failed value read is not followed by the table read: the line is the
  // same, and a second time-out only delays the report.
  if (status == kOncSuccess) status = Onc_ParaTbl_Rd2(station, n, f, 20 * n + 2, table);
  if (status == kOncSuccess) status = srvPrd_Onc_STR_ERR_Chk(values);
  progress.RaiseBelowTotal(walked);
  if (progress.Cancelled()) return kOncCancelled;
  if (status != kOncSuccess) return status;
  for (int i = 0; i < n; ++i) {
    const int k = f + i;
    SPrdParaItem_Data& r = set.Items[k - 1];
    if (k <= kLastReadTable) DecodeTable(table + 2 + 20 * i, r);
    DecodeValue(values + 2 + 6 * i, k, r);
  }
  return kOncSuccess;
}

// ---- Amplifier write --------------------------------------------------------------

int WidthOf(const SPrdParaItem_Data& r) { return (r.Attr & kPrdParaAttrHex) ? 16 : 10; }

// Sends parameter `number` alone; its Error tells the amplifier's answer,
// `code` the answer's STR1 code. Nonzero only when the command failed.
OncStatus WriteOne(int station, SPrdParaItem_Data& r, int number, OncStatus* code) {
  std::uint8_t bcd[kPrdBcdSize] = {};
  const OncStatus converted = OncOf(srvPrd_Double_to_Bcd(r.Value, r.Attr, WidthOf(r), bcd));
  if (converted != kOncSuccess) {
    r.Error = OncSigned(converted);
    if (code) *code = converted;
    return kOncSuccess;
  }
  std::uint16_t word = 0;
  const OncStatus status =
      WriteStatus(Onc_Para_Wt2(station, 1, number, static_cast<int>(kPrdBcdSize), bcd, &word), word);
  if (status != kOncSuccess) {
    r.Error = OncSigned(status);
    return status;
  }
  const OncStatus c = WriteCode(word);
  if (c != kOncSuccess) {
    r.Error = OncSigned(c);
  } else {
    r.Edited = 0;
    r.Error = 0;
  }
  if (code) *code = c;
  return kOncSuccess;
}

// The write prohibition alone (first or last of a set of kind 0).
OncStatus WriteProhibition(int station, SPrdNewPara_Data& set) {
  SPrdParaItem_Data& r = set.Items[kPrdParaWriteProhibit - 1];
  OncStatus code = kOncSuccess;
  const OncStatus status = WriteOne(station, r, kPrdParaWriteProhibit, &code);
  if (status != kOncSuccess) return status;
  if (code != kOncSuccess) return code;
  PrdTransferProgress(set).AddBelowTotal(1);
  return kOncSuccess;
}

// The block of the walk: up to two consecutive parameters.
struct WriteBlock {
  int first = 0;
  int count = 0;
  std::uint8_t data[kWriteBlock * kPrdBcdSize] = {};
};

class Writer {
 public:
  Writer(SPrdNewPara_Data& set, int station, int scale, int offset)
      : set_(set), progress_(set), station_(station), scale_(scale), offset_(offset) {}

  OncStatus pending() const { return pending_; }
  void Fail(OncStatus code) { pending_ = code; }

  bool empty() const { return block_.count == 0; }
  int size() const { return block_.count; }
  void Add(int number, const std::uint8_t* bcd) {
    if (block_.count == 0) block_.first = number;
    std::copy_n(bcd, kPrdBcdSize, block_.data + kPrdBcdSize * static_cast<std::size_t>(block_.count));
    ++block_.count;
  }

  // Sends the block; `left` is the number of records still to walk. A nonzero
  // result ends the write.
  OncStatus Send(int left) {
    if (block_.count == 0) return kOncSuccess;
    const WriteBlock b = block_;
    block_ = WriteBlock{};
    srvPrd_NotifyProgress_Post((scale_ - offset_ - left) * 100 / scale_);
    std::uint16_t word = 0;
    const OncStatus status = WriteStatus(
        Onc_Para_Wt2(station_, b.count, b.first, static_cast<int>(kPrdBcdSize) * b.count, b.data, &word), word);
    if (status != kOncSuccess) {
      // Whether the amplifier took these is unknown: they stay edited and say so.
      for (int i = 0; i < b.count; ++i) set_.Items[b.first + i - 1].Error = OncSigned(status);
      return status;
    }
    const OncStatus code = WriteCode(word);
    if (code == kOncSuccess) {
      for (int i = 0; i < b.count; ++i) {
        SPrdParaItem_Data& r = set_.Items[b.first + i - 1];
        r.Edited = 0;
        r.Error = 0;
      }
    }
    if (progress_.Cancelled()) return kOncCancelled;
    if (code != kOncSuccess) {
      // One at a time, so that each parameter gets its own answer.
      pending_ = code;
      bool failed = false;
      OncStatus last = kOncSuccess;
      for (int i = 0; i < b.count; ++i) {
        const int number = b.first + i;
        OncStatus c = kOncSuccess;
        const OncStatus st = WriteOne(station_, set_.Items[number - 1], number, &c);
        if (st != kOncSuccess) return st;
        if (c != kOncSuccess) failed = true;
        last = c;
      }
      if (!failed) pending_ = kOncSuccess;
      if (last == kOncStr1Bit7Bit2) return last;
    }
    progress_.AddBelowTotal(b.count);
    return kOncSuccess;
  }

 private:
  SPrdNewPara_Data& set_;
  PrdTransferProgress progress_;
  int station_;
  int scale_;
  int offset_;
  WriteBlock block_;
  OncStatus pending_ = kOncSuccess;
};

// ---- Flows ------------------------------------------------------------------------

OncStatus AmpReadFlow(const char* station, int kind, SPrdNewPara_Data& set, int first, int last,
                      std::uint8_t editedOnly, int largeBlock) {
  PrdAmpSession session;
  int number = 0;
  OncStatus status = ReadStation(station, session.setup(), number);
  if (status != kOncSuccess) return status;
  status = session.Open(number, {.data_flow_switches = true});
  if (status != kOncSuccess) return status;
  const PrdSysCondition& c = session.condition();
  status = OncOf(srvPrd_NewParaIni_Rd(c.ModelKind, c.AmpCode13, kind, &set, editedOnly != 0));
  c.CopyIdentity(set);
  if (status != kOncSuccess) return status;
  status = OncOf(srvPrd_NewPara_Syousuh_Chg(&set, 0, 0, nullptr, 1));
  if (status != kOncSuccess) return status;
  const bool usb = session.usb();
  return OncOf(srvPrd_NewPara_Amp_Rd(usb ? "0" : station, &set, first, last, editedOnly,
                                     static_cast<std::uint8_t>(usb ? largeBlock != 0 : 0)));
}

OncStatus ReadFlow(const char* path, const char* station, int kind, SPrdNewPara_Data& set, int first, int last,
                   std::uint8_t editedOnly, int largeBlock, std::optional<int> initialModelKind) {
  const bool hasStation = station && *station;
  const bool hasPath = path && *path;
  OncStatus status = kOncSuccess;
  if (hasStation) {
    status = AmpReadFlow(station, kind, set, first, last, editedOnly, largeBlock);
  } else {
    srvPrd_DebugFile_Chk(true);
    status = OncOf(PrdPara_Rd(path, kind, &set, initialModelKind));
  }
  if (status != kOncSuccess) return status;
  if (!hasPath && !hasStation) return OncOf(srvPrd_NewPara_Syousuh_Chg(&set, 1, 1, nullptr, 1));
  return OncOf(srvPrd_NewPara_Syousuh_Chg(&set, 0, 1, nullptr, 0));
}

// The read flow as a whole: a read that fails or is cancelled gives the set
// back as it was.
OncStatus ComRd(const char* path, const char* station, int kind, SPrdNewPara_Data* set, int first, int last,
                std::uint8_t editedOnly, int largeBlock, std::optional<int> initialModelKind) {
  if (!set) return kOncInvalid;
  PrdTransferProgress progress(*set);
  progress.SetDone(0);
  const SavedSet saved(*set);
  const OncStatus status = ReadFlow(path, station, kind, *set, first, last, editedOnly, largeBlock, initialModelKind);
  if (status != kOncSuccess) saved.Restore(*set);
  progress.Settle(status);
  return status;
}

// The value check before anything is sent: every defined parameter among the
// first n against its limits.
OncStatus CheckBeforeWrite(SPrdNewPara_Data& set, int n, int all, bool& anyEdited) {
  OncStatus result = kOncSuccess;
  anyEdited = false;
  for (int k = 1; k <= n; ++k) {
    SPrdParaItem_Data& r = set.Items[k - 1];
    if (r.Attr == 0) continue;
    if (r.Edited != 0) anyEdited = true;
    const OncStatus status = OncOf(PrdPara_Range_Chk(&set, k, r.Value));
    if (status != kOncSuccess && (all || r.Edited == 1)) {
      r.Error = OncSigned(status);
      result = status;
    }
  }
  return result;
}

OncStatus AmpWriteFlow(const char* station, int all, SPrdNewPara_Data& set) {
  const int n = CountOf(set, 0);
  bool anyEdited = false;
  OncStatus status = CheckBeforeWrite(set, n, all, anyEdited);
  if (status != kOncSuccess) return status;
  if (!anyEdited && !all) return kOncNothingToSend;
  PrdAmpSession session;
  int number = 0;
  status = PrdStation_OfRow(station, number);
  if (status != kOncSuccess) return status;
  status = session.Open(number, {.data_flow_switches = true});
  if (status != kOncSuccess) return status;
  const PrdSysCondition& c = session.condition();
  if (c.ModelKind != set.ModelKind) return c.ModelMismatch();
  if (c.AmpCode13 != set.AmpCode13) return c.MotorMismatch();
  return OncOf(srvPrd_NewPara_Amp_Wt(station, all, &set));
}

OncStatus AmpRd(const char* station, SPrdNewPara_Data* set, int first, int last, std::uint8_t editedOnly,
                std::uint8_t largeBlock) {
  if (!set) return kOncInvalid;
  SPrdSup_Data setup;
  OncStatus status = OncOf(srvPrd_Set_Rd(setup));
  if (status != kOncSuccess) return status;
  int number = 0;
  status = ReadStation(station, setup, number);
  if (status != kOncSuccess) return status;
  const int block = setup.Medium == 0 && setup.RouteKind == 0 && largeBlock ? kReadBlockLarge : kReadBlock;

  // last - first parameters from parameter 1 (first 1, last 99: 1 to 98).
  const int count = CountOf(*set, last - first);
  int runFirst = 0, runCount = 0;
  for (int k = 1; k <= count; ++k) {
    const SPrdParaItem_Data& r = set->Items[k - 1];
    const bool wanted = r.Attr != 0 && (editedOnly == 0 || r.Edited != 0);
    bool send = false;
    if (wanted) {
      if (runCount == 0) runFirst = k;
      ++runCount;
      send = runCount > block;
    } else {
      // The run ends before this one: send what it holds.
      if (runCount > 0) {
        status = ReadRun(number, *set, runFirst, runCount, k);
        runCount = 0;
        if (status != kOncSuccess) return status;
      }
    }
    // A block never crosses the end of a group of 99, nor the end of the walk.
    if (runCount > 0 && (send || k % kPrdParaGroupSize == 0 || k == count)) {
      status = ReadRun(number, *set, runFirst, runCount, k);
      runCount = 0;
      if (status != kOncSuccess) return status;
    }
  }

  PrdSetText(set->AmpName, PrdAmpName_Now());
  PrdSetText(set->Station, PrdStation_TextAfterRead(number));
  return kOncSuccess;
}

OncStatus AmpWt(const char* station, int all, SPrdNewPara_Data* set) {
  if (!set) return kOncInvalid;
  const int total = CountOf(*set, 0);
  if (!all) {
    int edited = 0;
    for (int k = 1; k <= total; ++k) edited += set->Items[k - 1].Edited != 0;
    set->ProgressTotal = edited;
  }
  int number = 0;
  OncStatus status = PrdStation_OfRow(station, number);
  if (status != kOncSuccess) return status;

  // The write prohibition goes alone: first when it permits writing, last when
  // it prohibits it. It is part of the walk only where the walk reaches it.
  SPrdParaItem_Data& prohibition = set->Items[kPrdParaWriteProhibit - 1];
  const bool kind0 = set->Kind == kPrmKindSdp && total >= kPrdParaWriteProhibit;
  const bool sendProhibition = kind0 && (all || prohibition.Edited != 0);
  const bool prohibitionLast = sendProhibition && prohibition.Value != 0;
  if (sendProhibition && !prohibitionLast) {
    status = WriteProhibition(number, *set);
    if (status != kOncSuccess) return status;
  }

  SPrdSup_Data setup;
  status = OncOf(srvPrd_Set_Rd(setup));
  if (status != kOncSuccess) return status;
  srvPrd_DebugFile_Chk(true);

  // Progress notifications of a transfer that the positioning data of a LIN
  // amplifier follows count its 99 points too.
  const int scale = set->ModelKind == 2 ? 792 : 693;
  const int offset = set->ModelKind == 2 ? 99 : 0;
  Writer w(*set, number, scale, offset);
  for (int k = 1; k <= total; ++k) {
    SPrdParaItem_Data& r = set->Items[k - 1];
    const int left = total - k;
    if (kind0 && k == kPrdParaWriteProhibit && (all || sendProhibition)) {
      // Written apart: the walk goes past it.
      status = w.Send(left + 1);
      if (status != kOncSuccess) return status;
      continue;
    }
    if (r.Attr == 0) r.Value = 0;
    bool included = all ? true : r.Edited != 0;
    std::uint8_t bcd[kPrdBcdSize] = {};
    if (included) {
      const OncStatus converted = OncOf(srvPrd_Double_to_Bcd(r.Value, r.Attr, WidthOf(r), bcd));
      if (converted != kOncSuccess) {
        // A value no BCD value can carry is not sent.
        r.Error = OncSigned(converted);
        w.Fail(converted);
        included = false;
      }
    }
    if (!included) {
      status = w.Send(left);
      if (status != kOncSuccess) return status;
      continue;
    }
    w.Add(k, bcd);
    if (w.size() == kWriteBlock || k % kPrdParaGroupSize == 0 || left % kPrdParaGroupSize == 0) {
      status = w.Send(left);
      if (status != kOncSuccess) return status;
    }
  }
  if (prohibitionLast) {
    // Only over a set that is in the amplifier whole.
    if (w.pending() != kOncSuccess) return w.pending();
    return WriteProhibition(number, *set);
  }
  return w.pending();
}

OncStatus ComWt(const char* path, const char* station, int all, SPrdNewPara_Data* set) {
  if (!set) return kOncInvalid;
  PrdTransferProgress progress(*set);
  progress.SetDone(0);
  OncStatus status = kOncSuccess;
  if (station && *station) {
    status = AmpWriteFlow(station, all, *set);
  } else {
    srvPrd_DebugFile_Chk(true);
    PrdFileTextModeScope fileMode;
    status = OncOf(srvPrd_NewPara_Wt(path, set));
  }
  progress.Settle(status);
  return status;
}

}  // namespace

int PrdPara_DefaultCount() {
  std::string profile;
  if (srvPrd_FullPath_Get(kPrdFileProfile, profile) != 0) return kPrdParaShownCount;
  return win::GetProfileInt(profile, "Motiq", "Scp", 0) != 0 ? kPrdParaCount : kPrdParaShownCount;
}

std::int16_t srvPrd_NewPara_Amp_Rd(const char* station, SPrdNewPara_Data* set, int first, int last,
                                   std::uint8_t editedOnly, std::uint8_t largeBlock) {
  return OncSigned(AmpRd(station, set, first, last, editedOnly, largeBlock));
}

std::int16_t srvPrd_NewPara_Amp_Wt(const char* station, int all, SPrdNewPara_Data* set) {
  return OncSigned(AmpWt(station, all, set));
}

std::int16_t srvPrd_NewPara_ComRd(const char* path, const char* station, int kind, SPrdNewPara_Data* set,
                                  int first, int last, std::uint8_t editedOnly, int largeBlock) {
  return OncSigned(ComRd(path, station, kind, set, first, last, editedOnly, largeBlock, std::nullopt));
}

std::int16_t srvPrd_NewPara_ComWt(const char* path, const char* station, int, int all, SPrdNewPara_Data* set) {
  return OncSigned(ComWt(path, station, all, set));
}

std::int16_t srvPrd_NewPara_Create(int modelKind, int kind, SPrdNewPara_Data* set) {
  if (!set) return OncSigned(kOncInvalid);
  // The read flow with neither path nor station, its initial data taken for
  // the given model kind.
  return OncSigned(ComRd(nullptr, nullptr, kind, set, 0, 0, 0, 0, modelKind));
}

int srvPrd_NewPara_FirstError(const SPrdNewPara_Data* set) {
  if (!set) return 0;
  for (int k = 1; k <= kPrdParaCount; ++k)
    if (set->Items[k - 1].Error != 0) return k;
  return 0;
}
