#pragma once
// The frame's side of the station dialogs: their placement beside the shell's
// window, and their end with the frame.

namespace V9 {

// Destroys and deletes the three station dialogs (the frame's destructor).
void DeleteStationDialogs();

}  // namespace V9
