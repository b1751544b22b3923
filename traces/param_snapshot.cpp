#include "traces/param_snapshot.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "link/files/setup_files.h"
#include "link/parameters/parameter_set.h"
#include "link/parameters/parameter_transfer.h"
#include "traces/trace_state.h"

namespace {

// Parameters listed only while the setting Scp is on; every other one is always listed.
bool ListedAlways(int number) {
  switch (number) {
    case 1: case 17: case 18: case 19: case 24: case 36: case 48: case 49: case 50: case 69: case 97: case 98: case 99:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::int16_t srvUieParamSnapshot(TRACE_FILE_HEADER& header) {
  auto set = std::make_unique<SPrdNewPara_Data>();
  set->Clear();
  // The connected amplifier is the one of the connection file's current row:
  // row "0" is no row on a serial or Ethernet line (on USB the row is not used).
  std::string row;
  if (srvPrd_Amp_Rd(row) != 0 || row.empty()) row.assign(1, '0');
  // Parameters 1 to 99 (the read counts last - first from parameter 1).
  const std::int16_t status =
      srvPrd_NewPara_ComRd(nullptr, row.c_str(), 0, set.get(), 1, 1 + kTraceParamEntries, 0, 0);
  std::memset(static_cast<void*>(header.params), 0, sizeof header.params);
  if (status != 0) return status;
  for (int k = 0; k < kTraceParamEntries; ++k) {
    const SPrdParaItem_Data& item = set->Items[k];
    TRACE_PARAM_ENTRY& e = header.params[k];
    e.show = ListedAlways(k + 1) ? 1 : 0;
    e.number = k + 1;
    std::memcpy(e.name, item.Name, sizeof e.name - 1);
    e.name[sizeof e.name - 1] = 0;
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", PrdParaAttrDecimals(item.Attr));
    std::snprintf(e.value, sizeof e.value, format, item.Value);
  }
  return 0;
}

void srvUieParamEntriesClear() {
  if (gRtmTrace.paramEntries)
    std::memset(static_cast<void*>(gRtmTrace.paramEntries), 0, sizeof(TRACE_PARAM_ENTRY) * kTraceParamEntries);
}
