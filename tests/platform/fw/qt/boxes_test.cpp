// Message boxes and the file dialog: modal to the person while the program's
// timers go on; their answers and the program's own checks of a file name.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTreeView>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <fstream>

#include "platform/fw/backend.h"
#include "platform/fw/clock.h"
#include "platform/fw/dc.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/qt/fonts.h"
#include "platform/fw/wnd.h"
#include "platform/win/codepage.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using namespace fw;

QPushButton* ButtonNamed(QWidget* box, const char16_t* text) {
  for (QPushButton* b : box->findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf16(text)) return b;
  return nullptr;
}

// A window that counts its timer's ticks.
class Ticker : public CWnd {
 public:
  void OnTimer(UINT_PTR) override { ++ticks; }
  int ticks = 0;
};

class Boxes : public QtFixture {};

TEST_F(Boxes, AnswerTheButtonClickedWhileTimersGoOn) {
  ManualClock clock;
  SetClock(&clock);
  Ticker ticker;
  ASSERT_TRUE(ticker.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  ticker.SetTimer(1, 10);
  std::string title;
  bool default_is_no = false;
  WhenShown([&](QWidget* box) {
    box->grab().save(QString::fromStdString(ScreenshotDir() + "/messagebox.png"), "PNG");
    title = box->windowTitle().toStdString();
    auto* mb = qobject_cast<QMessageBox*>(box);
    default_is_no = mb && mb->defaultButton() == ButtonNamed(box, u"いいえ(&N)");
    // Time passes with the box up: the program's timer keeps ticking meanwhile.
    struct Step {
      QWidget* box;
      ManualClock* clock;
      int left;
      void operator()() const {
        if (left == 0) {
          ButtonNamed(box, u"いいえ(&N)")->click();
          return;
        }
        clock->Advance(10);
        QTimer::singleShot(0, Step{box, clock, left - 1});
      }
    };
    Step{box, &clock, 5}();
  });
  const int r = ShowMessageBox(0, "パラメータを書き込みますか?\n書き込み中は電源を切らないでください。", "確認",
                               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 0);
  EXPECT_EQ(r, IDNO);
  EXPECT_TRUE(default_is_no);
  EXPECT_EQ(QString::fromStdString(title), QString::fromUtf16(u"確認"));
  EXPECT_GE(ticker.ticks, 3);
  SetClock(nullptr);
  EXPECT_FALSE(QImage(QString::fromStdString(ScreenshotDir() + "/messagebox.png")).isNull());
}

TEST_F(Boxes, EscapeIsCancelAndAnOkBoxAnswersOk) {
  WhenShown([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(ShowMessageBox(0, "中止しますか?", "確認", MB_OKCANCEL | MB_ICONEXCLAMATION, 0), IDCANCEL);
  WhenShown([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(ShowMessageBox(0, "完了しました。", "情報", MB_OK | MB_ICONINFORMATION, 0), IDOK);
  WhenShown([](QWidget* box) { ButtonNamed(box, u"再試行(&R)")->click(); });
  EXPECT_EQ(ShowMessageBox(0, "通信エラー", "エラー", MB_RETRYCANCEL | MB_ICONHAND, 0), IDRETRY);
}

// The fault: once a dialog's box went, the window manager gave the activation
// to the main window, and the person's Esc meant for the dialog went nowhere.
// The window that showed the box is active again, whichever window the window
// system chose as the box went.
TEST_F(Boxes, ABoxGivesTheActivationBackToTheWindowThatShowedIt) {
  CWnd main_window, dialog;
  ASSERT_TRUE(main_window.CreateKind(WndKind::kGeneric, 0, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     CRect(0, 0, 300, 200), nullptr, 0));
  ASSERT_TRUE(dialog.CreateKind(WndKind::kDialog, 0, "dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                CRect(40, 40, 200, 140), &main_window, 0));
  dialog.SetActiveWindow();
  qt::Sync();
  ASSERT_EQ(CWnd::GetActiveWindow(), &dialog);
  WhenShown([&](QWidget* box) {
    // The window system's own choice, as the box closes.
    QObject::connect(qobject_cast<QMessageBox*>(box), &QMessageBox::finished, box,
                     [&] { QApplication::setActiveWindow(W(&main_window)); });
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(ShowMessageBox(0, "位置プリセットが完了しました。", "情報", MB_OK | MB_ICONINFORMATION, 0), IDOK);
  qt::Sync();
  QApplication::processEvents();
  EXPECT_EQ(CWnd::GetActiveWindow(), &dialog);
  EXPECT_EQ(QApplication::activeWindow(), W(&dialog));
}

// Told to end (a signal), the program has nobody to answer: a box that stands
// ends as its Escape would (what it asked is not done), one asked for after
// that is not shown and takes its default button.
TEST_F(Boxes, AProgramToldToEndLeavesItsBoxes) {
  struct Ending {
    ~Ending() { ClearSessionEnd(); }
  } ending;
  WhenShown([](QWidget*) { RequestSessionEnd(); });
  EXPECT_EQ(ShowMessageBox(0, "原点復帰を開始しますか?", "確認", MB_YESNO | MB_ICONQUESTION, 0), IDNO);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Any box that did show would wait for a person: this one closes it.
  struct BoxWatch : QObject {
    bool shown = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && qobject_cast<QMessageBox*>(o)) {
        shown = true;
        QTimer::singleShot(0, static_cast<QWidget*>(o), &QWidget::close);
      }
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  EXPECT_EQ(ShowMessageBox(0, "ONLINEに切り換えます。", "確認", MB_OKCANCEL | MB_ICONINFORMATION, 0), IDOK);
  qApp->removeEventFilter(&watch);
  EXPECT_FALSE(watch.shown);
}

// The fault: a message box came with minimise and maximise buttons. It asks
// the window manager for no frame (which gives a framed dialog the buttons it
// chooses) and draws its own title: the caption and the close button alone,
// which answers as Escape. (tests/platform/fw/qt/wm shows it under one.)
TEST_F(Boxes, ABoxHasItsCloseButtonOnly) {
  Qt::WindowFlags flags;
  QStringList title_buttons;
  QRgb title = 0;
  WhenShown([&](QWidget* box) {
    flags = box->windowFlags();
    title = box->grab().toImage().pixel(box->width() / 2, GetSystemMetrics(SM_CXDLGFRAME) + 2) & 0xFFFFFF;
    QAbstractButton* close = nullptr;
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
      if (!qobject_cast<QDialogButtonBox*>(b->parentWidget())) {  // not one of the answers
        title_buttons << b->objectName();
        close = b;
      }
    if (close) close->click();
  });
  EXPECT_EQ(ShowMessageBox(0, "保存しますか?", "確認", MB_YESNOCANCEL | MB_ICONQUESTION, 0), IDCANCEL);
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(title_buttons, QStringList{QStringLiteral("titleClose")});
  // The title bar in the colours of the program's child windows, active or not.
  EXPECT_TRUE(title == 0x0066CCu || title == 0xBFCDDBu) << std::hex << title;
}

// The fault: a short text under a long caption made a box too narrow for its
// title, which was cut.
TEST_F(Boxes, ABoxIsWideEnoughForItsCaption) {
  const char* caption = "Servobench for Vantor Servo System ファイルオープンエラー";
  int width = 0;
  WhenShown([&](QWidget* box) {
    width = box->width();
    box->grab().save(QString::fromStdString(ScreenshotDir() + "/messagebox-caption.png"), "PNG");
    ButtonNamed(box, u"OK")->click();
  });
  EXPECT_EQ(ShowMessageBox(0, "保存しました。", caption, MB_OK | MB_ICONINFORMATION, 0), IDOK);
  QFont bold = fw::qt::DefaultGuiFont();
  bold.setBold(true);
  const int title = QFontMetrics(bold).horizontalAdvance(QString::fromStdString(win::Cp932ToUtf8(caption)));
  EXPECT_GE(width, title + 16 + 2 * GetSystemMetrics(SM_CXDLGFRAME) + 8);  // the text, the close button, the frame
}

// The file dialog's list once it shows `rows` names (the folder is read by a
// thread of Qt's; its names come in a moment), or after three seconds.
QAbstractItemView* FileList(QFileDialog* fd, int rows) {
  QAbstractItemView* list = fd->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
  QElapsedTimer t;
  t.start();
  while (list && list->model()->rowCount(list->rootIndex()) < rows && t.elapsed() < 3000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return list;
}

// A file dialog whose own check refuses a name once.
class CheckedDialog : public CFileDialog {
 public:
  using CFileDialog::CFileDialog;
  bool OnFileNameOK() override { return refusals++ == 0; }
  int refusals = 0;
};

TEST_F(Boxes, FileDialogAcceptsThroughTheProgramsChecks) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("v9fwqt-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string jp = win::Cp932ToUtf8("軸1.PRM");
  std::ofstream(dir / jp) << "x";
  std::ofstream(dir / "other.txt") << "x";
  CheckedDialog dlg(true, "PRM", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    "パラメータ ファイル (*.prm)|*.prm|すべてのファイル (*.*)|*.*||");
  dlg.m_ofn.lpstrInitialDir = win::FromFsPath(dir);
  bool stayed_open = false;
  int listed = -1;
  QStringList filters;
  WhenShown([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_TRUE(fd);
    filters = fd->nameFilters();
    QAbstractItemView* list = FileList(fd, 1);
    // The pattern matches without regard to case; the other file is not shown.
    if (list) listed = list->model()->rowCount(list->rootIndex());
    fd->grab().save(QString::fromStdString(ScreenshotDir() + "/filedialog.png"), "PNG");
    // The person types the name and presses Open.
    auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(QString::fromStdString(jp));
    QMetaObject::invokeMethod(fd, "accept");  // refused once by the program's own check
    stayed_open = fd->isVisible();
    QMetaObject::invokeMethod(fd, "accept");
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(dlg.refusals, 2);
  ASSERT_EQ(filters.size(), 2);
  EXPECT_EQ(filters[0], QString::fromUtf16(u"パラメータ ファイル (*.prm)"));
  EXPECT_EQ(dlg.GetFileName(), std::string("軸1.PRM"));
  EXPECT_EQ(dlg.GetPathName(), win::FromFsPath(dir / jp));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The fault: a dialog that named no folder opened in the process's working
// folder (the source tree under the run script). It opens in the folder its
// kind last went to, else in the user's data folder.
TEST_F(Boxes, AFileDialogOpensInItsKindsLastFolderElseTheUsersDataFolder) {
  CFileDialog::ForgetFolders();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("v9fwqt-kind-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_NE(std::filesystem::current_path(), win::ToFsPath(win::UserDataFolder()));
  const char* kFilter = "記録 (*.rec)|*.rec||";
  QString opened;
  auto run = [&](const std::string& accept) {
    CFileDialog dlg(false, "REC", nullptr, OFN_HIDEREADONLY, kFilter);
    WhenShown([&](QWidget* w) {
      auto* fd = qobject_cast<QFileDialog*>(w);
      ASSERT_TRUE(fd);
      opened = fd->directory().absolutePath();
      if (accept.empty()) {
        fd->reject();
        return;
      }
      fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(accept));
      QMetaObject::invokeMethod(fd, "accept");
    });
    return dlg.DoModal();
  };
  EXPECT_EQ(run((dir / "a.rec").string()), IDOK);
  EXPECT_EQ(opened, QDir(QString::fromStdString(win::ToFsPath(win::UserDataFolder()).string())).absolutePath());
  EXPECT_EQ(run(""), IDCANCEL);
  EXPECT_EQ(opened, QString::fromStdString(dir.string()));
  CFileDialog::ForgetFolders();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A filter's label shows its patterns once, whatever order or separator the
// label and the patterns use, and the patterns still choose the files; the
// list's sizes and dates are written as the program's language writes them.
TEST_F(Boxes, FileDialogFiltersShowTheirPatternsOnceAndTheListSpeaksTheProgramsLanguage) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("v9fwqt-filters-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const char* name : {"a.V9L", "b.V9V", "c.txt"}) std::ofstream(dir / name) << "x";
  CFileDialog dlg(true, "V9L", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                  "位置決めデータ (*.V9L;*.V9V)|*.V9V;*.V9L|CSV|*.csv|すべてのファイル (*.*)|*.*||");
  dlg.m_ofn.lpstrInitialDir = win::FromFsPath(dir);
  QStringList filters;
  int listed = -1;
  QString first, size, date;
  WhenShown([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_TRUE(fd);
    filters = fd->nameFilters();
    QAbstractItemView* list = FileList(fd, 2);
    if (list) {
      listed = list->model()->rowCount(list->rootIndex());
      first = list->model()->index(0, 0, list->rootIndex()).data().toString();
      size = list->model()->index(0, 1, list->rootIndex()).data().toString();
      date = list->model()->index(0, 3, list->rootIndex()).data().toString();
    }
    fd->grab().save(QString::fromStdString(ScreenshotDir() + "/filedialog-filters.png"), "PNG");
    fd->reject();
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  const QStringList expected = {QString::fromUtf16(u"位置決めデータ (*.V9L *.V9V)"), QStringLiteral("CSV (*.csv)"),
                                QString::fromUtf16(u"すべてのファイル (*.*)")};
  EXPECT_EQ(filters, expected);
  EXPECT_EQ(listed, 2);  // both layouts, not the text file
  const QLocale ja(QLocale::Japanese, QLocale::Japan);
  EXPECT_EQ(size, ja.formattedDataSize(1));
  const QDateTime when = QFileInfo(QString::fromStdString(dir.string()) + u'/' + first).lastModified();
  EXPECT_EQ(date, ja.toString(when, QLocale::ShortFormat));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The fault: the date column kept Qt's width for its own format
// ("10/29/81 02:02PM"), and the program's ("2026/12/28 20:58") was cut
// ("2026/1… 20:58") where a font's digits are as wide as those letters.
TEST_F(Boxes, TheFileListShowsItsDatesWhole) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("v9fwqt-dates-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Qt's own widths, not those a dialog of an earlier test left in the
  // settings (from here on the suite's dialogs keep theirs in its folder).
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString((SuiteFolder() / "settings").string()));
  const QFont font = QApplication::font();
  QFont fixed(QStringLiteral("IPAGothic"));
  fixed.setPixelSize(12);
  QApplication::setFont(fixed);
  for (int i = 0; i < 30; ++i) {
    const std::filesystem::path path = dir / ("Para" + std::to_string(i) + ".V9P");
    std::ofstream(path) << "x";
    // Wide digits, as the list writes them: "2026/12/28 20:58".
    QFile file(QString::fromStdString(path.string()));
    if (file.open(QIODevice::ReadWrite))
      file.setFileTime(QDateTime(QDate(2026, 12, 28), QTime(20, 58)), QFileDevice::FileModificationTime);
  }
  CFileDialog dlg(true, "V9P", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "パラメータ (*.V9P)|*.V9P||");
  dlg.m_ofn.lpstrInitialDir = win::FromFsPath(dir);
  int needed = 0, column = -1, shown_to = 0, view = 0;
  WhenShown([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_TRUE(fd);
    auto* tree = qobject_cast<QTreeView*>(FileList(fd, 30));
    ASSERT_TRUE(tree);
    QCoreApplication::processEvents();
    needed = tree->sizeHintForIndex(tree->model()->index(0, 3, tree->rootIndex())).width();
    column = tree->header()->sectionSize(3);
    shown_to = tree->header()->sectionViewportPosition(3) + column;
    view = tree->viewport()->width();
    fd->grab().save(QString::fromStdString(ScreenshotDir() + "/filedialog-dates.png"), "PNG");
    fd->reject();
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  QApplication::setFont(font);
  EXPECT_GE(column, needed);
  EXPECT_LE(shown_to, view);  // in view without scrolling
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST_F(Boxes, CancelledFileDialogAnswersCancel) {
  CFileDialog dlg(false, "CSV", "data.csv", OFN_OVERWRITEPROMPT, "CSV (*.csv)|*.csv||");
  WhenShown([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(Boxes, PrintPreviewShowsThePages) {
  DeviceCaps caps;
  caps.printer = true;
  caps.logpixels_x = caps.logpixels_y = 600;
  caps.horz_res = 4724;
  caps.vert_res = 6779;
  std::vector<std::vector<DrawOp>> pages(2);
  for (int i = 0; i < 2; ++i) {
    DrawOp frame;
    frame.kind = DrawKind::kRectangle;
    frame.rect = CRect(200, 200, 4500, 6500);
    frame.pen = {PS_SOLID, 8, RGB(0, 0, 0)};
    frame.brush = {BrushKind::kNull, 0, 0, nullptr};
    DrawOp text;
    text.kind = DrawKind::kText;
    text.points = {CPoint(400, 400)};
    text.text = i == 0 ? "パラメータ一覧" : "トレース";
    text.font.lfHeight = -150;
    text.font.lfFaceName = "ＭＳ 明朝";
    text.bk_mode = TRANSPARENT;
    pages[static_cast<std::size_t>(i)] = {frame, text};
  }
  bool shown = false;
  WhenShown([&](QWidget* w) {
    shown = true;
    QCoreApplication::processEvents();
    w->grab().save(QString::fromStdString(ScreenshotDir() + "/print-preview.png"), "PNG");
    w->close();
  });
  GetBackend().Print("パラメータ", pages, caps, true);
  EXPECT_TRUE(shown);
}

// Pages of a job on the model's A4 printer turned to landscape: a frame and a
// line of text near the top left corner.
std::vector<std::vector<DrawOp>> FramedPages(const DeviceCaps& caps, int count) {
  std::vector<std::vector<DrawOp>> pages;
  for (int i = 0; i < count; ++i) {
    DrawOp frame;
    frame.kind = DrawKind::kRectangle;
    frame.rect = CRect(0, 0, caps.horz_res, caps.vert_res);
    frame.pen = {PS_SOLID, 12, RGB(0, 0, 0)};
    frame.brush = {BrushKind::kNull, 0, 0, nullptr};
    DrawOp text;
    text.kind = DrawKind::kText;
    text.points = {CPoint(300, 300)};
    text.text = "ページ " + std::to_string(i + 1);
    text.font.lfHeight = -200;
    text.font.lfFaceName = "ＭＳ 明朝";
    text.bk_mode = TRANSPARENT;
    pages.push_back({frame, text});
  }
  return pages;
}

DeviceCaps LandscapeA4() {
  CPrintDialog pd(false);
  pd.m_devmode.dmOrientation = DMORIENT_LANDSCAPE;
  std::unique_ptr<CDC> dc(pd.CreatePrinterDC());
  return dc->GetDeviceCapsInfo();
}

TEST_F(Boxes, APrintJobGoesToAPdfFileWithoutADialog) {
  const DeviceCaps caps = LandscapeA4();
  const std::string pdf = ScreenshotDir() + "/print-job.pdf";
  std::filesystem::remove(pdf);
  for (const bool preview : {false, true}) {
    fw::qt::PrintNextJobToPdf(pdf);
    GetBackend().Print("トレース", FramedPages(caps, 2), caps, preview);
    EXPECT_TRUE(fw::qt::LastJobFileWritten());
    const PdfPages read = ReadPdfPages(pdf);
    EXPECT_EQ(read.count, 2) << preview;
    EXPECT_NEAR(read.width, 841.9, 1.0);  // A4 landscape in points
    EXPECT_NEAR(read.height, 595.3, 1.0);
    std::filesystem::remove(pdf);
  }
  // Only the next job: an empty job writes nothing and says so.
  fw::qt::PrintNextJobToPdf(pdf);
  GetBackend().Print("トレース", {}, caps, false);
  EXPECT_FALSE(fw::qt::LastJobFileWritten());
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(Boxes, APreviewPageGoesToAPngFile) {
  const DeviceCaps caps = LandscapeA4();
  const std::string png = ScreenshotDir() + "/print-preview-page.png";
  fw::qt::PreviewNextJobToPng(png, 1);
  GetBackend().Print("トレース", FramedPages(caps, 2), caps, true);
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  const QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  EXPECT_GT(img.width(), img.height());
  // The sheet is white to its edge; the frame lies inside the 5 mm margin.
  EXPECT_EQ(img.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
  const int margin = 5 * 150 * 10 / 254;
  EXPECT_NE(img.pixel(img.width() / 2, margin + 1) & 0xFFFFFF, 0xFFFFFFu);
  // A page the job does not have is not written.
  fw::qt::PreviewNextJobToPng(png, 2);
  GetBackend().Print("トレース", FramedPages(caps, 2), caps, true);
  EXPECT_FALSE(fw::qt::LastJobFileWritten());
}

}  // namespace
}  // namespace fwqt_test
