/*
 * Answers the reads and writes of positioning points from the two tables in the station's
 * PointMemory. A request is counted, its range decoded and the hook called before anything is
 * decided, so refused requests are seen too. A read then copies images into the answer. A write
 * checks the entire block first and copies only when every image passes, so a refused one leaves
 * the table as it was.
 */
#include "emulator/points.h"

#include <algorithm>
#include <cstring>

#include "emulator/handlers.h"

namespace emu {

namespace {

constexpr std::uint8_t kRead1 = 0x04, kWrite1 = 0x05, kRead2 = 0x06, kWrite2 = 0x07;

// A BCD value of `digits` digits in an image: the flag byte's decimals within
// the width and every digit nibble 0-9.
bool ValidBcd(const std::uint8_t* at, int digits) {
  // The high nibble of the flag byte is the number of decimals; the digits follow two to a byte,
  // so a field takes 1 + digits / 2 bytes.
  if ((at[0] >> 4) > digits) return false;
  for (int i = 1; i <= digits / 2; ++i)
    if ((at[i] >> 4) > 9 || (at[i] & 0x0F) > 9) return false;
  return true;
}

// The value fields of an image: (offset, digits).
bool ValidImage(const std::uint8_t* img, bool second) {
  if ((img[0] & kPointNotSet) != 0) return false;
  // With their flag bytes the fields cover bytes 1-6, 7-10 and 11-14. Byte 15 passes with any
  // value.
  if (!ValidBcd(img + 1, 10) || !ValidBcd(img + 7, 6) || !ValidBcd(img + 11, 6)) return false;
  return !second || (ValidBcd(img + 16, 6) && ValidBcd(img + 20, 6));
}

// First point and count of a request, or false when they leave the table.
bool Range(const Request& r, int max_count, int points, int& first, int& count) {
  // Set before the checks, so the hook gets the requested count even when the range is bad; the
  // first point stays 0 if the count or the BCD fails.
  count = r.adr_low();
  const unsigned f = FromBcd(r.adr_mid());
  if (count < 1 || count > max_count || f == 0xFF || f < 1) return false;
  first = static_cast<int>(f);
  // With 99 points, first 97 and count 3 end at 99 and fit; count 4 would end at 100 and is
  // refused.
  return first + count - 1 <= points;
}

template <std::size_t N, std::size_t S>
void Read(AmpState& s, const Request& r, AnswerBody& b, std::array<std::array<std::uint8_t, S>, N>& table,
          int max_count) {
  PointMemory& m = s.points;
  ++m.reads;
  int first = 0, count = 0;
  const bool ok = Range(r, max_count, static_cast<int>(N), first, count);
  if (m.on_request) m.on_request(false, first, count);
  b.data.assign(WantedData(r), 0);
  if (!ok) {
    Refuse(b);
    return;
  }
  for (int k = 0; k < count; ++k) {
    const std::size_t at = static_cast<std::size_t>(k) * S;
    // The answer keeps the size the request wants: a shorter one cuts the last image, a longer one
    // ends in zeros.
    if (at >= b.data.size()) break;
    std::copy_n(table[first - 1 + k].begin(), std::min(S, b.data.size() - at), b.data.begin() + at);
  }
}

template <std::size_t N, std::size_t S>
void Write(AmpState& s, const Request& r, AnswerBody& b, std::array<std::array<std::uint8_t, S>, N>& table,
           int max_count) {
  PointMemory& m = s.points;
  ++m.writes;
  int first = 0, count = 0;
  bool ok = Range(r, max_count, static_cast<int>(N), first, count);
  if (m.on_request) m.on_request(true, first, count);
  const std::size_t bytes = static_cast<std::size_t>(count) * S;
  // Three points of the first layout need a byte count of exactly 48 and at least 50 data bytes;
  // bytes beyond that are ignored.
  ok = ok && r.data_size() >= 2 + bytes && r.data_u16() == bytes;
  for (int k = 0; ok && k < count; ++k) {
    const std::uint8_t* img = r.data() + 2 + static_cast<std::size_t>(k) * S;
    // Looked up after the hook has run, so a change it makes to the refused set already counts for
    // this request.
    ok = ValidImage(img, S == kPointImage2) && m.refused.count(first + k) == 0;
  }
  if (!ok) {
    Refuse(b);
    return;
  }
  for (int k = 0; k < count; ++k)
    std::memcpy(table[first - 1 + k].data(), r.data() + 2 + static_cast<std::size_t>(k) * S, S);
}

}  // namespace

std::array<std::uint8_t, kPointImage1> DefaultPointImage1() {
  std::array<std::uint8_t, kPointImage1> img{};
  // Two decimals, then the digit bytes 01 00 00, high digits first: 0100.00.
  img[7] = 0x20;  // speed 0100.00
  img[8] = 0x01;
  img[11] = 0x20;  // timer 0000.00
  return img;
}

std::array<std::uint8_t, kPointImage2> DefaultPointImage2() {
  std::array<std::uint8_t, kPointImage2> img{};
  const auto one = DefaultPointImage1();
  std::copy(one.begin(), one.end(), img.begin());
  // One decimal, then 00 10 00, which reads 00100.0.
  img[16] = 0x10;  // acceleration 00100.0
  img[18] = 0x10;
  img[20] = 0x10;  // deceleration 00100.0
  img[22] = 0x10;
  return img;
}

PointMemory::PointMemory() {
  first.fill(DefaultPointImage1());
  second.fill(DefaultPointImage2());
}

void InstallPointHandlers(Amplifier& amp) {
  // The table passed in fixes the layout, as N and S are deduced from it. Both limits come to 96
  // bytes of images: 6 x 16 and 4 x 24.
  amp.SetHandler(kCmdRead, qli_req::kKindPoints, kRead1,
                 [](AmpState& s, const Request& r, AnswerBody& b) { Read(s, r, b, s.points.first, 6); });
  amp.SetHandler(kCmdWrite, qli_req::kKindPoints, kWrite1,
                 [](AmpState& s, const Request& r, AnswerBody& b) { Write(s, r, b, s.points.first, 6); });
  amp.SetHandler(kCmdRead, qli_req::kKindPoints, kRead2,
                 [](AmpState& s, const Request& r, AnswerBody& b) { Read(s, r, b, s.points.second, 4); });
  amp.SetHandler(kCmdWrite, qli_req::kKindPoints, kWrite2,
                 [](AmpState& s, const Request& r, AnswerBody& b) { Write(s, r, b, s.points.second, 4); });
}

}  // namespace emu
