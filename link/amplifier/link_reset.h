#pragma once
// The link's process-wide state back to how a process starts with it, in one
// call: a link still open is closed and the communication library ended, the
// link and open state are the initial ones (the own serial port closed, the
// link's waits real), the selected station is 1, the
// logging and debug switches are off, the transaction logs through the link's
// own writers, the kept IgnoreAmpCode switch is forgotten, no notification
// window is registered, the amplifier names are empty, and the CSV and file
// output modes are off. For tests: the program never resets, and no request
// may run meanwhile.
void PrdLink_Reset();
