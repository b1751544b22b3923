#pragma once
// The amplifier names that data files carry ("ampname=" line) and that window
// titles show: the name of the active data window, which the file writers
// store, and the name of the last data file read, with a flag that it waits
// to be taken by a window title. Process-wide; any thread may use them.
#include <string>
#include <string_view>

// Name of the active data window (at most 99 bytes are kept).
std::string srvPrd_AmpName_Rd();
void srvPrd_AmpName_Wt(std::string_view name);
// Name the last data file read carried; empty when it had none.
std::string srvPrd_FileAmpName_Rd();
// Set by the data-file readers (at most 99 bytes are kept).
void srvPrd_FileAmpName_Wt(std::string_view name);
// 1 while a file's name waits for a window title.
int srvPrd_FileAmpNameFlg_Rd();
void srvPrd_FileAmpNameFlg_Wt(int flag);
