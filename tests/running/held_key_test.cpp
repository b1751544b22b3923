// The jog dialog held by the keyboard, as a person holds it: 正転 takes the
// focus (Alt+F) and the space bar stays down while the X server repeats it,
// on a machine whose cores motiq shares with two busy loops. The emulator's
// log shows what the motor did; the line shows which jog commands and stops
// the program sent, in the order it sent them. The emulator's own end of a
// jog (300 ms after the last jog command, when the program was kept from
// its cores that long) looks in its log like a stop; only the line tells
// the program's own stops from it.
#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/core/command_table.h"
#include "link/core/frame.h"
#include "platform/qli/qli_wire.h"
#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

// A loaded two-core machine: the test and the programs it started on that
// machine (the X server, the window manager, motiq) kept to the first two
// cores the test may use, with a busy loop on each. The emulator stands for
// the amplifier, a machine of its own: it keeps the test's cores. Ended, and
// the test's own cores given back, with the object. Tests that load the cores
// take the lock "busy_cores" (CMakeLists.txt), so that no two stack their loops.
class BusyCores {
 public:
  BusyCores() {
    CPU_ZERO(&own_);
    if (::sched_getaffinity(0, sizeof own_, &own_) != 0) return;
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE && cores.size() < 2; ++c)
      if (CPU_ISSET(c, &own_)) cores.push_back(c);
    if (cores.empty()) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int c : cores) CPU_SET(c, &two);
    for (pid_t p : ThisAndChildren())
      if (Name(p) != "v9amp") Pin(p, two);
    for (int i = 0; i < 2; ++i) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cores[static_cast<std::size_t>(i) % cores.size()], &one);
      const pid_t child = ::fork();
      if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::sched_setaffinity(0, sizeof one, &one);
        volatile unsigned long n = 0;
        while (true) n = n + 1;
      }
      if (child > 0) loops_.push_back(child);
    }
  }
  ~BusyCores() {
    for (pid_t p : loops_) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
    Pin(::getpid(), own_);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  static std::string Name(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
  }
  // Every thread of the process.
  static void Pin(pid_t pid, const cpu_set_t& cores) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = ::opendir(tasks.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d))
      if (const int tid = std::atoi(e->d_name); tid > 0) ::sched_setaffinity(tid, sizeof cores, &cores);
    ::closedir(d);
  }
  static std::vector<pid_t> ThisAndChildren() {
    std::vector<pid_t> out{::getpid()};
    DIR* d = ::opendir("/proc");
    if (!d) return out;
    while (const dirent* e = ::readdir(d)) {
      const int pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
      std::string line;
      std::getline(stat, line);
      // pid (name) state ppid ...: the name may hold blanks, the last ')' ends it.
      const std::size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      int ppid = 0;
      rest >> state >> ppid;
      if (ppid == ::getpid()) out.push_back(pid);
    }
    ::closedir(d);
    return out;
  }

  cpu_set_t own_;
  std::vector<pid_t> loops_;
};

class HeldKeyTest : public RunningTest {
 protected:
  void TearDown() override {
    if (desk_ && desk_->ok()) desk_->KeyUp("space");
    busy_.reset();
    RunningTest::TearDown();
  }

  // The jog dialog open, 正転 focused by its access key (which clicks it: no
  // run, as a click of a hold button is over before its jog begins), the
  // cores loaded, the motor at rest; then the space bar down (at `down_at_`)
  // and the jog running. An empty dialog when any of it failed.
  ShownDialog HoldSpaceOnForward() {
    const auto failed = [this](const char* why) {
      Fail(why);
      return ShownDialog{};
    };
    const ShownDialog jog = OpenTrial('m', IDD_ONC_MANU_DRV);
    if (!jog) return {};
    desk_->Key("alt+f");
    // Live before the cores are loaded; the key reaches it before the space bar's.
    if (!desk_->Answers(jog.window.id, 3)) return failed("the jog dialog does not answer");
    busy_ = std::make_unique<BusyCores>();
    if (!WaitAmp([](const AmpLine& a) { return !a.Runs() && !a.Turns(); }, AmpNow(), 10))
      return failed("the motor did not rest after Alt+F");
    down_at_ = AmpNow();
    if (!desk_->KeyDown("space") || !WaitAmp([](const AmpLine& a) { return a.Runs() && a.Turns(); }, down_at_, 10))
      return failed("holding the space bar on 正転 started no jog");
    return jog;
  }

  // What the program sent of the jog dialog's commands, in the order it went
  // over the line, at the log's time it went; `answered` when the emulator's
  // answer went back (it had acted on it), -1 while none has.
  enum class Sent { kJog, kStop, kSpeed };
  struct Command {
    Sent what;
    double t = 0, answered = -1;
  };
  std::vector<Command> CommandsSent() const {
    const auto of_row = [](const std::vector<std::uint8_t>& m, OncRow row) {
      // The request's command, mode, memory kind and address bytes (a
      // message holds the frame from its byte 3 on); those a command
      // function fills match anything.
      const SOncCmd_Data& r = Onc_CmdRow(row);
      const std::uint8_t want[] = {r.command, r.mode, r.mem_kind, r.adr_low, r.adr_mid, r.adr_high};
      constexpr std::size_t from = offsetof(SOncFrame_Data, head);
      const std::size_t at[] = {offsetof(SOncFrame_Data, command) - from, offsetof(SOncFrame_Data, mode) - from,
                                offsetof(SOncFrame_Data, mem_kind) - from, offsetof(SOncFrame_Data, adr_low) - from,
                                offsetof(SOncFrame_Data, adr_mid) - from, offsetof(SOncFrame_Data, adr_high) - from};
      for (std::size_t i = 0; i < std::size(at); ++i)
        if (at[i] >= m.size() || (want[i] != kOncFromArgument && m[at[i]] != want[i])) return false;
      return true;
    };
    std::vector<Command> out;
    qli_wire::Decoder requests(qli_wire::kRequest);
    for (const LineProxy::Passed& p : proxy_->Traffic()) {
      const double t = std::chrono::duration<double>(p.at - amp_epoch_).count();
      if (!p.request) {
        // One request at a time: an answer is the last one's.
        if (!out.empty() && out.back().answered < 0) out.back().answered = t;
        continue;
      }
      requests.Feed(reinterpret_cast<const std::uint8_t*>(p.bytes.data()), p.bytes.size());
      for (qli_wire::Message m; requests.Next(m);) {
        if (of_row(m.payload, OncRow::Onc_Manu_Stop)) out.push_back({Sent::kStop, t});
        else if (of_row(m.payload, OncRow::Onc_ManuPluse_Snd2) || of_row(m.payload, OncRow::Onc_ManuMinus_Snd2))
          out.push_back({Sent::kJog, t});
        else if (of_row(m.payload, OncRow::Onc_ManuSpeed_Sel)) out.push_back({Sent::kSpeed, t});
      }
    }
    return out;
  }
  // The first command of its kind sent from `t0` on, once the emulator has
  // answered it, waited for until `t0 + seconds`.
  std::optional<Command> WaitSent(Sent what, double t0, double seconds) const {
    while (true) {
      for (const Command& c : CommandsSent())
        if (c.what == what && c.t >= t0) {
          if (c.answered >= 0) return c;
          break;
        }
      if (AmpNow() > t0 + seconds) return std::nullopt;
      Sleep(0.02);
    }
  }
  // The jog commands sent after `t0`.
  int JogsSentAfter(double t0) const {
    int jogs = 0;
    for (const Command& c : CommandsSent()) jogs += c.what == Sent::kJog && c.t > t0;
    return jogs;
  }

  // Once the program has handled all input given so far, as it shows: the
  // speed list takes the focus (Alt+V) and Down picks the next speed, twice,
  // each time sent before the next is given (what the input before posted
  // for later is handled before the second). The motor at rest: a speed
  // picked starts nothing.
  bool InputHandled() {
    desk_->Key("alt+v");
    for (int i = 0; i < 2; ++i) {
      const double at = AmpNow();
      desk_->Key("Down");
      if (!WaitSent(Sent::kSpeed, at, 10)) return Fail("the speed picked was not sent");
    }
    return true;
  }

  // The motor at rest once the emulator had acted on `stop`.
  std::optional<AmpLine> RestAfter(const Command& stop) const {
    return WaitAmp([](const AmpLine& a) { return !a.Runs() && !a.Turns(); }, stop.answered, 10);
  }

  std::unique_ptr<BusyCores> busy_;
  double down_at_ = 0;
};

// Space held 2.5 s on 正転 (the X server repeats it 25 times a second after
// 660 ms), the program's cores busy: the program sends jog commands from the
// key going down and one stop, after the key came up, then no jog command;
// the motor comes to rest and does not start again. The fault: each repeat's
// release reached the button as the key's release, so the jog stopped and
// started again 1-11 times in the hold.
TEST_F(HeldKeyTest, AJogHeldByTheSpaceBarRunsAsOneRunUntilTheKeyIsUp) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(HoldSpaceOnForward());
  Sleep(std::max(0.0, down_at_ + 2.5 - AmpNow()));
  const double up_at = AmpNow();
  ASSERT_TRUE(desk_->KeyUp("space"));
  const auto stop = WaitSent(Sent::kStop, down_at_, up_at - down_at_ + 10);
  ASSERT_TRUE(stop) << "the jog was not stopped";
  EXPECT_GE(stop->t, up_at) << "the held jog was stopped before the key came up";
  ASSERT_TRUE(InputHandled());
  EXPECT_EQ(JogsSentAfter(stop->t), 0) << "a jog command went after the stop";
  const auto rest = RestAfter(*stop);
  ASSERT_TRUE(rest) << "the jog ran on after its stop";
  EXPECT_FALSE(StartedAgainAfter(rest->t)) << "the motor started again";
}

// Space held on 正転, then a click on the main window (the jog ends with the
// dialog's activation, or at its next repeat by the window system's focus),
// then a click on the dialog's title bar while the key stays down and
// repeats: no jog command goes after the stop, until the key's release and
// after it. The fault: the next repeated key-down pressed the button again
// and the jog ran with no new press.
TEST_F(HeldKeyTest, AHoldEndedWhileTheKeyStaysDownIsNotTakenUpByItsRepeats) {
  ASSERT_TRUE(Start());
  const ShownDialog jog = HoldSpaceOnForward();
  ASSERT_TRUE(jog);
  const int x = main_.client.x + 60, y = main_.client.y + main_.client.height - 80;
  ASSERT_FALSE(jog.window.client.Contains(x, y));
  const double away_at = AmpNow();
  desk_->Click(x, y);
  const auto stop = WaitSent(Sent::kStop, away_at, 10);
  ASSERT_TRUE(stop) << "the jog ran on with the main window active";
  const auto rest = RestAfter(*stop);
  ASSERT_TRUE(rest) << "the jog ran on after its stop";
  const ScreenRect title = TitleBarOf(jog.window);
  desk_->Click(title.x + 40, title.CenterY());
  ASSERT_TRUE(desk_->WaitWindow(
      [&](const ScreenWindow& w) { return w.id == jog.window.id && desk_->ActiveWindow() == w.id; }, 10))
      << "the title bar's click did not activate the dialog";
  // The repeats reach the dialog again, 25 a second.
  Sleep(1.5);
  desk_->KeyUp("space");
  ASSERT_TRUE(InputHandled());
  EXPECT_EQ(JogsSentAfter(stop->t), 0) << "a jog command went after the stop, with no new press";
  EXPECT_FALSE(StartedAgainAfter(rest->t)) << "the motor started again with no new press";
}

}  // namespace
}  // namespace v9test
