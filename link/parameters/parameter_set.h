#pragma once
// One complete parameter set of an amplifier in one flat record.
//
// SPrdNewPara_Data holds a header (station, name, file and table paths, the
// amplifier's identity bytes, the file comment, counters and the progress
// fields of a running transfer), the 693 parameters as SPrdParaItem_Data, the
// set's column title and the five function groups. The same record is filled
// from the amplifier, from a parameter file or from the installed definition
// table alone, and every editor page, the print text and the compare dialogs
// work on it.
//
// Both records are packed, with the field order and widths the data services,
// files and editors share; texts are CP932 and always NUL-terminated within
// their fields. A set is about 5 MB: keep it in static storage or on the heap.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Parameter numbers 1..693 form seven groups of 99: PA1..PA5 and two hidden
// groups. Without the Scp parameters only the first four groups are shown and
// written.
constexpr int kPrdParaCount = 693;
constexpr int kPrdParaGroupSize = 99;
constexpr int kPrdParaGroupCount = 7;
constexpr int kPrdParaShownCount = 396;
constexpr int kPrdParaFuncGroupCount = 5;

// Group 1..7 of parameter number n (1..693), its number within the group
// (1..99), and back.
constexpr int PrdParaGroupOf(int n) { return (n - 1) / kPrdParaGroupSize + 1; }
constexpr int PrdParaNoInGroup(int n) { return (n - 1) % kPrdParaGroupSize + 1; }
constexpr int PrdParaNumber(int group, int noInGroup) {
  return (group - 1) * kPrdParaGroupSize + noInGroup;
}

// Kinds of parameter set (PrmKind).
constexpr int kPrmKindSdp = 0;  // standard parameters
constexpr int kPrmKindSyp = 1;  // system parameters (no definition table exists)
constexpr int kPrmKindScp = 2;  // Scp parameters

// Bits of the first attribute word.
constexpr std::uint16_t kPrdParaAttrHex = 0x0002;       // shown and entered in hexadecimal
constexpr std::uint16_t kPrdParaAttrFollowsSS = 0x0010;  // limits follow the position decimals
constexpr int PrdParaAttrDecimals(std::uint16_t attr) { return (attr >> 8) & 0x0F; }
// Digit count of zero-padded integers: bits 12-15 of an attribute word (the
// record's display takes the second word's, the file-output conversion the
// word it is given).
constexpr int PrdParaAttrPadDigits(std::uint16_t attr) { return (attr >> 12) & 0x0F; }
// Bit 0 of the second attribute word: integers are shown zero-padded to the
// digit count of bits 12-15 of that word.
constexpr std::uint16_t kPrdParaAttr2ZeroPad = 0x0001;

// Colours of a parameter cell (0x00BBGGRR).
constexpr std::uint32_t kPrdParaCommentBack = 0x80FFFF;
constexpr std::uint32_t kPrdParaPlainBack = 0xFFFFFF;
constexpr std::uint32_t kPrdParaErrorFore = 0x0000FF;
constexpr std::uint32_t kPrdParaEditedFore = 0xFF0000;
constexpr std::uint32_t kPrdParaPlainFore = 0x000000;

#pragma pack(push, 1)

// A 32-bit integer that one thread writes and another reads while a transfer
// runs (total, done, cancel). It keeps the 4 bytes and the byte alignment of a
// plain int32 field, so the record's layout stays as it is; every access is
// atomic. The set record is aligned to 64 bytes so that these cells never
// straddle a cache line, where x86 guarantees atomicity of unaligned accesses.
class PrdSharedInt32 {
 public:
  PrdSharedInt32() = default;
  PrdSharedInt32(std::int32_t v) { store(v); }  // NOLINT: used like an int
  PrdSharedInt32(const PrdSharedInt32& other) { store(other.load()); }
  PrdSharedInt32& operator=(const PrdSharedInt32& other) {
    store(other.load());
    return *this;
  }
  PrdSharedInt32& operator=(std::int32_t v) {
    store(v);
    return *this;
  }
  operator std::int32_t() const { return load(); }  // NOLINT: used like an int

  std::int32_t load() const { return __atomic_load_n(&v_, __ATOMIC_ACQUIRE); }
  void store(std::int32_t v) { __atomic_store_n(&v_, v, __ATOMIC_RELEASE); }
  std::int32_t fetch_add(std::int32_t d) { return __atomic_fetch_add(&v_, d, __ATOMIC_ACQ_REL); }
  std::int32_t exchange(std::int32_t v) { return __atomic_exchange_n(&v_, v, __ATOMIC_ACQ_REL); }
  PrdSharedInt32& operator+=(std::int32_t d) {
    fetch_add(d);
    return *this;
  }

 private:
  std::int32_t v_ = 0;
};

// One parameter, 7257 bytes.
struct SPrdParaItem_Data {
  std::int32_t No;             // parameter number 1..693
  std::int32_t Edited;         // 1: changed by the user since the set was loaded
  char Name[100];
  char Description[3002];      // three table columns joined
  char BitmapName[31];
  std::uint16_t Attr;          // 0: no parameter at this number
  std::uint16_t Attr2;
  double Initial;
  double Max;
  double Min;
  double Step;
  char TableText[50];
  char ClassCode[20];          // two-letter classification code
  char RangeText[2000];
  char HelpText[1000];
  char ChoiceTitle[40];
  char Choice[10][40];         // choice texts 1..10 of a selection parameter
  char PictureKey[32];
  std::int32_t GroupMask;      // bit i: member of function group i + 1
  double SpareValue;
  double Value;                // current value
  std::int32_t Error;          // last conversion, check or transfer error; 0 none
  char Comment[513];           // per-value comment, CR LF line ends
  std::uint8_t Flag;           // set by the electronic-gear calculator

  // Every field zero. (A record in fresh heap memory must not carry
  // indeterminate texts into the services.)
  SPrdParaItem_Data() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
  SPrdParaItem_Data(const SPrdParaItem_Data& other) : SPrdParaItem_Data() { Copy(other); }
  SPrdParaItem_Data& operator=(const SPrdParaItem_Data& other) {
    Copy(other);
    return *this;
  }
  ~SPrdParaItem_Data() = default;

  // Every field; texts as strings bounded by their widths.
  void Copy(const SPrdParaItem_Data& other);
  // Zeroes attributes, limits, values, texts and comment; keeps No, Edited,
  // Name, Description and BitmapName.
  void Clear();

  bool IsInitial() const { return Value == Initial; }  // false when either is NaN
  void SetInitial() { Value = Initial; }
  double GetValue() const { return Value; }
  bool IsHex() const { return (Attr & kPrdParaAttrHex) != 0; }

  // 1 when Value is not equal to Initial (NaN counts as not equal), else 0.
  int DiffersFromInitial() const { return Value == Initial ? 0 : 1; }
  std::uint32_t GetCellBackColor() const {
    return Comment[0] != 0 ? kPrdParaCommentBack : kPrdParaPlainBack;
  }
  std::uint32_t GetCellForeColor() const {
    if (Error != 0) return kPrdParaErrorFore;
    return Edited != 0 ? kPrdParaEditedFore : kPrdParaPlainFore;
  }
  // "%04X" for a hexadecimal parameter, else "%.0lf" .. "%.5lf" by the decimals.
  const char* GetValueFormat() const;
  // Text of one value: 0 (and above 4) current, 1 maximum, 2 minimum, 3 step,
  // 4 initial; clamped to +-1e50; zero-padded integers as the attributes ask.
  std::string GetValueText(int kind = 0) const;
};
static_assert(sizeof(SPrdParaItem_Data) == 7257);
static_assert(offsetof(SPrdParaItem_Data, Attr) == 3141);
static_assert(offsetof(SPrdParaItem_Data, Value) == 6731);
static_assert(offsetof(SPrdParaItem_Data, Flag) == 7256);

// One function group of a set: mask 1, 2, 4, 8 or 16 and its name.
struct SPrdParaGroup_Data {
  std::int32_t GroupMaskBit;
  char GroupName[32];
};
static_assert(sizeof(SPrdParaGroup_Data) == 36);

// A parameter set of N parameters. SPrdNewPara_Data (693) is the set of the
// editors and services; SPrdPara_Data (99) the older set of one group.
template <int N>
struct alignas(64) SPrdParaSet_Data {
  char Station[20];       // station as text: "%03d" after an amplifier read, "0" in initial data
  char AmpName[50];
  char FilePath[260];
  char TablePath[260];    // definition table that was read
  std::int32_t Kind;      // PrmKind
  std::int32_t ModelKind; // 0 VEL, 1 ROR, 2 LIN, other ETC
  std::uint8_t AmpCode5;
  std::uint8_t AmpCode7;
  std::uint8_t AmpCode6;
  std::uint8_t SpareByte1;
  std::uint8_t AmpCode8;
  std::uint8_t SpareByte2;
  std::uint8_t ExtFlags;
  std::uint8_t AmpFlags14;
  std::uint8_t FixedCode;
  std::int32_t AmpWord11;
  std::uint8_t MotorCode9;   // 0xFF: no motor
  std::uint8_t MotorCode10;
  std::uint8_t MotorCode11;
  std::uint8_t SpareByte3;
  std::uint8_t MotorCode12;
  std::int32_t SpareWord1;
  std::int32_t SpareWord2;
  std::int32_t AmpCode13;    // motor (interface) type code
  std::int32_t SetupCode;
  char Comment[2058];        // file comment, CR LF line ends
  std::int32_t ParamCount;
  std::int32_t ItemCount;
  PrdSharedInt32 ProgressTotal;  // shared with the progress dialog while a transfer runs
  PrdSharedInt32 ProgressDone;
  PrdSharedInt32 CancelRequest;  // -31 asks the running operation to stop
  std::int32_t PageGroup;
  std::int32_t PageFirst;
  std::int32_t PageLast;
  SPrdParaItem_Data Items[N];    // item k holds parameter number k + 1
  char Title[32];
  SPrdParaGroup_Data Groups[kPrdParaFuncGroupCount];
  char SparePath[260];

  SPrdParaSet_Data() { ZeroHeader(); }
  SPrdParaSet_Data(const SPrdParaSet_Data& other) : SPrdParaSet_Data() { *this = other; }
  SPrdParaSet_Data& operator=(const SPrdParaSet_Data& other) {
    if (this == &other) return *this;
    CopyHeader(other);
    for (int i = 0; i < N; ++i) Items[i].Copy(other.Items[i]);
    return *this;
  }

  // Zeroes the header, counters, title, groups and tail and clears every
  // parameter record (a cleared set counts 0 parameters until it is loaded).
  void Clear() {
    ZeroHeader();
    for (int i = 0; i < N; ++i) Items[i].Clear();
  }

  // Record of parameter number n (1..N); nullptr outside.
  SPrdParaItem_Data* Param(int n) { return n >= 1 && n <= N ? &Items[n - 1] : nullptr; }
  const SPrdParaItem_Data* Param(int n) const { return n >= 1 && n <= N ? &Items[n - 1] : nullptr; }
  // ParamCount bounded by the records the set holds.
  int Count() const { return ParamCount < 0 ? 0 : (ParamCount > N ? N : ParamCount); }

 private:
  void ZeroHeader();
  void CopyHeader(const SPrdParaSet_Data& other);
};

#pragma pack(pop)

struct SPrdNewPara_Data : SPrdParaSet_Data<kPrdParaCount> {};
struct SPrdPara_Data : SPrdParaSet_Data<kPrdParaGroupSize> {};

// The fields take 5032295 bytes; the 64-byte alignment pads the type.
static_assert(offsetof(SPrdNewPara_Data, ProgressTotal) == 2698);
static_assert(offsetof(SPrdNewPara_Data, Items) == 2722);
static_assert(offsetof(SPrdNewPara_Data, SparePath) + 260 == 5032295);
static_assert(sizeof(SPrdNewPara_Data) == 5032320);
static_assert(sizeof(PrdSharedInt32) == 4 && alignof(PrdSharedInt32) == 1);
static_assert(__atomic_always_lock_free(sizeof(std::int32_t), 0));
// Each shared cell lies inside one 64-byte line of a 64-byte aligned record.
static_assert(offsetof(SPrdNewPara_Data, ProgressTotal) % 64 <= 60 &&
              offsetof(SPrdNewPara_Data, ProgressDone) % 64 <= 60 &&
              offsetof(SPrdNewPara_Data, CancelRequest) % 64 <= 60);
#if !defined(__x86_64__) && !defined(__i386__)
#error "PrdSharedInt32 relies on x86 atomicity of unaligned accesses within a cache line"
#endif

// Copies a NUL-terminated text into a field of `width` bytes: at most width - 1
// bytes, never the first half of a double-byte character, NUL-terminated, the
// rest of the field zeroed.
void PrdCopyText(char* field, std::size_t width, const char* text);
void PrdCopyText(char* field, std::size_t width, const std::string& text);
template <std::size_t W>
void PrdSetText(char (&field)[W], const char* text) {
  PrdCopyText(field, W, text);
}
template <std::size_t W>
void PrdSetText(char (&field)[W], const std::string& text) {
  PrdCopyText(field, W, text);
}
// The text of a field that may lack its NUL: bounded by the width.
template <std::size_t W>
std::string PrdGetText(const char (&field)[W]) {
  return std::string(field, strnlen(field, W));
}

template <int N>
void SPrdParaSet_Data<N>::ZeroHeader() {
  std::memset(static_cast<void*>(this), 0, offsetof(SPrdParaSet_Data, Items));
  std::memset(static_cast<void*>(Title), 0,
              sizeof(Title) + sizeof(Groups) + sizeof(SparePath));
}

template <int N>
void SPrdParaSet_Data<N>::CopyHeader(const SPrdParaSet_Data& other) {
  // Plain bytes apart from the shared cells, which are copied one by one.
  constexpr std::size_t kHead = offsetof(SPrdParaSet_Data, ProgressTotal);
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), kHead);
  ProgressTotal = other.ProgressTotal.load();
  ProgressDone = other.ProgressDone.load();
  CancelRequest = other.CancelRequest.load();
  PageGroup = other.PageGroup;
  PageFirst = other.PageFirst;
  PageLast = other.PageLast;
  std::memcpy(static_cast<void*>(Title), static_cast<const void*>(other.Title),
              sizeof(Title) + sizeof(Groups) + sizeof(SparePath));
}
