#include "link/parameters/parameter_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/bcd.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/debug_log.h"
#include "link/core/generic_access.h"
#include "link/files/file_ids.h"
#include "link/files/setup_files.h"
#include "link/parameters/definition_table.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/parameter_file.h"
#include "link/texts/status_texts.h"
#include "platform/win/profile.h"
#include "platform/win/time.h"

namespace {

constexpr int kReadBlock = 3;        // a run is sent when one more arrives: 4 a block
constexpr int kReadBlockLarge = 20;  // 21 a block
constexpr int kWriteBlock = 2;
constexpr int kLastReadTable = 495;  // the amplifier's attributes and limits are taken up to here
constexpr std::size_t kSysConditionSize = 17;
constexpr std::int16_t kNothingToSend = -69;

constexpr std::int16_t S(OncStatus s) { return OncSigned(s); }

bool IsUsb(const SPrdSup_Data& setup) { return setup.Medium == 0; }

// The decimal text of a connection-file row; -1 for a text that is no number
// (the row look-up refuses it).
int ParseRow(const char* text) {
  if (!text) return -1;
  while (*text == ' ' || *text == '\t') ++text;
  int row = 0, digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (++digits > 4) return -1;
    row = row * 10 + (*text - '0');
  }
  while (*text == ' ' || *text == '\t') ++text;
  return digits > 0 && *text == '\0' ? row : -1;
}

// The station of a connection-file row: -19 for an unused row.
std::int16_t RowStation(int row, int& station) {
  int count = 0, flag = 0;
  std::string name;
  const std::int16_t status = srvPrd_AmpData_Rd(row, 0, count, station, name, flag);
  if (status != 0) return status;
  return station == kPrdStationUnused ? S(kOncRowUnused) : 0;
}

// The station a read addresses. A USB medium reaches the amplifier it is
// plugged into (the direct link's station 0, or the setup record's station on
// a bus route): no row applies there, and row 0 would be the connection
// file's third header line, which is no station row.
std::int16_t ReadStation(const char* text, const SPrdSup_Data& setup, int& station) {
  if (IsUsb(setup)) {
    station = 0;
    return 0;
  }
  return RowStation(ParseRow(text), station);
}

std::string StationText(int station) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", station);
  return buf;
}

// The STR1 code of a write's answer word; the amplifier's "cannot now" (-33)
// counts as "cannot in this state" (-35).
std::int16_t WriteCode(std::uint16_t word) {
  const std::uint8_t answer[2] = {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
  const std::int16_t code = S(srvPrd_Onc_STR_ERR_Chk(answer));
  return code == S(kOncStr1Bit7) ? S(kOncStr1Bit7Bit2) : code;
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

// Progress while the flow runs: below the total, so that the dialog does not
// take the transfer for finished while the flow still works on the set.
void ProgressAtLeast(SPrdNewPara_Data& set, int done) {
  const int total = set.ProgressTotal.load();
  if (total > 0) done = std::min(done, total - 1);
  if (done > set.ProgressDone.load()) set.ProgressDone = done;
}

void ProgressAdd(SPrdNewPara_Data& set, int n) { ProgressAtLeast(set, set.ProgressDone.load() + n); }

// The end of a flow, its last touch of the set.
void ProgressEnd(SPrdNewPara_Data& set, std::int16_t status) {
  if (status != 0) {
    set.ProgressDone = -1;
    return;
  }
  if (set.ProgressTotal.load() <= 0) set.ProgressTotal = 1;
  set.ProgressDone = set.ProgressTotal.load();
}

bool Cancelled(const SPrdNewPara_Data& set) { return set.CancelRequest.load() == S(kOncCancelled); }

// A byte image of a set to give it back as it was, without its progress
// cells, which the dialog reads and writes meanwhile.
class SavedSet {
 public:
  explicit SavedSet(const SPrdNewPara_Data& set) : bytes_(new unsigned char[kTailEnd - kTail + kHead]) {
    const auto* from = reinterpret_cast<const unsigned char*>(&set);
    std::memcpy(bytes_.get(), from, kHead);
    std::memcpy(bytes_.get() + kHead, from + kTail, kTailEnd - kTail);
  }
  void Restore(SPrdNewPara_Data& set) const {
    auto* to = reinterpret_cast<unsigned char*>(&set);
    std::memcpy(to, bytes_.get(), kHead);
    std::memcpy(to + kTail, bytes_.get() + kHead, kTailEnd - kTail);
  }

 private:
  static constexpr std::size_t kHead = offsetof(SPrdNewPara_Data, ProgressTotal);
  static constexpr std::size_t kTail = offsetof(SPrdNewPara_Data, PageGroup);
  static constexpr std::size_t kTailEnd = offsetof(SPrdNewPara_Data, SparePath) + sizeof(SPrdNewPara_Data::SparePath);
  std::unique_ptr<unsigned char[]> bytes_;
};
static_assert(offsetof(SPrdNewPara_Data, CancelRequest) + 4 == offsetof(SPrdNewPara_Data, PageGroup));

// Closes the link on every way out of a flow.
class LinkOpen {
 public:
  OncStatus Open() {
    const OncStatus s = srvPrd_Onc_Net_Open();
    open_ = s == kOncSuccess;
    return s;
  }
  ~LinkOpen() {
    if (open_) Onc_Net_Close();
  }

 private:
  bool open_ = false;
};

void CopyIdentity(const std::uint8_t* c, SPrdNewPara_Data& set) {
  set.ModelKind = c[3];
  set.AmpCode5 = c[5];
  set.AmpCode6 = c[6];
  set.AmpCode7 = c[7];
  set.AmpCode8 = c[8];
  set.MotorCode9 = c[9];
  set.MotorCode10 = c[10];
  set.MotorCode11 = c[11];
  set.MotorCode12 = c[12];
  set.AmpCode13 = c[13];
  set.AmpFlags14 = c[14];
  set.AmpWord11 = static_cast<std::int16_t>(c[11] | (c[12] << 8));
}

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
    r.Error = -25;
    return;
  }
  double v = 0;
  const std::int16_t status = srvPrd_ParaBcd_to_Double(bcd, r.Attr, v);
  r.Value = status == 0 ? v : fallback;
  r.Error = status;
}

// One run of n consecutive parameters from number f.
std::int16_t ReadRun(int station, SPrdNewPara_Data& set, int f, int n, int walked) {
  std::uint8_t values[2 + 6 * (kReadBlockLarge + 1)] = {};
  std::uint8_t table[2 + 20 * (kReadBlockLarge + 1)] = {};
  std::int16_t status = S(Onc_Para_Rd2(station, n, f, 6 * n + 2, values));
  // A failed value read is not followed by the table read: the line is the
  // same, and a second time-out only delays the report.
  if (status == 0) status = S(Onc_ParaTbl_Rd2(station, n, f, 20 * n + 2, table));
  if (status == 0) status = S(srvPrd_Onc_STR_ERR_Chk(values));
  ProgressAtLeast(set, walked);
  if (Cancelled(set)) return S(kOncCancelled);
  if (status != 0) return status;
  for (int i = 0; i < n; ++i) {
    const int k = f + i;
    SPrdParaItem_Data& r = set.Items[k - 1];
    if (k <= kLastReadTable) DecodeTable(table + 2 + 20 * i, r);
    DecodeValue(values + 2 + 6 * i, k, r);
  }
  return 0;
}

// ---- Amplifier write --------------------------------------------------------------

int WidthOf(const SPrdParaItem_Data& r) { return (r.Attr & kPrdParaAttrHex) ? 16 : 10; }

// Sends parameter `number` alone; its Error tells the amplifier's answer.
std::int16_t WriteOne(int station, SPrdParaItem_Data& r, int number, std::int16_t* code) {
  std::uint8_t bcd[kPrdBcdSize] = {};
  const std::int16_t converted = srvPrd_Double_to_Bcd(r.Value, r.Attr, WidthOf(r), bcd);
  if (converted != 0) {
    r.Error = converted;
    if (code) *code = converted;
    return 0;
  }
  std::uint16_t word = 0;
  std::int16_t status = S(Onc_Para_Wt2(station, 1, number, static_cast<int>(kPrdBcdSize), bcd, &word));
  if (status == S(kOncEchoMismatch)) {
    const std::int16_t c = WriteCode(word);
    if (c != 0) status = c;
  }
  if (status != 0) {
    r.Error = status;
    return status;
  }
  const std::int16_t c = WriteCode(word);
  if (c != 0) {
    r.Error = c;
  } else {
    r.Edited = 0;
    r.Error = 0;
  }
  if (code) *code = c;
  return 0;
}

// The write prohibition alone (first or last of a set of kind 0).
std::int16_t WriteProhibition(int station, SPrdNewPara_Data& set) {
  SPrdParaItem_Data& r = set.Items[kPrdParaWriteProhibit - 1];
  std::int16_t code = 0;
  const std::int16_t status = WriteOne(station, r, kPrdParaWriteProhibit, &code);
  if (status != 0) return status;
  if (code != 0) return code;
  ProgressAdd(set, 1);
  return 0;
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
      : set_(set), station_(station), scale_(scale), offset_(offset) {}

  std::int16_t pending() const { return pending_; }
  void Fail(std::int16_t code) { pending_ = code; }

  bool empty() const { return block_.count == 0; }
  int size() const { return block_.count; }
  void Add(int number, const std::uint8_t* bcd) {
    if (block_.count == 0) block_.first = number;
    std::copy_n(bcd, kPrdBcdSize, block_.data + kPrdBcdSize * static_cast<std::size_t>(block_.count));
    ++block_.count;
  }

  // Sends the block; `left` is the number of records still to walk. A nonzero
  // result ends the write.
  std::int16_t Send(int left) {
    if (block_.count == 0) return 0;
    const WriteBlock b = block_;
    block_ = WriteBlock{};
    srvPrd_NotifyProgress_Post((scale_ - offset_ - left) * 100 / scale_);
    std::uint16_t word = 0;
    std::int16_t status = S(Onc_Para_Wt2(station_, b.count, b.first, static_cast<int>(kPrdBcdSize) * b.count,
                                         b.data, &word));
    if (status == S(kOncEchoMismatch)) {
      const std::int16_t c = WriteCode(word);
      if (c != 0) status = c;
    }
    if (status != 0) {
      // Whether the amplifier took these is unknown: they stay edited and say so.
      for (int i = 0; i < b.count; ++i) set_.Items[b.first + i - 1].Error = status;
      return status;
    }
    const std::int16_t code = WriteCode(word);
    if (code == 0) {
      for (int i = 0; i < b.count; ++i) {
        SPrdParaItem_Data& r = set_.Items[b.first + i - 1];
        r.Edited = 0;
        r.Error = 0;
      }
    }
    if (Cancelled(set_)) return S(kOncCancelled);
    if (code != 0) {
      // One at a time, so that each parameter gets its own answer.
      pending_ = code;
      bool failed = false;
      std::int16_t last = 0;
      for (int i = 0; i < b.count; ++i) {
        const int number = b.first + i;
        std::int16_t c = 0;
        const std::int16_t st = WriteOne(station_, set_.Items[number - 1], number, &c);
        if (st != 0) return st;
        if (c != 0) failed = true;
        last = c;
      }
      if (!failed) pending_ = 0;
      if (last == S(kOncStr1Bit7Bit2)) return last;
    }
    ProgressAdd(set_, b.count);
    return 0;
  }

 private:
  SPrdNewPara_Data& set_;
  int station_;
  int scale_;
  int offset_;
  WriteBlock block_;
  std::int16_t pending_ = 0;
};

// ---- Flows ------------------------------------------------------------------------

std::int16_t AmpReadFlow(const char* station, int kind, SPrdNewPara_Data& set, int first, int last,
                         std::uint8_t editedOnly, int largeBlock) {
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);  // a missing setup file leaves the defaults, as the link open takes them
  int number = 0;
  std::int16_t status = ReadStation(station, setup, number);
  if (status != 0) return status;
  // The interlock with the trace engine's port is always granted here and
  // has nothing to release.
  if (srvPrd_ComPortLock_motiq(0) != 0) return S(kOncLockBusy);
  srvPrd_DebugFile_Chk(true);

  LinkOpen link;
  status = S(link.Open());
  if (status != 0) return status;
  std::uint8_t c[kSysConditionSize] = {};
  status = S(Onc_SysCondition_Rd(number, static_cast<int>(kSysConditionSize), c));
  if (status != 0) return status;
  if (srvPrd_AmpCode_Chk(c[4], c[8]) == 0) status = S(kOncModelRefused);
  else status = srvPrd_NewParaIni_Rd(c[3], c[13], kind, &set, editedOnly != 0);
  CopyIdentity(c, set);
  if (status != 0) return status;
  status = srvPrd_NewPara_Syousuh_Chg(&set, 0, 0, nullptr, 1);
  if (status != 0) return status;
  const bool usb = IsUsb(setup);
  return srvPrd_NewPara_Amp_Rd(usb ? "0" : station, &set, first, last, editedOnly,
                               static_cast<std::uint8_t>(usb ? largeBlock != 0 : 0));
}

std::int16_t ReadFlow(const char* path, const char* station, int kind, SPrdNewPara_Data& set, int first,
                      int last, std::uint8_t editedOnly, int largeBlock) {
  const bool hasStation = station && *station;
  const bool hasPath = path && *path;
  std::int16_t status = 0;
  if (hasStation) {
    status = AmpReadFlow(station, kind, set, first, last, editedOnly, largeBlock);
  } else {
    srvPrd_DebugFile_Chk(true);
    status = srvPrd_NewPara_Rd(path, kind, &set);
  }
  if (status != 0) return status;
  if (!hasPath && !hasStation) return srvPrd_NewPara_Syousuh_Chg(&set, 1, 1, nullptr, 1);
  return srvPrd_NewPara_Syousuh_Chg(&set, 0, 1, nullptr, 0);
}

// The value check before anything is sent: every defined parameter among the
// first n against its limits.
std::int16_t CheckBeforeWrite(SPrdNewPara_Data& set, int n, int all, bool& anyEdited) {
  std::int16_t result = 0;
  anyEdited = false;
  for (int k = 1; k <= n; ++k) {
    SPrdParaItem_Data& r = set.Items[k - 1];
    if (r.Attr == 0) continue;
    if (r.Edited != 0) anyEdited = true;
    const std::int16_t status = PrdPara_Range_Chk(&set, k, r.Value);
    if (status != 0 && (all || r.Edited == 1)) {
      r.Error = status;
      result = status;
    }
  }
  return result;
}

std::int16_t ModelMismatch(int model) {
  switch (model) {
    case 0: return -56;
    case 1: return -57;
    case 2: return -58;
    default: return -59;
  }
}

std::int16_t MotorMismatch(int motor) {
  switch (motor) {
    case 0: return -63;
    case 1: return -64;
    case 2: return -72;
    case 3: return -73;
    default: return -65;
  }
}

std::int16_t AmpWriteFlow(const char* station, int all, SPrdNewPara_Data& set) {
  const int n = CountOf(set, 0);
  bool anyEdited = false;
  std::int16_t status = CheckBeforeWrite(set, n, all, anyEdited);
  if (status != 0) return status;
  if (!anyEdited && !all) return kNothingToSend;
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  int number = 0;
  status = RowStation(ParseRow(station), number);
  if (status != 0) return status;
  if (srvPrd_ComPortLock_motiq(0) != 0) return S(kOncLockBusy);
  srvPrd_DebugFile_Chk(true);

  LinkOpen link;
  status = S(link.Open());
  if (status != 0) return status;
  std::uint8_t c[kSysConditionSize] = {};
  status = S(Onc_SysCondition_Rd(number, static_cast<int>(kSysConditionSize), c));
  if (status != 0) return status;
  if (srvPrd_AmpCode_Chk(c[4], c[8]) == 0) return S(kOncModelRefused);
  if (c[3] != set.ModelKind) return ModelMismatch(c[3]);
  if (c[13] != set.AmpCode13) return MotorMismatch(c[13]);
  return srvPrd_NewPara_Amp_Wt(station, all, &set);
}

}  // namespace

int PrdPara_DefaultCount() {
  std::string profile;
  if (srvPrd_FullPath_Get(kPrdFileProfile, profile) != 0) return kPrdParaShownCount;
  return win::GetProfileInt(profile, "Motiq", "Scp", 0) != 0 ? kPrdParaCount : kPrdParaShownCount;
}

std::int16_t srvPrd_NewPara_Amp_Rd(const char* station, SPrdNewPara_Data* set, int first, int last,
                                   std::uint8_t editedOnly, std::uint8_t largeBlock) {
  if (!set) return S(kOncInvalid);
  SPrdSup_Data setup;
  std::int16_t status = srvPrd_Set_Rd(setup);
  if (status != 0) return status;
  int number = 0;
  status = ReadStation(station, setup, number);
  if (status != 0) return status;
  const int block = IsUsb(setup) && setup.RouteKind == 0 && largeBlock ? kReadBlockLarge : kReadBlock;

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
        if (status != 0) return status;
      }
    }
    // A block never crosses the end of a group of 99, nor the end of the walk.
    if (runCount > 0 && (send || k % kPrdParaGroupSize == 0 || k == count)) {
      status = ReadRun(number, *set, runFirst, runCount, k);
      runCount = 0;
      if (status != 0) return status;
    }
  }

  const win::SystemTime now = win::GetLocalTime();
  PrdSetText(set->AmpName, win::FormatShortDate(now) + " - " + win::FormatTime24(now));
  PrdSetText(set->Station, srvPrd_LinkUnit_Rd() != 0 ? std::string("000") : StationText(number));
  return 0;
}

std::int16_t srvPrd_NewPara_Amp_Wt(const char* station, int all, SPrdNewPara_Data* set) {
  if (!set) return S(kOncInvalid);
  const int total = CountOf(*set, 0);
  const int row = ParseRow(station);
  if (!all) {
    int edited = 0;
    for (int k = 1; k <= total; ++k) edited += set->Items[k - 1].Edited != 0;
    set->ProgressTotal = edited;
  }
  int number = 0;
  std::int16_t status = RowStation(row, number);
  if (status != 0) return status;

  // The write prohibition goes alone: first when it permits writing, last when
  // it prohibits it. It is part of the walk only where the walk reaches it.
  SPrdParaItem_Data& prohibition = set->Items[kPrdParaWriteProhibit - 1];
  const bool kind0 = set->Kind == kPrmKindSdp && total >= kPrdParaWriteProhibit;
  const bool sendProhibition = kind0 && (all || prohibition.Edited != 0);
  const bool prohibitionLast = sendProhibition && prohibition.Value != 0;
  if (sendProhibition && !prohibitionLast) {
    status = WriteProhibition(number, *set);
    if (status != 0) return status;
  }

  SPrdSup_Data setup;
  status = srvPrd_Set_Rd(setup);
  if (status != 0) return status;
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
      if (status != 0) return status;
      continue;
    }
    if (r.Attr == 0) r.Value = 0;
    bool included = all ? true : r.Edited != 0;
    std::uint8_t bcd[kPrdBcdSize] = {};
    if (included) {
      const std::int16_t converted = srvPrd_Double_to_Bcd(r.Value, r.Attr, WidthOf(r), bcd);
      if (converted != 0) {
        // A value no BCD value can carry is not sent.
        r.Error = converted;
        w.Fail(converted);
        included = false;
      }
    }
    if (!included) {
      status = w.Send(left);
      if (status != 0) return status;
      continue;
    }
    w.Add(k, bcd);
    if (w.size() == kWriteBlock || k % kPrdParaGroupSize == 0 || left % kPrdParaGroupSize == 0) {
      status = w.Send(left);
      if (status != 0) return status;
    }
  }
  if (prohibitionLast) {
    // Only over a set that is in the amplifier whole.
    if (w.pending() != 0) return w.pending();
    return WriteProhibition(number, *set);
  }
  return w.pending();
}

std::int16_t srvPrd_NewPara_ComRd(const char* path, const char* station, int kind, SPrdNewPara_Data* set,
                                  int first, int last, std::uint8_t editedOnly, int largeBlock) {
  if (!set) return S(kOncInvalid);
  set->ProgressDone = 0;
  // A read that fails or is cancelled gives the set back as it was.
  const SavedSet saved(*set);
  const std::int16_t status = ReadFlow(path, station, kind, *set, first, last, editedOnly, largeBlock);
  if (status != 0) saved.Restore(*set);
  ProgressEnd(*set, status);
  return status;
}

std::int16_t srvPrd_NewPara_ComWt(const char* path, const char* station, int, int all, SPrdNewPara_Data* set) {
  if (!set) return S(kOncInvalid);
  set->ProgressDone = 0;
  std::int16_t status = 0;
  if (station && *station) {
    status = AmpWriteFlow(station, all, *set);
  } else {
    srvPrd_DebugFile_Chk(true);
    PrdFileTextModeScope fileMode;
    status = srvPrd_NewPara_Wt(path, set);
  }
  ProgressEnd(*set, status);
  return status;
}

int srvPrd_NewPara_FirstError(const SPrdNewPara_Data* set) {
  if (!set) return 0;
  for (int k = 1; k <= kPrdParaCount; ++k)
    if (set->Items[k - 1].Error != 0) return k;
  return 0;
}
