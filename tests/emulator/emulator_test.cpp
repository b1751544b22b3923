// The emulated amplifier: its answers, its failure modes, its servers and the program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "emulator/amplifier.h"
#include "emulator/faults.h"
#include "emulator/modbus.h"
#include "emulator/server.h"
#include "platform/qli/qli.h"
#include "platform/qli/qli_wire.h"
#include "tests/support/test_paths.h"

namespace {

using emu::Bytes;

// A request as the library passes it on: from the 0xFF byte, 16 + L bytes.
Bytes Request(std::uint8_t command, std::uint8_t mode, std::uint8_t kind, std::uint8_t lo, std::uint8_t mid,
              std::uint8_t hi, const Bytes& data, std::uint8_t station = 3) {
  // The first 16 bytes are the header, with the station at 3, the command and mode at 10 and 11
  // and the length at 14 and 15. The last four, kind to hi, already count as body.
  const std::uint8_t head[20] = {0xFF, 0x7A, 0x00, station, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                 command, mode, 0x00, 0x01, 0,    0,    kind, lo,   mid,  hi};
  Bytes r(sizeof head + data.size());
  std::copy(head, head + sizeof head, r.begin());
  std::copy(data.begin(), data.end(), r.begin() + sizeof head);
  // L leaves out the 16 header bytes and is stored low byte first. With two data bytes the request
  // is 22 bytes long, so L is 6 and bytes 14 and 15 become 06 00.
  const std::size_t l = r.size() - 16;
  r[14] = static_cast<std::uint8_t>(l & 0xFF);
  r[15] = static_cast<std::uint8_t>(l >> 8);
  return r;
}

// The two data bytes ask for 17 bytes, low byte first, counted from STR1 on. The answer tests
// below work out their sizes from that 17.
Bytes SysConditionRead() { return Request(0x50, 0x00, 0x02, 0x00, 0x00, 0x04, {17, 0}); }

TEST(EmulatorFaults, TextForms) {
  struct Case {
    const char* text;
    bool valid;
    emu::FaultKind kind;
    int count;
    unsigned end_code;
  };
  // A count of -1 means no count was given and the fault stays on. Plain "busy" is the exception
  // and counts 1. End codes are hexadecimal in either case and come before the count, so
  // "end-code:a0:1" is code 0xA0, once. The values in the invalid rows are not looked at.
  const Case cases[] = {
      {"none", true, emu::FaultKind::kNone, -1, 0},
      {"no-answer", true, emu::FaultKind::kNoAnswer, -1, 0},
      {"no-answer:3", true, emu::FaultKind::kNoAnswer, 3, 0},
      {"busy", true, emu::FaultKind::kBusy, 1, 0},
      {"busy:2", true, emu::FaultKind::kBusy, 2, 0},
      {"busy-stuck", true, emu::FaultKind::kBusyStuck, -1, 0},
      {"end-code:E1", true, emu::FaultKind::kEndCode, -1, 0xE1},
      {"end-code:a0:1", true, emu::FaultKind::kEndCode, 1, 0xA0},
      {"bad-echo:5", true, emu::FaultKind::kBadEcho, 5, 0},
      {"route-mismatch", true, emu::FaultKind::kRouteMismatch, -1, 0},
      {"drop:1", true, emu::FaultKind::kDrop, 1, 0},
      {"length:4075", true, emu::FaultKind::kLength, -1, 0},
      {"bad-crc:2", true, emu::FaultKind::kBadCrc, 2, 0},
      {"length", false, {}, 0, 0},
      {"length:70000", false, {}, 0, 0},
      {"end-code", false, {}, 0, 0},
      {"end-code:1FF", false, {}, 0, 0},
      {"end-code:XY", false, {}, 0, 0},
      {"no-answer:-1", false, {}, 0, 0},
      {"no-answer:1:2", false, {}, 0, 0},
      {"busy-stuck:1", false, {}, 0, 0},
      {"silence", false, {}, 0, 0},
      {"", false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto f = emu::ParseFault(c.text);
    ASSERT_EQ(f.has_value(), c.valid);
    // A refused text leaves the optional empty, so there is nothing to dereference below.
    if (!c.valid) continue;
    EXPECT_EQ(f->kind, c.kind);
    EXPECT_EQ(f->count, c.count);
    EXPECT_EQ(f->end_code, c.end_code);
    // The formatted text is parsed again rather than compared, since one fault may have several
    // spellings. The table has no column for the length, so it is compared between the two parses.
    const auto again = emu::ParseFault(emu::FormatFault(*f));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->kind, f->kind);
    EXPECT_EQ(again->count, f->count);
    EXPECT_EQ(again->end_code, f->end_code);
    EXPECT_EQ(again->length, f->length);
  }
}

TEST(EmulatorLine, LineFormatTexts) {
  using P = emu::LineFormat::Protocol;
  // A baud or stop_bits of 0 stands for a part the text does not give: "loader:9600" has a baud
  // rate but 0 stop bits.
  struct Case {
    const char* text;
    bool valid;
    P protocol;
    int baud, stop_bits;
  } cases[] = {
      {"loader", true, P::kLoader, 0, 0},       {"modbus:19200:1", true, P::kModbus, 19200, 1},
      {"loader:9600", true, P::kLoader, 9600, 0}, {"modbus:115200:2", true, P::kModbus, 115200, 2},
      {"modbus:19200:1.5", false, {}, 0, 0},    {"modbus:1234", false, {}, 0, 0},
      {"ascii", false, {}, 0, 0},               {"loader:", false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto f = emu::ParseLineFormat(c.text);
    ASSERT_EQ(f.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(f->protocol, c.protocol);
    EXPECT_EQ(f->baud, c.baud);
    EXPECT_EQ(f->stop_bits, c.stop_bits);
    // Here the very text must come back, so the formatter has to leave out the parts that are 0.
    EXPECT_EQ(emu::FormatLineFormat(*f), c.text);
  }
}

// Modbus RTU: function 3 reads zeros; another function, or a count out of
// range, gets its exception; a station not on the line stays silent.
TEST(EmulatorLine, ModbusAnswers) {
  emu::Amplifier amp;
  // Stations 1 and 4 are on the line. Station 2 is not, and 0 is the Modbus broadcast address,
  // which gets no answer either.
  amp.SetStations({1, 4});
  struct Case {
    Bytes request;
    emu::ReplyKind kind;
    Bytes answer;
  } cases[] = {
      {{4, 3, 0x10, 0, 0, 2}, emu::ReplyKind::kAnswer, {4, 3, 4, 0, 0, 0, 0}},
      {{1, 6, 0x10, 0, 0, 1}, emu::ReplyKind::kAnswer, {1, 0x86, 1}},
      {{1, 3, 0x10, 0, 0, 0}, emu::ReplyKind::kAnswer, {1, 0x83, 3}},
      {{2, 3, 0x10, 0, 0, 4}, emu::ReplyKind::kSilent, {}},
      {{0, 3, 0x10, 0, 0, 4}, emu::ReplyKind::kSilent, {}},
  };
  for (const Case& c : cases) {
    // The request is framed before it is passed in, but the expected answers carry no CRC. An
    // exception sets the top bit of the function: 6 comes back as 0x86 with code 1, illegal
    // function, and 3 as 0x83 with code 3, illegal value. Two registers read give four data bytes.
    const Bytes framed = emu::ModbusFramed(c.request);
    const emu::Reply reply = amp.ModbusExchange(framed.data(), framed.size());
    EXPECT_EQ(reply.kind, c.kind);
    EXPECT_EQ(reply.bytes, c.answer);
  }
  // The count of 1 is spent by the first exchange, so the second is answered normally.
  amp.SetFault(*emu::ParseFault("bad-crc:1"));
  const Bytes framed = emu::ModbusFramed({1, 3, 0x10, 0, 0, 4});
  EXPECT_EQ(amp.ModbusExchange(framed.data(), framed.size()).kind, emu::ReplyKind::kBadCrc);
  EXPECT_EQ(amp.ModbusExchange(framed.data(), framed.size()).kind, emu::ReplyKind::kAnswer);
}

TEST(EmulatorAnswer, SystemConditionEchoesTheHeaderAndGivesTheWantedBytes) {
  emu::Amplifier amp;
  const Bytes req = SysConditionRead();
  const emu::Reply reply = amp.Exchange(req.data(), req.size());
  ASSERT_EQ(reply.kind, emu::ReplyKind::kAnswer);
  const Bytes& a = reply.bytes;
  // 16 header bytes, the echo, a count, STR1, STR2 and 15 data bytes.
  ASSERT_EQ(a.size(), 16u + 4 + 2 + 17);
  EXPECT_EQ(a[0], 0x00);                               // accepted
  // Bytes 1 to 13 come back unchanged. Byte 0 turns from 0xFF into the result code, and 14 and 15
  // hold the answer's own length, so both are left out of the comparison.
  EXPECT_EQ(Bytes(a.begin() + 1, a.begin() + 14), Bytes(req.begin() + 1, req.begin() + 14));
  // 4 + 2 + 17 = 23, which with the 16 header bytes makes the 39 bytes checked above.
  EXPECT_EQ(a[14] | (a[15] << 8), 4 + 2 + 17);         // L
  EXPECT_EQ(Bytes(a.begin() + 16, a.begin() + 20), (Bytes{0x02, 0x00, 0x00, 0x04}));
  EXPECT_EQ(a[20] | (a[21] << 8), 17);                 // bytes from STR1 on
  EXPECT_EQ(a[22], 0x02);                              // STR1: no positioning run
  // STR1 is at 22, so byte n counted from it is at 22 + n; byte 4 is at 26.
  EXPECT_EQ(a[24 + 2], 0x70);                          // series code, byte 4 from STR1
  EXPECT_EQ(amp.RequestCount(), 1u);
}

TEST(EmulatorAnswer, OfflineAndOnlineChangeStr1) {
  emu::Amplifier amp;
  // The two requests differ in the mid byte alone: 0 goes offline, 1 goes online.
  const Bytes offline = Request(0x51, 0x00, 0x08, 0x00, 0x00, 0x00, {0, 0});
  const Bytes online = Request(0x51, 0x00, 0x08, 0x00, 0x01, 0x00, {0, 0});
  EXPECT_EQ(amp.Exchange(offline.data(), offline.size()).bytes[22] & 0x04, 0x04);
  EXPECT_EQ(amp.State().str1 & 0x04, 0x04);
  // A separate read asking for two bytes, STR1 and STR2, shows that the offline bit lasts beyond
  // the answer to the request that set it.
  const Bytes status = Request(0x53, 0x00, 0x0B, 0x00, 0x00, 0x03, {2, 0});
  EXPECT_EQ(amp.Exchange(status.data(), status.size()).bytes[22] & 0x04, 0x04);
  EXPECT_EQ(amp.Exchange(online.data(), online.size()).bytes[22] & 0x04, 0x00);
}

TEST(EmulatorFaultModes, EachModeShapesTheAnswer) {
  emu::Amplifier amp;
  const Bytes req = SysConditionRead();
  // The faultless answer is the yardstick for the modes below. The comparisons hold because the
  // same read on an untouched amplifier gives the same bytes.
  const Bytes good = amp.Exchange(req.data(), req.size()).bytes;

  // Each fault is set for one exchange and used up before the next is set, so none reaches into
  // the step after it.
  amp.SetFault(*emu::ParseFault("no-answer:1"));
  EXPECT_EQ(amp.Exchange(req.data(), req.size()).kind, emu::ReplyKind::kSilent);
  EXPECT_EQ(amp.Exchange(req.data(), req.size()).bytes, good);  // only the first

  amp.SetFault(*emu::ParseFault("end-code:3C:1"));
  EXPECT_EQ(amp.Exchange(req.data(), req.size()).bytes[0], 0x3C);
  EXPECT_EQ(amp.Exchange(req.data(), req.size()).bytes[0], 0x00);

  amp.SetFault(*emu::ParseFault("bad-echo:1"));
  Bytes a = amp.Exchange(req.data(), req.size()).bytes;
  // Both the four echoed bytes and the count after them must differ from a good answer.
  EXPECT_NE(Bytes(a.begin() + 16, a.begin() + 20), Bytes(req.begin() + 16, req.begin() + 20));
  EXPECT_NE(a[20] | (a[21] << 8), 17);

  amp.SetFault(*emu::ParseFault("route-mismatch:1"));
  EXPECT_EQ(amp.Exchange(req.data(), req.size()).bytes[3], 0x00);  // the request's is 3
  // The station byte must differ whatever the request holds: a 3 comes back as 0, so a request
  // with 0 has to come back as something else.
  const Bytes unrouted = Request(0x50, 0x00, 0x02, 0x00, 0x00, 0x04, {17, 0}, 0);
  amp.SetFault(*emu::ParseFault("route-mismatch:1"));
  EXPECT_NE(amp.Exchange(unrouted.data(), unrouted.size()).bytes[3], 0x00);

  amp.SetFault(*emu::ParseFault("length:4075:1"));
  a = amp.Exchange(req.data(), req.size()).bytes;
  // Only the length field is changed: it claims 4075 while the answer keeps its 39 bytes.
  EXPECT_EQ(a.size(), good.size());
  EXPECT_EQ(a[14] | (a[15] << 8), 4075);

  amp.SetFault(*emu::ParseFault("drop:1"));
  const emu::Reply dropped = amp.Exchange(req.data(), req.size());
  EXPECT_EQ(dropped.kind, emu::ReplyKind::kDrop);
  // The exchange still hands over the whole answer; cutting it short is left to the server, as the
  // TCP drop test below shows.
  EXPECT_EQ(dropped.bytes, good);
}

TEST(EmulatorFaultModes, BusyKeepsTheAnswerForTheReask) {
  emu::Amplifier amp;
  const Bytes req = SysConditionRead();
  const Bytes good = amp.Exchange(req.data(), req.size()).bytes;
  amp.SetFault(*emu::ParseFault("busy"));
  const Bytes busy = amp.Exchange(req.data(), req.size()).bytes;
  // 0x28 in byte 0 is the busy result; byte 5 then carries the ticket for asking again.
  ASSERT_EQ(busy[0], 0x28);
  // The reask is a bare header: command 0x05, mode 0x02, the ticket in byte 5, a length of 0 and
  // nothing after the 16 bytes.
  Bytes reask = req;
  reask[10] = 0x05;
  reask[11] = 0x02;
  reask[5] = busy[5];  // the ticket
  reask[14] = reask[15] = 0;
  reask.resize(16);
  // The withheld answer comes out byte for byte as the original request would have had it.
  EXPECT_EQ(amp.Exchange(reask.data(), reask.size()).bytes, good);
  // Asked again, the ticket is gone.
  EXPECT_NE(amp.Exchange(reask.data(), reask.size()).bytes[0], 0x00);

  amp.SetFault(*emu::ParseFault("busy-stuck"));
  const Bytes stuck = amp.Exchange(req.data(), req.size()).bytes;
  ASSERT_EQ(stuck[0], 0x28);
  // A new busy answer brings its own ticket. In this mode asking again stays busy, and mode 0x03
  // with the same ticket ends it with result 0.
  reask[5] = stuck[5];
  EXPECT_EQ(amp.Exchange(reask.data(), reask.size()).bytes[0], 0x28);
  reask[11] = 0x03;  // cancel
  EXPECT_EQ(amp.Exchange(reask.data(), reask.size()).bytes[0], 0x00);
}

// A raw client of the wire framing over TCP.
int ConnectLoopback(int port) {
  // The caller owns the descriptor returned and closes it. A failed connection closes it here and
  // gives -1.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ReadMessage(int fd, qli_wire::Message& m) {
  // The decoder lives for one call, so bytes read past the first message are lost with it. The
  // callers therefore read each answer before sending the next request. Five seconds of silence, a
  // read error or the end of the stream give false.
  qli_wire::Decoder d(qli_wire::kAnswer);
  std::uint8_t buf[4096];
  while (!d.Next(m)) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) return false;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    d.Feed(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// The clock a program names for the amplifier of its process binds when the
// amplifier is made or, made already, at once; none gives the manual clock back.
TEST(EmulatorInProcess, TakesTheClockItsProgramNames) {
  // The clock is named before InProcessAmplifier is called. Both belong to the whole process, so
  // the test takes the clock away again and resets the amplifier at its end.
  emu::SetInProcessClock([]() -> std::int64_t { return 42'000'000; });
  emu::Amplifier& amp = emu::InProcessAmplifier();
  EXPECT_EQ(amp.Now(), 42'000'000);
  emu::SetInProcessClock(nullptr);
  amp.AdvanceClock(7);
  EXPECT_NE(amp.Now(), 42'000'000);
  amp.Reset();
}

TEST(EmulatorServer, TcpSkipsNoiseAndEchoesTheSequenceNumber) {
  emu::Amplifier amp;
  emu::Server server(amp);
  // Port 0 lets the system choose a free port, which the call returns.
  const int port = server.ListenTcp(0);
  ASSERT_GT(port, 0);
  const int fd = ConnectLoopback(port);
  ASSERT_GE(fd, 0);
  const Bytes req = SysConditionRead();
  auto frame = qli_wire::Encode(qli_wire::kRequest, 77, req.data(), req.size());
  auto corrupt = frame;
  corrupt.back() ^= 0xFF;  // a message with a wrong CRC is not taken
  // Three stray bytes, then the spoilt frame, then the good one, all in a single write, so the
  // decoder has to find the good frame within one run of bytes.
  Bytes wire = {0x00, 0x51, 0x13};
  wire.insert(wire.end(), corrupt.begin(), corrupt.end());
  wire.insert(wire.end(), frame.begin(), frame.end());
  ASSERT_EQ(::write(fd, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
  qli_wire::Message m;
  ASSERT_TRUE(ReadMessage(fd, m));
  EXPECT_EQ(m.seq, 77);
  EXPECT_EQ(m.payload.size(), 16u + 4 + 2 + 17);
  // The spoilt frame never reached the amplifier, or this would be 2.
  EXPECT_EQ(amp.RequestCount(), 1u);
  ::close(fd);
}

// Two stray bytes on the line, "51 99", once made the amplifier wait for a
// message of 0x0751 bytes: the 67 requests that filled it went unanswered.
TEST(EmulatorServer, TwoStrayBytesDoNotSilenceTheAmplifier) {
  emu::Amplifier amp;
  emu::Server server(amp);
  const int fd = ConnectLoopback(server.ListenTcp(0));
  ASSERT_GE(fd, 0);
  const std::uint8_t noise[] = {0x51, 0x99};
  ASSERT_EQ(::write(fd, noise, sizeof noise), 2);
  const Bytes req = SysConditionRead();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Each request goes out only after the last was answered. The first must therefore get through
    // with no later bytes to push the stray pair out.
    const auto frame = qli_wire::Encode(qli_wire::kRequest, 7, req.data(), req.size());
    ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    qli_wire::Message m;
    ASSERT_TRUE(ReadMessage(fd, m));
    EXPECT_EQ(m.seq, 7);
  }
  EXPECT_EQ(amp.RequestCount(), 3u);
  ::close(fd);
}

// The peer in the program's own process hears of every request it will get
// no answer to take for: none, a spoilt one, half of one. It once heard only
// of the first, and waited for ever after a spoilt answer.
TEST(EmulatorServer, ThePeerInProcessIsToldOfEveryAnswerItCannotTake) {
  // The number of signals expected on the eventfd: 0 when the answer arrives whole, 1 when it is
  // missing, spoilt or cut.
  const struct {
    const char* fault;
    std::uint64_t told;
  } cases[] = {{"none", 0}, {"no-answer:1", 1}, {"bad-crc:1", 1}, {"drop:1", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    emu::Amplifier amp;
    if (const auto f = emu::ParseFault(c.fault)) amp.SetFault(*f);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // Non-blocking, so that a read with nothing signalled fails at once instead of hanging. One
    // read takes the sum of all the signals so far, so a second signal for the same request would
    // show as 2.
    const int silence = ::eventfd(0, EFD_NONBLOCK);
    ASSERT_GE(silence, 0);
    // The thread serves fds[1] while the test keeps fds[0]. It uses amp and fds by reference, so
    // it has to be joined before the loop body ends.
    std::thread peer([&] { emu::ServeStream(amp, fds[1], false, -1, nullptr, silence); });
    const Bytes req = SysConditionRead();
    const auto frame = qli_wire::Encode(qli_wire::kRequest, 1, req.data(), req.size());
    ASSERT_EQ(::write(fds[0], frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    // The end of the stream comes after the request: the amplifier is done with it when it stops.
    ::shutdown(fds[0], SHUT_WR);
    // After the join no more signals can come, which makes the count read below final.
    peer.join();
    std::uint64_t told = 0;
    // A failed read means that nothing was signalled, and counts as 0.
    if (::read(silence, &told, sizeof told) != sizeof told) told = 0;
    EXPECT_EQ(told, c.told);
    ::close(silence);
    ::close(fds[0]);
  }
}

TEST(EmulatorServer, DropClosesTheTcpLineHalfwayThroughTheAnswer) {
  emu::Amplifier amp;
  amp.SetFault(*emu::ParseFault("drop:1"));
  emu::Server server(amp);
  const int fd = ConnectLoopback(server.ListenTcp(0));
  ASSERT_GE(fd, 0);
  const Bytes req = SysConditionRead();
  const auto frame = qli_wire::Encode(qli_wire::kRequest, 1, req.data(), req.size());
  ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  std::size_t got = 0;
  std::uint8_t buf[4096];
  while (true) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // The end of the stream or a reset ends the loop; either way the line is closed. A server that
    // kept it open would fail at the poll after five seconds.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  EXPECT_GT(got, 0u);
  // A whole frame is 45 bytes: the 39 of the answer and 6 of framing. Some bytes must arrive, but
  // fewer than these.
  EXPECT_LT(got, 4 + 16 + 4 + 2 + 17 + 2u);
  ::close(fd);
}

std::string Program() { return std::string(v9test::BinDir()) + "/v9amp"; }

TEST(V9amp, HelpNamesTheOptionsAndFaults) {
  FILE* p = ::popen((Program() + " --help").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  // pclose gives the exit status of the program, so the help has to end with 0 as well as print
  // its words.
  EXPECT_EQ(::pclose(p), 0);
  for (const char* word : {"--tcp", "--pty", "--fault", "V9_QLI_TARGET", "no-answer", "busy", "end-code",
                           "bad-echo", "route-mismatch", "drop", "length"}) {
    EXPECT_NE(out.find(word), std::string::npos) << word;
  }
  // An unknown fault name must end the program with an error; its message is kept out of the
  // test's output.
  EXPECT_NE(std::system((Program() + " --fault=bogus 2>/dev/null").c_str()), 0);
}

TEST(V9amp, ServesTheLibraryOverTcpWithItsFault) {
  int out[2];
  // The child's standard output goes into this pipe. The parent closes its own copy of the write
  // end, so fgets sees the end of the stream if the program dies early, instead of waiting.
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl(Program().c_str(), "v9amp", "--tcp=0", "--fault=end-code:E1:1", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* f = ::fdopen(out[0], "r");
  char line[256] = {};
  // Waiting for this line also keeps the test from connecting before the program has named its
  // port, which --tcp=0 leaves to the system.
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  int port = 0;
  ASSERT_EQ(std::sscanf(line, "tcp 127.0.0.1:%d", &port), 1) << line;

  // The library takes its target from the environment, so the variable is set before the connect
  // call and removed after the disconnect.
  const std::string target = "tcp:127.0.0.1:" + std::to_string(port);
  ::setenv("V9_QLI_TARGET", target.c_str(), 1);
  char config[kQliConfigSize] = "KTUSB 0";
  const std::int32_t time_block[4] = {2000};
  qliHandle h = 0;
  ASSERT_EQ(qliConnectConfig(config, &h, time_block), kQliConnected);
  const Bytes req = SysConditionRead();
  std::uint8_t answer[kQliBufferSize];
  // An end code is not a failed transfer: the call still reports an answer, and the 0xE1 stands in
  // byte 0. The fault was set for one request, so the second read gets the real data.
  ASSERT_EQ(qliTransRecvLcmd(h, req.data(), answer), kQliAnswered);
  EXPECT_EQ(answer[0], 0xE1);
  ASSERT_EQ(qliTransRecvLcmd(h, req.data(), answer), kQliAnswered);
  EXPECT_EQ(answer[0], 0x00);
  EXPECT_EQ(answer[24 + 2], 0x70);
  qliDisconnectConfig(h);
  ::unsetenv("V9_QLI_TARGET");

  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // SIGTERM has to be handled by the program and lead to a normal exit with 0. Being killed by the
  // signal would make WIFEXITED false.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::fclose(f);
}

}  // namespace
