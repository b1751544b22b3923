// The safety loader's channel with two tools of one user, each a headless
// motiq with its own amplifier (a v9amp process), as processes: the tool
// that serves the channel is the only one that starts the loader, a loader
// reaches only the amplifier of its own tool, the second tool takes the
// channel over when the first ends, and logins, changes and stores through
// the plug-ins' pipes land on the right amplifier every time (read from the
// emulators themselves, not through a tool). The twenty stores are split
// between two tests, which may run side by side: each store waits out the
// amplifier's three seconds.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "link/amplifier/link_reset.h"
#include "pipe/named_pipe.h"
#include "platform/qli/qli.h"
#include "platform/win/crc16.h"
#include "platform/win/pipe.h"
#include "platform/win/sync.h"
#include "safety/com_sender.h"
#include "shell/wdl_com_server.h"
#include "tests/safety/program_process.h"
#include "tests/safety/safety_fixture.h"
#include "tests/support/v9amp_process.h"

namespace {

constexpr std::uint8_t kSf05 = 5;  // SS1 speed monitoring level, 0-6000 r/min, 3000 at first

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// One tool: an amplifier and a headless motiq pointed at it, in a program
// folder of its own, running `script`.
struct Tool {
  std::unique_ptr<v9test::V9ampProcess> amp;
  std::unique_ptr<ProgramProcess> motiq;
  int pid() const { return motiq ? static_cast<int>(motiq->Pid()) : 0; }
};

class SafetyChannelTest : public SafetyTest {
 protected:
  void SetUp() override {
    SafetyTest::SetUp();
    env_ = {"HOME=" + root_.string(), "PATH=/usr/bin:/bin", "V9_RUNTIME_DIR=" + runtime_.string(),
            "ALLUSERSPROFILE=" + (root_ / "all").string(), "LANG=C.UTF-8"};
    // The safety loader's program folder, as the build lays it out.
    const fs::path bin = v9test::BinDir();
    fs::create_directories(root_ / "loader/RSC");
    fs::copy_file(bin / "Wardlok", root_ / "loader/Wardlok");
    for (const char* f : {"RSC/WDL0411.DLL", "RSC/V9_SFP000411.tbl", "RSC/V9_SFV0411.tbl", "RSC/LangIdSheet.ini",
                          "RSC/user.ini"})
      fs::copy_file(bin / f, root_ / "loader" / f);
  }
  void TearDown() override {
    tools_.clear();
    ::unsetenv("V9_QLI_TARGET");
    SafetyTest::TearDown();
  }

  Tool& StartTool(const std::string& name, const std::string& script) {
    Tool& tool = tools_.emplace_back();
    tool.amp = std::make_unique<v9test::V9ampProcess>();
    const fs::path bin = v9test::BinDir();
    const fs::path folder = root_ / name;
    fs::create_directories(folder / "RSC");
    for (const char* m : {"mqd90411.DLL", "Oth90411.DLL", "prd90411.DLL", "LangIdSheet.ini"})
      fs::copy_file(bin / "RSC" / m, folder / "RSC" / m);
    fs::copy_file(fs::path(v9test::SourceDir()) / "resources/lang/user.ini", folder / "RSC/user.ini");
    fs::copy_file(bin / "REGISTRY.INI", folder / "REGISTRY.INI");
    fs::copy_file(bin / "Wardlok", folder / "Wardlok");  // so that its command is there
    Write(name + "/script.txt", script);
    std::vector<std::string> env = env_;
    env.push_back("V9_QLI_TARGET=" + tool.amp->target());
    tool.motiq = std::make_unique<ProgramProcess>(
        (bin / "motiq").string(),
        std::vector<std::string>{"--headless", "--program-folder", folder.string(), "--plugin",
                                 (bin / "libV9_Bench.so").string(), "--script", (folder / "script.txt").string()},
        env);
    return tool;
  }

  // The process that serves the channel now (0: none), waiting up to 20 s for `want`.
  static int ChannelServer(int want) {
    int server = 0;
    for (int i = 0; i < 400; ++i) {
      win::NamedPipeClient client;
      server = client.Open(kWdlPipeName) ? client.ServerProcessId() : 0;
      if (server == want) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return server;
  }

  // One exchange with the amplifier at `target` itself, over this process's
  // own link: what the emulator holds, seen past every tool.
  static WDLComReply Direct(const std::string& target, std::uint8_t command, std::uint8_t b, std::uint8_t c,
                            std::uint32_t value) {
    static std::uint8_t sequence = 0;
    WDLComRequest request = WdlMakeRequest(command, sequence, b, c, value);
    sequence = static_cast<std::uint8_t>(sequence + 2);
    const std::uint16_t crc = win::Crc16Modbus(reinterpret_cast<const std::uint8_t*>(&request), 8);
    request.crc[0] = static_cast<std::uint8_t>(crc >> 8);
    request.crc[1] = static_cast<std::uint8_t>(crc & 0xFF);
    ::setenv("V9_QLI_TARGET", target.c_str(), 1);
    CWDLComServer relay;
    relay.SetWait([](std::uint32_t) {});
    const WDLComReply reply = relay.Relay(request);
    PrdLink_Reset();
    qliExit();
    ::unsetenv("V9_QLI_TARGET");
    return reply;
  }
  static std::uint32_t Holds(const Tool& tool) {
    const WDLComReply reply = Direct(tool.amp->target(), kWdlRead, 1, kSf05, 0);
    EXPECT_EQ(WdlLinkStatus(reply), kWdlAnswered);
    EXPECT_EQ(reply.answer[kWdlAnswerStatus] & kWdlAnswerRefused, 0);
    return WdlAnswerValue(reply);
  }
  static void Store(const Tool& tool, std::uint32_t value) {
    for (const auto& [command, b, c, v] : {std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::uint32_t>{
                                               kWdlWrite, kWdlArgPassword, 0, 0x0000},
                                           {kWdlWrite, kWdlArgParameter, kSf05, value},
                                           {kWdlStore, 0, 0, 0}}) {
      const WDLComReply reply = Direct(tool.amp->target(), command, b, c, v);
      ASSERT_EQ(WdlLinkStatus(reply), kWdlAnswered);
      ASSERT_EQ(reply.answer[kWdlAnswerStatus] & kWdlAnswerRefused, 0);
    }
  }

  // The safety loader's round through the pipe: login, change (write and
  // read back), save (store and read again).
  static void Round(CWDLComSender& sender, std::uint32_t value) {
    std::uint32_t seen = 0;
    ASSERT_EQ(sender.SendPassword(0), kWdlOk);
    ASSERT_EQ(sender.Exchange(kWdlWrite, kWdlArgParameter, kSf05, value), kWdlOk);
    ASSERT_EQ(sender.Exchange(kWdlReadBack, 1, kSf05, 0, &seen), kWdlOk);
    EXPECT_EQ(seen, value);
    ASSERT_EQ(sender.Exchange(kWdlStore, 0, 0, 0), kWdlOk);
    ASSERT_EQ(sender.Exchange(kWdlRead, 1, kSf05, 0, &seen), kWdlOk);
    EXPECT_EQ(seen, value);
  }
  // Ten rounds through `sender`, each landing on the amplifier of `own`
  // (values from `base` on) while that of `other` keeps holding `untouched`.
  static void RoundsLandOn(CWDLComSender& sender, const Tool& own, std::uint32_t base, const Tool& other,
                           std::uint32_t untouched) {
    for (std::uint32_t i = 1; i <= 10; ++i) {
      SCOPED_TRACE(i);
      const std::uint32_t value = base + 10 * i;
      ASSERT_NO_FATAL_FAILURE(Round(sender, value));
      EXPECT_EQ(Holds(own), value);
      EXPECT_EQ(Holds(other), untouched);
    }
  }
  // A loader that may not reach the channel's server: nothing of a round goes out.
  static void RoundRefused(CWDLComSender& sender) {
    sender.SetWait([](std::uint32_t) { ADD_FAILURE() << "the loader tried the other tool's pipe again"; });
    EXPECT_EQ(sender.SendPassword(0), kWdlNoPipe);
    EXPECT_EQ(sender.Exchange(kWdlWrite, kWdlArgParameter, kSf05, 1234), kWdlNoPipe);
    EXPECT_EQ(sender.Exchange(kWdlStore, 0, 0, 0), kWdlNoPipe);
  }

  // A safety loader process started for `tool` (0: none named).
  std::unique_ptr<ProgramProcess> Loader(int tool) {
    std::vector<std::string> env = env_;
    if (tool) env.push_back(std::string(kWdlToolVariable) + "=" + std::to_string(tool));
    return std::make_unique<ProgramProcess>((root_ / "loader/Wardlok").string(), std::vector<std::string>{}, env);
  }

  std::vector<std::string> env_;
  std::deque<Tool> tools_;  // references to its tools stay valid
};

// The fault: with two tools of one user, the loader started from the second
// talked through the first tool to the first tool's amplifier, and the first
// tool would not close for it. Now the second tool says that it does not
// serve the channel, a loader of the second reaches nothing, and every store
// through the first lands on the first amplifier alone.
TEST_F(SafetyChannelTest, WhileOneToolServesTheChannelItsStoresLandOnItsAmplifierAndTheOtherToolsLoaderReachesNothing) {
  Tool& first = StartTool("first", "wait 600000\n");
  ASSERT_FALSE(first.amp->target().empty());
  ASSERT_EQ(ChannelServer(first.pid()), first.pid()) << first.motiq->Output();
  ASSERT_NO_FATAL_FAILURE(Store(first, 2800));
  Tool& second = StartTool("second", "command 32817\necho asked\nwait 600000\n");
  ASSERT_FALSE(second.amp->target().empty());

  // The second tool does not serve the channel: it says so and starts no loader.
  ASSERT_TRUE(second.motiq->WaitForLine("asked")) << second.motiq->Output();
  EXPECT_NE(second.motiq->Output().find(Utf8(u8"安全ローダの通信は他のServobench for Vantor Servo Systemが使用中です。")),
            std::string::npos)
      << second.motiq->Output();
  EXPECT_FALSE(win::NamedMutex::Exists("Global\\WDLAppMutex"));
  EXPECT_EQ(ChannelServer(first.pid()), first.pid());

  // A loader of the second tool ends after its message, the first amplifier untouched.
  CWDLComSender of_second;
  of_second.BindToTool(second.pid());
  RoundRefused(of_second);
  {
    const auto loader = Loader(second.pid());
    EXPECT_EQ(loader->Wait(), 0);
    EXPECT_NE(loader->Output().find(Utf8(u8"box 0030 通信異常を検知しました。")), std::string::npos)
        << loader->Output();
    EXPECT_EQ(loader->Output().find("state 1"), std::string::npos) << loader->Output();
  }
  EXPECT_EQ(Holds(first), 2800u);
  EXPECT_EQ(Holds(second), 3000u);

  CWDLComSender of_first;
  of_first.BindToTool(first.pid());
  RoundsLandOn(of_first, first, 1000, second, 3000);
}

// The fault: once the first tool had gone, the second never served the
// channel, and the loader of the first would have reached whichever tool
// served it next. Now the second takes the channel over, the first tool's
// loader reaches nothing, and every store through the second lands on the
// second amplifier alone.
TEST_F(SafetyChannelTest, TheSecondToolTakesTheChannelOverAndItsStoresLandOnItsAmplifierAlone) {
  Tool& first = StartTool("first", "wait 600000\n");
  ASSERT_FALSE(first.amp->target().empty());
  const int first_pid = first.pid();
  ASSERT_EQ(ChannelServer(first_pid), first_pid) << first.motiq->Output();
  ASSERT_NO_FATAL_FAILURE(Store(first, 2800));
  Tool& second = StartTool("second", "wait 600000\n");
  ASSERT_FALSE(second.amp->target().empty());
  CWDLComSender of_first;
  of_first.BindToTool(first_pid);
  std::uint32_t seen = 0;
  ASSERT_EQ(of_first.Exchange(kWdlRead, 1, kSf05, 0, &seen), kWdlOk);
  EXPECT_EQ(seen, 2800u);

  first.motiq->Signal(SIGTERM);
  EXPECT_EQ(first.motiq->Wait(), 0);
  ASSERT_EQ(ChannelServer(second.pid()), second.pid()) << second.motiq->Output();
  RoundRefused(of_first);
  {
    const auto orphan = Loader(first_pid);
    EXPECT_EQ(orphan->Wait(), 0);
    EXPECT_NE(orphan->Output().find(Utf8(u8"box 0030 通信異常を検知しました。")), std::string::npos)
        << orphan->Output();
  }
  EXPECT_EQ(Holds(second), 3000u);

  // The second tool's own loader reads its amplifier.
  {
    const auto own = Loader(second.pid());
    EXPECT_TRUE(own->WaitForLine("state 1")) << own->Output();
    EXPECT_EQ(own->Output().find("box "), std::string::npos) << own->Output();
  }
  CWDLComSender of_second;
  of_second.BindToTool(second.pid());
  RoundsLandOn(of_second, second, 4000, first, 2800);
}

}  // namespace
