#pragma once
// The communication check's own serial link: the COM port of a setup record
// opened without the communication library, one Modbus RTU request at a time.
//
//   if (Onc_Net_ComOpen(setup) == 0) {
//     std::uint8_t out[2];
//     status = srvPrd_Onc_Modbus_Acs(station, 3, 0x1000, 4, 0, nullptr, 2, out);
//     Onc_Net_ComClose();
//   }
//
// The port shares the library link's open state, open count and retry count
// (link/core/connection.h): an open while the library link is open is refused,
// and the other way round. Each exchange holds the lock file of the link
// transaction, and the Modbus request the command mutex "Morva_Mutex" around
// it, so a port test and a library request never overlap in any process.
//
// Wire: the request bytes, then their CRC-16/MODBUS low byte first; the answer
// is whatever arrives until the line is quiet for 10 ms, its last two bytes its CRC.
//
// Threads: the thread that opened the port (the check's user-interface thread).
#include <cstddef>
#include <cstdint>

#include "link/core/status.h"
#include "link/files/setup_files.h"

constexpr std::size_t kOncComBufferSize = 4096;

// Opens "COM<ComIndex + 1>" with the record's baud code (38400 for a code
// without a rate), 8 data bits, its parity and stop codes and its time-out (the
// total time-out of reads and writes, and the wait between reads), and takes
// its retry count. A port that cannot be opened is tried five times, 1000 ms
// apart. 0; 1 when it cannot be opened or set up, or the library link is open.
// While the port is open a further open counts up.
OncStatus Onc_Net_ComOpen(const SPrdSup_Data& setup);
// Counts an open down; the last one closes the port. Does nothing while the
// library link is open. 0.
OncStatus Onc_Net_ComClose();

// One exchange: writes the `length` request bytes with their CRC (the request
// has room for two more bytes), then reads the answer into `answer`
// (kOncComBufferSize bytes), up to retry count + 1 times; every try after
// the first asks again. 0 answered with a good CRC, 1 (kOncBadCrc) CRC
// mismatch, 2 (kOncNoAnswer) nothing received, -3 the lock file cannot be
// used, -18 it stayed busy; 1 when the port is not open. `unused` is not used.
OncStatus srvPrd_Onc_ComTransRecv(int unused, std::uint8_t* request, int length, std::uint8_t* answer);

// Stores the CRC behind the `length` bytes, purges the port and writes the
// length + 2 bytes. 0; 1 when they were not all written.
OncStatus Onc_WriteCom(std::uint8_t* bytes, int length);
// One read of up to kOncComBufferSize bytes and its CRC check: 0 with `count`
// the bytes received (CRC included), 1 with count 0 for a bad CRC or fewer than
// two bytes, 2 with count 0 for nothing.
OncStatus Onc_ReadCom(std::uint8_t* answer, int& count);

// A Modbus RTU request under the command mutex (1 when it cannot be taken):
// station, function, register high and low, count high and low. Only these six
// bytes go out; `extra` is not sent. On 0 `out` receives `answer_length`
// bytes of the answer from its byte 2 on (at most what the answer buffer
// holds), or for an answer length of 0 the two bytes 2-3. The exchange's status.
OncStatus srvPrd_Onc_Modbus_Acs(int station, int function, int reg, int count, int extra_length,
                                const std::uint8_t* extra, int answer_length, std::uint8_t* out);
