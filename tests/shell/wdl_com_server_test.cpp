// The safety loader's pipe server through a real pipe client, relaying to the
// in-process emulated amplifier over the real link.
#include "shell/wdl_com_server.h"

#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "emulator/amplifier.h"
#include "emulator/faults.h"
#include "link/amplifier/link_reset.h"
#include "platform/qli/qli.h"
#include "platform/win/crc16.h"
#include "tests/shell/shell_fixture.h"

namespace {

WDLComRequest Request(std::uint8_t command, std::uint8_t sequence, std::uint8_t b, std::uint8_t c, std::uint32_t value) {
  WDLComRequest r{command, sequence, b, c, {}, {}};
  for (int i = 0; i < 4; ++i) r.value[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  const std::uint16_t crc = win::Crc16Modbus(reinterpret_cast<const std::uint8_t*>(&r), 8);
  r.crc[0] = static_cast<std::uint8_t>(crc >> 8);
  r.crc[1] = static_cast<std::uint8_t>(crc & 0xFF);
  return r;
}

std::uint32_t Status(const WDLComReply& r) {
  return r.status[0] | (r.status[1] << 8) | (r.status[2] << 16) | (static_cast<std::uint32_t>(r.status[3]) << 24);
}

std::uint32_t Value(const WDLComReply& r) {
  return (static_cast<std::uint32_t>(r.answer[6]) << 24) | (r.answer[7] << 16) | (r.answer[8] << 8) | r.answer[9];
}

bool AnswerCrcHolds(const WDLComReply& r) {
  const std::uint16_t crc = win::Crc16Modbus(r.answer + 2, 8);
  return r.answer[10] == (crc >> 8) && r.answer[11] == (crc & 0xFF);
}

// One exchange as the safety loader makes it: a connection, a request, a reply.
bool Exchange(const WDLComRequest& request, WDLComReply& reply) {
  win::NamedPipeClient client;
  std::size_t n = 0;
  return client.Open(kWdlPipeName) && client.Write(&request, sizeof request) && client.ReadFull(&reply, sizeof reply, &n);
}

class WdlServerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    config_ = root_ / "home-config";
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    ::unsetenv("V9_QLI_TARGET");
    PrdLink_Reset();
    Amp().Reset();
    server_.SetWait([this](std::uint32_t ms) {
      std::lock_guard<std::mutex> lock(waits_mutex_);
      waits_.push_back(ms);
    });
  }
  void TearDown() override {
    server_.Stop();
    server_.CloseLog();
    PrdLink_Reset();
    qliExit();
    Amp().Reset();
    ::unsetenv("XDG_CONFIG_HOME");
    ShellTest::TearDown();
  }
  static emu::Amplifier& Amp() { return emu::InProcessAmplifier(); }
  std::vector<std::uint32_t> TakeWaits() {
    std::lock_guard<std::mutex> lock(waits_mutex_);
    return std::exchange(waits_, {});
  }

  fs::path config_;
  CWDLComServer server_;
  std::mutex waits_mutex_;
  std::vector<std::uint32_t> waits_;
};

TEST_F(WdlServerTest, RepliesWithTheAmplifiersAnswerOrTheLinksFailure) {
  Amp().UpdateState([](emu::AmpState& s) { s.safety.stored[4] = 0x01020304; });
  ASSERT_TRUE(server_.Start(nullptr));
  WDLComReply reply{};

  // Answered: the amplifier's status, sequence + 1, the value and its CRC.
  ASSERT_TRUE(Exchange(Request(kWdlRead, 7, 1, 4, 0), reply));
  EXPECT_EQ(Status(reply), kWdlAnswered);
  EXPECT_EQ(reply.answer[2], 0);
  EXPECT_EQ(reply.answer[3], 8);
  EXPECT_EQ(Value(reply), 0x01020304u);
  EXPECT_TRUE(AnswerCrcHolds(reply));

  // A request the amplifier refuses (a wrong CRC) is still answered.
  WDLComRequest bad = Request(kWdlRead, 9, 1, 4, 0);
  bad.crc[0] ^= 0xFF;
  ASSERT_TRUE(Exchange(bad, reply));
  EXPECT_EQ(Status(reply), kWdlAnswered);
  EXPECT_NE(reply.answer[2] & 0x80, 0);
  EXPECT_EQ(reply.answer[3], 10);

  const WDLComReply zeros{};
  struct Case {
    const char* fault;
    std::uint32_t status;
  };
  // The write unanswered: 1; the read unanswered after the write: 2. Either
  // way the 12 answer bytes are zero, and the thread keeps serving.
  for (const Case& c : {Case{"no-answer", kWdlNotWritten}, Case{"no-answer@1", kWdlNotRead}}) {
    SCOPED_TRACE(c.fault);
    Amp().SetFault(*emu::ParseFault(c.fault));
    ASSERT_TRUE(Exchange(Request(kWdlRead, 1, 1, 4, 0), reply));
    EXPECT_EQ(Status(reply), c.status);
    EXPECT_EQ(std::memcmp(reply.answer, zeros.answer, sizeof zeros.answer), 0);
    Amp().SetFault(emu::Fault{});
  }
  ASSERT_TRUE(Exchange(Request(kWdlRead, 3, 1, 4, 0), reply));
  EXPECT_EQ(Status(reply), kWdlAnswered);
  EXPECT_EQ(Value(reply), 0x01020304u);
  EXPECT_TRUE(server_.Running());
}

TEST_F(WdlServerTest, WaitsWhileTheAmplifierWorksLongestForAStore) {
  ASSERT_TRUE(server_.Start(nullptr));
  WDLComReply reply{};
  struct Case {
    WDLComRequest request;
    std::vector<std::uint32_t> waits;
  };
  const std::vector<Case> cases = {
      {Request(kWdlRead, 0, 1, 4, 0), {30, 20}},
      {Request(kWdlWrite, 2, 0, 0, 0x0000), {30, 20}},                 // login
      {Request(kWdlWrite, 4, 100, 0, 1), {30, 20, 200}},               // maintenance
      {Request(kWdlStore, 6, 0, 0, 0), {30, 20, 3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.command);
    ASSERT_TRUE(Exchange(c.request, reply));
    EXPECT_EQ(Status(reply), kWdlAnswered);
    EXPECT_EQ(TakeWaits(), c.waits);
  }
}

TEST_F(WdlServerTest, AClientThatLeavesEarlyIsDroppedAndTheNextOneServed) {
  ASSERT_TRUE(server_.Start(nullptr));
  for (std::size_t sent : {0u, 3u}) {
    win::NamedPipeClient early;
    ASSERT_TRUE(early.Open(kWdlPipeName));
    const WDLComRequest r = Request(kWdlRead, 0, 1, 4, 0);
    if (sent) {
      ASSERT_TRUE(early.Write(&r, sent));
    }
  }
  WDLComReply reply{};
  ASSERT_TRUE(Exchange(Request(kWdlRead, 5, 1, 4, 0), reply));
  EXPECT_EQ(Status(reply), kWdlAnswered);
  EXPECT_EQ(reply.answer[3], 6);
  EXPECT_EQ(Amp().State().safety.requests, 1u);  // nothing of the early ones reached it
}

// One byte and then nothing: the server once waited for the rest for ever and
// every other client went unanswered. The request is read within the pipe's
// default time-out; then the stalled client is dropped and the next served.
TEST_F(WdlServerTest, AStalledClientIsDroppedAndTheClientWaitingBehindItIsServed) {
  ASSERT_TRUE(server_.Start(nullptr));
  win::NamedPipeClient stalled;
  ASSERT_TRUE(stalled.Open(kWdlPipeName));
  const WDLComRequest r = Request(kWdlRead, 0, 1, 4, 0);
  ASSERT_TRUE(stalled.Write(&r, 1));
  auto good = std::async(std::launch::async, [] {
    WDLComReply reply{};
    const bool ok = Exchange(Request(kWdlRead, 5, 1, 4, 0), reply);
    return ok && Status(reply) == kWdlAnswered && reply.answer[3] == 6;
  });
  const bool in_time = good.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(in_time) << "the stalled client held the server";
  stalled.Close();  // lets a server that still waits for it go on, so that the test ends
  EXPECT_TRUE(good.get());
  EXPECT_EQ(Amp().State().safety.requests, 1u);  // nothing of the stalled one reached it
  EXPECT_TRUE(server_.Running());
}

TEST_F(WdlServerTest, LogsRequestsAndAnswersPasswordsWithFourBytesInTheUsersOwnFile) {
  Write("Motiq.INI", "[SafetyWardlok]\nCommunicationLog=1\n");
  // Whatever lay at the log's place is replaced, a link never followed.
  fs::create_directories(config_ / "Temp");
  const fs::path elsewhere = root_ / "elsewhere.txt";
  std::ofstream(elsewhere) << "keep";
  fs::create_symlink(elsewhere, WdlLogPath());
  ASSERT_TRUE(server_.Start(nullptr));
  WDLComReply reply{};
  ASSERT_TRUE(Exchange(Request(kWdlWrite, 0, 0, 0, 0x0000), reply));  // login
  ASSERT_TRUE(Exchange(Request(kWdlRead, 2, 1, 4, 0), reply));
  server_.Stop();
  server_.CloseLog();

  EXPECT_EQ(Read("elsewhere.txt"), "keep");
  struct stat st {};
  ASSERT_EQ(::lstat(WdlLogPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Each line: the label, then the bytes as two hex digits and a blank.
  std::ifstream in(WdlLogPath());
  std::vector<std::pair<std::string, std::vector<std::string>>> lines;
  for (std::string line; std::getline(in, line);) {
    const std::string label = line.rfind("WriteSendData ", 0) == 0 ? "WriteSendData" : line.substr(0, 13);
    std::vector<std::string> bytes;
    for (std::size_t at = label.size() + 1; at + 3 <= line.size(); at += 3) {
      EXPECT_EQ(line[at + 2], ' ') << line;
      bytes.push_back(line.substr(at, 2));
    }
    lines.emplace_back(label, bytes);
  }
  const WDLComRequest read = Request(kWdlRead, 2, 1, 4, 0);
  char crc[2][3];
  std::snprintf(crc[0], 3, "%02x", read.crc[0]);
  std::snprintf(crc[1], 3, "%02x", read.crc[1]);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].first, "WriteSendData");
  EXPECT_EQ(lines[0].second, (std::vector<std::string>{"03", "00", "00", "00"}));
  EXPECT_EQ(lines[1].first, "Read RecvData");
  ASSERT_EQ(lines[1].second.size(), 4u);
  EXPECT_EQ(lines[1].second[3], "01");  // sequence + 1
  EXPECT_EQ(lines[2].second, (std::vector<std::string>{"01", "02", "01", "04", "00", "00", "00", "00", crc[0], crc[1]}));
  EXPECT_EQ(lines[3].first, "Read RecvData");
  ASSERT_EQ(lines[3].second.size(), 12u);
  EXPECT_EQ(lines[3].second[3], "03");
}

TEST_F(WdlServerTest, NoLogUnlessAskedForAndStopWakesTheWaitingThread) {
  ASSERT_TRUE(server_.Start(nullptr));
  win::NamedPipeClient silent;  // connected, never sends
  ASSERT_TRUE(silent.Open(kWdlPipeName));
  server_.Stop();
  EXPECT_EQ(server_.ExitCode(), 0);
  EXPECT_FALSE(fs::exists(WdlLogPath()));
}

// The fault: a second tool of the same user found the channel taken, gave up
// without a word and never served it, also after the first tool had ended.
// It waits, says that it does not serve, and takes the channel over once it
// is free.
TEST_F(WdlServerTest, AChannelAnotherToolServesIsTakenOverWhenItComesFree) {
  Amp().UpdateState([](emu::AmpState& s) { s.safety.stored[4] = 44; });
  auto other = std::make_unique<win::NamedPipeServer>();
  ASSERT_TRUE(other->Create(kWdlPipeName));
  ASSERT_TRUE(server_.Start(nullptr));
  EXPECT_FALSE(server_.Serving());
  EXPECT_TRUE(server_.Running());
  EXPECT_EQ(server_.StartLoader(root_.string()), CWDLComServer::LoaderStart::kNotServing);
  EXPECT_FALSE(server_.LoaderStarted());
  other.reset();  // the other tool ends
  for (int i = 0; i < 4000 && !server_.Serving(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(server_.Serving());
  WDLComReply reply{};
  ASSERT_TRUE(Exchange(Request(kWdlRead, 1, 1, 4, 0), reply));
  EXPECT_EQ(Status(reply), kWdlAnswered);
  EXPECT_EQ(Value(reply), 44u);
  server_.Stop();
  EXPECT_EQ(server_.ExitCode(), 0);
  EXPECT_FALSE(server_.Serving());
}

TEST_F(WdlServerTest, StopEndsTheWaitForTheChannel) {
  win::NamedPipeServer other;
  ASSERT_TRUE(other.Create(kWdlPipeName));
  ASSERT_TRUE(server_.Start(nullptr));
  server_.Stop();
  EXPECT_EQ(server_.ExitCode(), 0);
  EXPECT_FALSE(server_.Serving());
}

TEST_F(WdlServerTest, APipeThatCannotBeMadeEndsTheThread) {
  // A runtime folder others may write into holds no pipe.
  ASSERT_EQ(::chmod(runtime_.c_str(), 0777), 0);
  ASSERT_TRUE(server_.Start(nullptr));
  for (int i = 0; i < 12000 && server_.ExitCode() < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::chmod(runtime_.c_str(), 0700);
  EXPECT_EQ(server_.ExitCode(), 1);
  EXPECT_FALSE(server_.Serving());
  server_.Stop();  // a thread that ended by itself is only joined
}

// The loader started by the serving tool is told which tool it belongs to.
TEST_F(WdlServerTest, TheLoaderItStartsIsToldWhichToolItBelongsTo) {
  Write("Wardlok", "#!/bin/sh\necho \"$V9_WDL_TOOL\" > tool.txt\n");
  fs::permissions(root_ / "Wardlok", fs::perms::owner_all);
  ASSERT_TRUE(server_.Start(nullptr));
  ASSERT_TRUE(server_.Serving());
  ASSERT_EQ(server_.StartLoader(root_.string()), CWDLComServer::LoaderStart::kStarted);
  EXPECT_TRUE(server_.LoaderStarted());
  std::string tool;
  for (int i = 0; i < 4000 && (tool = Read("tool.txt")).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(tool, std::to_string(::getpid()) + "\n");
  fs::remove(root_ / "Wardlok");
  EXPECT_EQ(server_.StartLoader(root_.string()), CWDLComServer::LoaderStart::kNotStarted);
}

}  // namespace
