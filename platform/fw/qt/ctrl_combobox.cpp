// The widget of combo boxes: the box, its list that drops down as the model
// says, an editable field that reports its selection, owner-drawn items.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>

#include "platform/fw/ctrl_combobox.h"
#include "platform/fw/dc.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

// Shows a combo box whose items, selection, text and dropped state belong to the model. User
// actions go out as input calls or messages inside an InputScope, and SyncCombo brings the model's
// state back into the widget. While it does so the property fw_applying is set, which makes
// showPopup and hidePopup act as plain Qt calls and keeps them from reporting to the model again.
// Handlers that run later hold the window handle and look the window up anew.
class ComboWidget : public Painted<QComboBox> {
 public:
  ComboWidget(HWND h, QWidget* parent) : Painted<QComboBox>(h, parent) {}
  void showPopup() override;
  void hidePopup() override;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

void ComboWidget::showPopup() {
  // SyncCombo is opening the list because the model already says dropped; sending CB_SHOWDROPDOWN
  // here would report the model's own change back to it.
  if (property("fw_applying").toBool()) {
    QComboBox::showPopup();
    return;
  }
  QtBackend* be = Instance();
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd());
  if (!be || !wnd) return;
  {
    // The block ends the input scope before the list's visibility is tested below.
    QtBackend::InputScope scope(*be);
    input::SetFocus(wnd);
    wnd->SendMessage(CB_SHOWDROPDOWN, 1, 0);
  }
  // The list follows the model's dropped state (set by the flush).
  if (!view()->isVisible()) QComboBox::showPopup();
}

void ComboWidget::hidePopup() {
  QComboBox::hidePopup();
  if (property("fw_applying").toBool()) return;
  const HWND h = hwnd();
  // A choice is reported after the list closes; only a list left without one is cancelled.
  QtBackend* later = Instance();
  if (!later) return;
  // Qt closes the list before it emits activated, so cancelling at once would come ahead of the
  // choice. The lambda holds only the handle, as the widget may be gone when it runs, and it does
  // nothing if the model is no longer dropped.
  later->Later([h] {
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
  if (!ws || !v || !OwnerDrawn(ws) || !v->painted) {
    QComboBox::paintEvent(e);
    return;
  }
  // The box and its button in the platform look, the selection field drawn by the owner.
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  p.save();
  // The clip is set in widget coordinates, before the translation; after it, the field's offset
  // would count twice. The owner's drawing starts at 0,0 and so lands on the field's corner.
  p.setClipRect(field);
  p.translate(field.topLeft());
  Replay(p, v->paint.ops);
  p.restore();
}

bool ShowsCombo(const WindowView& ws) { return ws.Kind() == WndKind::kComboBox; }

QWidget* MakeCombo(View&, const WindowView& ws, QWidget* parent) {
  const HWND h = ws.Hwnd();
  auto* c = new ComboWidget(h, parent);
  c->setFocusPolicy(Qt::ClickFocus);
  c->setInsertPolicy(QComboBox::NoInsert);
  const bool editable = (ws.Style() & CBS_TYPEMASK) != CBS_DROPDOWNLIST;
  c->setEditable(editable);
  if (editable) {
    c->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    c->lineEdit()->setProperty("fw_part", true);
    // Making the box editable gives it Qt's own completer, which would fill in text the user did
    // not type; it can be removed only once the line edit exists.
    c->setCompleter(nullptr);
  }
  if (OwnerDrawn(ws)) c->setItemDelegate(new OwnerDrawDelegate(h, c));
  // A choice from the open list.
  QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [h](int index) {
    QtBackend* be = Instance();
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (!be || !wnd) return;
    QtBackend::InputScope scope(*be);
    input::SelectItem(wnd, index);
  });
  if (editable) ConnectLineEdit(c->lineEdit(), c, h, true);
  return c;
}

void Applying(QWidget* w, bool on) { w->setProperty("fw_applying", on); }

void SyncCombo(View& v, const WindowView& ws, QWidget* w) {
  auto* c = static_cast<ComboWidget*>(w);
  const auto& d = *ws.Part<ComboPart>();
  // This silences the combo box alone. Its line edit is an object of its own and still emits,
  // which is why fw_applying is set as well.
  QSignalBlocker block(c);
  Applying(c, true);
  // Refilling resets the index and the field's text, so both are restored after it.
  if ((v.dirty & kDirtyItems) || c->count() != static_cast<int>(d.items.size())) {
    c->clear();
    QStringList items;
    items.reserve(static_cast<qsizetype>(d.items.size()));
    for (const auto& it : d.items) items << ToQ(it.text);
    c->addItems(items);
  }
  const int item_h = ItemHeight(ws, c->font());
  // With a dropped height of 126, a selection height of 20 and items of 20, (126 - 20 - 6) / 20
  // gives 5 rows. A list too short for one row still shows one.
  const int visible = std::max(1, (d.dropped_height - d.selection_height - 6) / std::max(item_h, 1));
  c->setMaxVisibleItems(std::max(visible, 1));
  // In an editable box a change of index overwrites the field, so the model's text has to be
  // applied afterwards.
  if (c->currentIndex() != d.cur_sel) c->setCurrentIndex(d.cur_sel);
  if (c->isEditable()) {
    QLineEdit* e = c->lineEdit();
    const QString text = ToQ(ws.Text());
    if (e->text() != text) e->setText(text);
    const int anchor = ByteToChar(ws.Text(), d.sel_start), caret = ByteToChar(ws.Text(), d.sel_end);
    if (anchor == caret) {
      if (e->cursorPosition() != caret || e->hasSelectedText()) e->setCursorPosition(caret);
    } else if (e->selectionStart() != std::min(anchor, caret) || e->selectionLength() != std::abs(anchor - caret)) {
      e->setSelection(anchor, caret - anchor);
    }
  }
  const bool shown = c->view() && c->view()->isVisible();
  // The list opens only over a visible box; for a hidden one the dropped state waits for a later
  // sync.
  if (d.dropped && !shown && c->isVisible()) c->showPopup();
  if (!d.dropped && shown) c->hidePopup();
  Applying(c, false);
  ApplyCtlColors(v, c);
}

// The context menu comes with the release of the right button, not the press. The left button is
// not reported here, since opening the list reports itself in showPopup.
bool ComboMouse(const ControlMouse& m) {
  if (m.event->button() == Qt::MiddleButton) return true;
  if (m.right) {
    if (m.type == QEvent::MouseButtonRelease) m.ContextMenu();
    return true;
  }
  return false;
}

}  // namespace

const WidgetKind kComboWidget{.name = "combo", .shows = &ShowsCombo, .make = &MakeCombo, .sync = &SyncCombo,
                              .mouse = &ComboMouse};

}  // namespace fw::qt
