#pragma once
// The running program as a person meets it: per test an X server with the
// window manager openbox (tests/running/desktop.h), the amplifier emulator
// v9amp as its own process over TCP with its state log, a line of the test's
// own between them (tests/running/line_proxy.h), and motiq windowed with the
// plug-in as scripts/run.sh starts it, in a program folder and runtime folder
// of the test's own. The test types and clicks through the X test extension,
// finds a control on the screen from its dialog template (the client area of
// the dialog's window, scaled from dialog units), reads which boxes came from
// the box log (tests/running/box_log.cpp) and what the motor did from the
// emulator's own log. Everything is ended at the test's end, whatever failed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fw/wnd.h"
#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/loader/motiq_fixture.h"
#include "tests/running/desktop.h"
#include "tests/running/line_proxy.h"
#include "tests/support/test_paths.h"
#include "tests/support/v9amp_process.h"

namespace v9test {

// One line of the emulator's state log, with its time.
struct AmpLine {
  double t = 0;
  AmpStateLine w;
  std::string Get(const std::string& name) const {
    const auto it = w.find(name);
    return it == w.end() ? std::string() : it->second;
  }
  // Every NAME=VALUE of `words` ("run=jog out=00") holds in this line.
  bool Shows(const std::string& words) const {
    for (const auto& [name, value] : V9ampProcess::Words(words))
      if (Get(name) != value) return false;
    return true;
  }
  // The motor under a run of its own (a jog, a homing, a back-and-forth run...).
  bool Runs() const { return Get("run") != "none" && Get("run") != "stopping"; }
  bool Turns() const { return Get("speed") != "0" && !Get("speed").empty(); }
  // As every ending of a test run must leave the amplifier.
  bool Safe() const {
    return Get("offline") == "0" && Get("servo") == "0" && Get("run") == "none" && Get("speed") == "0" &&
           Get("out") == "00" && Get("fz") == "0" && Get("pulse") == "0";
  }
};

// A box the program showed (texts CP932, as the system's), at the emulator log's time.
struct ShownBox {
  double t = 0;
  std::string caption, text;
};

// A test-run dialog on the screen with its template.
struct ShownDialog {
  ScreenWindow window;
  const win::ResDialog* dialog = nullptr;
  explicit operator bool() const { return window.id != 0 && dialog; }
  // Where a control of the template lies on the screen: the client area is
  // the template scaled from dialog units to the window's pixels. The window
  // is the whole dialog, its frame and title bar the program's own (as wide
  // as the program's metrics say); the client area lies inside them.
  ScreenRect Control(int id) const {
    if (!dialog) return {};
    const int edge = fw::GetSystemMetrics(fw::SM_CXDLGFRAME), title = fw::GetSystemMetrics(fw::SM_CYCAPTION);
    const ScreenRect client{window.client.x + edge, window.client.y + edge + title, window.client.width - 2 * edge,
                            window.client.height - 2 * edge - title};
    const double sx = static_cast<double>(client.width) / dialog->cx;
    const double sy = static_cast<double>(client.height) / dialog->cy;
    for (int i = 0; i < dialog->item_count; ++i) {
      const win::ResDialogItem& it = dialog->items[i];
      if (it.id != id) continue;
      return {client.x + static_cast<int>(it.x * sx + 0.5), client.y + static_cast<int>(it.y * sy + 0.5),
              static_cast<int>(it.cx * sx + 0.5), static_cast<int>(it.cy * sy + 0.5)};
    }
    return {};
  }
};

inline std::string Cp932(const std::string& utf8) {
  std::string s;
  return win::TryUtf8ToCp932(utf8, s) ? s : utf8;
}
// For the test's output, which a terminal shows as UTF-8.
inline std::string Utf8(const std::string& cp932) {
  std::string s;
  return win::TryCp932ToUtf8(cp932, s) ? s : cp932;
}

// The link time-out of a setup file of the test's own, where a row waits for
// line failures: `timeout_ms` a try, `retries` more tries.
inline std::string SetupWithTimeout(int timeout_ms, int retries) {
  return "SERVO\n-\nVEL, COM1,38400," + std::to_string(retries) + "," + std::to_string(timeout_ms) +
         ",8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,1\n\n\n";
}

class RunningTest : public MotiqTest {
 protected:
  using Clock = std::chrono::steady_clock;

  // How long to wait at most for what an idle machine shows at once (a
  // window, a box, a run that starts, an activation): a busy one may take
  // many times as long. A wait for a state ends as soon as it holds.
  static constexpr double kGuard = 20;
  // How long the program shows nothing new after a box was answered before
  // an input the box may have taken is given again.
  static constexpr double kQuiet = 1.5;

  void SetUp() override {
    MotiqTest::SetUp();
    InstallDefaults();
    const fs::path bin = BinDir();
    // Beside the language modules: the tables, pictures and clips of the
    // installation, and the presentation libraries, which the shell takes from
    // the program folder.
    for (const fs::directory_entry& e : fs::directory_iterator(bin / "RSC"))
      if (!fs::exists(root_ / "RSC" / e.path().filename()))
        fs::create_symlink(e.path(), root_ / "RSC" / e.path().filename());
    for (const fs::directory_entry& e : fs::directory_iterator(bin)) {
      const std::string name = e.path().filename().string();
      const std::string ext = e.path().extension().string();
      if (ext == ".avi" || ext == ".TBL" || name.rfind("libv9fw_", 0) == 0 || name.rfind("libv9ocx_", 0) == 0)
        if (!fs::exists(root_ / name)) fs::create_symlink(e.path(), root_ / name);
    }
    work_ = root_.parent_path() / (root_.filename().string() + "-desk");
    fs::create_directories(work_);
    desk_ = std::make_unique<Desktop>(work_.string());
  }

  void TearDown() override {
    if (HasFailure()) {
      const fs::path shots = fs::path(TestDir()).parent_path() / "screenshots" / "running";
      fs::create_directories(shots);
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string(info->test_suite_name()) + "." + info->name();
      for (char& c : name)
        if (c == '/') c = '_';
      if (desk_ && desk_->ok()) desk_->SaveScreenshot((shots / (name + ".png")).string());
      ADD_FAILURE() << "what happened:\n" << Diagnostics();
    } else if (const char* show = std::getenv("V9TEST_SHOW"); show && *show == '1') {
      std::printf("what happened:\n%s", Diagnostics().c_str());
    }
    // The checks are made: the program is ended at once, whatever it waits for.
    if (motiq_ > 0) {
      ::kill(motiq_, SIGCONT);
      ::kill(motiq_, SIGKILL);
      ::waitpid(motiq_, nullptr, 0);
      motiq_ = -1;
    }
    proxy_.reset();
    amp_.reset();
    desk_.reset();
    std::error_code ec;
    fs::remove_all(work_, ec);
    MotiqTest::TearDown();
  }

  // ---- Start

  // v9amp (with `amp_options`), the line and motiq windowed; true once the
  // main window is up and active.
  bool Start(const std::vector<std::string>& amp_options = {}) {
    if (!desk_->ok()) return Fail("the desktop: " + desk_->error());
    if (!StartAmp(amp_options)) return false;
    proxy_ = std::make_unique<LineProxy>(LineProxy::PortOf(amp_->target()));
    if (proxy_->target().empty()) return Fail("the line did not start");
    const std::string bin = BinDir();
    // As scripts/run.sh starts it, every link through the test's line.
    std::vector<std::string> env = {
        "DISPLAY=" + desk_->display(),
        "V9_QLI_TARGET=" + proxy_->target(),
        "V9_RUNTIME_DIR=" + runtime_.string(),
        "XDG_RUNTIME_DIR=" + runtime_.string(),
        "XDG_CONFIG_HOME=" + (work_ / "config").string(),
        "QT_QPA_PLATFORM=xcb",
        "LD_PRELOAD=" + std::string(TestDir()) + "/libv9test_boxlog.so",
        "V9TEST_BOX_LOG=" + (work_ / "boxes.txt").string(),
        // Under the address sanitizer: the box log comes before its runtime.
        "ASAN_OPTIONS=" + std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
            ":verify_asan_link_order=0",
    };
    motiq_ = StartProgram({bin + "/motiq", "--program-folder", root_.string(), "--plugin", bin + "/libV9_Bench.so"},
                          env, (work_ / "motiq.log").string());
    if (motiq_ < 0) return Fail("motiq did not start");
    // Its start (the toolkit, the fonts, the plug-in) beside a dozen others on two cores.
    std::optional<int> ended;
    std::optional<ScreenWindow> main;
    WaitUntil(
        [&] {
          ended = WaitProgram(motiq_, 0);
          for (const ScreenWindow& w : desk_->Windows())
            if (w.pid == motiq_ && w.type == "NORMAL") main = w;
          return ended || main;
        },
        6 * kGuard);
    if (ended) {
      motiq_ = -1;
      return Fail("motiq ended as it started (wait status " + std::to_string(*ended) + ")");
    }
    if (!main) return Fail("no main window of motiq");
    main_ = *main;
    desk_->Activate(main_.id);
    return true;
  }

  bool StartAmp(const std::vector<std::string>& options = {}) {
    amp_ = std::make_unique<V9ampProcess>(options);
    // The log's clock starts as the emulator starts to serve.
    amp_epoch_ = Clock::now();
    if (amp_->target().empty()) return Fail("v9amp did not start");
    // The amplifier is a machine of its own, whatever loads the PC: an
    // emulator left without the processor for longer than a jog's hold
    // would end the jog and start it again with the repeat that waited in
    // its socket. Where the test may (as root), it goes first.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(amp_->pid()), -10);
    return true;
  }

  // The emulator ended and started again (a power cycle): online, servo off,
  // its log anew; the line goes to the new one.
  bool RestartAmp() {
    amp_.reset();
    if (!StartAmp()) return false;
    proxy_->Reconnect(LineProxy::PortOf(amp_->target()));
    return true;
  }

  // ---- The program's windows

  // A test-run dialog opened as a person opens it by keys: 試運転(R), the
  // item's access key, and OK (Enter) to the question whether to go offline
  // (and to `more`, the questions that follow it); `template_id` is its
  // dialog template. The one-shot runs' dialogs ask nothing (`asks` false).
  ShownDialog OpenTrial(char item_key, int template_id, bool asks = true, const std::vector<std::string>& more = {}) {
    ShownDialog shown;
    if (!Activate(main_.id)) {
      Fail("the main window cannot be activated");
      return shown;
    }
    const std::size_t before = Boxes().size();
    desk_->Key("alt+r");
    if (!WaitPopup(kGuard)) {
      Fail("試運転(R) opened no menu");
      return shown;
    }
    desk_->Key(std::string(1, item_key));
    if (asks && !Answer("OFFLINEに切り換えます。", "Return", kGuard, before)) return shown;
    for (const std::string& question : more)
      if (!Answer(question, "Return", kGuard)) return shown;
    const auto dlg = desk_->WaitWindow(
        [&](const ScreenWindow& w) { return IsDialog(w) && !IsBox(w) && desk_->ActiveWindow() == w.id; }, kGuard);
    if (!dlg) {
      Fail("no test-run dialog became active");
      return shown;
    }
    shown.window = *dlg;
    // The program has handled its events up to here: the dialog takes input.
    if (!desk_->Answers(dlg->id, kGuard)) Fail("the test-run dialog does not answer");
    static const win::ModuleHandle module = win::LoadModule(std::string(BinDir()) + "/RSC/mqd90411.DLL");
    shown.dialog = win::FindDialog(module, template_id);
    if (!shown.dialog) Fail("no dialog template " + std::to_string(template_id));
    return shown;
  }

  bool Activate(unsigned long id) {
    for (int i = 0; i < 2; ++i)
      if (desk_->Activate(id)) return true;
    return false;
  }

  // A menu or drop-down list of the program shown, waited for at most `seconds`.
  std::optional<ScreenWindow> WaitPopup(double seconds) const {
    const auto start = Clock::now();
    do {
      for (const ScreenWindow& p : desk_->Popups())
        if (OfTheProgram(p) && p.type != "TOOLTIP") return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Seconds(start) < seconds);
    return std::nullopt;
  }

  // A window the program made (the window manager's own have no type).
  bool OfTheProgram(const ScreenWindow& w) const { return w.pid == motiq_ || (w.pid == 0 && !w.type.empty()); }

  bool Gone(unsigned long id, double seconds) const {
    return WaitUntil([&] { return !desk_->Find(id); }, seconds);
  }

  // Whether `holds` held within `seconds`.
  static bool WaitUntil(const std::function<bool()>& holds, double seconds) {
    const auto start = Clock::now();
    do {
      if (holds()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Seconds(start) < seconds);
    return false;
  }

  // Presses on a control's middle, or clicks it.
  void Press(const ShownDialog& d, int id) {
    const ScreenRect r = d.Control(id);
    desk_->MouseMove(r.CenterX(), r.CenterY());
    desk_->MouseDown();
  }
  void ClickControl(const ShownDialog& d, int id) {
    const ScreenRect r = d.Control(id);
    desk_->Click(r.CenterX(), r.CenterY());
  }

  // The close box of the dialog's title bar: its right end.
  void ClickCloseBox(unsigned long id) {
    const auto w = desk_->Find(id);
    if (!w) return;
    const ScreenRect title = TitleBarOf(*w);
    desk_->Click(title.x + title.width - 2 - 8, title.CenterY());
  }

  // Boxes and test-run dialogs are both dialogs to the window manager; a box
  // carries the caption it was made with.
  bool IsDialog(const ScreenWindow& w) const {
    return w.pid == motiq_ && (w.type == "DIALOG" || w.type == "UTILITY");
  }
  bool IsBox(const ScreenWindow& w) const {
    if (!IsDialog(w)) return false;
    for (const ShownBox& b : Boxes())
      if (w.title == Utf8(b.caption)) return true;
    return false;
  }

  // A box of the program that has the activation, if one has.
  std::optional<ScreenWindow> ActiveBox() const {
    const unsigned long active = desk_->ActiveWindow();
    for (const ScreenWindow& w : desk_->Windows())
      if (w.id == active && IsBox(w)) return w;
    return std::nullopt;
  }

  // An input that a wait is for, and when it last went (the log's clock).
  struct Input {
    std::function<void()> give;
    double at = 0;
  };

  // Every box that comes in `seconds` answered with its default button
  // (Enter) until `done` holds with no box up; true when it did. With
  // `again`, the input given last: a box up as it went, or coming as it
  // went, may have taken it (a key or click under a modal box goes nowhere),
  // so once such a box is answered and the program shows nothing new for a
  // while (kQuiet) and `done` still does not hold, it goes again, as a
  // person gives it again. A box that came long before the input took
  // nothing: without one, an input the program ignores stays ignored.
  bool AnswerBoxesUntil(const std::function<bool()>& done, double seconds, Input* again = nullptr) {
    const auto start = Clock::now();
    auto quiet = Clock::now();
    std::size_t logged = Boxes().size();
    bool answered = false;  // a box answered here since the input last went
    const auto took = [&] {
      if (answered) return true;
      for (const ShownBox& b : Boxes())
        if (b.t >= again->at - kQuiet) return true;
      return false;
    };
    while (Seconds(start) < seconds) {
      if (const auto box = ActiveBox()) {
        desk_->Key("Return");
        // Not Enter again while the box may still be closing: a second Enter
        // would reach the window under it and press its default button.
        Gone(box->id, 5);
        answered = true;
        quiet = Clock::now();
        continue;
      }
      // Done, and no box follows at once.
      if (done()) {
        Sleep(0.15);
        if (!ActiveBox() && done()) return true;
        continue;
      }
      if (const std::size_t n = Boxes().size(); n != logged) {
        logged = n;  // a box on its way to the screen
        quiet = Clock::now();
      }
      if (again && Seconds(quiet) >= kQuiet && took()) {
        again->at = AmpNow();
        again->give();
        answered = false;
        quiet = Clock::now();
        continue;
      }
      Sleep(0.05);
    }
    return false;
  }

  // `give` given, then every box that comes answered until `done` holds
  // (AnswerBoxesUntil), `give` given again when a box took it; true when
  // `done` held within `seconds`.
  bool GiveUntil(const std::function<void()>& give, const std::function<bool()>& done, double seconds) {
    Input input{give, AmpNow()};
    give();
    return AnswerBoxesUntil(done, seconds, &input);
  }

  // ---- Boxes

  std::vector<ShownBox> Boxes() const {
    std::vector<ShownBox> out;
    std::ifstream in(work_ / "boxes.txt");
    const double epoch = std::chrono::duration<double>(amp_epoch_.time_since_epoch()).count();
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string ms, caption, text;
      std::getline(fields, ms, '\t');
      std::getline(fields, caption, '\t');
      std::getline(fields, text);
      std::string unescaped;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
          unescaped += text[i + 1] == 'n' ? '\n' : text[i + 1];
          ++i;
        } else {
          unescaped += text[i];
        }
      }
      out.push_back({std::atof(ms.c_str()) / 1000 - epoch, Cp932(caption), Cp932(unescaped)});
    }
    return out;
  }

  // The next box from `from` on whose text holds `text` ("" any box), waited
  // for at most `seconds`; its index, -1 when none came.
  int WaitBox(const std::string& text, double seconds, std::size_t from) const {
    const auto start = Clock::now();
    do {
      const std::vector<ShownBox> boxes = Boxes();
      for (std::size_t i = from; i < boxes.size(); ++i)
        if (boxes[i].text.find(text) != std::string::npos) return static_cast<int>(i);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Seconds(start) < seconds);
    return -1;
  }

  // Answers the box that holds `text` (the next from `from` on) with `key`,
  // once it is on the screen and active, as a person would; true when it went.
  bool Answer(const std::string& text, const std::string& key, double seconds = kGuard,
              std::optional<std::size_t> from = std::nullopt) {
    const int at = WaitBox(text, seconds, from.value_or(answered_));
    if (at < 0) return Fail("no box \"" + text + "\"");
    answered_ = static_cast<std::size_t>(at) + 1;
    const std::string caption = Utf8(Boxes()[static_cast<std::size_t>(at)].caption);
    const auto box = desk_->WaitWindow(
        [&](const ScreenWindow& w) {
          return IsDialog(w) && w.title == caption && desk_->ActiveWindow() == w.id;
        },
        seconds);
    if (!box) return Fail("the box \"" + text + "\" did not become active");
    desk_->Key(key);
    if (!Gone(box->id, kGuard)) return Fail("the box \"" + text + "\" stayed after " + key);
    return true;
  }

  // ---- The emulator's log

  std::vector<AmpLine> AmpLog() const {
    std::vector<AmpLine> out;
    if (!amp_) return out;
    for (const std::string& l : amp_->StateLines()) {
      AmpLine a;
      a.w = V9ampProcess::Words(l);
      if (a.Get("station") != "1") continue;
      a.t = std::atof(a.Get("t").c_str());
      out.push_back(std::move(a));
    }
    return out;
  }
  // The log's time now.
  double AmpNow() const { return Seconds(amp_epoch_); }

  // The first line from `t0` on that `ok` takes, waited for (really) until
  // `t0 + seconds` of the log's time.
  // The line in force at `t0` counts too: the log's clock and this one agree
  // to a few milliseconds only, so what the action at `t0` caused at once may
  // carry a time just before it.
  std::optional<AmpLine> WaitAmp(const std::function<bool(const AmpLine&)>& ok, double t0, double seconds) const {
    if (const auto at = StateAt(t0); at && ok(*at)) return at;
    while (true) {
      for (const AmpLine& a : AmpLog())
        if (a.t >= t0 && ok(a)) return a;
      if (AmpNow() > t0 + seconds) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // A line since the log began that shows `words`, waited for at most `seconds` more.
  std::optional<AmpLine> WaitShows(const std::string& words, double seconds) const {
    return WaitAmp([&](const AmpLine& a) { return a.Shows(words); }, 0, AmpNow() + seconds);
  }
  std::optional<AmpLine> WaitRunning(double seconds) const {
    return WaitAmp([](const AmpLine& a) { return a.Runs() && a.Turns(); }, 0, AmpNow() + seconds);
  }
  // The state as the log has it at `t` (the last line by then).
  std::optional<AmpLine> StateAt(double t) const {
    std::optional<AmpLine> at;
    for (const AmpLine& a : AmpLog())
      if (a.t <= t) at = a;
    return at;
  }
  // Where the motor's run has ended from `t0` on: the state at `t0` when it
  // had already, else the first line after it that shows the end.
  std::optional<AmpLine> WaitStopped(double t0, double seconds) const {
    if (const auto at = StateAt(t0); at && !at->Runs()) return at;
    return WaitAmp([](const AmpLine& a) { return !a.Runs(); }, t0, seconds);
  }
  // A line after `t0` that shows a run or a turning motor after the motor had
  // come to rest (what the emulator shows of a new start); nullopt when none.
  std::optional<AmpLine> StartedAgainAfter(double t0) const {
    const auto at = StateAt(t0);
    bool rested = at && !at->Runs() && !at->Turns();
    for (const AmpLine& a : AmpLog()) {
      if (a.t <= t0) continue;
      if (!rested) {
        rested = !a.Runs() && !a.Turns();
        continue;
      }
      if (a.Runs() || a.Turns()) return a;
    }
    return std::nullopt;
  }
  // The amplifier left as every ending must leave it, waited for at most `seconds`.
  bool EndsSafe(double seconds) const {
    const auto start = Clock::now();
    while (true) {
      const std::vector<AmpLine> log = AmpLog();
      if (!log.empty() && log.back().Safe()) return true;
      if (Seconds(start) >= seconds) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // ---- motiq

  // Waits at most `seconds` for motiq to end; true when it ended.
  bool Ended(double seconds) {
    if (motiq_ <= 0) return true;
    const std::optional<int> status = WaitProgram(motiq_, seconds);
    if (!status) return false;
    motiq_ = -1;
    return true;
  }

  std::string Diagnostics() const {
    std::ostringstream out;
    out << "-- the emulator's log (now t=" << AmpNow() << ")\n";
    if (amp_)
      for (const std::string& l : amp_->StateLines()) out << l << "\n";
    out << "-- boxes\n";
    for (const ShownBox& b : Boxes()) out << "t=" << b.t << " [" << Utf8(b.caption) << "] " << Utf8(b.text) << "\n";
    out << "-- input\n";
    if (desk_) {
      const double epoch = std::chrono::duration<double>(amp_epoch_.time_since_epoch()).count();
      for (const std::string& d : desk_->Done()) {
        const std::size_t blank = d.find(' ');
        out << "t=" << std::atof(d.substr(0, blank).c_str()) - epoch << d.substr(blank) << "\n";
      }
    }
    out << "-- windows\n";
    if (desk_ && desk_->ok()) {
      for (const ScreenWindow& w : desk_->Windows())
        out << w.id << " " << w.type << " pid " << w.pid << " [" << w.title << "] " << w.client.x << ","
            << w.client.y << " " << w.client.width << "x" << w.client.height
            << (desk_->ActiveWindow() == w.id ? " active" : "") << "\n";
      for (const ScreenWindow& w : desk_->Popups())
        if (OfTheProgram(w)) out << w.id << " popup " << w.type << " pid " << w.pid << "\n";
    }
    if (proxy_)
      out << "-- line: " << proxy_->Connections() << " connections, " << proxy_->Requests() << " requests, "
          << proxy_->AnswersLost() << " answers lost\n";
    if (desk_) out << "-- the window manager: " << desk_->ManagerReport();
    out << "-- motiq's output\n";
    std::ifstream in(work_ / "motiq.log");
    for (std::string l; std::getline(in, l);) out << l << "\n";
    return out.str();
  }

  static double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }
  static void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

  bool Fail(const std::string& why) {
    ADD_FAILURE() << Utf8(why);
    return false;
  }

  fs::path work_;
  std::unique_ptr<Desktop> desk_;
  std::unique_ptr<V9ampProcess> amp_;
  std::unique_ptr<LineProxy> proxy_;
  Clock::time_point amp_epoch_ = Clock::now();
  pid_t motiq_ = -1;
  ScreenWindow main_;
  std::size_t answered_ = 0;  // the boxes answered so far

  // After a line fault: the line answers again, and the dialog is closed by
  // Esc (pressed again while it stays, when a box that came took the key),
  // every box answered with its default button; true once it is gone.
  bool CloseByEscOnceTheLineAnswers(const ShownDialog& d) {
    proxy_->Pass();
    for (int i = 0; i < 3 && desk_->Find(d.window.id); ++i) {
      AnswerBoxesUntil([] { return true; }, 0.5);
      Activate(d.window.id);
      desk_->Key("Escape");
      AnswerBoxesUntil([&] { return !desk_->Find(d.window.id); }, 8);
    }
    return !desk_->Find(d.window.id);
  }

  // The title bar a dialog of the program draws itself at the top of its
  // window, inside its frame (the program's metrics), on the screen.
  static ScreenRect TitleBarOf(const ScreenWindow& w) {
    const int edge = fw::GetSystemMetrics(fw::SM_CXDLGFRAME);
    return {w.client.x + edge, w.client.y + edge, w.client.width - 2 * edge, fw::GetSystemMetrics(fw::SM_CYCAPTION)};
  }
};

}  // namespace v9test
