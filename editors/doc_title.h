#pragma once
// What the editors' document titles show of the amplifier a sheet belongs to.
// User-interface thread only.
#include <string>

// The title's part for a sheet's station text (ending in the station's two
// digits): two blanks and the text, then the amplifier's name, that of the
// file just read when it brought one (taken once), else the station's own;
// "" for an empty text.
std::string UieTitleStation(const std::string& station_text);
