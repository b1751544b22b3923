// The communication library over its transports, against the emulated amplifier.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "emulator/amplifier.h"
#include "emulator/handlers.h"
#include "emulator/server.h"
#include "platform/qli/qli.h"
#include "platform/qli/qli_config.h"
#include "platform/qli/qli_notes.h"
#include "platform/qli/qli_transport.h"
#include "platform/qli/qli_wait.h"
#include "platform/qli/qli_wire.h"
#include "tests/support/emulator_transport.h"

namespace {

using emu::Bytes;

Bytes SysConditionRead(std::uint16_t extra_length = 0) {
  Bytes r = {0xFF, 0x7A, 0x00, 0x01, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x50, 0x00,
             0x00, 0x01, 6,    0,    0x02, 0x00, 0x00, 0x04, 17,   0};
  const std::size_t l = 6 + extra_length;
  r[14] = static_cast<std::uint8_t>(l & 0xFF);
  r[15] = static_cast<std::uint8_t>(l >> 8);
  r.resize(kQliBufferSize, 0);  // the frame the library reads from is 4096 bytes
  return r;
}

// A listening socket on an ephemeral loopback port, for a peer of the test's own.
int ListenOnLoopback(int& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return -1;
  port = ntohs(addr.sin_port);
  return listener;
}

class QliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"V9_QLI_TARGET", "V9_QLI_USB", "V9_COM1", "V9_COM3"}) ::unsetenv(v);
    emu::InProcessAmplifier().Reset();
  }
  void TearDown() override {
    if (handle_ != 0) qliDisconnectConfig(handle_);
    qliExit();
    for (const char* v : {"V9_QLI_TARGET", "V9_QLI_USB", "V9_COM1", "V9_COM3"}) ::unsetenv(v);
    emu::InProcessAmplifier().Reset();
  }

  std::uint16_t Connect(const char* text, std::int32_t timeout_ms = 2000) {
    char config[kQliConfigSize] = {};
    std::strncpy(config, text, sizeof config - 1);
    const std::int32_t time_block[4] = {timeout_ms};
    qliInit(1);
    return qliConnectConfig(config, &handle_, time_block);
  }

  std::uint16_t Exchange(const Bytes& request) { return qliTransRecvLcmd(handle_, request.data(), answer_); }

  qliHandle handle_ = 0;
  std::uint8_t answer_[kQliBufferSize] = {};
};

TEST_F(QliTest, ConfigurationTextsAndSettingsChooseTheTarget) {
  using Kind = qli::Target::Kind;
  struct Case {
    const char* text;
    const char* env_name;
    const char* env_value;
    bool valid;
    Kind kind;
    const char* where;  // host or device
    int port;
  };
  const Case cases[] = {
      {"KTUSB 0", nullptr, nullptr, true, Kind::kEmulator, "", 0},
      {"USB 1", nullptr, nullptr, true, Kind::kEmulator, "", 0},
      {"USB 1", "V9_QLI_USB", "/dev/ttyACM0", true, Kind::kSerial, "/dev/ttyACM0", 0},
      {"V24COM COM 3 0 19200 8 1 2", nullptr, nullptr, true, Kind::kEmulator, "", 0},
      {"V24COM COM 3 0 19200 8 1 2", "V9_COM3", "/dev/pts/9", true, Kind::kSerial, "/dev/pts/9", 0},
      {"V24COM COM 3 0 19200 8 1 2", "V9_COM1", "/dev/pts/9", true, Kind::kEmulator, "", 0},
      {"V24COM COM 1 0 9600 7 1.5 1", nullptr, nullptr, true, Kind::kEmulator, "", 0},
      {"ETHER 192.168.3.39", nullptr, nullptr, true, Kind::kTcp, "192.168.3.39", kQliEtherPort},
      {"ETHER 127.0.0.1:6001", nullptr, nullptr, true, Kind::kTcp, "127.0.0.1", 6001},
      {"ETHER [::1]:6001", nullptr, nullptr, true, Kind::kTcp, "::1", 6001},
      {"KTUSB 0", "V9_QLI_TARGET", "tcp:127.0.0.1:7000", true, Kind::kTcp, "127.0.0.1", 7000},
      {"ETHER 10.0.0.1", "V9_QLI_TARGET", "emulator", true, Kind::kEmulator, "", 0},
      {"V24COM COM 2 0 38400 8 1 2", "V9_QLI_TARGET", "pty:/dev/pts/4", true, Kind::kSerial, "/dev/pts/4", 0},
      {"MY OWN ROUTE 7", "V9_QLI_TARGET", "serial:/dev/ttyS0", true, Kind::kSerial, "/dev/ttyS0", 0},
      {"MY OWN ROUTE 7", nullptr, nullptr, false, {}, "", 0},
      {"", nullptr, nullptr, false, {}, "", 0},
      {"ETHER", nullptr, nullptr, false, {}, "", 0},
      {"ETHER 1.2.3.4:99999", nullptr, nullptr, false, {}, "", 0},
      {"V24COM COM 0 0 19200 8 1 2", nullptr, nullptr, false, {}, "", 0},
      {"V24COM COM 1 0 19200 9 1 2", nullptr, nullptr, false, {}, "", 0},
      {"V24COM COM 1 0 19200 8 3 2", nullptr, nullptr, false, {}, "", 0},
      {"V24COM COM 1 0 19200 8 1", nullptr, nullptr, false, {}, "", 0},
      {"KTUSB 0", "V9_QLI_TARGET", "tcp:127.0.0.1", false, {}, "", 0},
      {"KTUSB 0", "V9_QLI_TARGET", "udp:1.2.3.4:5", false, {}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + (c.env_name ? c.env_name : "") + "=" + (c.env_value ? c.env_value : ""));
    if (c.env_name) ::setenv(c.env_name, c.env_value, 1);
    const auto t = qli::ResolveTarget(c.text);
    if (c.env_name) ::unsetenv(c.env_name);
    ASSERT_EQ(t.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(t->kind, c.kind);
    if (c.kind == Kind::kTcp) {
      EXPECT_EQ(t->host, c.where);
      EXPECT_EQ(t->port, c.port);
    }
    if (c.kind == Kind::kSerial) {
      EXPECT_EQ(t->device, c.where);
    }
  }
  const auto serial = qli::ResolveTarget("V24COM COM 1 0 9600 7 1.5 1");
  EXPECT_EQ(serial->serial.baud, 9600);
  EXPECT_EQ(serial->serial.data_bits, 7);
  EXPECT_TRUE(serial->serial.two_stop_bits);
  EXPECT_EQ(serial->serial.parity, 1);
}

TEST_F(QliTest, WithoutADeviceTheBuiltInEmulatorAnswers) {
  ASSERT_EQ(Connect("KTUSB 0"), kQliConnected);
  ASSERT_EQ(Exchange(SysConditionRead()), kQliAnswered);
  EXPECT_EQ(answer_[0], 0x00);
  EXPECT_EQ(answer_[10], 0x50);
  EXPECT_EQ(answer_[24 + 2], 0x70);
  EXPECT_EQ(emu::InProcessAmplifier().RequestCount(), 1u);
}

// The emulator is a transport like any other: the program that links it
// registers it, the library only looks it up by name when a link opens.
TEST_F(QliTest, TheBuiltInPeerIsTheRegisteredEmulatorTransport) {
  const v9test::KeptEmulatorTransport kept;
  const qli::Transport& emulator = kept.emulator;
  ASSERT_TRUE(emulator);
  qli::RegisterTransport(qli::kEmulatorTransport, {});
  EXPECT_EQ(Connect("KTUSB 0"), kQliUnreachable);
  int opened = 0;
  qli::RegisterTransport(qli::kEmulatorTransport, [&] {
    ++opened;
    return emulator();
  });
  ASSERT_EQ(Connect("V24COM COM 3 0 19200 8 1 2"), kQliConnected);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Exchange(SysConditionRead()), kQliAnswered);
  EXPECT_EQ(emu::InProcessAmplifier().RequestCount(), 1u);
}

TEST_F(QliTest, RefusedTextsAndUnreachablePeers) {
  EXPECT_EQ(Connect("NOT A LINK"), kQliBadConfig);
  // A port nobody listens on: bind one and close it again.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ::close(fd);
  const std::string text = "ETHER 127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  EXPECT_EQ(Connect(text.c_str()), kQliUnreachable);
  ::setenv("V9_QLI_USB", "/nonexistent/tty", 1);
  EXPECT_EQ(Connect("KTUSB 0"), kQliUnreachable);
  handle_ = 0;
}

TEST_F(QliTest, NoAnswerWithinTheTimeoutIs107) {
  emu::InProcessAmplifier().SetFault(*emu::ParseFault("no-answer:1"));
  ASSERT_EQ(Connect("KTUSB 0", 30), kQliConnected);
  EXPECT_EQ(Exchange(SysConditionRead()), kQliNoAnswer);
  EXPECT_EQ(std::count(answer_, answer_ + kQliBufferSize, 0), static_cast<long>(kQliBufferSize));
  EXPECT_EQ(Exchange(SysConditionRead()), kQliAnswered);
}

// The wait hook of the tests below: it counts its calls, keeps the longest
// wait it was told of, and gives the wait up once told of `give_up_at` ms.
struct WaitLog {
  static inline std::atomic<int> calls{0};
  static inline std::atomic<int> longest{0};
  static inline std::atomic<int> give_up_at{std::numeric_limits<int>::max()};
  static bool Hook(int waited_ms) {
    ++calls;
    if (waited_ms > longest) longest = waited_ms;
    return waited_ms < give_up_at;
  }
  static void Reset(int give_up = std::numeric_limits<int>::max()) {
    calls = 0;
    longest = 0;
    give_up_at = give_up;
  }
};

class QliWaitTest : public QliTest {
 protected:
  void SetUp() override {
    QliTest::SetUp();
    WaitLog::Reset();
    qli::SetWaitHook(&WaitLog::Hook);
  }
  void TearDown() override {
    qli::SetWaitHook(nullptr);
    QliTest::TearDown();
  }
  // The milliseconds of an exchange that gets no answer.
  std::int64_t Unanswered() {
    const std::int64_t start = qli::NowMs();
    EXPECT_EQ(Exchange(SysConditionRead()), kQliNoAnswer);
    return qli::NowMs() - start;
  }
  // Whether an unanswered exchange waits longer than the bounds of these
  // tests: the hook ends it once it has waited 600 ms, so a wait that nothing
  // bounds costs little more than that.
  bool WaitsUnbound() {
    WaitLog::Reset(600);
    Unanswered();
    const bool unbound = WaitLog::longest >= 600;
    WaitLog::Reset();
    return unbound;
  }
};

// The time-out 3000 ms; the bounds 200 ms. A wait that ends before this has
// ended at its bound, however loaded the machine.
constexpr std::int64_t kWellBeforeTheTimeOut = 2000;

// The hook is asked while an answer is awaited: its yes lets the wait run its
// time-out, its no ends the wait at once as unanswered, and the link answers
// the next exchange as before.
TEST_F(QliWaitTest, TheHookIsAskedDuringAWaitAndItsNoEndsIt) {
  emu::InProcessAmplifier().SetFault(*emu::ParseFault("no-answer:1"));
  ASSERT_EQ(Connect("KTUSB 0", 300), kQliConnected);
  EXPECT_GE(Unanswered(), 300);
  EXPECT_GT(WaitLog::calls, 0);
  WaitLog::Reset(100);
  emu::InProcessAmplifier().SetFault(*emu::ParseFault("no-answer"));
  ASSERT_EQ(Connect("KTUSB 0", 3000), kQliConnected);
  EXPECT_LT(Unanswered(), kWellBeforeTheTimeOut);
  EXPECT_GE(WaitLog::longest, 100);
  emu::InProcessAmplifier().SetFault(emu::Fault{});
  WaitLog::Reset();
  EXPECT_EQ(Exchange(SysConditionRead()), kQliAnswered);
}

// A deadline and a cap each end the wait at their bound, not at the link's
// time-out. Inside an earlier bound a later one changes nothing, and each
// scope's end gives back the bound from before it.
TEST_F(QliWaitTest, ADeadlineAndACapEndTheWaitAtTheirBoundAndNest) {
  emu::InProcessAmplifier().SetFault(*emu::ParseFault("no-answer"));
  ASSERT_EQ(Connect("KTUSB 0", 3000), kQliConnected);
  ASSERT_TRUE(WaitsUnbound());
  constexpr int kBoundMs = 200;
  const struct {
    const char* what;
    std::function<std::shared_ptr<void>(int)> within;  // a scope that bounds the waits to `ms` from now
  } kinds[] = {
      {"deadline", [](int ms) { return std::make_shared<qli::WaitDeadline>(qli::NowMs() + ms); }},
      {"cap", [](int ms) { return std::make_shared<qli::WaitCap>(ms); }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.what);
    {
      const auto outer = k.within(kBoundMs);
      {
        const auto later = k.within(60000);
        EXPECT_LT(Unanswered(), kWellBeforeTheTimeOut) << "the earlier bound holds";
      }
      EXPECT_LT(Unanswered(), kWellBeforeTheTimeOut) << "the inner end gives the outer bound back";
    }
    EXPECT_TRUE(WaitsUnbound()) << "the outer end lifts the bound";
  }
  // A cap counts from each exchange's own start.
  qli::WaitCap cap(kBoundMs);
  Unanswered();
  const std::int64_t second = Unanswered();
  EXPECT_GE(second, kBoundMs);
  EXPECT_LT(second, kWellBeforeTheTimeOut);
}

// The bounds are their thread's own: another thread's wait meanwhile runs as
// the link's time-out says.
TEST_F(QliWaitTest, AnotherThreadsWaitIsNotBound) {
  emu::InProcessAmplifier().SetFault(*emu::ParseFault("no-answer"));
  ASSERT_EQ(Connect("KTUSB 0", 3000), kQliConnected);
  const qli::WaitDeadline deadline(qli::NowMs() + 200);
  const qli::WaitCap cap(200);
  bool unbound = false;
  std::thread([&] { unbound = WaitsUnbound(); }).join();
  EXPECT_TRUE(unbound);
}

// The time-out holds for the built-in peer as for any: a slow answer and a
// spoilt one (once waited for for ever, as the peer told no silence after it)
// each end the exchange when the time is up, and the next exchange is
// answered. A wait beyond any time-out ends the test program.
TEST_F(QliTest, TheTimeOutHoldsForTheBuiltInPeerToo) {
  emu::Amplifier& amp = emu::InProcessAmplifier();
  const struct {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"an answer later than the time-out",
       [&] {
         amp.SetHandler(emu::kCmdRead, 0x02, 0x04, [](emu::AmpState&, const emu::Request& r, emu::AnswerBody& b) {
           std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a slow amplifier
           b.data.assign(emu::WantedData(r), 0x5A);
         });
       }},
      {"an answer with a wrong check", [&] { amp.SetFault(*emu::ParseFault("bad-crc:1")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    amp.Reset();
    c.spoil();
    ASSERT_EQ(Connect("KTUSB 0", 50), kQliConnected);
    std::promise<std::uint16_t> result;
    std::thread([this, &result] { result.set_value(Exchange(SysConditionRead())); }).detach();
    auto done = result.get_future();
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the exchange waited for ever";
      std::abort();  // the thread holds the link: nothing can be cleaned up
    }
    EXPECT_EQ(done.get(), kQliNoAnswer);
    // The peer may still be at work on the slow answer; a new link meets a
    // well-behaved amplifier.
    qliDisconnectConfig(handle_);
    amp.Reset();
    ASSERT_EQ(Connect("KTUSB 0"), kQliConnected);
    EXPECT_EQ(Exchange(SysConditionRead()), kQliAnswered);
    EXPECT_EQ(answer_[0], 0x00);
    qliDisconnectConfig(handle_);
    handle_ = 0;
  }
}

TEST_F(QliTest, ARequestLongerThanTheFrameIsRefusedUnsent) {
  ASSERT_EQ(Connect("KTUSB 0"), kQliConnected);
  EXPECT_EQ(Exchange(SysConditionRead(4077 - 6 + 1)), kQliBadRequest);  // 16 + L = 4094
  EXPECT_EQ(emu::InProcessAmplifier().RequestCount(), 0u);
  EXPECT_EQ(Exchange(SysConditionRead(4077 - 6)), kQliAnswered);  // 16 + L = 4093 fits
}

TEST_F(QliTest, UnknownHandlesAndRepeatedCloses) {
  std::uint8_t answer[kQliBufferSize];
  const Bytes req = SysConditionRead();
  EXPECT_EQ(qliTransRecvLcmd(12345, req.data(), answer), kQliBadHandle);
  qliDisconnectConfig(12345);
  ASSERT_EQ(Connect("KTUSB 0"), kQliConnected);
  const qliHandle h = handle_;
  qliDisconnectConfig(h);
  qliDisconnectConfig(h);
  EXPECT_EQ(qliTransRecvLcmd(h, req.data(), answer), kQliBadHandle);
  handle_ = 0;
}

// Over TCP and in-process: a dropped line fails the exchange, and the next one
// opens the line again.
TEST_F(QliTest, ADroppedLineIsReportedAndReopened) {
  emu::Server server(emu::InProcessAmplifier());
  const std::string tcp = "tcp:127.0.0.1:" + std::to_string(server.ListenTcp(0));
  for (const std::string& target : {std::string("emulator"), tcp}) {
    SCOPED_TRACE(target);
    ::setenv("V9_QLI_TARGET", target.c_str(), 1);
    ASSERT_EQ(Connect("KTUSB 0"), kQliConnected);
    emu::InProcessAmplifier().SetFault(*emu::ParseFault("drop:1"));
    EXPECT_EQ(Exchange(SysConditionRead()), kQliLinkLost);
    EXPECT_EQ(Exchange(SysConditionRead()), kQliAnswered);
    EXPECT_EQ(answer_[0], 0x00);
    qliDisconnectConfig(handle_);
    handle_ = 0;
  }
}

TEST_F(QliTest, SerialLineThroughAPseudoTerminal) {
  emu::Server server(emu::InProcessAmplifier());
  const std::string pty = server.OpenPty();
  ASSERT_FALSE(pty.empty());
  ::setenv("V9_COM3", pty.c_str(), 1);
  // A real line: an answer is waited for by the clock. Long enough for a loaded
  // machine, short enough for the dropped answer below to time out soon.
  ASSERT_EQ(Connect("V24COM COM 3 0 19200 8 1 2", 3000), kQliConnected);
  ASSERT_EQ(Exchange(SysConditionRead()), kQliAnswered);
  EXPECT_EQ(answer_[24 + 2], 0x70);
  // A terminal line cannot close: a dropped answer is no answer, and the
  // half message left behind does not spoil the next exchange.
  emu::InProcessAmplifier().SetFault(*emu::ParseFault("drop:1"));
  EXPECT_EQ(Exchange(SysConditionRead()), kQliNoAnswer);
  ASSERT_EQ(Exchange(SysConditionRead()), kQliAnswered);
  EXPECT_EQ(answer_[24 + 2], 0x70);
}

// A pseudo-terminal cannot hold a parity: once one was set it refuses to be
// given the same settings again, so the line would open only once. The library
// leaves the parity out, says so, and every open after the first works.
TEST_F(QliTest, APseudoTerminalOpensAgainWithoutTheParityItCannotHold) {
  emu::Server server(emu::InProcessAmplifier());
  const std::string pty = server.OpenPty();
  ASSERT_FALSE(pty.empty());
  ::setenv("V9_COM3", pty.c_str(), 1);
  qli::TakeNotes();
  for (const char* text : {"V24COM COM 3 0 19200 8 1 2", "V24COM COM 3 0 19200 8 1 2", "V24COM COM 3 0 19200 8 1 1"}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(Connect(text, 10000), kQliConnected);  // every exchange is answered
    EXPECT_EQ(Exchange(SysConditionRead()), kQliAnswered);
    EXPECT_NE(qli::TakeNotes().find("parity"), std::string::npos);
    qliDisconnectConfig(handle_);
    handle_ = 0;
  }
  ASSERT_EQ(Connect("V24COM COM 3 0 19200 8 1 0", 10000), kQliConnected);
  EXPECT_EQ(Exchange(SysConditionRead()), kQliAnswered);
  EXPECT_EQ(qli::TakeNotes(), "") << "nothing was left out";
}

// A peer that answers the first request only after the library gave up on it:
// that late answer must not be taken for the answer to the second request.
TEST_F(QliTest, ALateAnswerToAnEarlierTryIsIgnored) {
  int port = 0;
  const int listener = ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  int late_pipe[2];
  ASSERT_EQ(::pipe(late_pipe), 0);

  std::thread peer([&] {
    const int c = ::accept(listener, nullptr, nullptr);
    qli_wire::Decoder d(qli_wire::kRequest);
    qli_wire::Message m;
    std::uint8_t buf[4096];
    int answered = 0;
    while (answered < 2) {
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      d.Feed(buf, static_cast<std::size_t>(n));
      while (d.Next(m)) {
        if (m.seq == 1) continue;  // first request: no answer yet
        // Second request: first the late answer to the first, then its own.
        Bytes late(m.payload.begin(), m.payload.begin() + 16), own = late;
        late[0] = 0x3C;
        own[0] = 0x00;
        for (auto [seq, payload] : {std::pair{std::uint8_t(1), late}, std::pair{m.seq, own}}) {
          const auto f = qli_wire::Encode(qli_wire::kAnswer, seq, payload.data(), payload.size());
          ASSERT_EQ(::write(c, f.data(), f.size()), static_cast<ssize_t>(f.size()));
        }
        answered = 2;
      }
    }
    char x;
    [[maybe_unused]] auto r = ::read(late_pipe[0], &x, 1);
    ::close(c);
  });

  const std::string text = "ETHER 127.0.0.1:" + std::to_string(port);
  // A real line, timed by the clock: the first try waits it out, the second
  // must be answered in it however loaded the machine.
  ASSERT_EQ(Connect(text.c_str(), 2000), kQliConnected);
  EXPECT_EQ(Exchange(SysConditionRead()), kQliNoAnswer);
  EXPECT_EQ(Exchange(SysConditionRead()), kQliAnswered);
  EXPECT_EQ(answer_[0], 0x00);
  [[maybe_unused]] auto w = ::write(late_pipe[1], "x", 1);
  peer.join();
  ::close(listener);
  ::close(late_pipe[0]);
  ::close(late_pipe[1]);
}

// A peer whose answer is an empty message: no end code, so no answer to take.
TEST_F(QliTest, AnEmptyAnswerIsABadAnswer) {
  int port = 0;
  const int listener = ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  std::thread peer([&] {
    const int c = ::accept(listener, nullptr, nullptr);
    qli_wire::Decoder d(qli_wire::kRequest);
    qli_wire::Message m;
    std::uint8_t buf[4096];
    bool answered = false;
    while (!answered) {
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      d.Feed(buf, static_cast<std::size_t>(n));
      while (d.Next(m)) {
        const auto f = qli_wire::Encode(qli_wire::kAnswer, m.seq, nullptr, 0);
        ASSERT_EQ(::write(c, f.data(), f.size()), static_cast<ssize_t>(f.size()));
        answered = true;
      }
    }
    ::close(c);
  });
  const std::string text = "ETHER 127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(Connect(text.c_str()), kQliConnected);
  std::memset(answer_, 0xAA, sizeof answer_);
  EXPECT_EQ(Exchange(SysConditionRead()), kQliBadAnswer);
  EXPECT_EQ(answer_[0], 0xAA);  // written only for an answer
  peer.join();
  ::close(listener);
}

// Stray bytes before a message: a start byte whose length field claims more
// than follows must not hold up a whole message behind it. Each case: the
// noise, then a message; the message comes out.
TEST(QliWire, StrayBytesBeforeAMessageAreDroppedOnceAWholeMessageFollows) {
  const Bytes payload = {0x00, 0x7A, 0x00, 0x01, 0x11, 0x00, 0xFF, 0xFF};
  const struct {
    const char* what;
    Bytes noise;
  } cases[] = {
      {"a start byte and a length byte", {0x51, 0x99}},
      {"a start byte alone", {0x51}},
      {"a whole header claiming 4096 bytes", {0x51, 0x07, 0x00, 0x10}},
      {"two stalled starts", {0x51, 0x99, 0x51, 0x02}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qli_wire::Decoder d(qli_wire::kRequest);
    const auto frame = qli_wire::Encode(qli_wire::kRequest, 7, payload.data(), payload.size());
    d.Feed(c.noise.data(), c.noise.size());
    qli_wire::Message m;
    EXPECT_FALSE(d.Next(m));
    // The message in two parts: the first part leaves a stalled start waiting.
    d.Feed(frame.data(), 5);
    EXPECT_FALSE(d.Next(m));
    d.Feed(frame.data() + 5, frame.size() - 5);
    ASSERT_TRUE(d.Next(m));
    EXPECT_EQ(m.seq, 7);
    EXPECT_EQ(m.payload, payload);
    EXPECT_EQ(d.Pending(), 0u);
  }
}

// A message still arriving is waited for, even when what it carries so far
// holds a message of its own with a right CRC: that one ends inside it, not
// where the bytes end, so it is no message after noise.
TEST(QliWire, AMessageStillArrivingIsNotTakenForNoise) {
  const Bytes inner_payload = {0x01, 0x02};
  const auto inner = qli_wire::Encode(qli_wire::kRequest, 3, inner_payload.data(), inner_payload.size());
  Bytes payload = inner;
  payload.insert(payload.end(), 40, 0x00);
  const auto frame = qli_wire::Encode(qli_wire::kRequest, 9, payload.data(), payload.size());
  qli_wire::Decoder d(qli_wire::kRequest);
  d.Feed(frame.data(), frame.size() - 10);
  qli_wire::Message m;
  EXPECT_FALSE(d.Next(m));
  d.Feed(frame.data() + frame.size() - 10, 10);
  ASSERT_TRUE(d.Next(m));
  EXPECT_EQ(m.seq, 9);
  EXPECT_EQ(m.payload, payload);
}

// The library's reader of answers: a peer that puts two stray bytes before
// each answer is still heard.
TEST_F(QliTest, StrayBytesBeforeAnAnswerDoNotHoldItUp) {
  int port = 0;
  const int listener = ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  std::thread peer([&] {
    const int c = ::accept(listener, nullptr, nullptr);
    qli_wire::Decoder d(qli_wire::kRequest);
    qli_wire::Message m;
    std::uint8_t buf[4096];
    for (int answered = 0; answered < 3;) {
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      d.Feed(buf, static_cast<std::size_t>(n));
      while (d.Next(m)) {
        Bytes own(m.payload.begin(), m.payload.begin() + 16);
        own[0] = 0x00;
        Bytes wire = {qli_wire::kAnswer, 0x99};
        const auto f = qli_wire::Encode(qli_wire::kAnswer, m.seq, own.data(), own.size());
        wire.insert(wire.end(), f.begin(), f.end());
        ASSERT_EQ(::write(c, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
        ++answered;
      }
    }
    ::close(c);
  });
  const std::string text = "ETHER 127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(Connect(text.c_str()), kQliConnected);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Exchange(SysConditionRead()), kQliAnswered);
  }
  peer.join();
  ::close(listener);
}

}  // namespace
