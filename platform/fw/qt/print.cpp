// Printing and print preview of a print job's pages through Qt's print
// support; a job may instead go to a PDF file or a preview page to a PNG file.
#include <algorithm>
#include <optional>
#include <utility>

#include "platform/fw/qt/detail/backend.h"
#include "platform/fw/qt/paint.h"
#include "platform/fw/qt/qt.h"
#include "platform/fw/qt/text.h"

#ifdef V9_QT_PRINT
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#endif

namespace fw::qt {

namespace {

struct FileRequest {
  bool pdf = false;  // else a preview page as PNG
  std::string path;
  int page = 0;
};
std::optional<FileRequest> g_next_file;
bool g_last_file_written = false;

}  // namespace

void PrintNextJobToPdf(const std::string& pdf_path) { g_next_file = FileRequest{true, pdf_path, 0}; }
void PreviewNextJobToPng(const std::string& png_path, int page) { g_next_file = FileRequest{false, png_path, page}; }
bool LastJobFileWritten() { return g_last_file_written; }

#ifdef V9_QT_PRINT
namespace {

// The page of the model's printer: A4, in the orientation the job's page has,
// with the margins its printable area leaves.
QPageLayout ModelPageLayout(const DeviceCaps& caps) {
  const auto orientation = caps.horz_res > caps.vert_res ? QPageLayout::Landscape : QPageLayout::Portrait;
  const double mm_x = caps.logpixels_x > 0 ? caps.physical_offset_x * 25.4 / caps.logpixels_x : 0.0;
  const double mm_y = caps.logpixels_y > 0 ? caps.physical_offset_y * 25.4 / caps.logpixels_y : 0.0;
  return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(mm_x, mm_y, mm_x, mm_y), QPageLayout::Millimeter);
}

// One page drawn for the model's printer (its resolution and page), scaled
// into `area` of the real device.
void PaintPage(QPainter& p, const QRectF& area, const std::vector<DrawOp>& page, const DeviceCaps& caps) {
  const double sx = caps.horz_res > 0 ? area.width() / caps.horz_res : 1.0;
  const double sy = caps.vert_res > 0 ? area.height() / caps.vert_res : 1.0;
  p.save();
  p.translate(area.topLeft());
  p.scale(std::min(sx, sy), std::min(sx, sy));
  Replay(p, page);
  p.restore();
}

bool PaintPages(QPrinter* printer, const std::vector<std::vector<DrawOp>>& pages, const DeviceCaps& caps) {
  QPainter p;
  if (!p.begin(printer)) return false;
  // The painter's origin is the printable area's corner already.
  const QRectF area(QPointF(0, 0), printer->pageRect(QPrinter::DevicePixel).size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) printer->newPage();
    PaintPage(p, area, pages[i], caps);
  }
  return p.end();
}

bool WritePdf(const std::string& path, const std::string& doc_name, const std::vector<std::vector<DrawOp>>& pages,
              const DeviceCaps& caps) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setDocName(ToQ(doc_name));
  printer.setPageLayout(ModelPageLayout(caps));
  return PaintPages(&printer, pages, caps);
}

// A preview page as the preview shows it: the whole sheet, white, at 150
// dots per inch, the printable area inside its margins.
bool WritePreviewPng(const std::string& path, const std::vector<DrawOp>& page, const DeviceCaps& caps) {
  const QPageLayout layout = ModelPageLayout(caps);
  constexpr int kDpi = 150;
  const QRect full = layout.fullRectPixels(kDpi);
  QImage img(full.size(), QImage::Format_RGB32);
  img.setDotsPerMeterX(kDpi * 10000 / 254);
  img.setDotsPerMeterY(kDpi * 10000 / 254);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  PaintPage(p, QRectF(layout.paintRectPixels(kDpi)), page, caps);
  p.end();
  return img.save(QString::fromStdString(path), "PNG");
}

}  // namespace
#endif

void QtBackend::Print(const std::string& doc_name, const std::vector<std::vector<DrawOp>>& pages, const DeviceCaps& caps,
                      bool preview) {
#ifdef V9_QT_PRINT
  if (std::optional<FileRequest> to_file = std::exchange(g_next_file, std::nullopt)) {
    if (to_file->pdf)
      g_last_file_written = !pages.empty() && WritePdf(to_file->path, doc_name, pages, caps);
    else
      g_last_file_written = to_file->page >= 0 && static_cast<std::size_t>(to_file->page) < pages.size() &&
                            WritePreviewPng(to_file->path, pages[static_cast<std::size_t>(to_file->page)], caps);
    return;
  }
  if (pages.empty()) return;
  Flush();
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(ToQ(doc_name));
  if (caps.printer)
    printer.setPageLayout(ModelPageLayout(caps));
  else
    printer.setPageOrientation(caps.horz_res > caps.vert_res ? QPageLayout::Landscape : QPageLayout::Portrait);
  QWidget* owner = OwnerWidget(GetActiveHwnd());
  bool done = false;
  if (preview) {
    QPrintPreviewDialog dlg(&printer, owner);
    dlg.setWindowTitle(ToQ(doc_name));
    dlg.setWindowModality(Qt::ApplicationModal);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&pages, &caps](QPrinter* p) { PaintPages(p, pages, caps); });
    QObject::connect(&dlg, &QDialog::finished, &dlg, [&done] { done = true; });
    dlg.resize(900, 700);
    dlg.open();
    RunNestedLoop([&] { return done || !dlg.isVisible(); });
    return;
  }
  QPrintDialog dlg(&printer, owner);
  dlg.setWindowModality(Qt::ApplicationModal);
  QObject::connect(&dlg, &QDialog::finished, &dlg, [&done] { done = true; });
  dlg.open();
  RunNestedLoop([&] { return done || !dlg.isVisible(); });
  if (dlg.result() == QDialog::Accepted) PaintPages(&printer, pages, caps);
#else
  g_next_file.reset();
  g_last_file_written = false;
  (void)doc_name;
  (void)pages;
  (void)caps;
  (void)preview;
#endif
}

}  // namespace fw::qt
