// Start-up to the mapped main window: motiq with the plug-in (against the
// built-in emulator, in a private program folder) beside a bare Qt main
// window, both launched the same way on a virtual display of the benchmark's
// own. Each run's time runs from the launch to the X server's MapNotify of
// the process's top-level window (found by its _NET_WM_PID); then the window
// is closed as a user closes it (WM_DELETE_WINDOW) and the process awaited.
// The two alternate, A B A B, after a warm-up of each; the medians, the
// processor time each process had used when its window appeared, and the
// ratio motiq / bare (median of the pairs' ratios) are printed. Neither has
// a session bus (see main). Goal: motiq at most twice the bare window (that
// ratio <= 2.0); the exit status is 1 when the goal is missed.
//
//   startup_bench [--runs N] [--display :N] [--bin DIR]
//
// Without --display an Xvfb of its own is started (and ended at the end).
// --bin takes motiq, the plug-in and what the program folder holds from the
// program folder of another build (to set one build beside another).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 2.0;  // motiq / bare, the median of the pairs' ratios

// What a run that gives up must not leave behind: the virtual display and the folders.
pid_t g_own_display = 0;
std::vector<fs::path> g_own_folders;

void CleanUp() {
  if (g_own_display > 0) {
    ::kill(g_own_display, SIGTERM);
    ::waitpid(g_own_display, nullptr, 0);
    g_own_display = 0;
  }
  std::error_code ec;
  for (const fs::path& f : g_own_folders) fs::remove_all(f, ec);
  g_own_folders.clear();
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "startup_bench: %s\n", what.c_str());
  CleanUp();
  std::exit(1);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

fs::path MakeTemp(const char* stem) {
  std::string t = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!::mkdtemp(t.data())) Die("cannot make a temporary folder");
  g_own_folders.push_back(t);
  return t;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, bool quiet) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) Die("cannot start " + args[0] + ": " + std::strerror(rc));
  return pid;
}

// The processor time of a process so far (ms), every thread's, those that
// already ended too (a thread that reads ahead at the start and ends before
// the window appears still counts), from the scheduler's own accounting; the
// threads' own figures where the process clock cannot be read.
double ProcessorMs(pid_t pid) {
  clockid_t clock;
  timespec t{};
  if (::clock_getcpuclockid(pid, &clock) == 0 && ::clock_gettime(clock, &t) == 0)
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double ns = 0;
  DIR* d = ::opendir(tasks.c_str());
  if (!d) return -1;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    double run = 0;
    if (in >> run) ns += run;
  }
  ::closedir(d);
  return ns / 1e6;
}

// An Xvfb of the benchmark's own, on the first free display it finds; CleanUp ends it.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) Die("pipe");
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp", "-noreset"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    if (!fs::exists(args[0])) Die("no Xvfb (apt-get install xvfb), or give --display");
    g_own_display = Spawn(args, env, true);
    ::close(fds[1]);
    std::string number;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) Die("Xvfb did not start");
    name_ = ":" + number;
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

struct Run {
  double map_ms = -1;  // launch to MapNotify
  double cpu_ms = -1;  // the process's processor time by then
};

class Launcher {
 public:
  explicit Launcher(const std::string& display) {
    dpy_ = ::XOpenDisplay(display.c_str());
    if (!dpy_) Die("cannot open the display " + display);
    root_ = DefaultRootWindow(dpy_);
    ::XSelectInput(dpy_, root_, SubstructureNotifyMask);
    pid_atom_ = ::XInternAtom(dpy_, "_NET_WM_PID", False);
    protocols_ = ::XInternAtom(dpy_, "WM_PROTOCOLS", False);
    delete_ = ::XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    ::XSync(dpy_, False);
  }
  ~Launcher() { ::XCloseDisplay(dpy_); }

  // One launch; nullopt when no window came within 30 s or the process ended first.
  std::optional<Run> Once(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    Drain();
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(args, env, true);
    const Clock::time_point give_up = start + std::chrono::seconds(30);
    Window window = 0;
    Run run;
    while (!window && Clock::now() < give_up) {
      while (!window && ::XPending(dpy_)) {
        XEvent ev;
        ::XNextEvent(dpy_, &ev);
        if (ev.type == MapNotify && ev.xmap.event == root_ && WindowPid(ev.xmap.window) == pid) {
          run.map_ms = Ms(Clock::now() - start);
          run.cpu_ms = ProcessorMs(pid);
          window = ev.xmap.window;
        }
      }
      if (window) break;
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return std::nullopt;
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      ::poll(&p, 1, 20);
    }
    Close(pid, window);
    if (!window) return std::nullopt;
    return run;
  }

 private:
  long WindowPid(Window w) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (::XGetWindowProperty(dpy_, w, pid_atom_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1 && format == 32)
      pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) ::XFree(data);
    return pid;
  }
  void Drain() {
    ::XSync(dpy_, False);
    while (::XPending(dpy_)) {
      XEvent ev;
      ::XNextEvent(dpy_, &ev);
    }
  }
  // Closes the window as its close box would, then waits; a process that
  // does not end is killed.
  void Close(pid_t pid, Window window) {
    if (window) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = window;
      ev.xclient.message_type = protocols_;
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = static_cast<long>(delete_);
      ev.xclient.data.l[1] = CurrentTime;
      ::XSendEvent(dpy_, window, False, NoEventMask, &ev);
      ::XFlush(dpy_);
    }
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
      ::usleep(5000);
    }
    std::fprintf(stderr, "startup_bench: %s did not end after its window was closed; killed\n",
                 std::to_string(pid).c_str());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  Display* dpy_ = nullptr;
  Window root_ = 0;
  Atom pid_atom_ = 0, protocols_ = 0, delete_ = 0;
};

// The program folder of the loader tests (the language modules, the language
// list, the user's language file, the registry) with the rest of the built
// RSC folder and tables, and the presentation libraries that windows need.
fs::path MakeProgramFolder(const fs::path& bin) {
  const fs::path root = MakeTemp("v9startup");
  fs::copy(bin / "RSC", root / "RSC", fs::copy_options::recursive);
  fs::copy_file(fs::path(v9test::SourceDir()) / "resources/lang/user.ini", root / "RSC/user.ini",
                fs::copy_options::overwrite_existing);
  for (const fs::directory_entry& e : fs::directory_iterator(bin)) {
    const std::string name = e.path().filename().string(), ext = e.path().extension().string();
    if (ext == ".TBL" || ext == ".INI" || ext == ".avi" || name == "libv9fw_qt.so" || name == "libv9ocx_qt.so")
      fs::copy_file(e.path(), root / name);
  }
  return root;
}

std::string Fixed(double v, int decimals = 1) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::string display, bin_arg;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--display" && i + 1 < argc) display = argv[++i];
    else if (a == "--bin" && i + 1 < argc) bin_arg = argv[++i];
    else {
      std::fprintf(stderr, "usage: startup_bench [--runs N] [--display :N] [--bin DIR]\n");
      return 2;
    }
  }
  std::optional<VirtualDisplay> own_display;
  if (display.empty()) {
    own_display.emplace();
    display = own_display->name();
  }
  const fs::path bin = bin_arg.empty() ? fs::path(v9test::BinDir()) : fs::path(bin_arg);
  if (!fs::exists(bin / "motiq") || !fs::exists(bin / "libV9_Bench.so")) Die("no motiq and plug-in in " + bin.string());
  const fs::path bare = fs::canonical("/proc/self/exe").parent_path() / "startup_bare_window";
  const fs::path folder = MakeProgramFolder(bin), runtime = MakeTemp("v9startup-rt");

  std::vector<std::string> env;
  // The benchmark's own display, link and runtime folder replace the caller's.
  auto replaced = [](const std::string& v) {
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "V9_QLI_TARGET=", "V9_RUNTIME_DIR=",
                             "XDG_RUNTIME_DIR=", "DBUS_SESSION_BUS_ADDRESS="})
      if (v.rfind(name, 0) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) env.push_back(*e);
  env.push_back("DISPLAY=" + display);
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back("V9_QLI_TARGET=emulator");
  env.push_back("V9_RUNTIME_DIR=" + runtime.string());
  env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
  // No session bus: its address names no socket, so the toolkit's lookups on
  // the bus fail at once, as on a desktop they are answered at once. Without
  // an address the bus library would start a process at the first lookup to
  // look for a bus, which is what a run over a bare virtual display measures.
  env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime / "no-session-bus").string());

  const std::vector<std::string> motiq = {(bin / "motiq").string(), "--program-folder", folder.string(), "--plugin",
                                          (bin / "libV9_Bench.so").string()};
  const std::vector<std::string> reference = {bare.string()};

  bool met = false;
  {  // the connection to the display goes before the display
    Launcher launcher(display);
    // The warm-up: the files in the page cache, the program folder's settings written once.
    for (int i = 0; i < 2; ++i)
      if (!launcher.Once(motiq, env) || !launcher.Once(reference, env)) Die("the warm-up showed no window");

    std::vector<double> a_map, b_map, a_cpu, b_cpu, ratio;
    std::printf("run  motiq ms (cpu ms)  bare ms (cpu ms)  ratio\n");
    for (int i = 0; i < runs; ++i) {
      const std::optional<Run> a = launcher.Once(motiq, env);
      const std::optional<Run> b = launcher.Once(reference, env);
      if (!a || !b) Die("a run showed no window");
      a_map.push_back(a->map_ms);
      b_map.push_back(b->map_ms);
      a_cpu.push_back(a->cpu_ms);
      b_cpu.push_back(b->cpu_ms);
      ratio.push_back(a->map_ms / b->map_ms);
      std::printf("%3d  %8s (%6s)  %7s (%6s)  %5s\n", i + 1, Fixed(a->map_ms).c_str(), Fixed(a->cpu_ms).c_str(),
                  Fixed(b->map_ms).c_str(), Fixed(b->cpu_ms).c_str(), Fixed(a->map_ms / b->map_ms, 2).c_str());
    }
    auto range = [](const std::vector<double>& v) {
      return Fixed(Median(v)) + " (" + Fixed(*std::min_element(v.begin(), v.end())) + " to " +
             Fixed(*std::max_element(v.begin(), v.end())) + ")";
    };
    std::printf("\nlaunch to mapped main window, median (min to max) of %d runs each, alternating:\n", runs);
    std::printf("  motiq: %s ms, processor %s ms\n", range(a_map).c_str(), range(a_cpu).c_str());
    std::printf("  bare Qt main window: %s ms, processor %s ms\n", range(b_map).c_str(), range(b_cpu).c_str());
    met = Median(ratio) <= kGoal;
    std::printf("ratio motiq / bare: %s (median of the pairs' ratios; %s to %s), %s of the medians; goal <= %s: %s\n",
                Fixed(Median(ratio), 2).c_str(), Fixed(*std::min_element(ratio.begin(), ratio.end()), 2).c_str(),
                Fixed(*std::max_element(ratio.begin(), ratio.end()), 2).c_str(),
                Fixed(Median(a_map) / Median(b_map), 2).c_str(), Fixed(kGoal, 2).c_str(), met ? "ok" : "MISSED");
    // On a busy machine the waits for a processor stretch the times of both; the
    // processor time each had used is the steadier figure then.
    std::printf("processor time by the map, motiq / bare: %s of the medians\n",
                Fixed(Median(a_cpu) / Median(b_cpu), 2).c_str());
  }
  CleanUp();
  return met ? 0 : 1;
}
