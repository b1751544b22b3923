// The jog dialog on screen against the emulated motor: a person holds a
// direction button with the mouse, and the press ends in one of the ways a
// person ends it (the mouse let go outside the button, a box over the
// dialog, an access key, another program taking the activation). Each ends
// the jog at once, and the motor stands. The mouse goes through Qt's own
// window input, so its grab of the pressed widget is Qt's.
#define QTEST_QPA_MOUSE_HANDLING
#include <QMessageBox>
#include <QPushButton>
#include <cmath>
#include <functional>
#include <new>

#include "emulator/amplifier.h"
#include "emulator/drive.h"
#include "link/amplifier/link_reset.h"
#include "link/core/connection.h"
#include "monitor/onc_manu_drv_dlg.h"
#include "onc/onc_manager.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/msgbox.h"
#include "platform/loader/motiqif.h"
#include "platform/qli/qli.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

namespace fs = std::filesystem;
using namespace mqd9;

emu::Amplifier& Amp() { return emu::InProcessAmplifier(); }

// The jog commands among the requests so far: "+", "-", "stop".
std::string JogSent() {
  std::string out;
  for (const emu::Bytes& r : Amp().Requests()) {
    if (r.size() < 20 || r[10] != 0x51 || r[16] != 0x08) continue;
    const char* name = r[19] == 0x40 ? (r[18] == 0 ? "+" : "-") : r[19] == 0x41 ? "stop" : nullptr;
    if (name) out += (out.empty() ? "" : " ") + std::string(name);
  }
  return out;
}

// What was sent after the last stop ("" when it ended on a stop).
std::string AfterLastStop(const std::string& sent) {
  const std::size_t at = sent.rfind("stop");
  return at == std::string::npos ? sent : sent.substr(at + 4);
}

class JogOnScreen : public QtFixture {
 protected:
  void SetUp() override {
    root_ = SuiteFolder() / "jog";
    fs::remove_all(root_);
    fs::create_directories(root_ / "RSC");
    runtime_ = root_ / "runtime";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    ::setenv("V9_RUNTIME_DIR", runtime_.c_str(), 1);
    const fs::path bin = v9test::BinDir();
    for (const auto& e : fs::directory_iterator(bin / "RSC")) {
      const std::string name = e.path().filename().string();
      if (name == "mqd90411.DLL" || name == "prd90411.DLL" || name == "LangIdSheet.ini" ||
          name.rfind("V9_SDP", 0) == 0)
        fs::copy_file(e.path(), root_ / "RSC" / name);
    }
    fs::copy_file(fs::path(v9test::SourceDir()) / "resources/lang/user.ini", root_ / "RSC/user.ini");
    fs::copy_file(bin / "pc2amp.avi", root_ / "pc2amp.avi");
    std::ofstream(root_ / "V9_SERVO.SET") << "SERVO\ncaption\nVEL, COM1, 9600, 5, 3000, 8, 0, 0, 0\n\n0,1,0\n0\n0\n"
                                             "1,254,0,0\n\n\n0\n0\n";
    std::ofstream(root_ / "V9_SERVO.CON") << "SERVO,1\n3\nheader\n001,0,press\n999,0,\n999,0,\n";
    win::SetProgramFolder(root_.string());
    fw::SetClock(&clock_);
    module_ = win::LoadModule((root_ / "RSC/mqd90411.DLL").string());
    ASSERT_TRUE(module_);
    fw::AfxSetResourceHandle(module_);
    PrdLink_Reset();
    Amp().Reset();
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; },
                   [this](std::int64_t us) { clock_.Advance(static_cast<std::uint64_t>(us / 1000)); });
    gbAmpDlgLock = 0;
    gwCommActivity = 0;
    kept_refresh_ = IF::updateStatusBar;
    IF::updateStatusBar = [] {};
    theOncManager.~COncManager();
    new (&theOncManager) COncManager();
    // Every box is recorded and answered at once: OK, and Yes to a question.
    box_poll_.setInterval(5);
    QObject::connect(&box_poll_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      boxes_.push_back(box->text().toStdString());
      if (on_box_) on_box_();
      QAbstractButton* answer = box->button(QMessageBox::Yes);
      if (!answer) answer = box->button(QMessageBox::Ok);
      if (!answer) answer = box->buttons().value(0);
      if (answer) answer->click();
    });
    box_poll_.start();
    frame_ = new fw::CFrameWnd;
    ASSERT_TRUE(frame_->CreateFrame("main", fw::WS_OVERLAPPEDWINDOW, fw::CRect(0, 0, 800, 600), nullptr));
    frame_->ShowWindow(fw::SW_SHOW);
    TrialDlgHost host;
    host.toggleTrialDlg = [](COncTrialDrvDlg* dlg) {
      if (dlg->m_bShown) dlg->HideTrialDlg();
      else dlg->ShowTrialDlg();
    };
    host.getShownTrialDrvDlgCount = [this] { return jog_ && jog_->m_bShown ? 1 : 0; };
    host.checkSysCondition = [] { return 0; };
    SetTrialDlgHost(std::move(host));
    jog_ = static_cast<COncManuDrvDlg*>(CreateTrialDrvDlg(kTrialModeManual, frame_));
    ASSERT_NE(jog_, nullptr);
  }

  void TearDown() override {
    box_poll_.stop();
    SetTrialDlgHost({});
    if (jog_ && jog_->m_hWnd) jog_->DestroyWindow();
    delete jog_;
    jog_ = nullptr;
    if (frame_ && frame_->m_hWnd) frame_->DestroyWindow();
    frame_ = nullptr;
    theOncManager.~COncManager();
    new (&theOncManager) COncManager();
    IF::updateStatusBar = kept_refresh_;
    PrdLink_Reset();
    qliExit();
    Amp().Reset();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    QtFixture::TearDown();
    fw::SetClock(nullptr);
    ::unsetenv("V9_RUNTIME_DIR");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Time passes on the framework's clock: each timer fires at its own time.
  void Run(std::uint64_t ms) {
    const std::uint64_t target = clock_.NowMs() + ms;
    for (;;) {
      Settle();
      const auto next = fw::NextTimerDue();
      if (!next || *next > target) break;
      if (*next > clock_.NowMs()) clock_.Set(*next);
    }
    clock_.Set(target);
    Settle();
  }
  static void Settle() {
    for (int i = 0; i < 2; ++i) {
      fw::PumpUntilIdle();
      QApplication::processEvents();
      fw::qt::Sync();
    }
  }
  double Rpm() {
    Amp().Sync();
    return emu::SpeedRpm(Amp().State());
  }
  QWidget* Button(int id) { return W(jog_, id); }
  QWidget* Window() { return W(jog_); }

  fs::path root_, runtime_;
  fw::ManualClock clock_;
  win::ModuleHandle module_ = 0;
  void (*kept_refresh_)() = nullptr;
  QTimer box_poll_;
  std::vector<std::string> boxes_;
  std::function<void()> on_box_;
  fw::CFrameWnd* frame_ = nullptr;
  COncManuDrvDlg* jog_ = nullptr;
};

// Mended: a release outside the button, a box over the dialog, an access key
// and another program's activation each left the held jog running (a box and
// an access key until the box was gone and the mouse came up again).
TEST_F(JogOnScreen, EveryEndOfAPressStopsTheJogAtOnce) {
  struct Case {
    const char* what;
    std::function<void()> end;
    bool closes;  // the press's end closes the dialog
  };
  QWidget other_program;
  other_program.resize(100, 100);
  std::string sent_when_boxed;
  const std::vector<Case> cases = {
      {"let go outside the button",
       [this] { QTest::mouseRelease(Window(), Qt::LeftButton, {}, QPoint(5, 5)); }, false},
      {"a box over the dialog",
       [&] {
         on_box_ = [&] { sent_when_boxed = JogSent(); };
         fw::AfxMessageBox("トレースが終了しました。", fw::MB_OK | fw::MB_ICONINFORMATION);
         on_box_ = nullptr;
         // The stop had gone out before the box was there to see.
         EXPECT_EQ(AfterLastStop(sent_when_boxed), "") << sent_when_boxed;
       },
       false},
      {"the reverse button's access key",
       [this] {
         QTest::keyClick(Window(), Qt::Key_R, Qt::AltModifier);
         QTest::qWait(300);  // Qt clicks a button by its access key after a short show of the press
         Settle();
       },
       false},
      {"the end button's access key",
       [this] {
         QTest::keyClick(Window(), Qt::Key_E, Qt::AltModifier);
         QTest::qWait(300);
         Settle();
       },
       true},
      {"a window of the program opens without taking the activation",
       [&] {
         QWidget note;
         note.setAttribute(Qt::WA_ShowWithoutActivating);
         note.setWindowFlag(Qt::Tool);
         note.resize(80, 40);
         note.show();
         Settle();
       },
       false},
      {"another program takes the activation",
       [&] {
         other_program.show();
         QApplication::setActiveWindow(&other_program);
         QApplication::processEvents();
         Settle();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    if (!jog_->m_bShown) {
      ASSERT_TRUE(jog_->ShowTrialDlg()) << (boxes_.empty() ? "" : boxes_.back());
    }
    Settle();
    QApplication::setActiveWindow(Window());
    Settle();
    ASSERT_EQ(fw::CWnd::GetActiveWindow(), jog_);
    Amp().ClearRequests();
    QTest::mousePress(Button(IDC_MANU_FORWARD), Qt::LeftButton);
    Settle();
    ASSERT_EQ(theOncManager.GetManuDirection(), kJogPlus);
    Run(600);
    ASSERT_GT(Rpm(), 50);
    c.end();
    EXPECT_EQ(theOncManager.GetManuDirection(), kJogNone);
    const std::string at_end = JogSent();
    EXPECT_EQ(AfterLastStop(at_end), "") << at_end;
    EXPECT_EQ(at_end.find('-'), std::string::npos) << at_end;
    Run(1000);
    EXPECT_EQ(JogSent(), at_end);  // nothing repeats the jog after its end
    EXPECT_LT(std::abs(Rpm()), 1);
    // The person's own release comes later: nothing more goes out.
    QTest::mouseRelease(Button(IDC_MANU_FORWARD), Qt::LeftButton);
    Run(300);
    EXPECT_EQ(JogSent(), at_end);
    EXPECT_EQ(jog_->m_bShown, !c.closes);
    other_program.hide();
  }
  if (jog_->m_bShown) {
    EXPECT_TRUE(jog_->HideTrialDlg());
  }
  Run(1000);
  Amp().Sync();
  const emu::AmpState s = Amp().State();
  EXPECT_FALSE(s.Offline());
  EXPECT_FALSE(emu::Energised(s));
  EXPECT_FALSE(emu::MotorRunning(s));
}

}  // namespace
}  // namespace fwqt_test
