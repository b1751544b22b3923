// The widget of list boxes: items with the control's tab stops, single or
// multiple selection, owner-drawn items (their delegate serves combo boxes too).
#include <QApplication>
#include <QListWidget>
#include <QTextOption>
#include <algorithm>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

// List box items with the control's tab stops.
class TabStopDelegate : public QStyledItemDelegate {
 public:
  TabStopDelegate(HWND h, QObject* parent) : QStyledItemDelegate(parent), hwnd_(h) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  HWND hwnd_;
};

// Items without a tab go straight to the base class. For the others the style draws the whole row
// except its text, and the text is then drawn on top with the tab stops, because the style's own
// text drawing doesn't know them.
void TabStopDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  if (!text.contains(u'\t')) {
    QStyledItemDelegate::paint(p, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  // initStyleOption has just filled in the item's text. Left there, the style would draw it too,
  // under the copy drawn below.
  opt.text.clear();
  const QWidget* w = option.widget;
  QStyle* style = w ? w->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
  WindowView ws = WindowView::Of(hwnd_);
  // Stops in dialog template units (a quarter of the font's average width); every 32 by default.
  const LOGFONT lf = ws && ws.Font() ? ws.Font()->Info() : LOGFONT{};
  const int unit = BaseUnits(lf).cx;
  QList<QTextOption::Tab> tabs;
  if (const ListBoxPart* list = ws.Part<ListBoxPart>(); list && !list->tab_stops.empty()) {
    // With a unit of 8, a stop of 40 lands 40 * 8 / 4 = 80 pixels from the left edge of the text.
    for (int s : list->tab_stops) tabs.append(QTextOption::Tab(s * unit / 4.0, QTextOption::LeftTab));
  }
  QTextOption to;
  if (tabs.isEmpty()) to.setTabStopDistance(32 * unit / 4.0);
  else to.setTabs(tabs);
  to.setWrapMode(QTextOption::NoWrap);
  p->save();
  // The text bypasses the style, so the color that stands out on a selected row has to be picked
  // here.
  p->setPen(opt.palette.color((opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
  p->setFont(opt.font);
  p->drawText(QRectF(opt.rect.adjusted(2, 0, -2, 0)), text, to);
  p->restore();
}

bool ShowsList(const WindowView& ws) { return ws.Kind() == WndKind::kListBox; }

QWidget* MakeList(View&, const WindowView& ws, QWidget* parent) {
  const HWND h = ws.Hwnd();
  auto* l = new Painted<QListWidget>(h, parent);
  l->setFocusPolicy(Qt::ClickFocus);
  // Qt may then measure one item and use its size for the rest. This holds because SyncList gives
  // the same height to every item.
  l->setUniformItemSizes(true);
  l->setContextMenuPolicy(Qt::NoContextMenu);
  l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The choice is made once, when the widget is made; SyncList doesn't revisit it. The list is the
  // delegate's parent and so deletes it.
  if (OwnerDrawn(ws)) l->setItemDelegate(new OwnerDrawDelegate(h, l));
  else l->setItemDelegate(new TabStopDelegate(h, l));
  l->viewport()->setProperty("fw_part", true);
  return l;
}

// Brings the widget in line with the model, never the other way round. The window must have a
// ListBoxPart, which is used without a check.
void SyncList(View& v, const WindowView& ws, QWidget* w) {
  auto* l = static_cast<QListWidget*>(w);
  const auto& d = *ws.Part<ListBoxPart>();
  QSignalBlocker block(l);
  const bool multi = (ws.Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  // LBS_EXTENDEDSEL wins when both multiple-selection styles are set.
  l->setSelectionMode(multi ? ((ws.Style() & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                                             : QAbstractItemView::MultiSelection)
                            : QAbstractItemView::SingleSelection);
  l->setVerticalScrollBarPolicy((ws.Style() & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  l->setFrameShape(((ws.Style() & WS_BORDER) || (ws.ExStyle() & WS_EX_CLIENTEDGE)) ? QFrame::StyledPanel : QFrame::NoFrame);
  const int item_h = ItemHeight(ws, l->font());
  // Items are rebuilt only when marked dirty or when the counts differ. After this the widget has
  // exactly one row per model item, which the loop below needs to index d.items by row.
  if ((v.dirty & kDirtyItems) || l->count() != static_cast<int>(d.items.size())) {
    l->clear();
    for (const auto& it : d.items) {
      auto* item = new QListWidgetItem(ToQ(it.text));
      item->setSizeHint(QSize(0, item_h));
      l->addItem(item);
    }
  }
  for (int i = 0; i < l->count(); ++i) {
    // With multiple selection each item has its own flag; otherwise the one selected row is
    // cur_sel, and -1 matches no row.
    const bool sel = multi ? d.items[static_cast<std::size_t>(i)].selected : d.cur_sel == i;
    QListWidgetItem* item = l->item(i);
    if (item->isSelected() != sel) item->setSelected(sel);
  }
  if (d.cur_sel >= 0 && d.cur_sel < l->count() && l->currentRow() != d.cur_sel) {
    // NoUpdate moves the current row without touching the selection, which the loop above has just
    // set.
    l->setCurrentRow(d.cur_sel, QItemSelectionModel::NoUpdate);
    l->scrollToItem(l->item(d.cur_sel));
  }
  // Holds the top index last applied, so that a sync doesn't undo a person's scrolling. If the
  // model goes from 0 to 5, row 5 is scrolled to the top and 5 is stored; later syncs find 5 again
  // and leave the list where it is. A property not yet set reads as 0.
  const int top = l->property("fw_top").toInt();
  if (d.top_index != top && d.top_index < l->count()) {
    l->scrollToItem(l->item(d.top_index), QAbstractItemView::PositionAtTop);
    l->setProperty("fw_top", d.top_index);
  }
  ApplyCtlColors(v, l);
}

// Clicks aren't left to Qt's own selection: they go to the model through input, and SyncList shows
// the result. Everything on the viewport returns true, even when nothing is done with it.
bool ListMouse(const ControlMouse& m) {
  auto* l = static_cast<QListWidget*>(m.widget);
  if (m.target != l->viewport()) return false;
  if (m.right) {
    // The menu belongs to the release; the press of the right button is taken without effect.
    if (m.type == QEvent::MouseButtonRelease) m.ContextMenu();
    return true;
  }
  // The row is -1 where there is no item.
  const int row = l->indexAt(m.event->position().toPoint()).row();
  if (m.left && row >= 0) {
    QtBackend::InputScope scope(m.backend);
    if (m.type == QEvent::MouseButtonPress) input::SelectItem(m.wnd, row);
    else if (m.type == QEvent::MouseButtonDblClick) input::DoubleClickItem(m.wnd, row);
  } else if (m.left && m.type == QEvent::MouseButtonPress) {
    // A press beside the items selects nothing but still gives the control the focus.
    QtBackend::InputScope scope(m.backend);
    input::SetFocus(m.wnd);
  }
  return true;
}

}  // namespace

// Combo boxes and list boxes have separate style bits, so the kind has to be known before the
// style can be tested.
bool OwnerDrawn(const WindowView& ws) {
  if (ws.Kind() == WndKind::kComboBox) return (ws.Style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  return (ws.Style() & LBS_OWNERDRAWFIXED) != 0;
}

// Owner-drawn items take the height from the model, at least 1, and need an ItemList part. Others
// follow the font: a font 16 pixels high gives rows of 18.
int ItemHeight(const WindowView& ws, const QFont& font) {
  if (OwnerDrawn(ws)) return std::max(ws.Part<ItemList>()->item_height, 1);
  return QFontMetrics(font).height() + 2;
}

// ---- Owner-drawn items

void OwnerDrawDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Drawing needs the control's own object; without one the item is painted as a plain one.
  CWnd* control = CWnd::FromHandlePermanent(hwnd_);
  if (!control) {
    QStyledItemDelegate::paint(p, option, index);
    return;
  }
  UINT state = 0;
  if (option.state & QStyle::State_Selected) state |= ODS_SELECTED;
  if (option.state & QStyle::State_HasFocus) state |= ODS_FOCUS;
  if (!(option.state & QStyle::State_Enabled)) state |= ODS_DISABLED;
  const QRect r = option.rect;
  CDC dc;
  // The control draws into dc as if the item began at 0,0. For an item at y = 36 that is 18 high,
  // it draws in 0 to 18, and the translation below puts the result at 36 to 54.
  DrawControlItem(control, index.row(), state, CRect(0, 0, r.width(), r.height()), dc);
  p->save();
  // The clip is in the view's coordinates, so it must be set before the translation.
  p->setClipRect(r);
  p->translate(r.topLeft());
  Replay(*p, dc.Ops());
  p->restore();
}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  WindowView ws = WindowView::Of(hwnd_);
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  // Only the height comes from the model; the width stays that of the base class. The minimum of 1
  // matches ItemHeight.
  if (const ItemList* list = ws.Part<ItemList>()) s.setHeight(std::max(list->item_height, 1));
  return s;
}

// SyncList and ListMouse cast the widget to QListWidget without a check, so MakeList must go on
// returning one.
const WidgetKind kListWidget{.name = "list", .shows = &ShowsList, .make = &MakeList, .sync = &SyncList,
                             .mouse = &ListMouse, .flags = kOwnWheel};

}  // namespace fw::qt
