/*
 * Gives a running-program test a screen of its own: Xvfb and openbox run as child processes, and
 * one Xlib connection reads the windows' state. The constructor works in a fixed order: the server
 * reports its display number through a pipe, the connection opens, the manager starts, and a probe
 * window shows that it manages windows. A step that fails leaves its reason in error_. Most input
 * goes through Tool, which runs xdotool once per action and notes it in done_. Waiting is done by
 * polling against a deadline on the steady clock, and the destructor closes the connection before
 * it ends the two children.
 */
#include "tests/running/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace v9test {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The environment of a child: ours with `env` put over it. Built before the
// fork, as the child of a process with threads may not allocate.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // An override replaces the inherited entry of the same name: with "DISPLAY=:5" in env, our
    // "DISPLAY=:0" is left out and the new entry is appended at the end, so the child does not see
    // the name twice.
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& over : env) replaced = replaced || over.substr(0, over.find('=')) == name;
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), env.begin(), env.end());
  return out;
}

// Gives the child's pid, or -1 when the fork failed. args[0] must be a full path, because execve
// does not search PATH. A program that cannot be run shows up later as exit status 127, not here.
// pass_fd, unless negative, becomes the child's descriptor 3.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
            int pass_fd) {
  std::vector<std::string> environment = ChildEnvironment(env);
  // These hold pointers into args and environment, so neither may change before the fork. execve
  // wants char* but does not write through it, hence the casts.
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // Opened before the fork and appended to, so several runs, such as those of xdotool, can share
  // one log. If the open fails, the child keeps the test's own output.
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Ends with the test, should the test die before its tear-down.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // dup2 makes a copy without close-on-exec, so descriptors 0 to 2 survive execve while the
    // originals close by themselves.
    if (null >= 0) ::dup2(null, 0);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    // The child's fd 3, without close-on-exec.
    if (pass_fd == 3) ::fcntl(3, F_SETFD, 0);
    else if (pass_fd >= 0) ::dup2(pass_fd, 3);
    // A signal the test ignores or blocks is the child's default again.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // The child has its own copies by now; without these closes, each run would leave two
  // descriptors open in the test.
  if (out >= 0) ::close(out);
  if (null >= 0) ::close(null);
  return pid;
}

}  // namespace

pid_t StartProgram(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log) {
  // -1: no extra descriptor for the child.
  return Spawn(args, env, log, -1);
}

// Gives the raw wait status, to be read with WIFEXITED and the like, or no value when the program
// still runs at the deadline. Zero seconds means a single look. A status is given once, as waitpid
// reaps the child; a further call for the same pid comes back with 0.
std::optional<int> WaitProgram(pid_t pid, double seconds) {
  if (pid <= 0) return 0;
  const auto start = Clock::now();
  while (true) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return 0;  // not ours, or reaped already
    if (Since(start) >= seconds) return std::nullopt;
    Pause(10);
  }
}

// SIGCONT goes first because a stopped process would not act on SIGTERM until it is continued. If
// the grace runs out, SIGKILL follows, and the last waitpid blocks until the child is reaped.
void EndProgram(pid_t pid, double grace) {
  // For kill, 0 and negative numbers mean process groups, or every process that may be signalled,
  // so they must not get through.
  if (pid <= 0) return;
  ::kill(pid, SIGCONT);
  ::kill(pid, SIGTERM);
  if (WaitProgram(pid, grace)) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// ---- The X connection

struct Desktop::X {
  // Null until the constructor has opened the display; the methods that talk to the server test it
  // first.
  Display* dpy = nullptr;
  Window root = 0;
  Window other = 0;  // the other program's window
  Atom client_list = 0, active = 0, net_name = 0, utf8 = 0, pid = 0, type = 0, protocols = 0, ping = 0, check = 0;
  // Raised by one for each ping, so the first one carries 1001.
  long stamp = 1000;

  ~X() {
    if (dpy) ::XCloseDisplay(dpy);
  }

  // Reads a property made of 32-bit items. The result is empty when the property is missing, has
  // another type than kind, or the window is gone, so callers cannot tell these cases apart. At
  // most 4096 items are read.
  std::vector<unsigned long> Property32(Window w, Atom name, Atom kind) const {
    std::vector<unsigned long> out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (::XGetWindowProperty(dpy, w, name, 0, 4096, False, kind, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);  // Xlib gives 32-bit items as longs
      out.assign(values, values + count);
    }
    // Xlib may hand out a buffer even when it holds no items, so it is freed whatever the checks
    // above said.
    if (data) ::XFree(data);
    return out;
  }

  // Prefers the UTF-8 title and falls back to the older WM_NAME when that one is missing or empty.
  // The length counts 32-bit units, so up to 16384 bytes are read.
  std::string Text(Window w) const {
    std::string out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (::XGetWindowProperty(dpy, w, net_name, 0, 4096, False, utf8, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 8)
      out.assign(reinterpret_cast<const char*>(data), count);
    if (data) ::XFree(data);
    if (out.empty()) {
      char* name = nullptr;
      if (::XFetchName(dpy, w, &name) && name) out = name;
      if (name) ::XFree(name);
    }
    return out;
  }

  // Gives no value for a window that is gone or, unless viewable_only is false, not viewable.
  // Viewable means that the window and its ancestors are mapped, so a minimised window is not
  // described.
  std::optional<ScreenWindow> Describe(Window w, bool viewable_only = true) const {
    XWindowAttributes a{};
    if (!::XGetWindowAttributes(dpy, w, &a)) return std::nullopt;
    if (viewable_only && a.map_state != IsViewable) return std::nullopt;
    ScreenWindow s;
    s.id = w;
    s.title = Text(w);
    // A window that does not state its process leaves s.pid as ScreenWindow initialises it.
    if (const auto p = Property32(w, pid, XA_CARDINAL); !p.empty()) s.pid = static_cast<pid_t>(p[0]);
    Window t = 0;
    if (::XGetTransientForHint(dpy, w, &t)) s.transient_for = t;
    // Only the first type is used, which by convention is the one the program prefers.
    if (const auto types = Property32(w, type, XA_ATOM); !types.empty()) {
      char* name = ::XGetAtomName(dpy, types[0]);
      if (name) {
        s.type = name;
        ::XFree(name);
        // "_NET_WM_WINDOW_TYPE_DIALOG" becomes "DIALOG"; a name without the prefix stays whole.
        const std::string prefix = "_NET_WM_WINDOW_TYPE_";
        if (s.type.rfind(prefix, 0) == 0) s.type = s.type.substr(prefix.size());
      }
    }
    // The attributes give a position relative to the parent, which is the manager's frame once the
    // window is managed. Translating the window's own origin to the root gives screen coordinates.
    int x = 0, y = 0;
    Window child = 0;
    ::XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child);
    s.client = {x, y, a.width, a.height};
    return s;
  }
};

namespace {

// How long the X server and the window manager may take to start on a busy
// machine (a dozen tests starting theirs on two cores).
constexpr int kStartMs = 60000;

// Xlib's default handler ends the process on any error; a window that went
// away between two requests is no error of the test's.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The window manager's configuration: the test's own, so that the user's
// does not count. No key bindings (every key reaches the program, as the
// program's keys are under test); a click focuses and raises a window and
// goes on to it; the title bar moves a window, its close button closes it.
constexpr const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse><focusLast>yes</focusLast></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <dragThreshold>1</dragThreshold><doubleClickTime>500</doubleClickTime>
    <context name="Client"><mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind></context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
  <menu><hideDelay>200</hideDelay></menu>
</openbox_config>
)";

}  // namespace

// A failure does not throw: the object exists with error_ set, and the caller has to look at that
// before using the desktop.
Desktop::Desktop(const std::string& folder) : x_(std::make_unique<X>()), folder_(folder) {
  ::XSetErrorHandler(&IgnoreXError);
  // The server on the first free display it finds; it writes the number to fd 3.
  int fds[2];
  // Close-on-exec keeps other children from inheriting the pipe; Spawn lets only the wanted end
  // through, as descriptor 3.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe";
    return;
  }
  // -noreset keeps the server from resetting itself when its last client disconnects.
  server_ = Spawn({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                  {}, folder_ + "/xvfb.log", fds[1]);
  ::close(fds[1]);
  // Collects the digits up to the line break: "99" and a newline give the display ":99". The
  // parent's writing end is closed above, so the loop also ends when the server dies without an
  // answer, and number stays empty. The time limit applies to each byte.
  std::string number;
  char c = 0;
  pollfd p{fds[0], POLLIN, 0};
  while (::poll(&p, 1, kStartMs) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (server_ < 0 || number.empty()) {
    error_ = "Xvfb did not start (apt-get install xvfb)";
    return;
  }
  display_ = ":" + number;
  x_->dpy = ::XOpenDisplay(display_.c_str());
  if (!x_->dpy) {
    error_ = "cannot open the display " + display_;
    return;
  }
  Display* d = x_->dpy;
  x_->root = DefaultRootWindow(d);
  // False makes the server create a name it does not know yet, so these calls work before the
  // window manager runs.
  x_->client_list = ::XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False);
  x_->active = ::XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  x_->net_name = ::XInternAtom(d, "_NET_WM_NAME", False);
  x_->utf8 = ::XInternAtom(d, "UTF8_STRING", False);
  x_->pid = ::XInternAtom(d, "_NET_WM_PID", False);
  x_->type = ::XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  x_->protocols = ::XInternAtom(d, "WM_PROTOCOLS", False);
  x_->ping = ::XInternAtom(d, "_NET_WM_PING", False);
  x_->check = ::XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);

  const std::string config = folder_ + "/openbox-rc.xml";
  std::ofstream(config) << kOpenboxConfig;
  ::mkdir((folder_ + "/config").c_str(), 0700);
  manager_ = Spawn({"/usr/bin/openbox", "--config-file", config, "--sm-disable"},
                   {"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + folder_ + "/config"}, folder_ + "/openbox.log", -1);
  const auto start = Clock::now();
  // A manager that follows the window-manager conventions sets this property on the root once it
  // has started.
  while (x_->Property32(x_->root, x_->check, XA_WINDOW).empty()) {
    // WaitProgram with 0 seconds is a mere look. Its result counts as true as soon as the manager
    // has ended, even with status 0, so a manager that quits is noticed without waiting out the
    // limit.
    if (manager_ < 0 || WaitProgram(manager_, 0) || Since(start) > kStartMs / 1000.0) {
      error_ = "openbox did not start (apt-get install openbox)";
      return;
    }
    Pause(20);
  }
  // Its check comes before it has taken over the screen: a window mapped in
  // between can be lost to it, never managed and never shown (one start in
  // some hundreds on a busy machine). It is ready once it manages a window
  // of ours.
  const Window probe = ::XCreateSimpleWindow(d, x_->root, 0, 0, 10, 10, 0, 0, 0);
  // Looks for the probe in the manager's own list of clients, since being mapped alone would not
  // show that it is managed.
  const auto listed = [&] {
    for (const unsigned long w : x_->Property32(x_->root, x_->client_list, XA_WINDOW))
      if (w == probe) return true;
    return false;
  };
  bool managed = false;
  // Each round maps the probe and gives the manager a second to list it. The limit counts from the
  // manager's start, so both waits share the same 60 seconds.
  while (!managed) {
    if (WaitProgram(manager_, 0) || Since(start) > kStartMs / 1000.0) {
      error_ = "openbox manages no window";
      break;
    }
    ::XMapWindow(d, probe);
    ::XFlush(d);
    const auto asked = Clock::now();
    while (!(managed = listed()) && Since(asked) < 1) Pause(10);
    // Mapping a window that is already mapped does nothing, so it has to be unmapped for the next
    // round to make a new request.
    if (!managed) ::XUnmapWindow(d, probe);
  }
  ::XDestroyWindow(d, probe);
  ::XSync(d, False);
  while (managed && listed() && Since(start) < kStartMs / 1000.0) Pause(10);
}

Desktop::~Desktop() {
  if (x_->dpy && x_->other) ::XDestroyWindow(x_->dpy, x_->other);
  // The connection must close while the server still runs: Xlib ends the whole process when it
  // finds its server gone. For the manager's sake the server goes last.
  x_.reset();
  EndProgram(manager_);
  EndProgram(server_);
}

std::vector<ScreenWindow> Desktop::Windows() const {
  std::vector<ScreenWindow> out;
  if (!x_->dpy) return out;
  // The list is in stacking order, bottom first, so the topmost window comes last. A window that
  // closed or was minimised since the list was read is skipped.
  for (const unsigned long w : x_->Property32(x_->root, x_->client_list, XA_WINDOW))
    if (auto s = x_->Describe(w)) out.push_back(*s);
  return out;
}

std::vector<ScreenWindow> Desktop::Popups() const {
  std::vector<ScreenWindow> out;
  if (!x_->dpy) return out;
  // Menus, tooltips and the like bypass the manager and are missing from its list. They are found
  // as direct children of the root with override_redirect set.
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!::XQueryTree(x_->dpy, x_->root, &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!::XGetWindowAttributes(x_->dpy, children[i], &a) || !a.override_redirect || a.map_state != IsViewable)
      continue;
    if (auto s = x_->Describe(children[i])) out.push_back(*s);
  }
  if (children) ::XFree(children);
  return out;
}

unsigned long Desktop::ActiveWindow() const {
  if (!x_->dpy) return 0;
  const auto a = x_->Property32(x_->root, x_->active, XA_WINDOW);
  // 0 also stands for no active window.
  return a.empty() ? 0 : a[0];
}

std::optional<ScreenWindow> Desktop::Find(unsigned long id) const {
  if (!x_->dpy) return std::nullopt;
  return x_->Describe(id);
}

// The client's rectangle with the manager's decoration around it, or an empty rectangle when the
// window is gone or not viewable.
ScreenRect Desktop::Frame(unsigned long id) const {
  const auto client = Find(id);
  if (!client) return {};
  // The manager's frame is the client's ancestor just below the root.
  Window w = id;
  // Climbs parent by parent and stops at the window whose parent is the root. If a window vanishes
  // on the way, the last one reached is used.
  while (true) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!::XQueryTree(x_->dpy, w, &root, &parent, &children, &n)) break;
    // The children are of no interest here, but Xlib allocates their list on each call.
    if (children) ::XFree(children);
    if (parent == root || parent == 0) break;
    w = parent;
  }
  const auto frame = x_->Describe(w, false);
  return frame ? frame->client : client->client;
}

unsigned Desktop::ButtonsDown() const {
  if (!x_->dpy) return 0;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  ::XQueryPointer(x_->dpy, x_->root, &root, &child, &rx, &ry, &wx, &wy, &mask);
  // Left is 1, middle 2 and right 4, so left and right held together give 5.
  return (mask & Button1Mask ? 1u : 0u) | (mask & Button2Mask ? 2u : 0u) | (mask & Button3Mask ? 4u : 0u);
}

std::optional<ScreenWindow> Desktop::WaitWindow(const std::function<bool(const ScreenWindow&)>& match,
                                                double seconds) const {
  // Looks at least once, even with zero seconds. Among several matches the lowest in the stacking
  // order is given.
  const auto start = Clock::now();
  while (true) {
    for (const ScreenWindow& w : Windows())
      if (match(w)) return w;
    if (Since(start) >= seconds) return std::nullopt;
    Pause(20);
  }
}

// Tells whether the program behind a window still handles its events, by sending the window
// manager's ping and waiting for its return. A frozen program keeps its window on the screen but
// does not send the ping back.
bool Desktop::Answers(unsigned long id, double seconds) const {
  if (!x_->dpy) return false;
  Display* d = x_->dpy;
  // A new number for each ping keeps a late answer to an earlier one from counting: after a ping
  // with 1001 timed out, its answer does not match 1002.
  const long stamp = ++x_->stamp;
  // The answer goes to the root window, as the toolkits send it (structure or substructure notify).
  ::XSelectInput(d, x_->root, StructureNotifyMask | SubstructureNotifyMask);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = id;
  ev.xclient.message_type = x_->protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(x_->ping);
  ev.xclient.data.l[1] = stamp;
  ev.xclient.data.l[2] = static_cast<long>(id);
  ::XSendEvent(d, id, False, NoEventMask, &ev);
  ::XFlush(d);
  const auto start = Clock::now();
  bool answered = false;
  while (!answered && Since(start) < seconds) {
    // XNextEvent blocks on an empty queue, so it is called only when XPending reports an event;
    // otherwise the deadline could be missed.
    while (!answered && ::XPending(d)) {
      XEvent e{};
      ::XNextEvent(d, &e);
      // The program returns the same message with its window field changed to the root, which
      // tells the answer from other client messages.
      answered = e.type == ClientMessage && e.xclient.window == x_->root &&
                 e.xclient.data.l[0] == static_cast<long>(x_->ping) && e.xclient.data.l[1] == stamp;
    }
    if (!answered) Pause(5);
  }
  ::XSelectInput(d, x_->root, NoEventMask);
  ::XSync(d, True);
  // The event mask is cleared and the queue emptied by now, so that leftovers do not meet the next
  // wait on this connection.
  return answered;
}

bool Desktop::SaveScreenshot(const std::string& path) const {
  if (!x_->dpy) return false;
  Display* d = x_->dpy;
  XWindowAttributes a{};
  ::XGetWindowAttributes(d, x_->root, &a);
  XImage* image = ::XGetImage(d, x_->root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
  if (!image) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = f && png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(a.width), static_cast<png_uint_32>(a.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(a.width) * 3);
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, as on the 24-bit screen
        // the server is started with. The casts keep the low byte: 0x336699 gives 0x33, 0x66,
        // 0x99.
        const unsigned long px = XGetPixel(image, x, y);
        row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(px >> 16);
        row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(px >> 8);
        row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(px);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  if (f) std::fclose(f);
  XDestroyImage(image);
  return ok;
}

std::string Desktop::ManagerReport() const {
  // Asked without reaping it: the destructor ends it.
  siginfo_t info{};
  // With WNOHANG the call also succeeds while the manager runs, but then si_pid stays 0; only a
  // matching pid means that it has ended.
  const bool ended = manager_ <= 0 || (::waitid(P_PID, static_cast<id_t>(manager_), &info,
                                                 WEXITED | WNOHANG | WNOWAIT) == 0 &&
                                       info.si_pid == manager_);
  std::string out = ended ? "openbox has ended\n" : "openbox runs\n";
  std::ifstream in(folder_ + "/openbox.log");
  for (std::string l; std::getline(in, l);) out += l + "\n";
  return out;
}

// ---- Input

bool Desktop::Tool(const std::vector<std::string>& args) const {
  if (!ok()) return false;
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  // One process per action, waited for below, so actions reach the server in the order of the
  // calls.
  const pid_t pid = Spawn(argv, {"DISPLAY=" + display_}, folder_ + "/xdotool.log", -1);
  if (pid < 0) return false;
  // Taken before the wait, so the entry in done_ tells when the action began rather than when
  // xdotool ended.
  const double at = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  const std::optional<int> status = WaitProgram(pid, 20.0);
  if (!status) EndProgram(pid, 0.5);
  // A death by signal counts as failed, as does any exit status but 0. The note then reads like
  // "1234.500000 key Escape (failed)".
  const bool went = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  std::string line = std::to_string(at);
  for (const std::string& a : args) line += " " + a;
  done_.push_back(line + (went ? "" : (status ? " (failed)" : " (hung)")));
  return went;
}

// True means that xdotool delivered the key, not that the program has handled it; callers wait for
// the effect themselves.
bool Desktop::Key(const std::string& keys) const { return Tool({"key", keys}); }
bool Desktop::MouseMove(int x, int y) const { return Tool({"mousemove", std::to_string(x), std::to_string(y)}); }
// The button stays down on the server after xdotool has ended, until MouseUp; this is how a test
// holds a control pressed.
bool Desktop::MouseDown() const { return Tool({"mousedown", "1"}); }
bool Desktop::MouseUp() const { return Tool({"mouseup", "1"}); }
// Move and click go in one xdotool run, so the pointer is in place when the button goes down.
bool Desktop::Click(int x, int y) const {
  return Tool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}
bool Desktop::Activate(unsigned long id) const {
  // Not xdotool's own wait, which waits for ever for a window that the
  // manager does not activate (one under a modal box). A busy manager may
  // take its time: the request goes again each second, for a few.
  for (int tries = 0; tries < 5; ++tries) {
    // A failed request ends the attempt at once; the repeats are for requests that were sent but
    // not yet honoured. With five tries of one second each, the wait comes to about five seconds.
    if (!Tool({"windowactivate", std::to_string(id)})) return false;
    const auto start = Clock::now();
    while (Since(start) < 1) {
      if (ActiveWindow() == id) return true;
      Pause(10);
    }
  }
  return false;
}

bool Desktop::KeyDown(const std::string& key) const { return Tool({"keydown", key}); }
bool Desktop::KeyUp(const std::string& key) const { return Tool({"keyup", key}); }
// Asks the manager to iconify the window and counts it as done when the window is unmapped. The
// event is selected before the request, since a quick manager could otherwise unmap the window
// unnoticed.
bool Desktop::Minimize(unsigned long id, double seconds) const {
  if (!x_->dpy) return false;
  Display* d = x_->dpy;
  ::XSelectInput(d, id, StructureNotifyMask);
  const bool asked = ::XIconifyWindow(d, id, DefaultScreen(d)) != 0;
  ::XFlush(d);
  // This request does not go through Tool, so it writes its own entry in the same form.
  done_.push_back(std::to_string(std::chrono::duration<double>(Clock::now().time_since_epoch()).count()) +
                  " minimise " + std::to_string(id) + (asked ? "" : " (failed)"));
  const auto start = Clock::now();
  bool unmapped = false;
  while (asked && !unmapped && Since(start) < seconds) {
    while (!unmapped && ::XPending(d)) {
      XEvent e{};
      ::XNextEvent(d, &e);
      unmapped = e.type == UnmapNotify && e.xunmap.window == id;
    }
    if (!unmapped) Pause(5);
  }
  ::XSelectInput(d, id, NoEventMask);
  ::XSync(d, True);
  return unmapped;
}

// ---- Another program

bool Desktop::OtherClientTakesFocus() {
  if (!x_->dpy) return false;
  Display* d = x_->dpy;
  // The window is made on the first call and kept for later ones; the destructor destroys it.
  if (!x_->other) {
    x_->other = ::XCreateSimpleWindow(d, x_->root, 900, 700, 300, 200, 0, 0, 0xFFFFFF);
    ::XStoreName(d, x_->other, "another program");
    ::XSelectInput(d, x_->other, ButtonPressMask | ButtonReleaseMask);
    ::XMapRaised(d, x_->other);
    ::XFlush(d);
  }
  // As a pager asks the window manager (source 2): it gives the focus.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = x_->other;
  ev.xclient.message_type = x_->active;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;
  ev.xclient.data.l[1] = CurrentTime;
  // Watched closely, so that the caller knows when the focus went; asked
  // again while a busy manager takes its time.
  const auto start = Clock::now();
  // Set one second back so that the first pass sends the request at once; after that it goes out
  // every 250 ms, up to about 80 times in the 20 seconds.
  auto asked = start - std::chrono::seconds(1);
  while (Since(start) < 20) {
    if (Clock::now() - asked >= std::chrono::milliseconds(250)) {
      ::XSendEvent(d, x_->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
      ::XFlush(d);
      asked = Clock::now();
    }
    if (ActiveWindow() == x_->other) return true;
    Pause(5);
  }
  return false;
}

}  // namespace v9test
