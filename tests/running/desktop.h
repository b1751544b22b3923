#pragma once
// A desktop of the test's own, as a person has one: an X server (Xvfb on a
// free display, no TCP), the window manager openbox on it with the test's own
// configuration (the user's does not count), and what a person sees and does
// there. What is seen comes from the X server and the window manager (the
// windows they manage, their titles and client areas, the pop-ups, the active
// window, the buttons held down, a screenshot); what is done goes through the
// X test extension (xdotool), so that keys reach the window that has the
// focus and the mouse the window under the pointer, as a person's would.
// One thread (the test's) uses a Desktop.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace v9test {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  int CenterX() const { return x + width / 2; }
  int CenterY() const { return y + height / 2; }
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// A top-level window as the X server and the window manager have it.
struct ScreenWindow {
  unsigned long id = 0;
  std::string title;              // UTF-8
  pid_t pid = 0;                  // _NET_WM_PID, 0 when not set
  unsigned long transient_for = 0;
  std::string type;               // the last word of _NET_WM_WINDOW_TYPE: "NORMAL", "DIALOG", "POPUP_MENU", ...
  ScreenRect client;              // the client area on the screen (without the manager's frame)
};

class Desktop {
 public:
  // Starts the X server and the window manager, with their files in `folder`.
  explicit Desktop(const std::string& folder);
  // Ends the window manager and the X server (and any client of the test's own).
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // The display to give a program ("DISPLAY=:N").
  const std::string& display() const { return display_; }

  // The windows the window manager manages, bottom to top.
  std::vector<ScreenWindow> Windows() const;
  // The shown override-redirect windows: menus, drop-down lists, tool tips.
  std::vector<ScreenWindow> Popups() const;
  // The window the manager has made active (_NET_ACTIVE_WINDOW), 0 when none.
  unsigned long ActiveWindow() const;
  std::optional<ScreenWindow> Find(unsigned long id) const;
  // The window manager's frame around a managed window (title bar and
  // borders), on the screen; the client's own area when it has none.
  ScreenRect Frame(unsigned long id) const;
  // The mouse buttons the server has down now (bit 0 the left button).
  unsigned ButtonsDown() const;
  // The first managed window that `match` takes, waited for at most `seconds`.
  std::optional<ScreenWindow> WaitWindow(const std::function<bool(const ScreenWindow&)>& match,
                                         double seconds) const;
  // Whether the program that owns window `id` still handles its events: it
  // answers the window manager's ping (_NET_WM_PING) within `seconds`.
  bool Answers(unsigned long id, double seconds) const;
  // The whole screen as a PNG file.
  bool SaveScreenshot(const std::string& png) const;
  // Whether the window manager still runs, and what it wrote.
  std::string ManagerReport() const;

  // A person's input (xdotool over the X test extension).
  bool Key(const std::string& keys) const;  // "alt+e", "Escape", "Return"
  bool MouseMove(int x, int y) const;
  bool MouseDown() const;                   // the left button
  bool MouseUp() const;
  bool Click(int x, int y) const;
  // Activates the window as the window manager does on a person's request;
  // true once the manager made it the active window (false after some
  // seconds: the manager does not activate a window under a modal box).
  bool Activate(unsigned long id) const;
  // A key held down ("space") until KeyUp: the X server repeats it meanwhile,
  // as it does a person's.
  bool KeyDown(const std::string& key) const;
  bool KeyUp(const std::string& key) const;
  // Asks the window manager to minimise the window, as its minimise button
  // does; true once the manager took it off the screen (at most `seconds`).
  bool Minimize(unsigned long id, double seconds) const;

  // What was done so far, one line each: the monotonic time in seconds, the
  // input and whether it went.
  const std::vector<std::string>& Done() const { return done_; }

  // Another program of the desktop: a window of its own, which the window
  // manager activates (a pager's request), so that it takes the focus; true
  // as soon as it is the active window.
  // (Another program cannot take the pointer while a button is held on a
  // window: the server's own grab of the press belongs to that window's
  // program.)
  bool OtherClientTakesFocus();

 private:
  struct X;
  std::unique_ptr<X> x_;
  std::string folder_;
  std::string display_;
  std::string error_;
  pid_t server_ = -1;
  pid_t manager_ = -1;
  mutable std::vector<std::string> done_;

  bool Tool(const std::vector<std::string>& args) const;
};

// A program of the test started with `args` (args[0] the path), its standard
// output and error into `log`, the environment with `env` ("NAME=VALUE")
// added; -1 when it did not start.
pid_t StartProgram(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log);
// Waits (really) at most `seconds` for the program to end; its wait status, or
// nullopt when it still runs.
std::optional<int> WaitProgram(pid_t pid, double seconds);
// SIGTERM, then SIGKILL after `grace` seconds; reaped.
void EndProgram(pid_t pid, double grace = 2.0);

}  // namespace v9test
