#pragma once
// Tests of the Qt presentation run on Qt's offscreen platform: real widgets,
// painted into memory. Each suite installs the backend once; each test tears
// its windows down. Screenshots go to <build>/screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fw/app.h"
#include "platform/fw/clock.h"
#include "platform/fw/dialog.h"
#include "platform/fw/loop.h"
#include "platform/fw/qt/qt.h"
#include "platform/fw/resources.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "tests/support/test_paths.h"

namespace fwqt_test {

inline std::string ScreenshotDir() {
  const std::filesystem::path dir = std::filesystem::path(v9test::TestDir()).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The program needs an application object; one for the whole test program.
inline fw::CWinApp& App() {
  static fw::CWinApp* app = [] {
    auto* a = new fw::CWinApp("Motiq");
    fw::AfxSetApp(a);
    return a;
  }();
  return *app;
}

class QtFixture : public ::testing::Test {
 protected:
  // The suite's program folder, in the build tree: the file dialogs' folder
  // trees list every ancestor's folders, and a shared /tmp may hold thousands.
  static std::filesystem::path SuiteFolder() {
    return std::filesystem::path(v9test::TestDir()) / "test-folders" / ("v9fwqt-" + std::to_string(::getpid()));
  }
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::filesystem::path folder = SuiteFolder();
    std::filesystem::create_directories(folder);
    win::SetProgramFolder(folder.string());
    ASSERT_TRUE(fw::qt::InstallBackend());
    App();
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(SuiteFolder(), ec);
  }
  void TearDown() override {
    fw::qt::SetModalObserver(nullptr);
    fw::ShutdownWindows();
    fw::qt::Sync();
  }

  static QWidget* W(fw::CWnd* wnd) { return static_cast<QWidget*>(fw::qt::WidgetOf(wnd)); }
  static QWidget* W(fw::CWnd* dlg, int id) { return dlg ? W(dlg->GetDlgItem(id)) : nullptr; }

  // Writes a window's screenshot and checks that something was drawn.
  static QImage Shot(fw::CWnd* wnd, const std::string& name) {
    const std::string path = ScreenshotDir() + "/" + name + ".png";
    EXPECT_TRUE(fw::qt::SaveScreenshot(wnd, path)) << path;
    QImage img(QString::fromStdString(path));
    EXPECT_FALSE(img.isNull()) << path;
    return img;
  }

  // The controls a user sees of a dialog: every shown child lies inside the
  // dialog and none covers another (an edit and its spin may touch; two
  // unnumbered labels may share the room beside their texts).
  static void ExpectLaidOutApart(fw::CWnd* dlg, const std::string& name) {
    const QRect inside = W(dlg)->rect();
    std::vector<std::pair<int, QRect>> shown;
    for (fw::CWnd* c : dlg->GetChildren())
      if (QWidget* w = W(c); w && w->isVisible()) shown.emplace_back(c->GetDlgCtrlID(), w->geometry());
    ASSERT_FALSE(shown.empty()) << name;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_TRUE(inside.contains(shown[i].second)) << name << " " << shown[i].first;
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        if (shown[i].first == fw::IDC_STATIC && shown[j].first == fw::IDC_STATIC) continue;
        EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
            << name << " " << shown[i].first << " " << shown[j].first;
      }
    }
  }

  // Runs a modal dialog; `act` sees it once it is up and must end it. A dialog
  // still running after that is ended, so a broken test never hangs.
  static int RunModal(const std::function<int()>& run, const std::function<void(fw::CWnd*)>& act) {
    fw::qt::SetModalObserver([act](fw::CWnd* dlg) {
      fw::qt::Sync();
      act(dlg);
      const fw::HWND h = dlg->m_hWnd;
      QTimer::singleShot(3000, [h] {
        if (fw::CWnd* w = fw::CWnd::FromHandlePermanent(h); w && w->InModalLoop()) w->EndModalLoop(-2);
      });
    });
    const int r = run();
    fw::qt::SetModalObserver(nullptr);
    return r;
  }
};

// Dialogs of the plug-in's resource module on the framework's manual clock:
// Advance moves the clock on and shows what its timers did.
class QtModuleFixture : public QtFixture {
 protected:
  void SetUp() override {
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_TRUE(module_);
    fw::AfxSetResourceHandle(module_);
    fw::SetClock(&clock_);
  }
  void TearDown() override {
    fw::SetClock(nullptr);
    QtFixture::TearDown();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }
  // The installed definition tables, language modules and language sheet in
  // the suite's program folder, Japanese chosen. Each file is copied once: a
  // module loaded by an earlier test stays mapped after its last free, and
  // rewriting its file in place would wipe the mapping's relocated pages.
  static void InstallProgramFiles() {
    namespace fs = std::filesystem;
    const fs::path bin(v9test::BinDir()), folder(win::ProgramFolder());
    fs::create_directories(folder / "RSC");
    for (const char* name : {"V9_SCP10.TBL", "V9_SCP20.TBL"})
      fs::copy_file(bin / name, folder / name, fs::copy_options::skip_existing);
    for (const auto& entry : fs::directory_iterator(bin / "RSC")) {
      const std::string n = entry.path().filename().string();
      const std::string ext = n.size() > 4 ? n.substr(n.size() - 4) : "";
      if (ext == ".TBL" || ext == ".DLL" || n == "LangIdSheet.ini")
        fs::copy_file(entry.path(), folder / "RSC" / n, fs::copy_options::skip_existing);
    }
    std::ofstream(folder / "RSC" / "user.ini") << "[CurrentLangID]\nLangID=0x0411\n";
  }
  void Advance(std::uint64_t ms) {
    clock_.Advance(ms);
    fw::PumpUntilIdle();
    fw::qt::Sync();
  }
  fw::ManualClock clock_;
  win::ModuleHandle module_ = 0;
};

// Runs `fn` on the popup menu Qt shows next. Each poll schedules a copy of
// itself, so nothing keeps the callable alive once done.
struct WhenMenuShownPoll {
  std::function<void(QMenu*)> fn;
  int tries = 0;
  void operator()() {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!m && ++tries < 200) {
      QTimer::singleShot(10, *this);
      return;
    }
    if (m) fn(m);
  }
};
inline void WhenMenuShown(std::function<void(QMenu*)> fn) { QTimer::singleShot(0, WhenMenuShownPoll{std::move(fn)}); }

// Runs `fn` on the box (or dialog) Qt shows next, once it is up. Each poll
// schedules a copy of itself, so nothing keeps the callable alive once done.
struct WhenShownPoll {
  std::function<void(QWidget*)> fn;
  int tries = 0;
  void operator()() {
    QWidget* w = QApplication::activeModalWidget();
    if ((!w || !w->isVisible()) && ++tries < 200) {
      QTimer::singleShot(10, *this);
      return;
    }
    if (!w) return;
    fn(w);
    // A box the test forgot to close would wait for a person for ever.
    QPointer<QWidget> left(w);
    QTimer::singleShot(5000, [left] {
      if (left && left->isVisible()) left->close();
    });
  }
};
inline void WhenShown(std::function<void(QWidget*)> fn) { QTimer::singleShot(0, WhenShownPoll{std::move(fn)}); }

// Colours in an image: how many pixels differ from `background`.
inline int CountNot(const QImage& img, QRgb background) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++n;
  return n;
}

// The rightmost column of a widget's picture that is not its background (-1: none).
inline int LastInkColumn(QWidget* w) {
  if (!w) return -1;
  const QImage img = w->grab().toImage();
  const QRgb bg = img.pixel(img.width() - 1, img.height() - 1) & 0xFFFFFF;
  for (int x = img.width() - 1; x >= 0; --x)
    for (int y = 0; y < img.height(); ++y)
      if ((img.pixel(x, y) & 0xFFFFFF) != bg) return x;
  return -1;
}

// A PDF file's page count and the size of its first page (points), read from
// the page tree's count and the first media box; -1 when it holds none.
// The words of a PDF that lie outside the printable area of the model
// printer's A4 page (a margin of 118 of its 600 dots an inch on every side),
// each as "page N: text [x0, x1] x [y0, y1]" in points; read with poppler's
// pdftotext -bbox, which the test command installs. A PDF that cannot be read
// so gives one entry saying that, so the check never passes by not looking.
inline std::vector<std::string> PdfTextOutsidePrintableArea(const std::string& pdf) {
  constexpr double kMargin = 118 * 72.0 / 600;
  constexpr double kSlack = 0.5;  // of a glyph box at the edge
  std::vector<std::string> outside;
  const std::string command = "pdftotext -bbox '" + pdf + "' - 2>/dev/null";
  std::string html;
  if (FILE* in = ::popen(command.c_str(), "r")) {
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) html.append(chunk, n);
    if (::pclose(in) != 0) html.clear();
  }
  const std::regex page_re(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
  const std::regex word_re(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  int pages = 0;
  double width = 0, height = 0;
  std::size_t words = 0;
  for (std::size_t at = 0;;) {
    const std::size_t next_page = html.find("<page ", at);
    const std::size_t end = html.find("<page ", next_page == std::string::npos ? html.size() : next_page + 1);
    if (next_page == std::string::npos) break;
    const std::string part = html.substr(next_page, (end == std::string::npos ? html.size() : end) - next_page);
    std::smatch m;
    if (!std::regex_search(part, m, page_re)) break;
    ++pages;
    width = std::stod(m[1]);
    height = std::stod(m[2]);
    for (auto w = std::sregex_iterator(part.begin(), part.end(), word_re); w != std::sregex_iterator(); ++w) {
      ++words;
      const double x0 = std::stod((*w)[1]), y0 = std::stod((*w)[2]), x1 = std::stod((*w)[3]), y1 = std::stod((*w)[4]);
      if (x0 < kMargin - kSlack || y0 < kMargin - kSlack || x1 > width - kMargin + kSlack ||
          y1 > height - kMargin + kSlack)
        outside.push_back("page " + std::to_string(pages) + ": " + (*w)[5].str() + " [" + std::to_string(x0) + ", " +
                          std::to_string(x1) + "] x [" + std::to_string(y0) + ", " + std::to_string(y1) + "] of " +
                          std::to_string(width) + " x " + std::to_string(height));
    }
    at = next_page + 1;
  }
  if (pages == 0 || words == 0) outside.push_back("no text read from " + pdf + " (pdftotext -bbox)");
  return outside;
}

struct PdfPages {
  int count = -1;
  double width = 0, height = 0;
};
inline PdfPages ReadPdfPages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PdfPages r;
  std::smatch m;
  if (std::regex_search(pdf, m, std::regex(R"(/Type\s*/Pages\b[^>]*?/Count\s+(\d+))"))) r.count = std::stoi(m[1]);
  if (std::regex_search(pdf, m, std::regex(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+))"))) {
    r.width = std::stod(m[1]);
    r.height = std::stod(m[2]);
  }
  return r;
}

}  // namespace fwqt_test
