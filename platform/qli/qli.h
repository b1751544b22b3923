#pragma once
// The communication library: it owns the physical link to the amplifier. The
// program gives it a configuration text, a request and a buffer for the answer.
//
// Configuration texts (fields separated by one blank, numbers in decimal):
//   "USB 1"                                   USB through a PLC bus route
//   "KTUSB 0"                                 direct USB to the amplifier
//   "V24COM COM <n> 0 <baud> <bits> <stop> <parity>"
//                                             serial port COMn; stop "1", "1.5" or "2";
//                                             parity 0 none, 1 odd, 2 even, 3 mark, 4 space
//   "ETHER <address>"                         TCP to "<host>" or "<host>:<port>"
//                                             (port kQliEtherPort when not given)
//
// Where the link goes (settings, read at qliConnectConfig):
//   V9_QLI_TARGET   when set, every configuration text goes there:
//                     "emulator"             the emulator transport (qli_transport.h), in-process
//                     "tcp:<host>:<port>"    an amplifier or a v9amp over TCP
//                     "pty:<device>"         a serial device or a v9amp pseudo-terminal,
//                     "serial:<device>"      e.g. "pty:/dev/pts/7"
//   V9_COM<n>       the device of serial port COMn (e.g. V9_COM1=/dev/ttyUSB0)
//   V9_QLI_USB      the device of the USB link (a serial-class device, e.g. /dev/ttyACM0)
//   V9_QLI_USB_DRIVER  the product version that the USB driver module reports
//                   (e.g. "2, 0, 0, 1"); see qli_usbdriver.h. Not set: no driver
//                   host process, as usual on this platform
// A serial or USB text whose device is not configured reaches the emulator
// transport that the program registered (the shell program, the tests and the
// benchmarks carry the in-process emulator), so that the system works without
// hardware; without one such a link is unreachable. "ETHER" always goes to its
// address. A text of any other form is refused.
//
// Wire framing between this library and a peer (TCP, serial line, or a
// registered transport's stream), one message each way per exchange:
//   byte 0      'Q' (0x51) request, 'A' (0x41) answer
//   byte 1      sequence number; the answer echoes its request's
//   bytes 2-3   payload length n, little-endian, at most 4096
//   bytes 4..   payload: the request from its 0xFF byte on (16 + L bytes), or the
//               answer in the same layout with the end code in place of the 0xFF
//   last 2      CRC-16/MODBUS of bytes 0 .. 3 + n, low byte first
// A receiver skips bytes until a message whose CRC is right. The library
// discards whatever is pending before it sends, and ignores answers whose
// sequence number is not that of the request (a late answer to an earlier try).
//
// Time-out: the first 32-bit integer of the connect block, in milliseconds, is
// the longest wait for an answer, whatever the peer (values of 0 or less mean
// kQliDefaultTimeoutMs). What has arrived when it ends is still read.
#include <cstddef>
#include <cstdint>

using qliHandle = std::int32_t;

constexpr std::size_t kQliConfigSize = 300;
constexpr std::size_t kQliBufferSize = 4096;
constexpr int kQliEtherPort = 5010;
constexpr int kQliDefaultTimeoutMs = 2500;

// Results of qliConnectConfig.
constexpr std::uint16_t kQliConnected = 0;
constexpr std::uint16_t kQliBadConfig = 1;     // the text is not one of the forms above
constexpr std::uint16_t kQliUnreachable = 2;   // the device or address cannot be opened

// Results of qliTransRecvLcmd.
constexpr std::uint16_t kQliAnswered = 0;      // answer byte 0 is the end code
constexpr std::uint16_t kQliBadHandle = 100;   // no such link
constexpr std::uint16_t kQliBadRequest = 101;  // the request's L does not fit the frame
constexpr std::uint16_t kQliLinkLost = 102;    // the line closed or failed; reopened on the next call
constexpr std::uint16_t kQliBadAnswer = 103;   // a complete message empty or too long for the answer buffer
constexpr std::uint16_t kQliNoAnswer = 107;    // no (complete) answer within the time-out

extern "C" {

std::uint16_t qliInit(int version);
// `config`: zero-padded text of kQliConfigSize bytes; `time_block`: its first
// integer is the time-out in milliseconds.
std::uint16_t qliConnectConfig(const char* config, qliHandle* handle, const std::int32_t* time_block);
// `request`: the frame from its byte 3 on; its extent (16 + L bytes) follows from
// request bytes 14-15. `answer`: kQliBufferSize bytes, written only when the
// result is kQliAnswered.
std::uint16_t qliTransRecvLcmd(qliHandle handle, const std::uint8_t* request, std::uint8_t* answer);
void qliDisconnectConfig(qliHandle handle);
void qliExit();

}  // extern "C"
