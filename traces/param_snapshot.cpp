#include "traces/param_snapshot.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "link/amplifier/session.h"
#include "link/core/bcd.h"
#include "link/core/commands.h"
#include "link/core/debug_log.h"
#include "link/core/generic_access.h"
#include "link/core/status.h"
#include "link/files/file_ids.h"
#include "link/files/setup_files.h"
#include "link/parameters/definition_table.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/parameter_set.h"
#include "link/texts/module_texts.h"
#include "platform/win/paths.h"
#include "resources/prd9/ids.h"
#include "traces/trace_state.h"

// The snapshot reads parameters 1 to 99 as the parameter read does (the same
// requests, table, decoding, decimal point and option terminals) but keeps
// only what the entries show of them: a few kilobytes where a whole set of 693
// parameters takes 5 MB, which a stop would otherwise take and give back.

namespace {

constexpr int kCount = kTraceParamEntries;
constexpr int kReadBlock = 3;          // a run is sent when one more arrives: 4 a block
constexpr std::size_t kLineLimit = 3999;   // a parameter line is read as at most this many bytes
constexpr std::size_t kHeaderLimit = 499;  // and the table's header line as this many

// Parameters listed only while the setting Scp is on; every other one is always listed.
bool ListedAlways(int number) {
  switch (number) {
    case 1: case 17: case 18: case 19: case 24: case 36: case 48: case 49: case 50: case 69: case 97: case 98: case 99:
      return false;
    default:
      return true;
  }
}

// What an entry takes of a parameter.
struct Param {
  char name[sizeof(SPrdParaItem_Data::Name)] = {};
  std::uint16_t attr = 0;  // 0: no parameter to read
  int group = kPrdClassNone;
  double initial = 0;
  double value = 0;
};

bool MotorLimited(int group) {
  switch (group) {
    case kPrdClassKK: case kPrdClassTT: case kPrdClassFF: case kPrdClassOP:
    case kPrdClassZO: case kPrdClassHK: case kPrdClassIP: case kPrdClassSC:
      return true;
    default:
      return false;
  }
}

bool OptionTerminal(int group) { return group >= kPrdClassC1 && group <= kPrdClassO2; }

// One line of a definition table as the table's reader takes it: at most
// `limit` bytes, the LF with them when it fits; the rest of a longer line
// read and dropped; CR LF read as LF. False at the end of the file.
bool TableLine(std::FILE* f, std::size_t limit, std::string& line) {
  line.clear();
  bool any = false;
  int previous = EOF;
  for (int c; (c = std::getc(f)) != EOF;) {
    any = true;
    if (c == '\n' && previous == '\r' && !line.empty() && line.back() == '\r' && line.size() <= limit) line.pop_back();
    if (line.size() < limit) line.push_back(static_cast<char>(c));
    if (c == '\n') break;
    previous = c;
  }
  return any;
}

// The definition table of the amplifier: parameters 1 to 99, and the number of
// the first decimal-point ("SS") parameter of all 693 (0 when there is none).
OncStatus ReadTable(const PrdSysCondition& c, Param (&params)[kCount], int& ss) {
  ss = 0;
  const int id = PrdParaTable_FileId(c.ModelKind, c.AmpCode13, kPrmKindSdp);
  std::string path;
  if (id < 0 || srvPrd_FullPath_Get(id, path) != 0) return kOncInvalid;
  std::FILE* f = win::OpenFile(path, "rb");
  if (!f) return kOncFileError;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, std::fclose);
  std::string line;
  if (!TableLine(f, kHeaderLimit, line)) return kOncSuccess;
  // One record for every line, fresh for each, as a cleared set holds them.
  auto item = std::make_unique<SPrdParaItem_Data>();
  for (int k = 0; k < kPrdParaCount && (k < kCount || ss == 0); ++k) {
    if (!TableLine(f, kLineLimit, line)) break;
    std::memset(static_cast<void*>(item.get()), 0, sizeof *item);
    PrdParaTable_ParseLine(line, *item, false);
    const int group = PrdParaClassGroup(PrdGetText(item->ClassCode).c_str());
    if (group == kPrdClassSS && ss == 0) ss = k + 1;
    if (k >= kCount) continue;
    Param& p = params[k];
    std::memcpy(p.name, item->Name, sizeof p.name);
    p.attr = item->Attr;
    p.group = group;
    // What a value the amplifier leaves unset shows when the amplifier's own
    // initial value cannot be read either (the parameter read would first
    // bound a motor-dependent one by the motor's limits).
    p.initial = item->Initial;
  }
  return kOncSuccess;
}

// One run of n consecutive parameters from number f (1-based), decoded as the
// parameter read decodes them: the amplifier's attribute and initial value,
// then its value (a value not set, or not readable, is the initial value).
OncStatus ReadRun(int station, Param (&params)[kCount], int f, int n) {
  std::uint8_t values[2 + 6 * (kReadBlock + 1)] = {};
  std::uint8_t table[2 + 20 * (kReadBlock + 1)] = {};
  OncStatus status = Onc_Para_Rd2(station, n, f, 6 * n + 2, values);
  if (status == kOncSuccess) status = Onc_ParaTbl_Rd2(station, n, f, 20 * n + 2, table);
  if (status == kOncSuccess) status = srvPrd_Onc_STR_ERR_Chk(values);
  if (status != kOncSuccess) return status;
  for (int i = 0; i < n; ++i) {
    Param& p = params[f + i - 1];
    const std::uint8_t* e = table + 2 + 20 * i;
    p.attr = static_cast<std::uint16_t>(((e[0] << 8) | e[1]) & 0xFF9F);
    double v = 0;
    if (srvPrd_ParaBcd_to_Double(e + 2, p.attr, v) == 0) p.initial = v;
    const std::uint8_t* bcd = values + 2 + 6 * i;
    p.value = p.initial;
    if (!(bcd[0] & kPrdBcdNotSetBit) && srvPrd_ParaBcd_to_Double(bcd, p.attr, v) == 0) p.value = v;
  }
  return kOncSuccess;
}

// Every parameter with an attribute, in runs of consecutive ones of at most
// four that never cross the end of the 99.
OncStatus ReadValues(int station, Param (&params)[kCount]) {
  int runFirst = 0, runCount = 0;
  for (int k = 1; k <= kCount; ++k) {
    bool send = false;
    if (params[k - 1].attr != 0) {
      if (runCount == 0) runFirst = k;
      ++runCount;
      send = runCount > kReadBlock;
    } else if (runCount > 0) {
      const OncStatus status = ReadRun(station, params, runFirst, runCount);
      runCount = 0;
      if (status != kOncSuccess) return status;
    }
    if (runCount > 0 && (send || k == kCount)) {
      const OncStatus status = ReadRun(station, params, runFirst, runCount);
      runCount = 0;
      if (status != kOncSuccess) return status;
    }
  }
  return kOncSuccess;
}

// The station a read addresses: a USB medium reaches the amplifier it is
// plugged into, anything else the connection file's row.
OncStatus StationOf(const std::string& row, const SPrdSup_Data& setup, int& station) {
  if (setup.Medium == 0) {
    station = 0;
    return kOncSuccess;
  }
  return PrdStation_OfRow(row.c_str(), station);
}

// Parameters 1 to 99 of the connected amplifier.
OncStatus ReadParams(Param (&params)[kCount]) {
  // The connected amplifier is the one of the connection file's current row:
  // row "0" is no row on a serial or Ethernet line (on USB the row is not used).
  std::string row;
  if (srvPrd_Amp_Rd(row) != 0 || row.empty()) row.assign(1, '0');
  PrdAmpSession session;
  int station = 0;
  OncStatus status = StationOf(row, session.setup(), station);
  if (status != kOncSuccess) return status;
  status = session.Open(station, {.data_flow_switches = true});
  if (status != kOncSuccess) return status;
  const PrdSysCondition& c = session.condition();
  int ss = 0;
  status = ReadTable(c, params, ss);
  if (status != kOncSuccess) return status;
  // Without the I/O option its terminals are no parameters of the amplifier.
  if (c.AmpFlags14 == 0) {
    std::unique_ptr<PrdTexts> texts;
    for (Param& p : params) {
      if (p.attr == 0 || !OptionTerminal(p.group)) continue;
      if (!texts) texts = std::make_unique<PrdTexts>();
      const int group = p.group;
      p = Param{};
      p.group = group;
      PrdSetText(p.name, texts->Text(prd9::IDS_NO_PARAMETER));
    }
  }
  SPrdSup_Data setup;
  status = OncOf(srvPrd_Set_Rd(setup));
  if (status == kOncSuccess) status = StationOf(session.usb() ? std::string(1, '0') : row, setup, station);
  if (status == kOncSuccess) status = ReadValues(station, params);
  if (status != kOncSuccess) return status;
  session.Close();

  // The position values show the decimals of the decimal-point parameter's
  // value (0 while it is beyond the 99, which are all that is read).
  int d = 0;
  if (ss > 0) {
    const double v = ss <= kCount ? params[ss - 1].value : 0.0;
    if (v >= 0 && v <= 5) {
      d = static_cast<int>(v);
    } else {
      const int forced = srvPrd_DebugLevel_Get();
      d = forced >= 0 && forced <= 5 ? forced : 5;
    }
  }
  for (Param& p : params) {
    if (p.attr == 0 || !(p.attr & kPrdParaAttrFollowsSS)) continue;
    if (MotorLimited(p.group) && p.group != kPrdClassSC) continue;
    p.attr = static_cast<std::uint16_t>((p.attr & ~0x0F00) | (d << 8));
  }
  return kOncSuccess;
}

}  // namespace

std::int16_t srvUieParamSnapshot(TRACE_FILE_HEADER& header) {
  Param params[kCount];
  const OncStatus status = ReadParams(params);
  std::memset(static_cast<void*>(header.params), 0, sizeof header.params);
  if (status != kOncSuccess) return OncSigned(status);
  for (int k = 0; k < kCount; ++k) {
    const Param& p = params[k];
    TRACE_PARAM_ENTRY& e = header.params[k];
    e.show = ListedAlways(k + 1) ? 1 : 0;
    e.number = k + 1;
    std::memcpy(e.name, p.name, sizeof e.name - 1);
    e.name[sizeof e.name - 1] = 0;
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", PrdParaAttrDecimals(p.attr));
    std::snprintf(e.value, sizeof e.value, format, p.value);
  }
  return 0;
}

void srvUieParamEntriesClear() {
  if (gRtmTrace.paramEntries)
    std::memset(static_cast<void*>(gRtmTrace.paramEntries), 0, sizeof(TRACE_PARAM_ENTRY) * kTraceParamEntries);
}
