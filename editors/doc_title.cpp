/*
 * Builds the amplifier part of a sheet's title, with the station number taken from the last two
 * characters of the text.
 */
#include "editors/doc_title.h"

#include <cstdlib>

#include "link/amplifier/amplifier_names.h"
#include "onc/station_state.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"

std::string UieTitleStation(const std::string& station_text) {
  if (station_text.empty()) return {};
  std::string text = "  " + station_text;
  // Text ending in "05" gives 5, without digits 0; an ending like "-1" reads negative and is
  // raised to 0.
  int station = station_text.size() >= 2 ? std::atoi(station_text.substr(station_text.size() - 2).c_str()) : 0;
  if (station < 0) station = 0;
  std::string name;
  if (srvPrd_FileAmpNameFlg_Rd() != 0) {
    name = srvPrd_FileAmpName_Rd();
    srvPrd_FileAmpNameFlg_Wt(0);
  } else if (station <= kAmpStations) {
    name = AmpName(station);
  }
  if (!name.empty()) text += "  " + fw::LoadString(mqd9::IDS_AMPID_NAME_LABEL) + name;
  return text;
}
