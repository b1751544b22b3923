// The window manager's desktop, once for the test program, and the test's
// own requests to its X server.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>

#include "platform/fw/app.h"
#include "platform/win/paths.h"
#include "tests/platform/fw/qt/wm/wm_fixture.h"
#include "tests/support/test_paths.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

// Starts a private X server and window manager before the first test, points the Qt backend at
// them, and gives tests small Xlib helpers that share one connection, g_dpy. SetUp must go in
// order: the server reports its display number, the environment is set from it, the window manager
// proves itself ready, and only then is the backend installed. TearDown undoes this from the
// backend down to the server. The helpers answer with nothing, or do nothing, while g_dpy is null.
extern char** environ;

namespace wmtest {

namespace {

// The pointers in argv point into args, which outlives the call. With no file actions the child
// inherits open descriptors, which is how Xvfb gets the pipe named in its -displayfd argument. A
// failed start gives 0, which End and Run take as no process.
pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

// Waits until the process is gone, so what it used can be taken down next; zeroing pid makes a
// second call harmless.
void End(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = 0;
}

Display* g_dpy = nullptr;

// Reads at most 64 values. Xlib hands format 32 data over as an array of C long, even where long
// has 64 bits, hence the cast to long and not to a 32-bit type.
std::vector<long> Property32(unsigned long window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (g_dpy && ::XGetWindowProperty(g_dpy, static_cast<Window>(window), ::XInternAtom(g_dpy, name, False), 0, 64,
                                    False, AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data && format == 32)
    out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data) ::XFree(data);
  return out;
}

class Desktop : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/openbox"})
      ASSERT_TRUE(std::filesystem::exists(program)) << program << " is missing: bash scripts/deps.sh xvfb openbox";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    x_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                "tcp"});
    ::close(fds[1]);
    // Once it serves, Xvfb writes the display's number and a line end in one go.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char text[16] = {};
    // Our write end is closed by now, so if Xvfb dies early the read meets end of file at once and
    // number stays empty, instead of waiting out the 10 seconds.
    if (::poll(&p, 1, 10000) > 0 && ::read(fds[0], text, sizeof text - 1) > 0) number = text;
    // "99\n" becomes "99", and the display ":99".
    number = number.substr(0, number.find('\n'));
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    wm_ = Spawn({"/usr/bin/openbox", "--sm-disable"});
    ASSERT_GT(wm_, 0);
    g_dpy = ::XOpenDisplay(display.c_str());
    ASSERT_TRUE(g_dpy);
    // The window manager has started once it activates a window of its own
    // on request, as a pager asks it (a window mapped while it starts is
    // managed but never given the focus).
    const Window root = DefaultRootWindow(g_dpy);
    const Window probe = ::XCreateSimpleWindow(g_dpy, root, 0, 0, 40, 40, 0, 0, 0);
    ::XMapWindow(g_dpy, probe);
    XEvent ask{};
    ask.xclient.type = ClientMessage;
    ask.xclient.window = probe;
    ask.xclient.message_type = ::XInternAtom(g_dpy, "_NET_ACTIVE_WINDOW", False);
    ask.xclient.format = 32;
    // Source 2 marks the request as coming from a pager in the EWMH convention.
    ask.xclient.data.l[0] = 2;
    const auto ready = [&] {
      const std::vector<long> active = Property32(root, "_NET_ACTIVE_WINDOW");
      return !active.empty() && static_cast<Window>(active[0]) == probe;
    };
    QElapsedTimer t;
    t.start();
    // The request is sent again every 50 ms, because one sent before the window manager listens is
    // lost.
    while (!ready() && t.elapsed() < 10000) {
      ::XSendEvent(g_dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
      ::XFlush(g_dpy);
      ::usleep(50000);
    }
    // Kept in a variable so that the probe window is destroyed before the assertion can leave
    // SetUp.
    const bool started = ready();
    ::XDestroyWindow(g_dpy, probe);
    ::XSync(g_dpy, False);
    ASSERT_TRUE(started) << "openbox did not start";
    const std::filesystem::path folder = std::filesystem::path(v9test::TestDir()) / "test-folders" /
                                         ("v9fwqt-wm-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    win::SetProgramFolder(folder.string());
    // Comes after DISPLAY and QT_QPA_PLATFORM are set, since Qt reads them when its application
    // starts.
    ASSERT_TRUE(fw::qt::InstallBackend());
    static auto* app = new fw::CWinApp("Motiq");
    fw::AfxSetApp(app);
  }
  void TearDown() override {
    fw::qt::UninstallBackend();
    if (g_dpy) ::XCloseDisplay(g_dpy);
    g_dpy = nullptr;
    End(wm_);
    End(x_);
  }

 private:
  pid_t x_ = 0, wm_ = 0;
};

// Registered during static initialisation, before main runs; GoogleTest owns the object and
// deletes it.
const ::testing::Environment* const kDesktop = ::testing::AddGlobalTestEnvironment(new Desktop);

}  // namespace

bool Run(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The condition is tested before the clock, so one that already holds succeeds even with ms at 0.
bool Until(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

std::vector<long> Property(const QWidget* window, const char* name) {
  return Property32(static_cast<unsigned long>(window->winId()), name);
}

void Minimise(const QWidget* window) {
  if (!g_dpy) return;
  ::XIconifyWindow(g_dpy, static_cast<Window>(window->winId()), DefaultScreen(g_dpy));
  ::XFlush(g_dpy);
}

unsigned KeyCode(const char* keysym) {
  return g_dpy ? ::XKeysymToKeycode(g_dpy, ::XStringToKeysym(keysym)) : 0;
}

}  // namespace wmtest
