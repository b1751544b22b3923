#pragma once
// The link with the outside programming tool: it starts the shell (or sends
// it a message), hands it its communication settings and project files in
// its own start file "startprm.ini", and may ask for its route command around
// the request with the route file "NETWORK.DEF" beside it. The main frame's
// timer 220 takes the request once no transfer is running:
//
//   ProsessMessage            gnTtoolCase = 2, timer 220 every 250 ms
//   timer 220                 waits while gnTtoolCase is 0 or gwCommActivity is set;
//                             then route command (mode 0), LoadParaFile(1), route
//                             command (mode 1), the last two when gnTtoolAct is 1
//
// LoadParaFile writes the tool's settings into the setup file and the station
// text into pane 1 of the status bar; a command other than "START" registers
// the tool's window for the end message that ProsessAmpDataLoad posts.
#include <string>

// The tool's folder in the user's application-data folder, and its two files.
std::string ToolFolder();
std::string ToolStartParamPath();  // "startprm.ini"
std::string ToolNetworkDefPath();  // "NETWORK.DEF"

// The route file's blocks that are sent: the count n in byte 0, then n x 8 + 4
// bytes in all; n is at most 62 (the send buffer's room).
constexpr int kToolRouteMaxCount = 62;
constexpr int kToolRouteFileRoom = 500;
