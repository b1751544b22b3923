// The pipe client and its CRC-16: the request's bytes, the reply check's
// order, the sequence, the tries, the read limit, the peer check, and the
// login through the plug-in's real relay to the emulated amplifier.
#include "safety/com_sender.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "emulator/amplifier.h"
#include "link/amplifier/link_reset.h"
#include "platform/qli/qli.h"
#include "platform/win/crc16.h"
#include "platform/win/pipe.h"
#include "shell/wdl_com_server.h"
#include "tests/safety/safety_fixture.h"

namespace {

using Reply = std::array<std::uint8_t, 16>;

// A reply as the relay gives it, byte by byte: link status, the amplifier's
// status byte, the sequence answer, the value and the CRC of bytes 6-13.
Reply MakeReply(std::uint32_t link, std::uint8_t status, std::uint8_t seq, std::uint32_t value) {
  Reply r{};
  for (int i = 0; i < 4; ++i) r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(link >> (8 * i));
  r[6] = status;
  r[7] = seq;
  for (int i = 0; i < 4; ++i) r[static_cast<std::size_t>(10 + i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  const std::uint16_t crc = win::Crc16Modbus(r.data() + 6, 8);
  r[14] = static_cast<std::uint8_t>(crc >> 8);
  r[15] = static_cast<std::uint8_t>(crc & 0xFF);
  return r;
}

// The same bytes as the shared record.
WDLComReply AsRecord(const Reply& bytes) {
  WDLComReply r{};
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

TEST(SafetyCrc16, TheCheckValueOnThePipeAndInAFile) {
  const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  CCrc16 crc;
  const std::uint16_t result = *crc.Compute(digits, 0, sizeof digits);
  EXPECT_EQ(crc.Register(), 0xFFFF);  // reset after Compute
  // The result is the register 0x4B37 with its bytes swapped: as a
  // little-endian word it reads 4B 37, as the pipe carries it.
  EXPECT_EQ(result, 0x374B);
  std::uint8_t pipe[2], file[2];
  PutCrcHighFirst(0x4B37, pipe);
  PutCrcLowFirst(0x4B37, file);
  EXPECT_EQ(pipe[0], 0x4B);
  EXPECT_EQ(pipe[1], 0x37);
  EXPECT_EQ(file[0], 0x37);
  EXPECT_EQ(file[1], 0x4B);
  // In pieces, and from a stream, the same.
  EXPECT_EQ(crc.Add(digits, 0, 4), 4u);
  crc.UpdateAndFinish(digits, 4, 5);
  EXPECT_EQ(*crc.GetResult(), 0x374B);
  EXPECT_EQ(crc.Register(), 0x4B37);
  crc.Reset();
  std::istringstream in(std::string(20000, 'x') + "123456789");
  const std::uint16_t streamed = *crc.ComputeStream(in);
  const std::string all = std::string(20000, 'x') + "123456789";
  const std::uint16_t reg = win::Crc16Modbus(reinterpret_cast<const std::uint8_t*>(all.data()), all.size());
  EXPECT_EQ(streamed, static_cast<std::uint16_t>((reg >> 8) | (reg << 8)));
  EXPECT_EQ(crc.GetWidth(), 16);
}

TEST(SafetySender, TheReadRequestForParameter4AtSequence0ByteForByte) {
  CWDLComSender sender;
  WDLComRequest request = sender.BuildRequest(kWdlRead, 1, 4, 0);
  const std::uint8_t expect[10] = {0x01, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0xD6, 0x71};
  EXPECT_EQ(std::memcmp(&request, expect, 10), 0);
  sender.sequence = 9;
  request = sender.BuildRequest(kWdlWrite, 0, 0, 0x00001234);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&request);
  EXPECT_EQ(bytes[1], 9);
  EXPECT_EQ(bytes[6], 0x12);
  EXPECT_EQ(bytes[7], 0x34);
}

TEST(SafetySender, TheReplyCheckRunsInItsOrder) {
  struct Case {
    const char* name;
    Reply reply;
    int before;
    int after;
  };
  Reply bad_crc = MakeReply(0, 0, 1, 5);
  bad_crc[15] ^= 1;
  Reply link_and_crc = MakeReply(1, 0x80, 9, 5);
  link_and_crc[14] ^= 1;
  Reply seq_and_crc = MakeReply(0, 0x80, 2, 5);
  seq_and_crc[14] ^= 1;
  const std::vector<Case> cases = {
      {"answered", MakeReply(0, 0, 1, 5), 0, 0},
      {"a failed link before everything", link_and_crc, 0, 3},
      {"a wrong sequence before the CRC", seq_and_crc, 0, 4},
      {"a wrong CRC", bad_crc, 0, 5},
      {"refused", MakeReply(0, 0x80, 1, 5), 0, 6},
      {"a status byte without bit 7 is no refusal", MakeReply(0, 0x7F, 1, 5), 0, 0},
      {"a code already set stays", MakeReply(1, 0, 1, 5), 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWDLComSender sender;
    sender.sequence = 1;  // as SendCommand leaves it after sending counter 0
    int code = c.before;
    sender.CheckReply(AsRecord(c.reply), code);
    EXPECT_EQ(code, c.after);
  }
  EXPECT_EQ(WdlAnswerValue(AsRecord(MakeReply(0, 0, 1, 0x01020304))), 0x01020304u);
}

class SafetyPipeTest : public SafetyTest {
 protected:
  void TearDown() override {
    stop_ = true;
    server_.Cancel();
    if (thread_.joinable()) thread_.join();
    SafetyTest::TearDown();
  }
  // A server of this process that answers each request with the sequence
  // plus one and the request's value, or reads it and never answers.
  void Serve(bool answer) {
    ASSERT_TRUE(server_.Create(kWdlPipeName));
    thread_ = std::thread([this, answer] {
      while (!stop_ && server_.Connect()) {
        std::uint8_t q[10];
        std::size_t n = 0;
        if (!server_.ReadFull(q, sizeof q, &n)) continue;
        {
          std::lock_guard lock(mutex_);
          requests_.emplace_back(q, q + 10);
        }
        if (!answer) {
          while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        const std::uint32_t v = (q[4] << 24) | (q[5] << 16) | (q[6] << 8) | q[7];
        const Reply r = MakeReply(0, 0, static_cast<std::uint8_t>(q[1] + 1), v);
        server_.Write(r.data(), r.size());
        server_.Disconnect();
      }
    });
  }
  std::size_t Requests() {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }

  win::NamedPipeServer server_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> requests_;
};

TEST_F(SafetyPipeTest, NoServerGivesOneAfterFiveTriesAndLeavesTheSequence) {
  CWDLComSender sender;
  std::vector<std::uint32_t> waits;
  sender.SetWait([&](std::uint32_t ms) { waits.push_back(ms); });
  sender.sequence = 7;
  WDLComReply reply{};
  EXPECT_EQ(sender.SendCommand(kWdlRead, 1, 4, 0, reply), kWdlNoPipe);
  EXPECT_EQ(waits, (std::vector<std::uint32_t>(5, 1000)));
  EXPECT_EQ(sender.sequence, 7);
  EXPECT_EQ(sender.SendPassword(1234), kWdlNoPipe);
  EXPECT_EQ(sender.sequence, 8);  // only the caller's step
}

TEST_F(SafetyPipeTest, EachExchangeMovesTheSequenceByTwoAndItWrapsAfter128) {
  Serve(true);
  CWDLComSender sender;
  for (int i = 0; i < 128; ++i) ASSERT_EQ(sender.Exchange(kWdlRead, 1, static_cast<std::uint8_t>(i % 20 + 1), 0), 0) << i;
  EXPECT_EQ(sender.sequence, 0);
  ASSERT_EQ(Requests(), 128u);
  std::lock_guard lock(mutex_);
  EXPECT_EQ(requests_[127][1], 254);  // its answer 255, then the wrap
}

TEST_F(SafetyPipeTest, AServerThatNeverAnswersIsAFailedReadNotAHang) {
  Serve(false);
  CWDLComSender sender;
  EXPECT_EQ(CWDLComSender::kReplyLimitMs, 15000);
  sender.SetReplyLimit(50);
  WDLComReply reply{};
  EXPECT_EQ(sender.SendCommand(kWdlStore, 0, 0, 0, reply), kWdlPipeFailed);
  EXPECT_EQ(sender.sequence, 1);
  EXPECT_EQ(Requests(), 1u);
}

// The fault: a loader talked to whichever tool served the channel, so that
// after its own tool had gone it wrote to another tool's amplifier. It talks
// to the tool that started it (or the first it reached) alone: another
// server gets nothing, and the loader fails at once instead of trying again.
TEST_F(SafetyPipeTest, AServerOfAnotherToolIsRefusedAtOnceAndGetsNothing) {
  Serve(true);
  const int here = static_cast<int>(::getpid());
  CWDLComSender first;
  EXPECT_EQ(first.BoundTool(), 0);
  EXPECT_EQ(first.Exchange(kWdlRead, 1, 4, 0), kWdlOk);
  EXPECT_EQ(first.BoundTool(), here);  // the first tool it reached
  CWDLComSender other;
  std::vector<std::uint32_t> waits;
  other.SetWait([&](std::uint32_t ms) { waits.push_back(ms); });
  other.BindToTool(here + 1);
  EXPECT_EQ(other.SendPassword(1234), kWdlNoPipe);
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(Requests(), 1u);
}

// The fault: a variable that was not a plain process id ("abc", "-5", "0",
// this tool's own id with more after it) was taken for a loader started by
// hand, which talks to the first tool it reaches. Only a tool writes it, as
// a plain id: anything else reaches no tool, at once and with nothing
// written, as the id of another tool does.
TEST_F(SafetyPipeTest, ALoaderReachesTheToolItsEnvironmentNamesAndAMalformedNameReachesNone) {
  Serve(true);
  const std::string here = std::to_string(::getpid());
  struct Case {
    std::string text;
    bool reaches;
    bool set = true;
  };
  const Case cases[] = {
      {here, true},          {"", true},           {"", true, false},       {"abc", false},
      {"-5", false},         {"0", false},         {here + "x", false},     {here + " ", false},
      {" " + here, false},   {"+" + here, false},  {"99999999999", false},  {here + "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set ? "\"" + c.text + "\"" : "unset");
    if (c.set)
      ::setenv(kWdlToolVariable, c.text.c_str(), 1);
    else
      ::unsetenv(kWdlToolVariable);
    CWDLComSender sender;
    std::vector<std::uint32_t> waits;
    sender.SetWait([&](std::uint32_t ms) { waits.push_back(ms); });
    const std::size_t before = Requests();
    EXPECT_EQ(sender.Exchange(kWdlRead, 1, 4, 0), c.reaches ? kWdlOk : kWdlNoPipe);
    EXPECT_EQ(Requests() - before, c.reaches ? 1u : 0u);
    EXPECT_TRUE(waits.empty());
  }
  ::unsetenv(kWdlToolVariable);
}

TEST(SafetySender, TheToolThatStartedTheLoaderIsTakenFromTheEnvironment) {
  struct Case {
    const char* text;
    int tool;
  };
  for (const Case& c : {Case{"4321", 4321}, Case{"", 0}, Case{"12x", kWdlNoTool}, Case{"-5", kWdlNoTool},
                        Case{"0", kWdlNoTool}, Case{"99999999999", kWdlNoTool}}) {
    SCOPED_TRACE(c.text);
    ::setenv(kWdlToolVariable, c.text, 1);
    EXPECT_EQ(CWDLComSender().BoundTool(), c.tool);
  }
  ::unsetenv(kWdlToolVariable);
  EXPECT_EQ(CWDLComSender().BoundTool(), 0);
}

// The guard of the form: what it refuses is not sent.
bool RefuseWrites(void* context, CWDLComSender*, std::uint8_t command, std::uint8_t b, std::uint8_t) {
  ++*static_cast<int*>(context);
  return !(command == kWdlWrite && b == kWdlArgParameter);
}

TEST_F(SafetyPipeTest, TheGuardDecidesBeforeAnythingIsSent) {
  Serve(true);
  CWDLComSender sender;
  int asked = 0;
  sender.callbackContext = &asked;
  sender.callback = &RefuseWrites;
  WDLComReply reply{};
  EXPECT_EQ(sender.SendCommand(kWdlWrite, kWdlArgParameter, 4, 1, reply), kWdlGuardRefused);
  EXPECT_EQ(Requests(), 0u);
  EXPECT_EQ(sender.sequence, 0);
  EXPECT_EQ(sender.SendCommand(kWdlRead, 1, 4, 0, reply), kWdlOk);
  EXPECT_EQ(Requests(), 1u);
  EXPECT_EQ(asked, 2);
}

TEST_F(SafetyPipeTest, AServerRunAsAnotherUserIsRefusedBeforeAnythingIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the server as another user";
  constexpr uid_t kNobody = 65534;
  const std::string path = win::NamedPipePath(kWdlPipeName);
  ASSERT_FALSE(path.empty());
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Bound where the plug-in's pipe lies, listening as another user: its
    // peer credentials are those of the listen.
    ::close(report[0]);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0 ||
        ::listen(fd, 8) != 0)
      ::_exit(2);
    (void)!::write(report[1], "L", 1);
    std::size_t total = 0;
    for (int i = 0; i < 5; ++i) {
      const int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) break;
      char buf[16];
      ssize_t n;
      while ((n = ::recv(c, buf, sizeof buf, 0)) > 0) total += static_cast<std::size_t>(n);
      ::close(c);
    }
    const char got = total == 0 ? '0' : 'X';
    (void)!::write(report[1], &got, 1);
    ::_exit(0);
  }
  ::close(report[1]);
  char ready = 0;
  ASSERT_EQ(::read(report[0], &ready, 1), 1);
  ASSERT_EQ(ready, 'L');
  CWDLComSender sender;
  sender.SetWait([](std::uint32_t) {});
  EXPECT_EQ(sender.SendPassword(1234), kWdlNoPipe);
  char got = 0;
  EXPECT_EQ(::read(report[0], &got, 1), 1);
  EXPECT_EQ(got, '0');  // five connections, not a byte received
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::unlink(path.c_str());
}

// The plug-in's relay in this process, to the emulated amplifier over the real link.
class ComSenderRelayTest : public SafetyTest {
 protected:
  void SetUp() override {
    SafetyTest::SetUp();
    ::unsetenv("V9_QLI_TARGET");
    PrdLink_Reset();
    emu::InProcessAmplifier().Reset();
    server_.SetWait([](std::uint32_t) {});
    ASSERT_TRUE(server_.Start(nullptr));
  }
  void TearDown() override {
    server_.Stop();
    PrdLink_Reset();
    qliExit();
    emu::InProcessAmplifier().Reset();
    SafetyTest::TearDown();
  }
  CWDLComServer server_;
};

TEST_F(ComSenderRelayTest, TheLoginSendsTheDigitsAsBcdAndAReadGivesTheValue) {
  emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) {
    s.safety.password = 0x1234;
    s.safety.stored[4] = 7;
  });
  CWDLComSender sender;
  EXPECT_EQ(sender.SendPassword(1111), kWdlRefused);
  EXPECT_EQ(sender.sequence, 2);
  EXPECT_EQ(sender.SendPassword(1234), kWdlOk);
  EXPECT_TRUE(emu::InProcessAmplifier().State().safety.logged_in);
  std::uint32_t value = 0;
  EXPECT_EQ(sender.Exchange(kWdlRead, 1, 4, 0, &value), kWdlOk);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(sender.sequence, 6);
}

// The emulated amplifier takes the installed table's parameters: their
// initial values, their ranges (a BCD row only BCD digits), no other number.
TEST_F(ComSenderRelayTest, TheEmulatorsStoreTakesTheTablesNumbersAndRefusesValuesOutsideTheirRanges) {
  fs::copy_file(fs::path(v9test::BinDir()) / "RSC/V9_SFP000411.tbl", root_ / "RSC/V9_SFP000411.tbl");
  emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) { s.safety.password = 0x1234; });
  CWDLComSender sender;
  std::uint32_t value = 0;
  EXPECT_EQ(sender.Exchange(kWdlRead, 1, 6, 0, &value), kWdlOk);
  EXPECT_EQ(value, 500u);  // SF06 starts at 5.00 s
  EXPECT_EQ(sender.Exchange(kWdlRead, 1, 22, 0, &value), kWdlOk);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(sender.Exchange(kWdlRead, 1, 19, 0), kWdlRefused);  // no SF19 in the table
  ASSERT_EQ(sender.SendPassword(1234), kWdlOk);
  struct Case {
    const char* name;
    std::uint8_t number;
    std::uint32_t value;
    int code;
  };
  const std::vector<Case> cases = {
      {"SF02 at its maximum 10.0", 2, 100, kWdlOk},
      {"SF02 above it", 2, 101, kWdlRefused},
      {"SF20 at its negative minimum", 20, static_cast<std::uint32_t>(-100), kWdlOk},
      {"SF20 below it", 20, static_cast<std::uint32_t>(-101), kWdlRefused},
      {"SF22 as BCD digits", 22, 0x9999, kWdlOk},
      {"SF22 with a digit above nine", 22, 0x12AB, kWdlRefused},
      {"SF22 above four digits", 22, 0x10000, kWdlRefused},
      {"a number the table does not have", 19, 0, kWdlRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sender.Exchange(kWdlWrite, kWdlArgParameter, c.number, c.value), c.code);
  }
  EXPECT_EQ(sender.Exchange(kWdlReadBack, 1, 2, 0, &value), kWdlOk);
  EXPECT_EQ(value, 100u);
}

}  // namespace
