#pragma once
// The request frame and the answer record of one exchange with an amplifier.
//
// Request frame (4096 bytes, zeroed, then built):
//   0      0x5A ('Z')                envelope, never sent
//   1-2    envelope length           17 + L (19 + L for the route frame); never sent
//   3      0xFF
//   4      connection type           0x7A direct, 0x7B QX bus, 0x7C custom text, 0x8B/0x9B E-QX bus
//   5-6    route bytes               by connection type, see OncRouteBytes
//   7-12   11 00 FF FF FF FF
//   13     command
//   14     mode
//   15-16  00 01
//   17-18  L                         bytes from byte 19 on (4 + data length)
//   19     memory kind
//   20-22  address low, middle, high
//   23 on  request data
// The library receives the 16 + L bytes from byte 3 on.
//
// The library's answer has the request's layout from byte 3 on: byte 0 is the
// end code (0 accepted), 1-3 connection type and route, 10 command, 11 mode,
// 14-15 the answer's L, 16-19 the memory kind and address echo, data from 20.
// A successful exchange copies 19 + L bytes of it into the answer record from
// record byte 3, so record byte = answer byte + 3.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "frames are little-endian, as is the host");

constexpr std::size_t kOncFrameSize = 4096;
constexpr std::uint8_t kOncEnvelopeMark = 0x5A;

// Connection types of the open link.
constexpr std::uint8_t kOncLinkDirect = 0x7A;
constexpr std::uint8_t kOncLinkQx = 0x7B;
constexpr std::uint8_t kOncLinkCustom = 0x7C;
constexpr std::uint8_t kOncLinkEqx = 0x8B;
constexpr std::uint8_t kOncLinkEqx2 = 0x9B;

#pragma pack(push, 1)
struct SOncFrame_Data {
  std::uint8_t mark;                // 0x5A
  std::uint16_t envelope_length;    // 17 + L
  std::uint8_t head;                // 0xFF
  std::uint8_t conn_type;
  std::uint8_t route1;              // byte 5
  std::uint8_t route2;              // byte 6
  std::uint8_t fixed1[6];           // 11 00 FF FF FF FF
  std::uint8_t command;             // byte 13
  std::uint8_t mode;                // byte 14
  std::uint8_t fixed2[2];           // 00 01
  std::uint16_t length;             // byte 17-18: L
  std::uint8_t mem_kind;            // byte 19
  std::uint8_t adr_low;             // byte 20
  std::uint8_t adr_mid;             // byte 21
  std::uint8_t adr_high;            // byte 22
  std::uint8_t data[kOncFrameSize - 23];

  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(this); }
  const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
};

struct SOncAns_Data {
  std::uint8_t sim_head[3];         // 0-2: written only by the simulated link
  std::uint8_t end_code;            // 3: answer byte 0
  std::uint8_t conn_type;           // 4
  std::uint8_t route1;              // 5
  std::uint8_t route2;              // 6
  std::uint8_t echo1[6];            // 7-12: answer bytes 4-9
  std::uint8_t command;             // 13
  std::uint8_t mode;                // 14
  std::uint8_t echo2[2];            // 15-16
  std::uint16_t length;             // 17-18: L of the answer
  std::uint8_t mem_kind;            // 19
  std::uint8_t adr_low;             // 20
  std::uint8_t adr_mid;             // 21
  std::uint8_t adr_high;            // 22
  std::uint16_t count;              // 23-24: answer bytes 20-21 (count, or the trace rows' echo)
  std::uint8_t str1;                // 25
  std::uint8_t str2;                // 26
  std::uint8_t data[kOncFrameSize - 27];

  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(this); }
  const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
  // STR1 in the low byte, STR2 in the high byte.
  std::uint16_t StrWord() const { return static_cast<std::uint16_t>(str1 | (str2 << 8)); }
};
#pragma pack(pop)
static_assert(sizeof(SOncFrame_Data) == kOncFrameSize);
static_assert(sizeof(SOncAns_Data) == kOncFrameSize);
static_assert(offsetof(SOncFrame_Data, length) == 17 && offsetof(SOncFrame_Data, data) == 23);
static_assert(offsetof(SOncAns_Data, count) == 23 && offsetof(SOncAns_Data, data) == 27);

// Route bytes 5 and 6 of a frame for a connection type:
//   0x7A direct:       0, station
//   0x7C custom text:  station, route nibble (route number << 4)
//   0x8B/0x9B E-QX:    unit number, station
//   other (0x7B QX):   station, 0
struct OncRouteBytes {
  std::uint8_t route1;
  std::uint8_t route2;
};
OncRouteBytes Onc_RouteBytes(std::uint8_t conn_type, std::uint8_t station, std::int32_t unit,
                             std::uint8_t route_nibble);

// Clears the frame and writes the fixed header for the open link (connection
// type and route bytes from the link state). Envelope length and L stay 0.
void Onc_Frame_Header(SOncFrame_Data& frame);

// Sets the envelope length (bytes 1-2); the command functions do this after the header.
inline void Onc_Frame_SetEnvelope(SOncFrame_Data& frame, std::uint16_t envelope_length) {
  frame.envelope_length = envelope_length;
}
