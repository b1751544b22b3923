#pragma once
// The editors' windows on screen (Qt's offscreen platform), in the program
// folder of ParaFolderTest: the plug-in's resource module loaded from it, a
// multi-document main frame, the application's templates, windows opened on
// new documents, and their screenshots and printouts in <build>/screenshots/.
// A suite's SetUp readies its files, then opens the main frame.
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/fw/fw.h"
#include "platform/fw/qt/qt.h"
#include "platform/loader/motiqif.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/qt/grid_painter.h"
#include "platform/win/module.h"
#include "tests/link/parameters/parameter_fixture.h"
#include "tests/platform/fw/qt/fixture.h"

class EditorScreensTest : public ParaFolderTest {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(fw::qt::InstallBackend());
    fwqt_test::App();
    ocx::RegisterGridControl();
    ocx::qt::RegisterGridPainter();
    // The host's dialog colour, as the shell sets it before the plug-in starts
    // (the views and the grids' empty areas are filled with it).
    dwDlgBackColor = fw::GetSysColor(fw::COLOR_BTNFACE);
  }
  void TearDown() override {
    CloseDocuments();
    fwqt_test::App().m_pMainWnd = nullptr;
    fw::ShutdownWindows();
    fw::qt::Sync();
    fw::AfxSetResourceHandle(0);
    if (module_) win::FreeModule(module_);
    ParaFolderTest::TearDown();
  }

  // The resource module of the folder and the main frame over `rect`.
  void OpenMainFrame(const fw::CRect& rect) {
    module_ = win::LoadModule(Path("RSC/mqd90411.DLL"));
    ASSERT_TRUE(module_);
    fw::AfxSetResourceHandle(module_);
    main_ = new fw::CMDIFrameWnd;
    ASSERT_TRUE(main_->CreateFrame("Servobench", fw::WS_OVERLAPPEDWINDOW | fw::WS_VISIBLE, rect, nullptr, 0));
    fwqt_test::App().m_pMainWnd = main_;
  }

  // The application's template of these classes, added the first time a test
  // asks for it (the application keeps its templates for the program's life);
  // the test's documents of it close when the test ends.
  fw::CMultiDocTemplate* Template(fw::UINT id, const fw::CRuntimeClass* doc, const fw::CRuntimeClass* frame,
                                  const fw::CRuntimeClass* view) {
    fw::CMultiDocTemplate* tmpl = nullptr;
    for (fw::CDocTemplate* t : fwqt_test::App().GetDocTemplates())
      if (t->m_nIDResource == id && t->m_pDocClass == doc && t->m_pFrameClass == frame && t->m_pViewClass == view)
        tmpl = dynamic_cast<fw::CMultiDocTemplate*>(t);
    if (!tmpl) {
      tmpl = new fw::CMultiDocTemplate(id, doc, frame, view);
      fwqt_test::App().AddDocTemplate(tmpl);
    }
    templates_.push_back(tmpl);
    return tmpl;
  }

  // Closes the documents of the test's templates, asking nothing.
  void CloseDocuments() {
    for (fw::CDocTemplate* t : templates_) t->CloseAllDocuments(false);
  }

  // Lets the posted messages run and the widgets follow the model.
  static void Settle() {
    fw::PumpUntilIdle();
    fw::qt::Sync();
  }

  // The first view of class V of a new document of `tmpl`, settled on screen.
  template <class V>
  static V* NewWindow(fw::CDocTemplate* tmpl) {
    fw::CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    if (!doc) return nullptr;
    Settle();
    for (fw::CView* v : doc->GetViews())
      if (auto* view = dynamic_cast<V*>(v)) return view;
    return nullptr;
  }

  static std::string ScreenshotPath(const std::string& file) { return fwqt_test::ScreenshotDir() + "/" + file; }
  // Writes a window's screenshot to `file` (a PNG) and reads it back.
  static QImage Shot(fw::CWnd* wnd, const std::string& file) {
    const std::string path = ScreenshotPath(file);
    EXPECT_TRUE(fw::qt::SaveScreenshot(wnd, path)) << path;
    return QImage(QString::fromStdString(path));
  }
  // Pixels of an image that differ from the colour near its lower right corner.
  static int Ink(const QImage& img) {
    if (img.isNull()) return 0;
    return fwqt_test::CountNot(img, img.pixel(img.width() - 2, img.height() - 2));
  }

  // The view's direct print into `file` (a PDF): its pages.
  static fwqt_test::PdfPages PrintToPdf(fw::CView* view, const std::string& file) {
    const std::string pdf = ScreenshotPath(file);
    std::filesystem::remove(pdf);
    fw::qt::PrintNextJobToPdf(pdf);
    view->SendMessage(fw::WM_COMMAND, fw::ID_FILE_PRINT_DIRECT);
    EXPECT_TRUE(fw::qt::LastJobFileWritten());
    return fwqt_test::ReadPdfPages(pdf);
  }
  // Page 1 of the view's print preview, written to `file` (a PNG).
  static QImage PreviewPage(fw::CView* view, const std::string& file) {
    const std::string png = ScreenshotPath(file);
    fw::qt::PreviewNextJobToPng(png, 0);
    view->SendMessage(fw::WM_COMMAND, fw::ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(fw::qt::LastJobFileWritten());
    return QImage(QString::fromStdString(png));
  }
  // The words of a printout's PDF that end right of its rules, which stop
  // `inset` twips before the right edge of the model printer's printable area
  // (A4, 5 mm margins, 200 mm wide); the date and time that the top right
  // corner holds above the first rule are not counted.
  static std::vector<std::string> PdfTextRightOfRules(const std::string& file, int inset) {
    constexpr double kMarginPt = 118 * 72.0 / 600;
    constexpr double kSlackPt = 0.5;  // of a glyph box at the end
    constexpr double kFirstRulePt = kMarginPt + 692 / 20.0;
    const double right = kMarginPt + (static_cast<int>(200 / 25.4 * 1440) - inset) / 20.0;
    std::string html;
    if (FILE* in = ::popen(("pdftotext -bbox '" + ScreenshotPath(file) + "' - 2>/dev/null").c_str(), "r")) {
      char chunk[65536];
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) html.append(chunk, n);
      if (::pclose(in) != 0) html.clear();
    }
    const std::regex word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    std::vector<std::string> out;
    std::size_t words = 0;
    for (auto w = std::sregex_iterator(html.begin(), html.end(), word); w != std::sregex_iterator(); ++w, ++words) {
      const double y0 = std::stod((*w)[2]), x1 = std::stod((*w)[3]);
      if (x1 > right + kSlackPt && y0 > kFirstRulePt)
        out.push_back((*w)[4].str() + " ends at " + std::to_string(x1) + " pt, the rules at " + std::to_string(right));
    }
    if (words == 0) out.push_back("no text read from " + file + " (pdftotext -bbox)");
    return out;
  }
  // Pixels that are not white in the band of a page from y0 to y1 (fractions of its height).
  static int BandInk(const QImage& page, double y0, double y1) {
    const QImage band = page.copy(QRect(0, static_cast<int>(y0 * page.height()), page.width(),
                                        static_cast<int>((y1 - y0) * page.height())));
    return fwqt_test::CountNot(band, qRgb(255, 255, 255));
  }

  win::ModuleHandle module_ = 0;
  fw::CMDIFrameWnd* main_ = nullptr;

 private:
  std::vector<fw::CDocTemplate*> templates_;
};
