// The jog dialog held by the keyboard, as a person holds it: 正転 takes the
// focus (Alt+F) and the space bar stays down while the X server repeats it,
// on a machine whose cores motiq shares with two busy loops. The emulator's
// log shows what the motor did.
#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/running/running_fixture.h"

namespace v9test {
namespace {

using namespace mqd9;

// A loaded two-core machine: the test and every program it started (the X
// server, the window manager, the emulator, motiq) kept to the first two
// cores the test may use, with a busy loop on each. Ended, and the test's
// own cores given back, with the object.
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
    for (pid_t p : ThisAndChildren()) Pin(p, two);
    for (int i = 0; i < 2; ++i) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cores[static_cast<std::size_t>(i) % cores.size()], &one);
      const pid_t child = ::fork();
      if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::sched_setaffinity(0, sizeof one, &one);
        for (volatile unsigned long n = 0;; n = n + 1) {
        }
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
    // The program has handled the key before the cores are loaded.
    if (!desk_->Answers(jog.window.id, 3)) return failed("the jog dialog does not answer");
    busy_ = std::make_unique<BusyCores>();
    if (!WaitAmp([](const AmpLine& a) { return !a.Runs() && !a.Turns(); }, AmpNow(), 3))
      return failed("the motor did not rest after Alt+F");
    down_at_ = AmpNow();
    if (!desk_->KeyDown("space") || !WaitAmp([](const AmpLine& a) { return a.Runs() && a.Turns(); }, down_at_, 3))
      return failed("holding the space bar on 正転 started no jog");
    return jog;
  }

  // The stops the program sent from `t0` to `t1` (the emulator decelerating
  // on a stop it was sent; a jog it ends by itself, 300 ms after the last
  // jog command of a program kept from its cores, shows as no run at once).
  int StopsSentBetween(double t0, double t1) const {
    int stops = 0;
    bool stopping = false;
    for (const AmpLine& a : AmpLog()) {
      if (a.t < t0 || a.t > t1) continue;
      const bool now = a.Get("run") == "stopping";
      if (now && !stopping) ++stops;
      stopping = now;
    }
    return stops;
  }

  // The motor at rest, waited for from `t0` on, once the program has handled
  // the input given before (it answers its main window's ping).
  std::optional<AmpLine> RestAfterInput(double t0) {
    if (!desk_->Answers(main_.id, 3)) return std::nullopt;
    return WaitAmp([](const AmpLine& a) { return !a.Runs() && !a.Turns(); }, t0, 3);
  }

  std::unique_ptr<BusyCores> busy_;
  double down_at_ = 0;
};

// Space held 2.5 s on 正転 (the X server repeats it 25 times a second after
// 660 ms), the program's cores busy: the jog runs from the key going down
// with no stop sent until the key comes up, then stops and does not start
// again. The fault: each repeat's release reached the button as the key's
// release, so the jog stopped and started again 1-11 times in the hold.
TEST_F(HeldKeyTest, AJogHeldByTheSpaceBarRunsAsOneRunUntilTheKeyIsUp) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(HoldSpaceOnForward());
  Sleep(std::max(0.0, down_at_ + 2.5 - AmpNow()));
  const double up_at = AmpNow();
  ASSERT_TRUE(desk_->KeyUp("space"));
  EXPECT_EQ(StopsSentBetween(down_at_, up_at), 0) << "the held jog was stopped (and started again)";
  const auto rest = RestAfterInput(up_at);
  ASSERT_TRUE(rest) << "the jog ran on after the key came up";
  Sleep(0.5);
  EXPECT_FALSE(StartedAgainAfter(rest->t)) << "the motor started again";
}

// Space held on 正転, then a click on the main window (the jog ends with the
// dialog's activation), then a click on the dialog's title bar while the key
// stays down and repeats: nothing starts again until a new press; the key's
// release then starts nothing either. The fault: the next repeated key-down
// pressed the button again and the jog ran with no new press.
TEST_F(HeldKeyTest, AHoldEndedWhileTheKeyStaysDownIsNotTakenUpByItsRepeats) {
  ASSERT_TRUE(Start());
  const ShownDialog jog = HoldSpaceOnForward();
  ASSERT_TRUE(jog);
  const int x = main_.client.x + 60, y = main_.client.y + main_.client.height - 80;
  ASSERT_FALSE(jog.window.client.Contains(x, y));
  const double away_at = AmpNow();
  desk_->Click(x, y);
  const auto rest = RestAfterInput(away_at);
  ASSERT_TRUE(rest) << "the jog ran on with the main window active";
  const ScreenRect title = TitleBarOf(jog.window);
  desk_->Click(title.x + 40, title.CenterY());
  ASSERT_TRUE(desk_->WaitWindow(
      [&](const ScreenWindow& w) { return w.id == jog.window.id && desk_->ActiveWindow() == w.id; }, 3))
      << "the title bar's click did not activate the dialog";
  // The repeats reach the dialog again, 25 a second.
  Sleep(1.5);
  desk_->KeyUp("space");
  ASSERT_TRUE(desk_->Answers(jog.window.id, 3));
  Sleep(0.5);
  EXPECT_FALSE(StartedAgainAfter(rest->t)) << "the motor started again with no new press";
}

}  // namespace
}  // namespace v9test
