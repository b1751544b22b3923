// The widgets of edits: a line edit, or a text edit for a multi-line one.
// Typing goes to the model; caret movement and selection are the widget's own
// and reach the model afterwards.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

#include "platform/fw/ctrl_edit.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"
#include "platform/win/codepage.h"

namespace fw::qt {

namespace {

// Multi-line edits hold "\r\n"; the widget holds "\n". Positions count characters of the widget's text.
int ModelToWidgetPos(const std::string& t, int byte_pos) {
  // In "a\r\nb" byte 3, the start of b, gives 2: a counts, the '\r' is skipped and the '\n'
  // counts. Byte 2, between the two, gives 1, the end of the line.
  int chars = 0;
  std::size_t i = 0;
  // A negative position counts as 0.
  const std::size_t end = static_cast<std::size_t>(std::max(byte_pos, 0));
  while (i < end && i < t.size()) {
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
      ++i;
      continue;
    }
    // A CP932 character takes one or two bytes but counts once; a position inside a two-byte
    // character ends up after it.
    i += win::Cp932CharLength(t, i);
    ++chars;
  }
  return chars;
}

void SyncLineEdit(const WindowView& ws, QLineEdit* e) {
  const QString text = ToQ(ws.Text());
  // setText drops the selection and moves the caret to the end, so it runs only for a changed text
  // and before the selection is matched below.
  if (e->text() != text) e->setText(text);
  e->setFrame((ws.Style() & WS_BORDER) || (ws.ExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)));
  const EditPart& part = *ws.Part<EditPart>();
  e->setReadOnly(part.read_only);
  // Both the style and a non-zero password character are needed; the character itself is not
  // handed to Qt, which draws its own mask.
  const bool password = (ws.Style() & ES_PASSWORD) && part.password_char;
  e->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
  const DWORD align = ws.Style() & ES_ALIGNMASK;
  e->setAlignment((align == ES_CENTER ? Qt::AlignHCenter : align == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                  Qt::AlignVCenter);
  const int anchor = ByteToChar(ws.Text(), part.sel_start);
  const int caret = ByteToChar(ws.Text(), part.sel_end);
  if (anchor == caret) {
    // Setting the caret also clears a selection, so this serves both cases.
    if (e->hasSelectedText() || e->cursorPosition() != caret) e->setCursorPosition(caret);
  } else if (e->selectionStart() != std::min(anchor, caret) || e->selectionLength() != std::abs(caret - anchor) ||
             e->cursorPosition() != caret) {
    // A negative length selects backwards: anchor 5 and caret 2 become setSelection(5, -3), which
    // marks 2 to 5 with the caret at 2. The caret is compared too, because the same range can have
    // it at either end.
    e->setSelection(anchor, caret - anchor);
  }
}

void SyncTextEdit(const WindowView& ws, QPlainTextEdit* e) {
  QString text = ToQ(ws.Text());
  // The widget's text has no '\r', which is what ModelToWidgetPos counts on.
  text.remove(u'\r');
  // setPlainText resets the cursor, so an unchanged text is left alone.
  if (e->toPlainText() != text) e->setPlainText(text);
  const EditPart& part = *ws.Part<EditPart>();
  e->setReadOnly(part.read_only);
  e->setFrameShape(((ws.Style() & WS_BORDER) || (ws.ExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))) ? QFrame::StyledPanel
                                                                                                    : QFrame::NoFrame);
  e->setVerticalScrollBarPolicy((ws.Style() & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  e->setHorizontalScrollBarPolicy((ws.Style() & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // Either horizontal scrolling style turns wrapping off; without them lines wrap at the widget's
  // width.
  e->setLineWrapMode(((ws.Style() & ES_AUTOHSCROLL) || (ws.Style() & WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                             : QPlainTextEdit::WidgetWidth);
  const int anchor = ModelToWidgetPos(ws.Text(), part.sel_start);
  const int caret = ModelToWidgetPos(ws.Text(), part.sel_end);
  QTextCursor c = e->textCursor();
  if (c.anchor() != anchor || c.position() != caret) {
    // The first call moves anchor and caret together, the second moves the caret alone and so
    // spans the selection. Both are held to the text's length, as Qt rejects a position past the
    // end.
    c.setPosition(std::min(anchor, static_cast<int>(text.size())));
    c.setPosition(std::min(caret, static_cast<int>(text.size())), QTextCursor::KeepAnchor);
    // textCursor() returned a copy; the widget changes only when it is set back.
    e->setTextCursor(c);
  }
}

// Multi-line positions of the widget (no "\r") to bytes of the model's text.
int WidgetToModelPos(const std::string& t, int chars) {
  // The reverse of ModelToWidgetPos: in "a\r\nb" 2 characters give byte 3, because the "\r\n" is
  // passed as one. 1 character gives byte 1, before the '\r'.
  std::size_t i = 0;
  for (int n = 0; n < chars && i < t.size(); ++n) {
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
    i += win::Cp932CharLength(t, i);
  }
  return static_cast<int>(i);
}

bool ShowsTextEdit(const WindowView& ws) { return ws.Kind() == WndKind::kEdit && (ws.Style() & ES_MULTILINE); }
// Also true for a multi-line edit, so ShowsTextEdit must be asked first for such an edit to get
// the text widget.
bool ShowsLineEdit(const WindowView& ws) { return ws.Kind() == WndKind::kEdit; }

QWidget* MakeLineEdit(View&, const WindowView& ws, QWidget* parent) {
  auto* e = new Painted<QLineEdit>(ws.Hwnd(), parent);
  e->setContextMenuPolicy(Qt::NoContextMenu);
  // A drop would change the widget's text directly, without the model.
  e->setAcceptDrops(false);
  e->setAttribute(Qt::WA_InputMethodEnabled);
  ConnectLineEdit(e, e, ws.Hwnd(), false);
  return e;
}

QWidget* MakeTextEdit(View&, const WindowView& ws, QWidget* parent) {
  auto* e = new QPlainTextEdit(parent);
  e->setContextMenuPolicy(Qt::NoContextMenu);
  e->setAcceptDrops(false);
  e->setUndoRedoEnabled(false);
  e->viewport()->setProperty("fw_part", true);
  const HWND h = ws.Hwnd();
  // Positions are converted against the model's current text, fetched again at each signal. One
  // movement can raise both signals below; PushSelection drops the second when the model already
  // holds that selection.
  auto push = [e, h] {
    if (e->property("fw_applying").toBool()) return;
    WindowView ws = WindowView::Of(h);
    if (!ws) return;
    const QTextCursor c = e->textCursor();
    PushSelection(h, WidgetToModelPos(ws.Text(), c.anchor()), WidgetToModelPos(ws.Text(), c.position()), false);
  };
  QObject::connect(e, &QPlainTextEdit::cursorPositionChanged, e, push);
  QObject::connect(e, &QPlainTextEdit::selectionChanged, e, push);
  return e;
}

void SyncLineEditKind(View& v, const WindowView& ws, QWidget* w) {
  SyncLineEdit(ws, static_cast<QLineEdit*>(w));
  ApplyCtlColors(v, w);
}
void SyncTextEditKind(View& v, const WindowView& ws, QWidget* w) {
  SyncTextEdit(ws, static_cast<QPlainTextEdit*>(w));
  ApplyCtlColors(v, w);
}

// The left button's press and release are told to the model, yet the result is still false, unlike
// for the middle and right buttons.
bool EditMouse(const ControlMouse& m) {
  if (m.event->button() == Qt::MiddleButton) return true;
  if (m.right) {
    if (m.type == QEvent::MouseButtonRelease) m.ContextMenu();
    return true;
  }
  if (m.type == QEvent::MouseButtonPress && m.left) {
    QtBackend::InputScope scope(m.backend);
    input::MouseDown(m.wnd, m.pt, MK_LBUTTON);
  } else if (m.type == QEvent::MouseButtonRelease && m.left) {
    QtBackend::InputScope scope(m.backend);
    input::MouseUp(m.wnd, m.pt, MK_LBUTTON);
  }
  return false;
}

}  // namespace

void PushSelection(HWND h, int anchor_byte, int caret_byte, bool combo) {
  WindowView ws = WindowView::Of(h);
  QtBackend* be = Instance();
  if (!ws || !be) return;
  const EditField* f = ws.Part<EditField>();
  // A selection the model already has is not sent. This ends the circle in which a message changes
  // the model, the sync moves the widget's caret and the caret's signal arrives here again.
  if (!f || (f->sel_start == anchor_byte && f->sel_end == caret_byte)) return;
  QtBackend::InputScope scope(*be);
  if (combo) {
    // CB_SETEDITSEL takes both ends in one LPARAM, the anchor in the low word and the caret in the
    // high word; EM_SETSEL has a parameter for each.
    CWnd::FromHandle(h)->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(static_cast<unsigned>(anchor_byte), static_cast<unsigned>(caret_byte)));
  } else {
    CWnd::FromHandle(h)->SendMessage(EM_SETSEL, static_cast<WPARAM>(anchor_byte), static_cast<LPARAM>(caret_byte));
  }
}

// The owner is the widget that carries fw_applying: the combo box for its field, the line edit
// itself otherwise.
void ConnectLineEdit(QLineEdit* e, QWidget* owner, HWND h, bool combo) {
  auto push = [e, owner, h, combo] {
    if (owner->property("fw_applying").toBool()) return;
    WindowView ws = WindowView::Of(h);
    if (!ws) return;
    const int caret = e->cursorPosition();
    int anchor = caret;
    // QLineEdit tells the selection's start and length but not its anchor, which is the end where
    // the caret is not. For a selection from 2 to 5, a caret at 2 gives anchor 2 + 3 = 5, and a
    // caret at 5 gives anchor 2.
    if (e->hasSelectedText()) anchor = e->selectionStart() == caret ? caret + e->selectionLength() : e->selectionStart();
    PushSelection(h, CharToByte(ws.Text(), anchor), CharToByte(ws.Text(), caret), combo);
  };
  QObject::connect(e, &QLineEdit::selectionChanged, e, push);
  QObject::connect(e, &QLineEdit::cursorPositionChanged, e, push);
}

const WidgetKind kTextEditWidget{.name = "text edit", .shows = &ShowsTextEdit, .make = &MakeTextEdit,
                                 .sync = &SyncTextEditKind, .mouse = &EditMouse, .flags = kOwnWheel};
const WidgetKind kLineEditWidget{.name = "line edit", .shows = &ShowsLineEdit, .make = &MakeLineEdit,
                                 .sync = &SyncLineEditKind, .mouse = &EditMouse};

}  // namespace fw::qt
