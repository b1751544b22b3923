// The widgets of the item controls: combo boxes, list boxes, list views,
// tree views and tab controls.
#include <QApplication>
#include <QHeaderView>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextOption>

#include "platform/fw/controls.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/views.h"

namespace fw::qt {


namespace {

// Each tree widget item carries its model handle under this role. SyncTree writes it and
// TreeHandleAt reads it back, so the two sides are matched by handle and not by position.
constexpr int kHandleRole = Qt::UserRole + 1;

// A null list, a negative index and an index without an image all give an empty icon, so callers
// pass an item's image number on unchecked.
QIcon IconOf(CImageList* list, int index) {
  if (!list || index < 0) return {};
  auto img = list->Image(index);
  if (!img) return {};
  return QIcon(QPixmap::fromImage(CachedImage(img)));
}

// Combo box and list box styles use the same bit positions for different sets of flags, so the
// kind has to be known before the style bits are read.
bool OwnerDrawn(const WindowView& ws) {
  if (ws.Kind() == WndKind::kComboBox) return (ws.Style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  return (ws.Style() & LBS_OWNERDRAWFIXED) != 0;
}

// Owner-drawn controls take the height held in the model, raised to at least 1 so that it can be
// used as a divisor. Others get the font's height plus 2, so a 16 pixel font gives rows of 18. An
// owner-drawn window must have an ItemList part, since it is dereferenced without a test.
int ItemHeight(const WindowView& ws, const QFont& font) {
  if (OwnerDrawn(ws)) return std::max((*ws.Part<ItemList>()).item_height, 1);
  return QFontMetrics(font).height() + 2;
}

}  // namespace

// ---- Owner-drawn items

void OwnerDrawDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Drawing needs the control's window object. If the handle no longer leads to one, the item gets
  // Qt's standard look.
  CWnd* control = CWnd::FromHandlePermanent(hwnd_);
  if (!control) {
    QStyledItemDelegate::paint(p, option, index);
    return;
  }
  // The view's state flags are translated to the ODS_ bits that an owner's drawing code expects.
  // Disabled is the absence of State_Enabled, hence the inverted test.
  UINT state = 0;
  if (option.state & QStyle::State_Selected) state |= ODS_SELECTED;
  if (option.state & QStyle::State_HasFocus) state |= ODS_FOCUS;
  if (!(option.state & QStyle::State_Enabled)) state |= ODS_DISABLED;
  const QRect r = option.rect;
  // The owner draws into a recording whose origin is the item's own corner, and the recording is
  // replayed at the item's place. An item at (0, 36) of 120 by 18 is drawn by its owner in (0, 0,
  // 120, 18) and shifted down by 36.
  CDC dc;
  DrawControlItem(control, index.row(), state, CRect(0, 0, r.width(), r.height()), dc);
  p->save();
  // The clip is given in the view's coordinates, so it must be set before the translation. It
  // keeps the owner's drawing out of neighbouring rows, and save and restore keep both changes
  // from reaching the next item.
  p->setClipRect(r);
  p->translate(r.topLeft());
  Replay(*p, dc.Ops());
  p->restore();
}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  WindowView ws = WindowView::Of(hwnd_);
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  // Only the height comes from the model; the width stays as Qt measured it. A window without an
  // ItemList part keeps the standard hint.
  if (const ItemList* list = ws.Part<ItemList>()) s.setHeight(std::max(list->item_height, 1));
  return s;
}

// ---- List items with tab stops

void TabStopDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Only text that holds a tab needs the layout below; the rest goes through the standard drawing.
  const QString text = index.data(Qt::DisplayRole).toString();
  if (!text.contains(u'\t')) {
    QStyledItemDelegate::paint(p, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  // The style draws the item with its text removed, which leaves the background, selection and
  // focus. The text is then laid over it with the tab stops applied.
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
    // A stop at 32 with an average width of 6 lands 32 * 6 / 4 = 48 pixels from the left edge of
    // the text. Dividing by 4.0 keeps the fraction for widths that are not a multiple of 4.
    for (int s : list->tab_stops) tabs.append(QTextOption::Tab(s * unit / 4.0, QTextOption::LeftTab));
  }
  QTextOption to;
  // A stop distance repeats across the whole line, while a list of tabs gives single positions, so
  // the default spacing is set only when the control has no stops of its own.
  if (tabs.isEmpty()) to.setTabStopDistance(32 * unit / 4.0);
  else to.setTabs(tabs);
  to.setWrapMode(QTextOption::NoWrap);
  p->save();
  // The style was given no text to draw, so the colour for a selected or plain item has to be
  // picked here.
  p->setPen(opt.palette.color((opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
  p->setFont(opt.font);
  p->drawText(QRectF(opt.rect.adjusted(2, 0, -2, 0)), text, to);
  p->restore();
}

// ---- Combo boxes

void ComboWidget::showPopup() {
  // The flag tells the two callers apart. While SyncCombo applies the model, the list simply
  // opens. Otherwise the user asked for it, and the request goes to the control as a message
  // first. Without the flag, SyncCombo's own call would send that message again.
  if (property("fw_applying").toBool()) {
    QComboBox::showPopup();
    return;
  }
  QtBackend* be = Instance();
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd());
  if (!be || !wnd) return;
  {
    // The inner braces end the input scope before the visibility test below, which opens the list
    // only if it is not already showing.
    QtBackend::InputScope scope(*be);
    input::SetFocus(wnd);
    wnd->SendMessage(CB_SHOWDROPDOWN, 1, 0);
  }
  // The list follows the model's dropped state (set by the flush).
  if (!view()->isVisible()) QComboBox::showPopup();
}

void ComboWidget::hidePopup() {
  QComboBox::hidePopup();
  // A close ordered by SyncCombo already matches the model, so there is nothing to report.
  if (property("fw_applying").toBool()) return;
  // The timer captures the handle and not the widget, because either may be gone when it fires.
  // Window, backend and combo state are all looked up again from the handle, and a choice that has
  // already cleared the dropped state ends the work there.
  const HWND h = hwnd();
  // A choice is reported after the list closes; only a list left without one is cancelled.
  QTimer::singleShot(0, [h] {
    WindowView ws = WindowView::Of(h);
    QtBackend* be = Instance();
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    const ComboPart* combo = ws.Part<ComboPart>();
    if (!combo || !be || !wnd || !combo->dropped) return;
    QtBackend::InputScope scope(*be);
    input::CancelDropDown(wnd);
  });
}

void ComboWidget::paintEvent(QPaintEvent* e) {
  WindowView ws = WindowView::Of(hwnd());
  View* v = Instance() ? Instance()->Find(hwnd()) : nullptr;
  // Qt's own painting is used until the owner's drawing has been recorded, and for combo boxes
  // that are not owner-drawn.
  if (!ws || !v || !OwnerDrawn(ws) || !v->painted) {
    QComboBox::paintEvent(e);
    return;
  }
  // The box and its button in the platform look, the selection field drawn by the owner.
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // With text and icon cleared, the style draws only the frame and the arrow, so nothing of Qt's
  // shows beneath the owner's drawing.
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  // The recording starts at (0, 0), so it is clipped to the edit field and then moved to the
  // field's corner, which keeps it off the arrow button.
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  p.save();
  p.setClipRect(field);
  p.translate(field.topLeft());
  Replay(p, v->paint.ops);
  p.restore();
}

// ---- Report rows with grid lines

class GridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Each cell draws only its bottom and right edges, after its content. The cell above and the one
  // to the left supply the other two, so no line is doubled. A pen of width 0 stays one pixel wide
  // under any scaling.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    p->save();
    p->setPen(QPen(QColor(208, 208, 208), 0));
    const QRect r = option.rect;
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
    p->restore();
  }
};

// ---- Making the item widgets

QWidget* MakeListWidget(View& v, const WindowView& ws, QWidget* parent, Family family) {
  // Only what stays fixed for the widget's life is set here, such as focus, menus and delegates.
  // Items, selection and fonts' effect on row height are applied later through SyncListWidget.
  const HWND h = ws.Hwnd();
  switch (family) {
    case Family::kCombo: {
      auto* c = new ComboWidget(h, parent);
      c->setFocusPolicy(Qt::ClickFocus);
      // Items come from the model alone, so Enter in the edit field must not add one to the list.
      c->setInsertPolicy(QComboBox::NoInsert);
      // Every type except the plain drop-down list has an edit field. SyncCombo later asks the
      // widget whether it is editable and does not read the style again.
      const bool editable = (ws.Style() & CBS_TYPEMASK) != CBS_DROPDOWNLIST;
      c->setEditable(editable);
      if (editable) {
        c->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
        c->lineEdit()->setProperty("fw_part", true);
        // Qt gives an editable combo box a completer that would alter typed text by itself. It has
        // to be removed after setEditable, which creates the line edit.
        c->setCompleter(nullptr);
      }
      // A view does not take ownership of its delegate, so the combo box is made its parent and
      // deletes it.
      if (OwnerDrawn(ws)) c->setItemDelegate(new OwnerDrawDelegate(h, c));
      // A choice from the open list.
      QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [h](int index) {
        // Qt emits activated only for the user's choice, even of the item already current, so an
        // index set by SyncCombo does not come back as input.
        QtBackend* be = Instance();
        CWnd* wnd = CWnd::FromHandlePermanent(h);
        if (!be || !wnd) return;
        QtBackend::InputScope scope(*be);
        input::SelectItem(wnd, index);
      });
      return c;
    }
    case Family::kList: {
      auto* l = new Painted<QListWidget>(h, parent);
      l->setFocusPolicy(Qt::ClickFocus);
      // Qt may measure one item and use the result for all. This holds because SyncList gives
      // every item the same height.
      l->setUniformItemSizes(true);
      l->setContextMenuPolicy(Qt::NoContextMenu);
      l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      if (OwnerDrawn(ws)) l->setItemDelegate(new OwnerDrawDelegate(h, l));
      else l->setItemDelegate(new TabStopDelegate(h, l));
      l->viewport()->setProperty("fw_part", true);
      return l;
    }
    case Family::kReport: {
      // A tree widget serves as a flat table here: rows are top-level items, with no branch area
      // and nothing to expand.
      auto* t = new QTreeWidget(parent);
      t->setFocusPolicy(Qt::ClickFocus);
      t->setRootIsDecorated(false);
      t->setUniformRowHeights(true);
      t->setItemsExpandable(false);
      t->setContextMenuPolicy(Qt::NoContextMenu);
      t->header()->setSectionsClickable(false);
      t->header()->setSectionsMovable(false);
      // A stretched last column would ignore the width that SyncReport sets for it.
      t->header()->setStretchLastSection(false);
      t->viewport()->setProperty("fw_part", true);
      return t;
    }
    case Family::kIcons: {
      auto* l = new QListWidget(parent);
      l->setFocusPolicy(Qt::ClickFocus);
      l->setViewMode(QListView::IconMode);
      // Icons cannot be dragged about, and Adjust lays them out again when the view changes size.
      l->setMovement(QListView::Static);
      l->setResizeMode(QListView::Adjust);
      l->setWordWrap(true);
      l->setContextMenuPolicy(Qt::NoContextMenu);
      l->viewport()->setProperty("fw_part", true);
      return l;
    }
    case Family::kTree: {
      auto* t = new QTreeWidget(parent);
      t->setFocusPolicy(Qt::ClickFocus);
      t->setHeaderHidden(true);
      t->setColumnCount(1);
      t->setContextMenuPolicy(Qt::NoContextMenu);
      // A double click does not open a branch by itself; SyncTree sets expansion from the model.
      t->setExpandsOnDoubleClick(false);
      t->viewport()->setProperty("fw_part", true);
      return t;
    }
    case Family::kTab: return new TabWidget(h, parent);
    default: return new Surface(h, parent);
  }
}

// ---- Bringing the item widgets up to date

namespace {

// SyncCombo brackets its work with this mark, which showPopup and hidePopup read.
void Applying(QWidget* w, bool on) { w->setProperty("fw_applying", on); }

void SyncCombo(View& v, const WindowView& ws, ComboWidget* c) {
  const auto& d = (*ws.Part<ComboPart>());
  // The blocker silences the combo's signals, but showPopup and hidePopup are virtual calls that
  // it cannot stop, so the mark is needed as well.
  QSignalBlocker block(c);
  Applying(c, true);
  // The count is compared too, so a list that differs in length is rebuilt even when the items are
  // not marked dirty.
  if ((v.dirty & kDirtyItems) || c->count() != static_cast<int>(d.items.size())) {
    c->clear();
    QStringList items;
    items.reserve(static_cast<qsizetype>(d.items.size()));
    for (const auto& it : d.items) items << ToQ(it.text);
    c->addItems(items);
  }
  const int item_h = ItemHeight(ws, c->font());
  // The rows that fit are worked out from the dropped height less the selection field and 6
  // pixels. With heights of 200 and 22 and rows of 18, (200 - 22 - 6) / 18 gives 9. A result below
  // 1 becomes 1.
  const int visible = std::max(1, (d.dropped_height - d.selection_height - 6) / std::max(item_h, 1));
  c->setMaxVisibleItems(std::max(visible, 1));
  // This follows the refill because Qt may select the first item when an empty combo box is
  // filled. It comes before the edit text because changing the index also rewrites that text.
  if (c->currentIndex() != d.cur_sel) c->setCurrentIndex(d.cur_sel);
  if (c->isEditable()) {
    QLineEdit* e = c->lineEdit();
    const QString text = ToQ(ws.Text());
    // Setting equal text would still move the cursor and drop the undo history, so it is compared
    // first.
    if (e->text() != text) e->setText(text);
    // The model keeps the selection as byte offsets, while the line edit counts characters.
    const int anchor = ByteToChar(ws.Text(), d.sel_start), caret = ByteToChar(ws.Text(), d.sel_end);
    if (anchor == caret) {
      if (e->cursorPosition() != caret || e->hasSelectedText()) e->setCursorPosition(caret);
    } else if (e->selectionStart() != std::min(anchor, caret) || e->selectionLength() != std::abs(anchor - caret)) {
      // The length may be negative, which keeps the cursor at the caret's end. Anchor 5 and caret
      // 2 give a length of -3, selecting characters 2 to 4 with the cursor at 2.
      e->setSelection(anchor, caret - anchor);
    }
  }
  const bool shown = c->view() && c->view()->isVisible();
  // The list opens only once the combo box itself is visible. Doing this last means it opens with
  // its items, row count and current index already set.
  if (d.dropped && !shown && c->isVisible()) c->showPopup();
  if (!d.dropped && shown) c->hidePopup();
  Applying(c, false);
  ApplyCtlColors(v, c);
}

void SyncList(View& v, const WindowView& ws, QListWidget* l) {
  const auto& d = (*ws.Part<ListBoxPart>());
  QSignalBlocker block(l);
  const bool multi = (ws.Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  l->setSelectionMode(multi ? ((ws.Style() & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                                             : QAbstractItemView::MultiSelection)
                            : QAbstractItemView::SingleSelection);
  l->setVerticalScrollBarPolicy((ws.Style() & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  l->setFrameShape(((ws.Style() & WS_BORDER) || (ws.ExStyle() & WS_EX_CLIENTEDGE)) ? QFrame::StyledPanel : QFrame::NoFrame);
  const int item_h = ItemHeight(ws, l->font());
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
    // cur_sel, and -1 selects none. The rebuild above has made both counts equal, so the index is
    // valid for the model too.
    const bool sel = multi ? d.items[static_cast<std::size_t>(i)].selected : d.cur_sel == i;
    QListWidgetItem* item = l->item(i);
    if (item->isSelected() != sel) item->setSelected(sel);
  }
  if (d.cur_sel >= 0 && d.cur_sel < l->count() && l->currentRow() != d.cur_sel) {
    // NoUpdate moves the current row without touching the selection just applied, which would
    // otherwise shrink to this row in an extended selection list.
    l->setCurrentRow(d.cur_sel, QItemSelectionModel::NoUpdate);
    l->scrollToItem(l->item(d.cur_sel));
  }
  // The property holds the top index last applied, not where the list is scrolled now. The user's
  // own scrolling therefore stays until the model's top index changes.
  const int top = l->property("fw_top").toInt();
  if (d.top_index != top && d.top_index < l->count()) {
    l->scrollToItem(l->item(d.top_index), QAbstractItemView::PositionAtTop);
    l->setProperty("fw_top", d.top_index);
  }
  ApplyCtlColors(v, l);
}

void SyncReport(View& v, const WindowView& ws, QTreeWidget* t) {
  const auto& d = (*ws.Part<ListViewPart>());
  QSignalBlocker block(t);
  t->setSelectionMode((ws.Style() & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Qt needs a column to hold the items even when the model has defined none.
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
      // A width is compared with the one last applied, not with the one on screen. If the program
      // set 100 and the user dragged the column to 140, a further pass with 100 leaves it at 140.
      if (i >= applied.size() || applied[i].toInt() != w) t->setColumnWidth(i, std::max(w, 0));
      // The low two bits of the format hold the alignment; the mask drops the other flags.
      const int f = d.columns[static_cast<std::size_t>(i)].format & 3;
      t->headerItem()->setTextAlignment(i, f == LVCFMT_RIGHT ? Qt::AlignRight : f == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    applied.clear();
    for (const auto& c : d.columns) applied << c.width;
    t->setProperty("fw_widths", applied);
    CImageList* icons = d.image_lists[LVSIL_SMALL];
    // Rows are reused by position rather than cleared. Surplus ones go from the end, and since
    // taking an item out hands over its ownership, it must be deleted: five rows for three items
    // lose row 4, then row 3.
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
        // An item may have fewer texts than there are columns; the missing cells are blank.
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
  // States are applied on every pass, even when the items are not dirty, so the loop is bounded by
  // both the rows and the model's items.
  for (int i = 0; i < t->topLevelItemCount() && i < static_cast<int>(d.items.size()); ++i) {
    const UINT s = d.items[static_cast<std::size_t>(i)].state;
    QTreeWidgetItem* item = t->topLevelItem(i);
    if (item->isSelected() != ((s & LVIS_SELECTED) != 0)) item->setSelected((s & LVIS_SELECTED) != 0);
    if ((s & LVIS_FOCUSED) && t->currentItem() != item) t->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
  }
  const bool grid = (d.ex_style & LVS_EX_GRIDLINES) != 0;
  // The type of the installed delegate records whether grid lines are on, so it is replaced only
  // when the style changes.
  if (grid != (dynamic_cast<GridDelegate*>(t->itemDelegate()) != nullptr))
    t->setItemDelegate(grid ? new GridDelegate(t) : new QStyledItemDelegate(t));
  ApplyCtlColors(v, t);
}

void SyncIcons(View& v, const WindowView& ws, QListWidget* l) {
  const auto& d = (*ws.Part<ListViewPart>());
  QSignalBlocker block(l);
  l->setSelectionMode((ws.Style() & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
  CImageList* icons = d.image_lists[LVSIL_NORMAL];
  if (v.dirty & kDirtyItems) {
    l->clear();
    const QSize is = icons ? QSize(icons->GetImageSize().cx, icons->GetImageSize().cy) : QSize(32, 32);
    l->setIconSize(is);
    // Each cell leaves room for the icon and two lines of text. Icons of 32 by 32 with a font
    // height of 16 give 76 by 74, since 32 + 40 is below the minimum width; icons 48 wide give 88.
    l->setGridSize(QSize(std::max(is.width() + 40, 76), is.height() + 2 * QFontMetrics(l->font()).height() + 10));
    for (const auto& it : d.items) {
      // Only the first text of an item is shown under its icon; those of further columns are for
      // report mode.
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

void SyncTree(View& v, const WindowView& ws, QTreeWidget* t) {
  const auto& d = (*ws.Part<TreePart>());
  QSignalBlocker block(t);
  t->setRootIsDecorated((ws.Style() & TVS_LINESATROOT) != 0 || (ws.Style() & TVS_HASBUTTONS) != 0);
  CImageList* icons = d.images;
  if (v.dirty & kDirtyItems) {
    t->clear();
    // Parents are found through the items already made, so a parent must come before its children
    // in the model's list. An item whose parent is not found is placed at the top level.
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
  // The map points into the model's own items and is valid only during this call.
  for (const auto& it : d.items) by_handle[it.handle] = &it;
  QTreeWidgetItem* selected = nullptr;
  for (QTreeWidgetItemIterator i(t); *i; ++i) {
    const auto handle = static_cast<std::uintptr_t>((*i)->data(0, kHandleRole).toULongLong());
    auto f = by_handle.find(handle);
    // A widget item whose handle is not in the model is left as it is.
    if (f == by_handle.end()) continue;
    const QString text = ToQ(f->second->text);
    if ((*i)->text(0) != text) (*i)->setText(0, text);
    if ((*i)->isExpanded() != f->second->expanded) (*i)->setExpanded(f->second->expanded);
    if (icons) {
      // The selected item shows its selected image if it has one; a negative number falls back to
      // the normal image.
      const int img = handle == d.sel && f->second->selected_image >= 0 ? f->second->selected_image : f->second->image;
      (*i)->setIcon(0, IconOf(icons, img));
    }
    if (handle == d.sel) selected = *i;
  }
  if (selected) {
    // Here the default selection behaviour is wanted: making the item current also selects it.
    if (t->currentItem() != selected) t->setCurrentItem(selected);
  } else if (t->currentItem()) {
    t->clearSelection();
    t->setCurrentItem(nullptr);
  }
  ApplyCtlColors(v, t);
}

void SyncTab(View& v, const WindowView& ws, TabWidget* tw) {
  const auto& d = (*ws.Part<TabPart>());
  QTabBar* bar = tw->bar();
  QSignalBlocker block(bar);
  if (bar->font() != tw->font()) bar->setFont(tw->font());
  // Tabs are added and removed only at the end, then all are relabelled. Going from A, B, C to A,
  // C removes the last tab and renames B to C, so the current index must be set after this.
  const int n = static_cast<int>(d.tabs.size());
  while (bar->count() > n) bar->removeTab(bar->count() - 1);
  while (bar->count() < n) bar->addTab(QString());
  for (int i = 0; i < n; ++i) {
    const auto& tab = d.tabs[static_cast<std::size_t>(i)];
    const QString text = ToQ(tab.text);
    if (bar->tabText(i) != text) bar->setTabText(i, text);
    if (d.images) bar->setTabIcon(i, IconOf(d.images, tab.image));
  }
  if (bar->currentIndex() != d.sel && d.sel < n) bar->setCurrentIndex(d.sel);
  bar->setEnabled(!(ws.Style() & WS_DISABLED));
  tw->update();
}

}  // namespace

// The family must be the one the widget was made for, because the casts are unchecked. The
// widget's class could not decide it: reports and trees are both QTreeWidget, lists and icon views
// both QListWidget.
void SyncListWidget(View& v, const WindowView& ws, QWidget* w, Family family) {
  switch (family) {
    case Family::kCombo: SyncCombo(v, ws, static_cast<ComboWidget*>(w)); break;
    case Family::kList: SyncList(v, ws, static_cast<QListWidget*>(w)); break;
    case Family::kReport: SyncReport(v, ws, static_cast<QTreeWidget*>(w)); break;
    case Family::kIcons: SyncIcons(v, ws, static_cast<QListWidget*>(w)); break;
    case Family::kTree: SyncTree(v, ws, static_cast<QTreeWidget*>(w)); break;
    case Family::kTab: SyncTab(v, ws, static_cast<TabWidget*>(w)); break;
    default: break;
  }
}

std::uintptr_t TreeHandleAt(QTreeWidget* t, const QPoint& viewport_pt, bool* on_button) {
  QTreeWidgetItem* item = t->itemAt(viewport_pt);
  // Cleared before the early return, so a caller that passes a pointer gets a definite answer even
  // over empty space, where the handle is 0.
  if (on_button) *on_button = false;
  if (!item) return 0;
  const QRect r = t->visualItemRect(item);
  // An item's rectangle begins after its indentation, so the button lies in the one step to its
  // left. With an indentation of 20 and an item starting at 40, x from 20 to 39 counts as the
  // button.
  if (on_button && viewport_pt.x() < r.left() && viewport_pt.x() >= r.left() - t->indentation()) *on_button = true;
  return static_cast<std::uintptr_t>(item->data(0, kHandleRole).toULongLong());
}

}  // namespace fw::qt
