// The graph printout through Qt's print support: a job of two pages written
// to a PDF file, a page of the preview saved as a picture to look at, and the
// trace and servo-analysis pages inside the page's printable area.
#include <filesystem>

#include "tests/platform/fw/qt/fixture.h"
#include "tests/trace/grp_print_fixture.h"

namespace fwqt_test {
namespace {

using namespace fw;
using namespace grp_print_test;

class GrpPrintScreens : public QtModuleFixture {
 protected:
  void SetUp() override {
    QtModuleFixture::SetUp();
    SetPrintInformation();
    trace_.count = 400;  // two pages of 100 ms at 0.5 ms
    view_ = OpenView(trace_);
    ASSERT_NE(view_, nullptr);
    view_->names.name[1] = "Torque";
  }
  void TearDown() override {
    CloseView(view_);
    ClearPrintInformation();
    QtModuleFixture::TearDown();
  }
  PrintingView* view_ = nullptr;
  Trace trace_;
};

TEST_F(GrpPrintScreens, ATwoPageJobGoesToAPdfFile) {
  const std::string pdf = ScreenshotDir() + "/graph_print.pdf";
  std::filesystem::remove(pdf);
  fw::qt::PrintNextJobToPdf(pdf);
  view_->OnFilePrintDirect();
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  const PdfPages read = ReadPdfPages(pdf);
  EXPECT_EQ(read.count, 2);
  EXPECT_GT(read.width, read.height) << "A4 landscape";
}

// The first page as the preview shows it: the header at the top left, the
// graph under it across the page, the rows under the graph, the footer at
// the bottom.
TEST_F(GrpPrintScreens, APreviewPageShowsHeaderGraphRowsAndFooter) {
  const std::string png = ScreenshotDir() + "/graph_print_preview.png";
  fw::qt::PreviewNextJobToPng(png, 0);
  view_->OnFilePrintPreview();
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  const QImage page(QString::fromStdString(png));
  ASSERT_FALSE(page.isNull());
  ASSERT_GT(page.width(), page.height());
  // Ink in a band of the sheet (fractions of its width and height).
  auto ink = [&page](double x0, double y0, double x1, double y1) {
    const QImage band = page.copy(QRect(QPoint(static_cast<int>(x0 * page.width()), static_cast<int>(y0 * page.height())),
                                        QPoint(static_cast<int>(x1 * page.width()), static_cast<int>(y1 * page.height()))));
    return CountNot(band, qRgb(255, 255, 255));
  };
  EXPECT_GT(ink(0.0, 0.0, 0.4, 0.09), 200) << "header";
  EXPECT_GT(ink(0.05, 0.15, 0.95, 0.7), 2000) << "graph";
  EXPECT_GT(ink(0.0, 0.8, 0.5, 0.88), 200) << "rows";
  EXPECT_GT(ink(0.0, 0.9, 0.5, 0.97), 200) << "footer";
  EXPECT_GT(ink(0.45, 0.96, 0.55, 1.0), 20) << "page number";
}

// No text of the trace page nor of the servo-analysis page lies outside the
// printable area of the page.
TEST_F(GrpPrintScreens, TheTraceAndServoAnalysisPagesPrintInsideThePrintableArea) {
  const std::string trace_pdf = ScreenshotDir() + "/graph_print_area.pdf";
  fw::qt::PrintNextJobToPdf(trace_pdf);
  view_->OnFilePrintDirect();
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  EXPECT_EQ(PdfTextOutsidePrintableArea(trace_pdf), std::vector<std::string>{});

  // The servo analysis: a Bode display with its excitation lines.
  BodeTrace bode;
  CGrpMtq1& graph = view_->graph;
  bode.Show(graph);
  setWaveInfForPrintTimeStamp(kGrpPrintServoAnalysis, "2026/12/16 08:30:00");
  view_->names.name[0] = "ゲイン";
  view_->names.name[1] = "位相";
  view_->print_kind = kGrpPrintServoAnalysis;
  trace_.count = 100;  // the print job's page count: one page
  const std::string servo_pdf = ScreenshotDir() + "/servo_print_area.pdf";
  fw::qt::PrintNextJobToPdf(servo_pdf);
  view_->OnFilePrintDirect();
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  EXPECT_EQ(ReadPdfPages(servo_pdf).count, 1);
  EXPECT_EQ(PdfTextOutsidePrintableArea(servo_pdf), std::vector<std::string>{});
  graph.SetAddress(g::kSamples[0], nullptr);
  graph.SetAddress(g::kSamples[1], nullptr);
  graph.SetAddress(g::kPointCount, nullptr);
}

}  // namespace
}  // namespace fwqt_test
