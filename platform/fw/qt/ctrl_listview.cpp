// The widgets of list views: report rows with columns (and grid lines), or
// icons; items selected and clicked through the model.
#include <QHeaderView>
#include <QListWidget>
#include <QTreeWidget>

#include "platform/fw/ctrl_listview.h"
#include "platform/fw/dc.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

// ---- Report rows with grid lines

class GridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The cell is painted first so that its background doesn't cover the lines. Each cell draws only
  // its bottom and right edges; the cells above and to the left supply the other two.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    p->save();
    // A width of 0 makes a cosmetic pen: one pixel wide under any scaling.
    p->setPen(QPen(QColor(208, 208, 208), 0));
    const QRect r = option.rect;
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
    p->restore();
  }
};

// The view type is a field of several bits in which LVS_ICON is zero, so it has to be masked out
// and compared; testing for a bit would never match.
bool IsIconView(const WindowView& ws) { return (ws.Style() & LVS_TYPEMASK) == LVS_ICON; }
bool ShowsIcons(const WindowView& ws) { return ws.Kind() == WndKind::kListView && IsIconView(ws); }
// Takes every view type except icons, so exactly one of the two widgets fits any list view.
// SyncReport hides the header for the types that aren't reports.
bool ShowsReport(const WindowView& ws) { return ws.Kind() == WndKind::kListView && !IsIconView(ws); }

// Rows are the top-level items of a tree; without decoration and expansion it looks like a flat
// table.
QWidget* MakeReport(View&, const WindowView&, QWidget* parent) {
  auto* t = new QTreeWidget(parent);
  t->setFocusPolicy(Qt::ClickFocus);
  t->setRootIsDecorated(false);
  t->setUniformRowHeights(true);
  t->setItemsExpandable(false);
  t->setContextMenuPolicy(Qt::NoContextMenu);
  t->header()->setSectionsClickable(false);
  t->header()->setSectionsMovable(false);
  // A stretched last column would no longer have the width set in the model.
  t->header()->setStretchLastSection(false);
  t->viewport()->setProperty("fw_part", true);
  return t;
}

QWidget* MakeIcons(View&, const WindowView&, QWidget* parent) {
  auto* l = new QListWidget(parent);
  l->setFocusPolicy(Qt::ClickFocus);
  l->setViewMode(QListView::IconMode);
  // Static keeps items from being dragged about, and Adjust lays them out again when the widget
  // changes size.
  l->setMovement(QListView::Static);
  l->setResizeMode(QListView::Adjust);
  l->setWordWrap(true);
  l->setContextMenuPolicy(Qt::NoContextMenu);
  l->viewport()->setProperty("fw_part", true);
  return l;
}

// Columns, texts and icons are refreshed only when items are dirty; selection, focus and grid
// lines are compared at each sync.
void SyncReport(View& v, const WindowView& ws, QWidget* w) {
  auto* t = static_cast<QTreeWidget*>(w);
  const auto& d = *ws.Part<ListViewPart>();
  QSignalBlocker block(t);
  t->setSelectionMode((ws.Style() & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  // At least one column, so that a list without columns still shows the first text of its items.
  const int cols = std::max<int>(1, static_cast<int>(d.columns.size()));
  if (v.dirty & kDirtyItems) {
    t->setColumnCount(cols);
    QStringList heads;
    for (const auto& c : d.columns) heads << ToQ(c.text);
    t->setHeaderLabels(heads);
    t->setHeaderHidden(d.columns.empty() || (ws.Style() & LVS_TYPEMASK) != LVS_REPORT);
    // Widths the program set; the user's own changes stay until the program sets them again.
    QVariantList applied = t->property("fw_widths").toList();
    for (int i = 0; i < static_cast<int>(d.columns.size()); ++i) {
      const int w = d.columns[static_cast<std::size_t>(i)].width;
      // If the program set 100 and the user dragged the column to 140, the stored 100 equals the
      // model's 100 and the column stays at 140. When the program sets 120, the values differ and
      // 120 is applied.
      if (i >= applied.size() || applied[i].toInt() != w) t->setColumnWidth(i, std::max(w, 0));
      // The low two bits of the format hold the alignment; other flags may be set above them.
      const int f = d.columns[static_cast<std::size_t>(i)].format & 3;
      t->headerItem()->setTextAlignment(i, f == LVCFMT_RIGHT ? Qt::AlignRight : f == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    applied.clear();
    // The model's widths are stored as they are, even negative ones shown as 0, because the
    // comparison above is with the model's value.
    for (const auto& c : d.columns) applied << c.width;
    t->setProperty("fw_widths", applied);
    CImageList* icons = d.image_lists[LVSIL_SMALL];
    // Rows are reused in place instead of being cleared, which keeps the tree's items and their
    // selection. Surplus rows go from the end; taking an item out passes its ownership to the
    // caller, hence the delete.
    const int n = static_cast<int>(d.items.size());
    while (t->topLevelItemCount() > n) delete t->takeTopLevelItem(t->topLevelItemCount() - 1);
    for (int i = 0; i < n; ++i) {
      const auto& it = d.items[static_cast<std::size_t>(i)];
      QTreeWidgetItem* item = t->topLevelItem(i);
      if (!item) {
        item = new QTreeWidgetItem;
        t->addTopLevelItem(item);
      }
      for (int c = 0; c < cols; ++c) {
        // An item with fewer texts than columns gets empty strings, which also wipes what a reused
        // row showed there before.
        const QString text = c < static_cast<int>(it.texts.size()) ? ToQ(it.texts[static_cast<std::size_t>(c)]) : QString();
        if (item->text(c) != text) item->setText(c, text);
        const int f = c < static_cast<int>(d.columns.size()) ? (d.columns[static_cast<std::size_t>(c)].format & 3) : 0;
        item->setTextAlignment(c, (f == LVCFMT_RIGHT ? Qt::AlignRight : f == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) |
                                      Qt::AlignVCenter);
      }
      if (icons) item->setIcon(0, IconOf(icons, it.image));
    }
    if (icons) t->setIconSize(QSize(icons->GetImageSize().cx, icons->GetImageSize().cy));
  }
  // Bounded by both counts, since without dirty items the rows haven't been matched to the model
  // in this call.
  for (int i = 0; i < t->topLevelItemCount() && i < static_cast<int>(d.items.size()); ++i) {
    const UINT s = d.items[static_cast<std::size_t>(i)].state;
    QTreeWidgetItem* item = t->topLevelItem(i);
    if (item->isSelected() != ((s & LVIS_SELECTED) != 0)) item->setSelected((s & LVIS_SELECTED) != 0);
    // NoUpdate moves the focus only; the selection follows LVIS_SELECTED alone.
    if ((s & LVIS_FOCUSED) && t->currentItem() != item) t->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  }
  // The type of the installed delegate records whether grid lines are on, so a new one is made
  // only when the style flips.
  const bool grid = (d.ex_style & LVS_EX_GRIDLINES) != 0;
  if (grid != (dynamic_cast<GridDelegate*>(t->itemDelegate()) != nullptr))
    t->setItemDelegate(grid ? new GridDelegate(t) : new QStyledItemDelegate(t));
  ApplyCtlColors(v, t);
}

// Unlike SyncReport, this rebuilds all items when they are dirty. Clearing loses selection and
// focus, so the loop at the end must come after it to restore them from the model.
void SyncIcons(View& v, const WindowView& ws, QWidget* w) {
  auto* l = static_cast<QListWidget*>(w);
  const auto& d = *ws.Part<ListViewPart>();
  QSignalBlocker block(l);
  l->setSelectionMode((ws.Style() & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
  CImageList* icons = d.image_lists[LVSIL_NORMAL];
  if (v.dirty & kDirtyItems) {
    l->clear();
    const QSize is = icons ? QSize(icons->GetImageSize().cx, icons->GetImageSize().cy) : QSize(32, 32);
    l->setIconSize(is);
    // Leaves room for the icon and two lines of text. A 32 by 32 icon with a font 16 high gives a
    // cell of 76 (the minimum, as 32 + 40 is 72) by 32 + 32 + 10 = 74; an icon 48 wide gives 88.
    l->setGridSize(QSize(std::max(is.width() + 40, 76), is.height() + 2 * QFontMetrics(l->font()).height() + 10));
    for (const auto& it : d.items) {
      auto* item = new QListWidgetItem(IconOf(icons, it.image), it.texts.empty() ? QString() : ToQ(it.texts[0]));
      item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
      l->addItem(item);
    }
  }
  for (int i = 0; i < l->count() && i < static_cast<int>(d.items.size()); ++i) {
    const UINT s = d.items[static_cast<std::size_t>(i)].state;
    if (l->item(i)->isSelected() != ((s & LVIS_SELECTED) != 0)) l->item(i)->setSelected((s & LVIS_SELECTED) != 0);
    if ((s & LVIS_FOCUSED) && l->currentRow() != i) l->setCurrentRow(i, QItemSelectionModel::NoUpdate);
  }
  ApplyCtlColors(v, l);
}

// Serves both widgets, using only what QAbstractItemView offers. A click beside the items is
// passed on too, with row -1.
bool ListViewMouse(const ControlMouse& m) {
  auto* view = static_cast<QAbstractItemView*>(m.widget);
  if (m.target != view->viewport()) return false;
  const int row = view->indexAt(m.event->position().toPoint()).row();
  if (m.right) {
    if (m.type == QEvent::MouseButtonPress) {
      QtBackend::InputScope scope(m.backend);
      input::RightClickItem(m.wnd, row);
    } else if (m.type == QEvent::MouseButtonRelease && WindowView::Of(m.hwnd)) {
      // Reached only while the handle still has a window.
      m.ContextMenu();
    }
    return true;
  }
  if (m.left && (m.type == QEvent::MouseButtonPress || m.type == QEvent::MouseButtonDblClick)) {
    QtBackend::InputScope scope(m.backend);
    // Qt reports the second press of a double click as its own event type, so both types come here
    // and the flag tells them apart.
    input::ClickListItem(m.wnd, row, m.type == QEvent::MouseButtonDblClick);
  }
  return true;
}

}  // namespace

// Gives an empty icon for a missing list, a negative index or an index without an image, so
// callers can pass an item's image unchecked.
QIcon IconOf(CImageList* list, int index) {
  if (!list || index < 0) return {};
  auto img = list->Image(index);
  if (!img) return {};
  return QIcon(QPixmap::fromImage(CachedImage(img)));
}

const WidgetKind kIconsWidget{.name = "icons", .shows = &ShowsIcons, .make = &MakeIcons, .sync = &SyncIcons,
                              .mouse = &ListViewMouse, .flags = kOwnWheel};
const WidgetKind kReportWidget{.name = "report", .shows = &ShowsReport, .make = &MakeReport, .sync = &SyncReport,
                               .mouse = &ListViewMouse, .flags = kOwnWheel};

}  // namespace fw::qt
