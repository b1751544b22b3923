// Printing and print preview of a print job's pages through Qt's print support.
#include "platform/fw/qt/detail/backend.h"
#include "platform/fw/qt/paint.h"
#include "platform/fw/qt/text.h"

#ifdef V9_QT_PRINT
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#endif

namespace fw::qt {

#ifdef V9_QT_PRINT
namespace {

// The pages were drawn for the model's printer (its resolution and page);
// they are scaled onto the real one's page.
void PaintPages(QPrinter* printer, const std::vector<std::vector<DrawOp>>& pages, const DeviceCaps& caps) {
  QPainter p;
  if (!p.begin(printer)) return;
  const QRectF page = printer->pageRect(QPrinter::DevicePixel);
  const double sx = caps.horz_res > 0 ? page.width() / caps.horz_res : 1.0;
  const double sy = caps.vert_res > 0 ? page.height() / caps.vert_res : 1.0;
  const double s = std::min(sx, sy);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) printer->newPage();
    p.save();
    p.scale(s, s);
    Replay(p, pages[i]);
    p.restore();
  }
  p.end();
}

}  // namespace
#endif

void QtBackend::Print(const std::string& doc_name, const std::vector<std::vector<DrawOp>>& pages, const DeviceCaps& caps,
                      bool preview) {
#ifdef V9_QT_PRINT
  if (pages.empty()) return;
  Flush();
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(ToQ(doc_name));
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
  (void)doc_name;
  (void)pages;
  (void)caps;
  (void)preview;
#endif
}

}  // namespace fw::qt
