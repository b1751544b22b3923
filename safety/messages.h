#pragma once
// The safety loader's one message function: a resource text split at its
// first "|" into a message-box part and a status-bar part. Id 0 resets the
// status bar to the idle text. A text that begins with "|" only changes the
// status bar, one without "|" only shows the box.
//
// Threads: any; the work is done on the user-interface thread (a worker waits
// for the box there).
#include <string>

#include "platform/fw/wnd.h"

struct WardlokMessageParts {
  std::string box;
  std::string status;
};
// The two parts of the text of `id` (id 0: no box, the idle text).
WardlokMessageParts SplitWardlokMessage(int id);

// Shows them; the box's result, or 0 without a box.
int ShowMessage(int id, fw::UINT style);
