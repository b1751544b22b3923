// Message boxes as a window manager shows them: on an X server of the test's
// own with openbox, which gives a framed dialog minimise and maximise buttons
// whatever its hints ask. A box has its close button only.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <string>
#include <functional>
#include <vector>

#include "platform/fw/app.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/qt/qt.h"
#include "platform/win/paths.h"
#include "tests/support/test_paths.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace {

using namespace fw;

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

void End(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = 0;
}

// The 32-bit values of a window's property (empty when it has none).
std::vector<long> Property(Display* dpy, Window w, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (::XGetWindowProperty(dpy, w, ::XInternAtom(dpy, name, False), 0, 64, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success && data && format == 32)
    out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data) ::XFree(data);
  return out;
}

class WindowManagerBoxes : public ::testing::Test {
 protected:
  // Xvfb on a display it chooses itself, openbox on it, then the presentation there.
  static void SetUpTestSuite() {
    for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/openbox"})
      ASSERT_TRUE(std::filesystem::exists(program)) << program << " is missing: bash scripts/deps.sh xvfb openbox";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    x_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                "tcp"});
    ::close(fds[1]);
    std::string number;
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    wm_ = Spawn({"/usr/bin/openbox", "--sm-disable"});
    ASSERT_GT(wm_, 0);
    dpy_ = ::XOpenDisplay(display.c_str());
    ASSERT_TRUE(dpy_);
    // The window manager is there once it owns the screen's selection.
    const Atom selection = ::XInternAtom(dpy_, "WM_S0", False);
    QElapsedTimer t;
    t.start();
    while (::XGetSelectionOwner(dpy_, selection) == None && t.elapsed() < 10000) ::usleep(20000);
    ASSERT_NE(::XGetSelectionOwner(dpy_, selection), static_cast<Window>(None)) << "openbox did not start";
    const std::filesystem::path folder = std::filesystem::path(v9test::TestDir()) / "test-folders" /
                                         ("v9fwqt-wm-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    win::SetProgramFolder(folder.string());
    ASSERT_TRUE(qt::InstallBackend());
    static auto* app = new CWinApp("Motiq");
    AfxSetApp(app);
  }
  static void TearDownTestSuite() {
    qt::UninstallBackend();
    if (dpy_) ::XCloseDisplay(dpy_);
    dpy_ = nullptr;
    End(wm_);
    End(x_);
  }
  static inline pid_t x_ = 0, wm_ = 0;
  static inline Display* dpy_ = nullptr;
};

// The fault: every box came with the window manager's minimise and maximise
// buttons beside its close button.
TEST_F(WindowManagerBoxes, ABoxShowsItsCaptionAndCloseButtonOnly) {
  std::vector<long> extents;
  int title_buttons = -1;
  QString shot;
  // Once the box is up: the framework lets the events queued before a box
  // reach their windows first, and this timer may fire among them.
  std::function<void()> look;
  look = [&] {
    if (!QApplication::activeModalWidget()) {
      QTimer::singleShot(10, look);
      return;
    }
    QElapsedTimer t;
    t.start();
    QWidget* box = nullptr;
    // Up, and framed by the window manager as it chose.
    while (t.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      box = QApplication::activeModalWidget();
      if (box && box->windowHandle() && box->windowHandle()->isExposed()) {
        extents = Property(dpy_, static_cast<Window>(box->winId()), "_NET_FRAME_EXTENTS");
        if (!extents.empty()) break;
      }
    }
    if (!box) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // What the person sees: the box and the frame around it.
    const QRect around = box->frameGeometry().adjusted(-12, -30, 12, 12);
    shot = QString::fromStdString((std::filesystem::path(v9test::TestDir()).parent_path() / "screenshots" /
                                   "messagebox-openbox.png")
                                      .string());
    std::filesystem::create_directories(std::filesystem::path(shot.toStdString()).parent_path());
    box->screen()->grabWindow(0, around.x(), around.y(), around.width(), around.height()).save(shot, "PNG");
    title_buttons = 0;
    QAbstractButton* close = nullptr;
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
      if (b->objectName() == QStringLiteral("titleClose")) {
        ++title_buttons;
        close = b;
      }
    if (close) close->click();
    else box->close();
  };
  QTimer::singleShot(0, look);
  const int answer = ShowMessageBox(0, "変更を保存しますか？", "サーボアナライズ", MB_YESNOCANCEL | MB_ICONQUESTION, 0);
  ASSERT_EQ(extents.size(), 4u) << "the window manager did not frame the box";
  // The window manager draws nothing around it: neither its title nor its buttons.
  EXPECT_EQ(extents, (std::vector<long>{0, 0, 0, 0}));
  EXPECT_EQ(title_buttons, 1);  // its own title holds the close button alone
  EXPECT_EQ(answer, IDCANCEL);  // which answers as Escape
  EXPECT_FALSE(QImage(shot).isNull());
}

}  // namespace
