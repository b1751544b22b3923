/*
 * Holds the station dialogs' lock mask and the upload station, and picks a default slot by
 * registered count.
 */
#include "onc/stations.h"

#include <string>

#include "link/files/setup_files.h"

std::uint8_t gbAmpDlgLock = 0;
int gnUploadStation = -1;

int GetDefaultAmpNo(int preferred) {
  int count = 0, row = 0, station = 0, flag = 0;
  std::string name;
  if (srvPrd_Yukou_AmpData_Rd(count, row, station, name, flag) != 0 || count == 0) return -1;
  return count == 1 ? row : preferred;
}

