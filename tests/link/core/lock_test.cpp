// Two processes of the system on one link: the command mutex serialises their
// requests, and the lock file alone never lets two of them into an exchange.
//
// The second process is this test program again, started with V9_ONC_CHILD
// naming its part; it does that part before the tests would run and ends.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/server.h"
#include "link/core/debug_log.h"
#include "platform/win/paths.h"
#include "platform/win/time.h"
#include "tests/link/core/link_fixture.h"

extern char** environ;

namespace {

int ConnectChildLink() {
  char config[kQliConfigSize] = "KTUSB 0";
  const std::int32_t time_block[4] = {5000};
  qliInit(1);
  return qliConnectConfig(config, &Onc_Link().handle, time_block);
}

void AppendLine(const char* path, const std::string& line) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (fd < 0) std::_Exit(3);
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::_Exit(3);
  ::close(fd);
}

// Takes the lock file `loops` times without the command mutex and notes its
// entry and exit in `journal`, which must never show two holders at once.
int LockLoop(int loops, const char* journal) {
  Onc_Link().lock_retry_pause_ms = 1;
  const std::string me = std::to_string(::getpid());
  for (int i = 0; i < loops; ++i) {
    if (srvPrd_Comm_LockWait() != kOncSuccess) return 2;
    AppendLine(journal, "+" + me + "\n");
    AppendLine(journal, "-" + me + "\n");
    srvPrd_TraceUnlock();
  }
  return 0;
}

int RunChild(const std::string& part) {
  win::SetProgramFolder(std::getenv("V9_ONC_FOLDER"));
  if (part == "request") {
    if (ConnectChildLink() != 0) return 1;
    Onc_Link().station = 2;
    std::printf("ready\n");
    std::fflush(stdout);
    SOncAns_Data answer;
    const OncStatus status = OncRequest(6, kSysConditionData, answer);
    std::printf("done %d\n", OncSigned(status));
    std::fflush(stdout);
    qliExit();
    return 0;
  }
  if (part == "lockloop") return LockLoop(std::atoi(std::getenv("V9_ONC_LOOPS")), std::getenv("V9_ONC_JOURNAL"));
  return 9;
}

[[maybe_unused]] const int kChild = [] {
  if (const char* part = std::getenv("V9_ONC_CHILD")) std::_Exit(RunChild(part));
  return 0;
}();

// This program again, in the part `part`, with its standard output readable.
class ChildProcess {
 public:
  ChildProcess(const std::string& part, const std::vector<std::string>& env_extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("V9_ONC_CHILD=" + part);
    env.insert(env.end(), env_extra.begin(), env_extra.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    if (::posix_spawn(&pid_, exe, &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    out_ = out[0];
  }
  ~ChildProcess() {
    if (pid_ > 0) Wait();
    ::close(out_);
  }
  // One line of its output ("" when it ended or said nothing for 10 s).
  std::string ReadLine() {
    std::string line;
    char c;
    while (true) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1 || ::read(out_, &c, 1) != 1) return line;
      if (c == '\n') return line;
      line += c;
    }
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

class OncAcrossProcesses : public OncLinkTest {};

std::size_t g_requests_at_log = 0;
emu::Amplifier* g_amp = nullptr;
void NoteBlock(const char*, std::int16_t, int, const std::uint8_t*, int, const std::uint8_t*) {
  g_requests_at_log = g_amp->RequestCount();
}

TEST_F(OncAcrossProcesses, ASecondProcessWaitsForTheCommandMutex) {
  emu::Amplifier amp;
  emu::Server server(amp);
  const std::string target = "tcp:127.0.0.1:" + std::to_string(server.ListenTcp(0));
  ::setenv("V9_QLI_TARGET", target.c_str(), 1);
  ASSERT_EQ(Connect(), kQliConnected);
  Onc_Link().station = 1;

  OncMutex held = Onc_OpenMutex();
  ASSERT_NE(held, nullptr);
  ChildProcess child("request", {"V9_ONC_FOLDER=" + root_});
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.ReadLine(), "ready");
  win::Sleep(100);  // time enough for a request that does not wait to reach the amplifier
  EXPECT_EQ(amp.RequestCount(), 0u);

  // A request of our own, whose per-command log is written before the other may go.
  g_amp = &amp;
  srvPrd_OncLog_SetOn(true);
  Onc_SetLogHooks({nullptr, &NoteBlock, nullptr});
  SOncAns_Data answer;
  ASSERT_EQ(OncRequest(6, kSysConditionData, answer), kOncSuccess);
  EXPECT_EQ(g_requests_at_log, 1u);
  Onc_CloseMutex(held);

  EXPECT_EQ(child.ReadLine(), "done 0");
  EXPECT_EQ(child.Wait(), 0);
  const auto requests = amp.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0][3], 1);  // ours, station byte 1
  EXPECT_EQ(requests[1][3], 2);  // the second process's
  ::unsetenv("V9_QLI_TARGET");
}

TEST_F(OncAcrossProcesses, TheLockFileAdmitsOneHolderAtATime) {
  const std::string journal = root_ + "/journal.txt";
  constexpr int kLoops = 1000;
  ChildProcess child("lockloop", {"V9_ONC_FOLDER=" + root_, "V9_ONC_LOOPS=" + std::to_string(kLoops),
                                  "V9_ONC_JOURNAL=" + journal});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(LockLoop(kLoops, journal.c_str()), 0);
  EXPECT_EQ(child.Wait(), 0);

  std::ifstream in(journal);
  std::string enter, leave;
  int pairs = 0;
  while (std::getline(in, enter)) {
    ASSERT_TRUE(std::getline(in, leave));
    ASSERT_EQ(enter[0], '+');
    ASSERT_EQ(leave, "-" + enter.substr(1)) << "two holders at once after " << pairs << " turns";
    ++pairs;
  }
  EXPECT_EQ(pairs, 2 * kLoops);
  EXPECT_FALSE(win::FileExists(Onc_LockFile_Path()));
}

}  // namespace
