// The widget of tree views: the model's items with their expansion and the
// selection; clicks select, the button expands, a double click is the owner's.
#include <QHeaderView>
#include <QTreeWidget>
#include <unordered_map>

#include "platform/fw/ctrl_treeview.h"
#include "platform/fw/dc.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

constexpr int kHandleRole = Qt::UserRole + 1;

bool ShowsTree(const WindowView& ws) { return ws.Kind() == WndKind::kTreeView; }

QWidget* MakeTree(View&, const WindowView&, QWidget* parent) {
  auto* t = new QTreeWidget(parent);
  t->setFocusPolicy(Qt::ClickFocus);
  t->setHeaderHidden(true);
  t->setColumnCount(1);
  t->setContextMenuPolicy(Qt::NoContextMenu);
  t->setExpandsOnDoubleClick(false);
  t->viewport()->setProperty("fw_part", true);
  // An item wider than the tree scrolls it sideways, as the platform's tree
  // does, rather than being cut with an ellipsis.
  t->header()->setStretchLastSection(false);
  t->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  return t;
}

void SyncTree(View& v, const WindowView& ws, QWidget* w) {
  auto* t = static_cast<QTreeWidget*>(w);
  const auto& d = *ws.Part<TreePart>();
  QSignalBlocker block(t);
  t->setRootIsDecorated((ws.Style() & TVS_LINESATROOT) != 0 || (ws.Style() & TVS_HASBUTTONS) != 0);
  CImageList* icons = d.images;
  if (v.dirty & kDirtyItems) {
    t->clear();
    std::unordered_map<std::uintptr_t, QTreeWidgetItem*> made;
    for (const auto& it : d.items) {
      QTreeWidgetItem* parent = nullptr;
      if (it.parent && it.parent != TVI_ROOT) {
        auto p = made.find(it.parent);
        if (p != made.end()) parent = p->second;
      }
      auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(t);
      item->setText(0, ToQ(it.text));
      item->setData(0, kHandleRole, QVariant::fromValue<qulonglong>(it.handle));
      if (icons) item->setIcon(0, IconOf(icons, it.image));
      made[it.handle] = item;
    }
    if (icons) t->setIconSize(QSize(icons->GetImageSize().cx, icons->GetImageSize().cy));
  }
  // Texts, expansion and the selection follow the model.
  std::unordered_map<std::uintptr_t, const TreeItem*> by_handle;
  for (const auto& it : d.items) by_handle[it.handle] = &it;
  QTreeWidgetItem* selected = nullptr;
  for (QTreeWidgetItemIterator i(t); *i; ++i) {
    const auto handle = static_cast<std::uintptr_t>((*i)->data(0, kHandleRole).toULongLong());
    auto f = by_handle.find(handle);
    if (f == by_handle.end()) continue;
    const QString text = ToQ(f->second->text);
    if ((*i)->text(0) != text) (*i)->setText(0, text);
    if ((*i)->isExpanded() != f->second->expanded) (*i)->setExpanded(f->second->expanded);
    if (icons) {
      const int img = handle == d.sel && f->second->selected_image >= 0 ? f->second->selected_image : f->second->image;
      (*i)->setIcon(0, IconOf(icons, img));
    }
    if (handle == d.sel) selected = *i;
  }
  if (selected) {
    if (t->currentItem() != selected) t->setCurrentItem(selected);
  } else if (t->currentItem()) {
    t->clearSelection();
    t->setCurrentItem(nullptr);
  }
  ApplyCtlColors(v, t);
}

std::uintptr_t TreeHandleAt(QTreeWidget* t, const QPoint& viewport_pt, bool* on_button) {
  QTreeWidgetItem* item = t->itemAt(viewport_pt);
  if (on_button) *on_button = false;
  if (!item) return 0;
  const QRect r = t->visualItemRect(item);
  if (on_button && viewport_pt.x() < r.left() && viewport_pt.x() >= r.left() - t->indentation()) *on_button = true;
  return static_cast<std::uintptr_t>(item->data(0, kHandleRole).toULongLong());
}

bool TreeMouse(const ControlMouse& m) {
  auto* t = static_cast<QTreeWidget*>(m.widget);
  if (m.target != t->viewport()) return false;
  if (m.right) {
    if (m.type == QEvent::MouseButtonPress) {
      QtBackend::InputScope scope(m.backend);
      input::RightClickItem(m.wnd);
    } else if (m.type == QEvent::MouseButtonRelease && WindowView::Of(m.hwnd)) {
      m.ContextMenu();
    }
    return true;
  }
  if (!m.left) return true;
  bool on_button = false;
  const std::uintptr_t item = TreeHandleAt(t, m.event->position().toPoint(), &on_button);
  QtBackend::InputScope scope(m.backend);
  if (m.type == QEvent::MouseButtonPress) {
    input::SetFocus(m.wnd);
    const TreePart* tree = WindowView::Of(m.hwnd).Part<TreePart>();
    if (!item || !tree) return true;
    bool expanded = false;
    for (const auto& it : tree->items)
      if (it.handle == item) expanded = it.expanded;
    if (on_button) input::ExpandTreeItem(m.wnd, item, !expanded);
    else input::SelectTreeItem(m.wnd, item);
  } else if (m.type == QEvent::MouseButtonDblClick && item && !on_button) {
    input::DoubleClickTreeItem(m.wnd, item);
  }
  return true;
}

}  // namespace

const WidgetKind kTreeWidget{.name = "tree", .shows = &ShowsTree, .make = &MakeTree, .sync = &SyncTree,
                             .mouse = &TreeMouse, .flags = kOwnWheel};

}  // namespace fw::qt
