// The widgets of the plain windows and the simple controls: surfaces (plain
// windows, dialogs, frames, views, the multi-document area, splitters, status
// bars, outside controls), statics, buttons, edits, range controls and
// animations; the geometry of the model in widget terms.
#include "platform/fw/qt/views.h"

#include <QApplication>
#include <QDateTime>
#include <QStyleOption>
#include <QTextBlock>
#include <algorithm>
#include <cctype>
#include <map>

#include "platform/fw/qt/painters.h"

#include "platform/fw/clock.h"
#include "platform/fw/dialog.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/propsheet.h"
#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/paint.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/resources.h"
#include "platform/fw/view.h"
#include "platform/win/codepage.h"

namespace fw::qt {


// ---- Geometry

int FrameEdge(const WindowView& ws) {
  // The widest frame wins, so a sizeable window with a dialog frame still gets the sizing width.
  // WS_DLGFRAME is one of the two bits of WS_CAPTION, so any captioned window without a sizing
  // frame takes the dialog width here. DS_MODALFRAME is a bit whose meaning depends on the window
  // class, hence the check of the kind before it.
  const DWORD s = ws.Style();
  if (s & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((s & WS_DLGFRAME) || (ws.ExStyle() & WS_EX_DLGMODALFRAME) ||
      (ws.Kind() == WndKind::kDialog && (s & DS_MODALFRAME) && !(s & WS_CHILD)))
    return GetSystemMetrics(SM_CXDLGFRAME);
  if (s & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

// Margins between the window rectangle of the model and the Qt widget of a top-level window: the
// platform's window draws this frame and caption, so the widget leaves them out. A child has no
// such outside part; its frame lies inside its widget and PaintNonClient draws it.
QMargins Decoration(const WindowView& ws) {
  if (ws.IsChild()) return {};
  const int e = FrameEdge(ws);
  // WS_CAPTION is two bits, so it has to be compared whole; a plain non-zero test would also
  // accept a window that has just WS_BORDER.
  const int cap = (ws.Style() & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  return {e, e + cap, e, e};
}

// A child yields 0 even when Menu() is set, because a menu bar belongs to top-level windows.
int MenuBarHeight(const WindowView& ws) { return (!ws.IsChild() && ws.Menu()) ? GetSystemMetrics(SM_CYMENU) : 0; }

// The model measures the client area from the corner of the window rectangle, the widget starts
// inside the decoration, so the margins are taken off. A client area at (4, 46) with margins of 4
// left and 26 top starts at (0, 20) in the widget; for a child the margins are zero and the origin
// stays as it is.
QPoint ClientOriginInWidget(const WindowView& ws) {
  const CRect c = ws.ClientRect();
  const QMargins d = Decoration(ws);
  return {c.left - d.left(), c.top - d.top()};
}

// Position and size to give to the Qt widget. A child's rectangle is relative to its parent's
// client area, but Qt places it from the corner of the parent widget, so the parent's client
// origin is added. Without a parent view the offset stays (0, 0).
QRect WidgetGeometry(const WindowView& ws) {
  const CRect& r = ws.Rect();
  if (ws.IsChild()) {
    QPoint o;
    if (WindowView p = WindowView::Of(ws.Parent())) o = ClientOriginInWidget(p);
    return QRect(r.left + o.x(), r.top + o.y(), std::max(r.Width(), 0), std::max(r.Height(), 0));
  }
  // For a top-level window the decoration is cut off on all sides. A window at (100, 100) of 400
  // by 300 with an edge of 4 and a caption of 22 gives (104, 126) and 392 by 270. The size stays
  // at 1 or more here, while a child may shrink to 0.
  const QMargins d = Decoration(ws);
  return QRect(r.left + d.left(), r.top + d.top(), std::max(r.Width() - d.left() - d.right(), 1),
               std::max(r.Height() - d.top() - d.bottom(), 1));
}

// Places the caption and its buttons for a child that draws its own caption. Other windows get an
// empty result, and a missing button stays a null rectangle, which PaintCaption tests for.
CaptionParts CaptionOf(const WindowView& ws) {
  CaptionParts parts;
  if (!ws.IsChild() || (ws.Style() & WS_CAPTION) != WS_CAPTION) return parts;
  const int e = FrameEdge(ws);
  const int h = GetSystemMetrics(SM_CYCAPTION);
  const int w = ws.Rect().Width();
  parts.caption = QRect(e, e, std::max(w - 2 * e, 0), h);
  const int bw = 16, bh = h - 6;
  const int y = e + 3;
  // Buttons are laid out from the right edge leftwards. With a width of 200 and an edge of 4,
  // close starts at 178, maximise at 160 and minimise at 144. Minimise touches its neighbour,
  // while a gap of 2 separates maximise from close.
  int x = w - e - 2 - bw;
  parts.close = QRect(x, y, bw, bh);
  if (ws.Style() & WS_MAXIMIZEBOX) {
    x -= bw + 2;
    parts.max = QRect(x, y, bw, bh);
  }
  if (ws.Style() & WS_MINIMIZEBOX) {
    x -= bw;
    parts.min = QRect(x, y, bw, bh);
  }
  return parts;
}

namespace {

// Falls back to the default GUI font when the window has no font set.
QFont FontOf(const WindowView& ws) {
  if (ws.Font()) return ToQFont(ws.Font()->Info());
  return DefaultGuiFont();
}

bool Disabled(const WindowView& ws) { return (ws.Style() & WS_DISABLED) != 0; }

QColor Face() { return SysColor(COLOR_BTNFACE); }

// The rectangle of the window's client area with its own scroll bars, in widget coordinates.
QRect ClientAndBars(const WindowView& ws) {
  const QPoint o = ClientOriginInWidget(ws);
  const CRect c = ws.ClientRect();
  // The client rectangle leaves out the window's own scroll bars, so their thickness is added back
  // on the right and at the bottom. SyncWindowBars and PaintNonClient both start from this
  // rectangle, which keeps the bars, the corner between them and the sunken edges aligned.
  int w = c.Width(), h = c.Height();
  if (ws.Style() & WS_VSCROLL) w += GetSystemMetrics(SM_CXVSCROLL);
  if (ws.Style() & WS_HSCROLL) h += GetSystemMetrics(SM_CYHSCROLL);
  return QRect(o, QSize(w, h));
}

// A form view has the same kind as other views, so the class of the object has to tell them apart.
bool IsFormView(const WindowView& ws) { return dynamic_cast<CFormView*>(ws.Object()) != nullptr; }

// Colour behind whatever the window recorded. Containers and form views use the face colour, other
// views the window colour, and the multi-document area a fixed grey.
QColor ClientBackground(const WindowView& ws) {
  switch (ws.Kind()) {
    case WndKind::kMDIClient: return QColor(171, 171, 171);
    case WndKind::kDialog:
    case WndKind::kFrame:
    case WndKind::kSplitter:
    case WndKind::kStatusBar: return Face();
    case WndKind::kView: return IsFormView(ws) ? Face() : SysColor(COLOR_WINDOW);
    default: return SysColor(COLOR_WINDOW);
  }
}

bool ActiveChildFrame(const WindowView& ws) {
  // Climbs two levels, since a document window is a child of the multi-document area, which is a
  // child of the main frame. If no such frame is found there, the caption counts as active while
  // the application has an active window.
  WindowView client = WindowView::Of(ws.Parent());
  if (!client) return false;
  WindowView frame = WindowView::Of(client.Parent());
  auto* mdi = frame ? dynamic_cast<CMDIFrameWnd*>(frame.Object()) : nullptr;
  if (!mdi) return GetActiveHwnd() != 0;
  CMDIChildWnd* active = mdi->MDIGetActive();
  return active && active->m_hWnd == ws.Hwnd();
}

void PaintCaption(QPainter& p, const WindowView& ws, const QRect& whole) {
  const int e = FrameEdge(ws);
  // The frame: a raised edge around the face colour.
  p.fillRect(QRect(whole.left(), whole.top(), whole.width(), e), Face());
  // QRect::bottom() is the last row inside the rectangle, not the one past it, so the strip of e
  // rows starts at bottom - e + 1. The same holds for right() below.
  p.fillRect(QRect(whole.left(), whole.bottom() - e + 1, whole.width(), e), Face());
  p.fillRect(QRect(whole.left(), whole.top(), e, whole.height()), Face());
  p.fillRect(QRect(whole.right() - e + 1, whole.top(), e, whole.height()), Face());
  DrawEdge3d(p, whole, EDGE_RAISED, BF_RECT);
  const CaptionParts parts = CaptionOf(ws);
  const bool active = ActiveChildFrame(ws);
  p.fillRect(parts.caption, active ? QColor(0, 102, 204) : QColor(191, 205, 219));
  QFont f = DefaultGuiFont();
  f.setBold(true);
  p.setFont(f);
  p.setPen(active ? Qt::white : QColor(67, 78, 84));
  QRect text = parts.caption.adjusted(4, 0, 0, 0);
  // The leftmost button that exists bounds the title. With minimise at 144 the text ends at 140
  // and is shortened with an ellipsis; with close alone it runs up to 4 pixels before that button.
  const QRect& first = !parts.min.isNull() ? parts.min : !parts.max.isNull() ? parts.max : parts.close;
  text.setRight(first.left() - 4);
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(f).elidedText(ToQ(ws.Text()), Qt::ElideRight, text.width()));
  auto button = [&](const QRect& r, int glyph) {
    if (r.isNull()) return;
    p.fillRect(r, Face());
    DrawEdge3d(p, r, EDGE_RAISED, BF_RECT);
    p.setPen(QPen(Qt::black, 1));
    // The glyph area is inset more on the right and bottom because drawRect with a one-pixel pen
    // covers one column and one row beyond the rectangle given.
    const QRect g = r.adjusted(4, 3, -5, -4);
    switch (glyph) {
      case 0: p.drawLine(g.left(), g.bottom(), g.right(), g.bottom()); break;          // minimise
      case 1: p.drawRect(g); p.drawLine(g.left(), g.top() + 1, g.right(), g.top() + 1); break;  // maximise
      case 2: p.drawRect(g.adjusted(2, 0, 0, -2)); p.drawRect(g.adjusted(0, 2, -2, 0)); break;   // restore
      default: p.drawLine(g.topLeft(), g.bottomRight()); p.drawLine(g.topRight(), g.bottomLeft()); break;
    }
  };
  button(parts.min, 0);
  // A maximised document window shows the restore glyph in place of the maximise one.
  button(parts.max, ws.ShowState() == SW_SHOWMAXIMIZED ? 2 : 1);
  button(parts.close, 3);
}

// Borders and edges a child window draws outside its client area.
void PaintNonClient(QPainter& p, const WindowView& ws, const QRect& whole) {
  // One kind of outer frame is drawn at most, and the caption comes first because its style bits
  // include WS_BORDER. Top-level windows skip this, as their frame lies outside the widget.
  if (ws.IsChild()) {
    if ((ws.Style() & WS_CAPTION) == WS_CAPTION) {
      PaintCaption(p, ws, whole);
    } else if (ws.Style() & WS_THICKFRAME) {
      DrawEdge3d(p, whole, EDGE_RAISED, BF_RECT);
    } else if (ws.Style() & WS_BORDER) {
      p.setPen(QPen(SysColor(COLOR_WINDOWFRAME), 0));
      p.setBrush(Qt::NoBrush);
      p.drawRect(whole.adjusted(0, 0, -1, -1));
    }
  }
  const QRect inner = ClientAndBars(ws);
  // The edges are drawn just outside the client area and its bars, 2 pixels wide for the client
  // edge and 1 for the static edge. When both styles are set the client edge wins.
  if (ws.ExStyle() & WS_EX_CLIENTEDGE) DrawEdge3d(p, inner.adjusted(-2, -2, 2, 2), EDGE_SUNKEN, BF_RECT);
  else if (ws.ExStyle() & WS_EX_STATICEDGE) DrawEdge3d(p, inner.adjusted(-1, -1, 1, 1), BDR_SUNKENOUTER, BF_RECT);
  // With both bars shown, neither covers the square where they would meet, so it is filled with
  // the face colour.
  if ((ws.Style() & WS_VSCROLL) && (ws.Style() & WS_HSCROLL))
    p.fillRect(QRect(inner.right() - GetSystemMetrics(SM_CXVSCROLL) + 1, inner.bottom() - GetSystemMetrics(SM_CYHSCROLL) + 1,
                     GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)),
               Face());
}

// Status bar panes: text from the bar, the message pane stretched, sunken borders.
constexpr UINT kPaneDisabled = 0x04000000, kPaneStretch = 0x08000000, kPaneNoBorders = 0x0100;

void PaintStatusBar(QPainter& p, const WindowView& ws, const QRect& area) {
  // An object that is not a CStatusBar still gets its background, but no panes.
  auto* bar = dynamic_cast<CStatusBar*>(ws.Object());
  p.fillRect(area, Face());
  if (!bar) return;
  const QFont f = FontOf(ws);
  p.setFont(f);
  const QFontMetrics fm(f);
  const int n = bar->GetCount();
  struct Pane {
    QString text;
    UINT style;
    int width;
  };
  std::vector<Pane> panes;
  int fixed = 0;
  // Index of the one pane that takes the remaining width, or -1. The panes are walked twice
  // because that width is known only after all the others are measured.
  int stretch = -1;
  for (int i = 0; i < n; ++i) {
    UINT id = 0, style = 0;
    int width = 0;
    bar->GetPaneInfo(i, id, style, width);
    Pane pane{ToQ(bar->GetPaneText(i)), style, width};
    // The first pane with a negative width, the stretch style or the separator id becomes the
    // stretched one. Later candidates are treated as fixed panes.
    if (width < 0 || (style & kPaneStretch) || (id == ID_SEPARATOR && stretch < 0)) {
      if (stretch < 0) stretch = i;
    }
    if (i != stretch) {
      // A fixed pane grows when its text does not fit: the text width plus 8 is the minimum. The 2
      // added to the sum is the gap after the pane, matching the advance of x in the second loop.
      pane.width = std::max(width, fm.horizontalAdvance(pane.text) + 8);
      fixed += pane.width + 2;
    }
    panes.push_back(std::move(pane));
  }
  const int grip = 14;
  int x = area.left() + 2;
  // The 4 covers the margins at the ends, and the grip keeps its own room. In a bar 400 wide with
  // fixed panes of 60 and 80, fixed is 144 and the stretched pane gets 400 - 144 - 4 - 14 = 238.
  // It never drops below 20, so in a narrow bar the last panes run out of the area.
  const int rest = std::max(area.width() - fixed - 4 - grip, 20);
  for (int i = 0; i < n; ++i) {
    const Pane& pane = panes[static_cast<std::size_t>(i)];
    const int w = i == stretch ? rest : pane.width;
    const QRect r(x, area.top() + 2, w, area.height() - 3);
    if (!(pane.style & kPaneNoBorders)) DrawEdge3d(p, r, BDR_SUNKENOUTER, BF_RECT);
    // A disabled pane keeps its place and its border but shows no text.
    if (!(pane.style & kPaneDisabled)) {
      p.setPen(SysColor(COLOR_BTNTEXT));
      p.drawText(r.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                 fm.elidedText(pane.text, Qt::ElideRight, r.width() - 5));
    }
    x += w + 2;
  }
  // The size grip of a sizeable main window.
  p.setPen(SysColor(COLOR_BTNSHADOW));
  // k takes 3, 7 and 11, which gives three parallel diagonals growing away from the bottom right
  // corner.
  for (int k = 3; k < 12; k += 4)
    p.drawLine(area.right() - k, area.bottom() - 1, area.right() - 1, area.bottom() - k);
}

}  // namespace

// ---- Qt painters of outside controls

namespace {
// Folds a class name to lower case so that lookups ignore case. The cast to unsigned char is
// needed because std::tolower is undefined for negative values, which bytes above 127 can be in a
// plain char.
std::string Folded(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::map<std::string, OutsidePainter>& Painters() {
  // Created on first use and never deleted, so painters can be registered from static initialisers
  // in any order and the map still exists while the program shuts down.
  static auto* p = new std::map<std::string, OutsidePainter>;
  return *p;
}
}  // namespace

// Registering a name again replaces its painter, and an empty painter removes the entry. Names
// that differ only in case are the same entry.
void RegisterOutsidePainter(std::string_view class_name, OutsidePainter painter) {
  if (painter) Painters()[Folded(class_name)] = std::move(painter);
  else Painters().erase(Folded(class_name));
}

// The pointer refers into the map. Adding other names leaves it valid, but removing this name does
// not, so it is meant for immediate use, as in Surface::paintEvent.
const OutsidePainter* FindOutsidePainter(std::string_view class_name) {
  auto it = Painters().find(Folded(class_name));
  return it == Painters().end() ? nullptr : &it->second;
}

// ---- Surface

Surface::Surface(HWND h, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), hwnd_(h) {
  // Qt no longer clears the widget before painting, so paintEvent has to cover every pixel itself;
  // its first fill over the whole rectangle does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt reports mouse moves only while a button is held.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

void Surface::paintEvent(QPaintEvent*) {
  WindowView ws = WindowView::Of(hwnd_);
  View* v = Instance() ? Instance()->Find(hwnd_) : nullptr;
  // The widget can get a paint event when its window or view can no longer be found; nothing is
  // drawn then.
  if (!ws || !v) return;
  QPainter p(this);
  // Painting goes from back to front: face colour over everything, then the client content, and
  // last the borders, so that content cannot cover them.
  p.fillRect(rect(), Face());
  const QPoint o = ClientOriginInWidget(ws);
  const CRect c = ws.ClientRect();
  const QRect client(o, QSize(c.Width(), c.Height()));
  const OutsidePainter* painter =
      ws.Kind() == WndKind::kOutside && ws.Outside() ? FindOutsidePainter(ws.OutsideClass()) : nullptr;
  if (ws.Kind() == WndKind::kStatusBar) {
    PaintStatusBar(p, ws, client);
  } else if (painter) {
    p.save();
    p.setClipRect(client);
    (*painter)(p, *ws.Outside(), client);
    p.restore();
  } else {
    // An outside control without a registered painter also ends up here and shows its background
    // and whatever was recorded for it.
    p.fillRect(client, ClientBackground(ws));
    if ((v->painted && !v->paint.ops.empty()) || !v->overlay.empty()) {
      p.save();
      p.setClipRect(client);
      // Recorded operations count from the client origin, so the painter is moved there. The clip
      // is set before the move because client is in widget coordinates. The overlay is replayed
      // last and lies on top, and it is shown even when nothing was painted.
      p.translate(o);
      Replay(p, v->paint.ops);
      Replay(p, v->overlay);
      p.restore();
    }
  }
  PaintNonClient(p, ws, rect());
}

// ---- Statics

StaticWidget::StaticWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) { setFocusPolicy(Qt::NoFocus); }

void StaticWidget::paintEvent(QPaintEvent*) {
  WindowView ws = WindowView::Of(hwnd_);
  View* v = Instance() ? Instance()->Find(hwnd_) : nullptr;
  if (!ws || !v) return;
  QPainter p(this);
  // When the program painted the control itself, its recorded operations replace the standard look
  // entirely. Otherwise the code below draws the control from its style and text.
  if (v->painted && !v->paint.native) {
    Replay(p, v->paint.ops);
    Replay(p, v->overlay);
    return;
  }
  // The type of a static is a number in the low bits, not a set of flags, so it is masked out and
  // compared as a whole.
  const DWORD type = ws.Style() & SS_TYPEMASK;
  const QRect r = rect();
  const bool text_kind = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
  // The parent's brush (the face colour unless it chose another) behind the text.
  if (text_kind && v->paint.ctl_brush && v->paint.ctl_brush->kind == BrushKind::kSolid &&
      v->paint.ctl_brush->color != GetSysColor(COLOR_BTNFACE))
    p.fillRect(r, ToQColor(v->paint.ctl_brush->color));
  const QColor shadow = SysColor(COLOR_BTNSHADOW), light = SysColor(COLOR_BTNHIGHLIGHT);
  switch (type) {
    case SS_ETCHEDFRAME:
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT: {
      // A frame at most 2 pixels high or wide has no room for two nested rectangles and is drawn
      // as an etched line. The height is tested first, so a very flat control becomes a horizontal
      // line.
      if (type == SS_ETCHEDHORZ || r.height() <= 2) {
        p.fillRect(QRect(0, 0, r.width(), 1), shadow);
        p.fillRect(QRect(0, 1, r.width(), 1), light);
      } else if (type == SS_ETCHEDVERT || r.width() <= 2) {
        p.fillRect(QRect(0, 0, 1, r.height()), shadow);
        p.fillRect(QRect(1, 0, 1, r.height()), light);
      } else {
        p.setBrush(Qt::NoBrush);
        // The light rectangle lies one pixel right and down of the shadow one. It is drawn first,
        // so the shadow wins where the two cross, and the pair looks engraved.
        p.setPen(QPen(light, 0));
        p.drawRect(r.adjusted(1, 1, -1, -1));
        p.setPen(QPen(shadow, 0));
        p.drawRect(r.adjusted(0, 0, -2, -2));
      }
      return;
    }
    case SS_BLACKRECT: p.fillRect(r, SysColor(COLOR_WINDOWFRAME)); return;
    case SS_BLACKFRAME:
      p.setPen(QPen(SysColor(COLOR_WINDOWFRAME), 0));
      p.drawRect(r.adjusted(0, 0, -1, -1));
      return;
    case SS_BITMAP:
    case SS_ICON: {
      QImage img;
      const StaticPart& pic = (*ws.Part<StaticPart>());
      // An image set at run time goes before the one named by the resource id. If neither gives
      // pixels, img stays null and only the sunken border can appear.
      if (pic.image && pic.image_type >= 0) {
        const auto* b = static_cast<const CBitmap*>(pic.image);
        if (b->Data()) img = CachedImage(b->Data());
      } else if (pic.image_id) {
        if (const win::ResBitmap* rb = FindBitmapResource(pic.image_id)) {
          BitmapData d;
          d.width = rb->width;
          d.height = rb->height;
          // The pixels are copied out of the resource. Both factors are widened before the
          // multiplication so that the product is not computed in int.
          d.argb.assign(rb->argb, rb->argb + static_cast<std::size_t>(rb->width) * static_cast<std::size_t>(rb->height));
          img = ToQImage(d);
        }
      }
      if (!img.isNull()) {
        QPoint at(0, 0);
        // The image is never scaled. When it is larger than the control the offset turns negative
        // and the middle part shows; without the style it sits in the top left corner.
        if (ws.Style() & SS_CENTERIMAGE) at = QPoint((r.width() - img.width()) / 2, (r.height() - img.height()) / 2);
        p.drawImage(at, img);
      }
      if (ws.Style() & SS_SUNKEN) DrawEdge3d(p, r, BDR_SUNKENOUTER, BF_RECT);
      return;
    }
    default: break;
  }
  if (!text_kind) return;
  QRect tr = r;
  if (ws.Style() & SS_SUNKEN) {
    DrawEdge3d(p, r, BDR_SUNKENOUTER, BF_RECT);
    tr.adjust(2, 1, -1, -1);
  }
  int flags = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
  // For text this style means centred vertically without wrapping. Other text starts at the top
  // and wraps at the width of the control.
  if (ws.Style() & SS_CENTERIMAGE) flags |= Qt::AlignVCenter;
  else flags |= Qt::AlignTop | Qt::TextWordWrap;
  if (!(ws.Style() & SS_NOPREFIX)) flags |= Qt::TextShowMnemonic;
  QColor ink = v->paint.has_ctl_color ? ToQColor(v->paint.text_color) : SysColor(COLOR_WINDOWTEXT);
  // The disabled grey overrides a text colour chosen by the parent, so this line has to come after
  // the choice above.
  if (Disabled(ws)) ink = SysColor(COLOR_GRAYTEXT);
  p.setFont(FontOf(ws));
  p.setPen(ink);
  QString text = ToQ(ws.Text());
  // Lines are separated by "\r\n" in the window text; with the "\r" gone, the remaining "\n"
  // breaks the line.
  text.remove(u'\r');
  p.drawText(tr, flags, text);
}

// ---- Group boxes

GroupWidget::GroupWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) {
  setFocusPolicy(Qt::NoFocus);
  // Other controls lie on it: clicks go through.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupWidget::paintEvent(QPaintEvent*) {
  WindowView ws = WindowView::Of(hwnd_);
  View* v = Instance() ? Instance()->Find(hwnd_) : nullptr;
  if (!ws || !v) return;
  QPainter p(this);
  if (v->painted && !v->paint.native) {
    Replay(p, v->paint.ops);
    return;
  }
  const QFont f = FontOf(ws);
  p.setFont(f);
  const QFontMetrics fm(f);
  QString text = ToQ(ws.Text());
  text.remove(u'\r');
  // The frame starts at half the height of the text so that its top line runs through the middle
  // of the caption. With a font height of 16 it starts at row 8.
  const int top = fm.height() / 2;
  const QRect r(0, top, width(), height() - top);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(SysColor(COLOR_BTNHIGHLIGHT), 0));
  p.drawRect(r.adjusted(1, 1, -1, -1));
  p.setPen(QPen(SysColor(COLOR_BTNSHADOW), 0));
  p.drawRect(r.adjusted(0, 0, -2, -2));
  if (text.isEmpty()) return;
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
  // The caption starts 8 pixels in, and boundingRect measures it as it will be drawn, with the
  // mnemonic mark handled. Widening by 2 on either side gives the gap in the frame line; the text
  // itself is later drawn inset by the same 2.
  QRect tr = p.boundingRect(QRect(8, 0, width() - 16, fm.height()), flags, text);
  tr.adjust(-2, 0, 2, 0);
  const QColor back = parentWidget() ? parentWidget()->palette().color(QPalette::Window) : Face();
  // Filling the caption area erases the frame line behind the text, so it has to come after the
  // frame and before the text. A solid brush from the parent goes before the parent's palette
  // colour.
  p.fillRect(tr, v->paint.ctl_brush && v->paint.ctl_brush->kind == BrushKind::kSolid ? ToQColor(v->paint.ctl_brush->color) : back);
  QColor ink = v->paint.has_ctl_color ? ToQColor(v->paint.text_color) : SysColor(COLOR_WINDOWTEXT);
  if (Disabled(ws)) ink = SysColor(COLOR_GRAYTEXT);
  p.setPen(ink);
  p.drawText(tr.adjusted(2, 0, -2, 0), flags, text);
}

// ---- Up-down

SpinWidget::SpinWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) {
  setFocusPolicy(Qt::NoFocus);
  repeat_.setInterval(100);
  // Repeating while the button is held runs through the same Step as the first press.
  QObject::connect(&repeat_, &QTimer::timeout, [this] { Step(); });
}

// Returns 1 for the up or right half, -1 for the down or left half and 0 outside the control or
// when the window is gone. The split must match the halves drawn in paintEvent: at a width of 17,
// x = 8 already belongs to the right half in both.
int SpinWidget::PartAt(const QPoint& pt) const {
  WindowView ws = WindowView::Of(hwnd_);
  if (!ws || !rect().contains(pt)) return 0;
  if (ws.Style() & UDS_HORZ) return pt.x() >= width() / 2 ? 1 : -1;
  return pt.y() < height() / 2 ? 1 : -1;
}

// The first step happens at once and the next one after 400 ms. Step then shortens the interval to
// 100 ms, so a short click changes the value once. pressed_ has to be set before Step, which does
// nothing without it.
void SpinWidget::Press(int part) {
  if (!part) return;
  pressed_ = part;
  pressed_at_ = QDateTime::currentMSecsSinceEpoch();
  update();
  Step();
  repeat_.start(400);
}

void SpinWidget::Release() {
  pressed_ = 0;
  repeat_.stop();
  update();
}

void SpinWidget::Step() {
  if (!pressed_) return;
  QtBackend* be = Instance();
  // The window is looked up again on every tick because it may be destroyed while the button is
  // held. In that case the repeat ends here.
  CWnd* spin = CWnd::FromHandlePermanent(hwnd_);
  if (!be || !spin) {
    Release();
    return;
  }
  // Changes the interval only once after the long first wait, since setting it on a running timer
  // starts the wait anew.
  if (repeat_.interval() != 100) repeat_.setInterval(100);
  const auto held = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch() - pressed_at_);
  QtBackend::InputScope scope(*be);
  input::SpinStep(spin, pressed_ > 0, held);
}

void SpinWidget::paintEvent(QPaintEvent*) {
  WindowView ws = WindowView::Of(hwnd_);
  if (!ws) return;
  QPainter p(this);
  const bool horz = (ws.Style() & UDS_HORZ) != 0;
  QRect a, b;  // "up" (or right) and "down" (or left) halves
  if (horz) {
    b = QRect(0, 0, width() / 2, height());
    // The second half takes the odd pixel, so no column stays unpainted: 17 becomes 8 and 9.
    a = QRect(width() / 2, 0, width() - width() / 2, height());
  } else {
    a = QRect(0, 0, width(), height() / 2);
    b = QRect(0, height() / 2, width(), height() - height() / 2);
  }
  const bool enabled = !Disabled(ws);
  // Draws one half with the current Qt style: a bevel, sunken while pressed, and an arrow on top
  // chosen by the orientation and the direction.
  auto half = [&](const QRect& r, bool up, bool down) {
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = r;
    opt.state = (enabled ? QStyle::State_Enabled : QStyle::State_None) | (down ? QStyle::State_Sunken : QStyle::State_Raised);
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = r.adjusted(2, 1, -2, -1);
    if (!enabled) arrow.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(horz ? (up ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowLeft)
                                : (up ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown),
                           &arrow, &p, this);
  };
  half(a, true, pressed_ > 0);
  half(b, false, pressed_ < 0);
}

// ---- Tab control

TabWidget::TabWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h), bar_(new QTabBar(this)) {
  // The line under the tabs is left out of the bar because paintEvent draws the whole page frame
  // itself.
  bar_->setDrawBase(false);
  bar_->setUsesScrollButtons(true);
  bar_->setExpanding(false);
  bar_->setFocusPolicy(Qt::NoFocus);
  setFocusPolicy(Qt::ClickFocus);
}

void TabWidget::resizeEvent(QResizeEvent*) { bar_->setGeometry(0, 0, width(), CTabCtrl::kTabHeight); }

void TabWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionTabWidgetFrame opt;
  opt.initFrom(this);
  // The frame begins 2 pixels above the lower end of the tab strip so that the tabs join it. The 2
  // is added to the height again, so the frame still ends at the bottom of the widget.
  opt.rect = QRect(0, CTabCtrl::kTabHeight - 2, width(), height() - CTabCtrl::kTabHeight + 2);
  opt.shape = QTabBar::RoundedNorth;
  opt.tabBarSize = bar_->sizeHint();
  style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
  // The bar refuses the focus and this widget takes it instead, so the focus mark has to be drawn
  // here around the current tab.
  if (hasFocus()) {
    const int i = bar_->currentIndex();
    if (i >= 0) {
      QStyleOptionFocusRect f;
      f.initFrom(this);
      f.rect = bar_->tabRect(i).adjusted(3, 3, -3, -3);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &f, &p, this);
    }
  }
}

// ---- Animation

AnimationWidget::AnimationWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) {
  setFocusPolicy(Qt::NoFocus);
  // A tick only asks for a repaint. Which frame shows is worked out from the clock in paintEvent,
  // so late or lost ticks drop frames but do not slow the clip down.
  QObject::connect(&tick_, &QTimer::timeout, [this] { update(); });
}

void AnimationWidget::SetPlaying(bool playing, int frame_ms) {
  if (!playing) {
    tick_.stop();
    return;
  }
  const int interval = std::max(frame_ms, 15);
  // SyncWidget calls this on each update. Setting the interval again on a running timer would
  // restart its wait, and frequent updates could then hold back the ticks, so an unchanged
  // interval is left alone. The lower limit is 15 ms.
  if (tick_.interval() != interval) tick_.setInterval(interval);
  if (!tick_.isActive()) tick_.start();
}

void AnimationWidget::paintEvent(QPaintEvent*) {
  WindowView ws = WindowView::Of(hwnd_);
  const AnimationPart* anim = ws.Part<AnimationPart>();
  if (!anim || !anim->open || !anim->clip) return;
  // The model says which frame shows now; a counted play that has ended stops ticking.
  const std::uint64_t now = GetTickCount64();
  const int frame = anim->FrameAt(now);
  if (frame < 0) return;
  if (!anim->PlayingAt(now)) tick_.stop();
  QImage img = CachedImage(anim->clip->frames[static_cast<std::size_t>(frame)]);
  if (ws.Style() & ACS_TRANSPARENT) {
    // The colour of the top-left pixel is the clip's background.
    img = img.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if (line[x] == key) line[x] = 0;
    }
  }
  QPainter p(this);
  QPoint at(0, 0);
  if (ws.Style() & ACS_CENTER) at = QPoint((width() - img.width()) / 2, (height() - img.height()) / 2);
  p.drawImage(at, img);
}

// ---- Families and making widgets

Family FamilyOf(const WindowView& ws) {
  switch (ws.Kind()) {
    case WndKind::kStatic: return Family::kStatic;
    case WndKind::kButton:
      // The low bits hold the button type as a number. Check boxes and radio buttons with the
      // push-like style become push buttons here, and SyncButton then makes them checkable to show
      // their state.
      switch (ws.Style() & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: return (ws.Style() & BS_PUSHLIKE) ? Family::kPush : Family::kCheck;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return (ws.Style() & BS_PUSHLIKE) ? Family::kPush : Family::kRadio;
        case BS_GROUPBOX: return Family::kGroup;
        default: return Family::kPush;
      }
    case WndKind::kEdit: return (ws.Style() & ES_MULTILINE) ? Family::kTextEdit : Family::kLineEdit;
    case WndKind::kComboBox: return Family::kCombo;
    case WndKind::kListBox: return Family::kList;
    // Large icons are the one view with its own widget family; the other list view styles share
    // the report family.
    case WndKind::kListView: return (ws.Style() & LVS_TYPEMASK) == LVS_ICON ? Family::kIcons : Family::kReport;
    case WndKind::kTreeView: return Family::kTree;
    case WndKind::kTabControl: return Family::kTab;
    case WndKind::kSpin: return Family::kSpin;
    case WndKind::kSlider: return Family::kSlider;
    case WndKind::kProgress: return Family::kProgress;
    case WndKind::kScrollBar: return Family::kScrollBar;
    case WndKind::kAnimation: return Family::kAnimation;
    default: return Family::kSurface;
  }
}

QWidget* MakeListWidget(View& v, const WindowView& ws, QWidget* parent, Family family);  // views_lists.cpp
void ConnectInput(QWidget* w, HWND h, Family family);                              // events.cpp

// Creates the widget for a window and tags it with its handle and family. SyncWidget reads the
// family back from the tag and casts by it, so the tag must match the class created here, and a
// later style change alone does not change the family.
QWidget* MakeWidget(View& v, const WindowView& ws, QWidget* parent) {
  const HWND h = ws.Hwnd();
  const Family family = FamilyOf(ws);
  QWidget* w = nullptr;
  switch (family) {
    case Family::kSurface: {
      // The flags stay empty when there is a parent, which makes the surface an ordinary child
      // widget. The choices below apply to top-level windows.
      Qt::WindowFlags flags;
      if (!parent) {
        if (ws.Kind() == WndKind::kDialog) {
          // A dialog counts as modal when its object is a CDialog or a property sheet that reports
          // so. A dialog without an object is treated as modeless.
          const bool modeless = !(ws.Object() && ((dynamic_cast<CDialog*>(ws.Object()) &&
                                                  static_cast<CDialog*>(ws.Object())->IsModal()) ||
                                                 (dynamic_cast<CPropertySheet*>(ws.Object()) &&
                                                  static_cast<CPropertySheet*>(ws.Object())->IsModal())));
          flags = modeless ? Qt::Tool : Qt::Dialog;
        } else if (ws.ExStyle() & WS_EX_TOOLWINDOW) {
          flags = Qt::Tool;
        } else if ((ws.Style() & WS_POPUP) && (ws.Style() & WS_CAPTION) != WS_CAPTION) {
          // A popup without a full caption gets no frame from the platform, as for windows that
          // draw their whole surface themselves.
          flags = Qt::Tool | Qt::FramelessWindowHint;
        } else {
          flags = Qt::Window;
        }
        if (flags & (Qt::Dialog | Qt::Tool)) {
          flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
          if (ws.Style() & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
          if (ws.Style() & DS_CONTEXTHELP) flags |= Qt::WindowContextHelpButtonHint;
        }
      }
      w = new Surface(h, parent, flags);
      if (!parent && ws.Kind() == WndKind::kDialog) w->setAttribute(Qt::WA_OpaquePaintEvent);
      break;
    }
    case Family::kStatic: w = new StaticWidget(h, parent); break;
    case Family::kPush: {
      auto* b = new Painted<QPushButton>(h, parent);
      // In a dialog Qt would otherwise make a focused button the default one. Here the default
      // comes from the window style, set in SyncButton.
      b->setAutoDefault(false);
      w = b;
      break;
    }
    case Family::kCheck: w = new Painted<QCheckBox>(h, parent); break;
    case Family::kRadio: {
      auto* r = new Painted<QRadioButton>(h, parent);
      // Qt would clear the sibling radio buttons on its own and refuse to uncheck the last one.
      // The model decides which button is checked, and SyncButton must be able to set either
      // state.
      r->setAutoExclusive(false);
      w = r;
      break;
    }
    case Family::kGroup: w = new GroupWidget(h, parent); break;
    case Family::kLineEdit: {
      auto* e = new Painted<QLineEdit>(h, parent);
      e->setContextMenuPolicy(Qt::NoContextMenu);
      e->setAcceptDrops(false);
      e->setAttribute(Qt::WA_InputMethodEnabled);
      w = e;
      break;
    }
    case Family::kTextEdit: {
      auto* e = new QPlainTextEdit(parent);
      e->setContextMenuPolicy(Qt::NoContextMenu);
      e->setAcceptDrops(false);
      // SyncTextEdit replaces the text as a whole, which resets Qt's undo history anyway.
      e->setUndoRedoEnabled(false);
      e->viewport()->setProperty("fw_part", true);
      w = e;
      break;
    }
    case Family::kSpin: w = new SpinWidget(h, parent); break;
    case Family::kSlider: {
      auto* s = new QSlider(parent);
      s->setFocusPolicy(Qt::ClickFocus);
      // Qt sends this signal after moving the slider position but before taking it over as the
      // value, so the handler can still correct it. The handle is captured rather than the object,
      // because the window may be gone by the time the slider moves.
      QObject::connect(s, &QAbstractSlider::actionTriggered, s, [h, s](int action) {
        QtBackend* be = Instance();
        CWnd* wnd = CWnd::FromHandlePermanent(h);
        if (!be || !wnd || action == QAbstractSlider::SliderNoAction) return;
        QtBackend::InputScope scope(*be);
        input::SliderMove(wnd, s->sliderPosition());
        // The model has the last word: its position after the move is written back, so the slider
        // shows what the model accepted. The part is fetched again because the move may have
        // destroyed the window.
        if (const SliderPart* now = WindowView::Of(h).Part<SliderPart>()) s->setSliderPosition(now->pos);
      });
      w = s;
      break;
    }
    case Family::kProgress: {
      auto* pb = new QProgressBar(parent);
      pb->setTextVisible(false);
      pb->setFocusPolicy(Qt::NoFocus);
      w = pb;
      break;
    }
    case Family::kScrollBar: {
      auto* sb = new QScrollBar(parent);
      sb->setFocusPolicy(Qt::NoFocus);
      w = sb;
      break;
    }
    case Family::kAnimation: w = new AnimationWidget(h, parent); break;
    default: w = MakeListWidget(v, ws, parent, family); break;
  }
  w->setProperty("fw_hwnd", QVariant::fromValue<qulonglong>(h));
  w->setProperty("fw_family", static_cast<int>(family));
  // Input is connected after the widget exists and carries its tags, and for every family alike.
  ConnectInput(w, h, family);
  return w;
}

// ---- Bringing widgets up to date

void SyncListWidget(View& v, const WindowView& ws, QWidget* w, Family family);  // views_lists.cpp
void ConnectScrollBar(QScrollBar* bar, HWND h, int which);               // events.cpp

namespace {

void SetText(QAbstractButton* b, const QString& t) {
  if (b->text() != t) b->setText(t);
}

QImage ButtonImage(const WindowView& ws) {
  // Gives a null image when no bitmap is set or it has no pixels; SyncButton then shows the text
  // instead.
  if (CBitmap* b = (*ws.Part<ButtonPart>()).image; b && b->Data()) return CachedImage(b->Data());
  return {};
}

void SyncButton(const WindowView& ws, QWidget* w, Family family) {
  const DWORD type = ws.Style() & BS_TYPEMASK;
  QString text = ToQ(ws.Text());
  text.remove(u'\r');
  // A group box draws itself from the window and is no QAbstractButton, so it must leave before
  // the cast below.
  if (family == Family::kGroup) {
    w->update();
    return;
  }
  auto* b = static_cast<QAbstractButton*>(w);
  const QImage img = (ws.Style() & (BS_BITMAP | BS_ICON)) ? ButtonImage(ws) : QImage();
  // An image replaces the caption. In the other branch an icon left from before is removed, so a
  // button can switch between the two.
  if (!img.isNull()) {
    SetText(b, QString());
    b->setIcon(QIcon(QPixmap::fromImage(img)));
    b->setIconSize(img.size());
  } else {
    if (!b->icon().isNull()) b->setIcon(QIcon());
    SetText(b, text);
  }
  const ButtonPart& part = (*ws.Part<ButtonPart>());
  if (b->isDown() != part.pushed) b->setDown(part.pushed);
  switch (family) {
    case Family::kPush: {
      auto* pb = static_cast<QPushButton*>(b);
      pb->setDefault(type == BS_DEFPUSHBUTTON);
      // Only push buttons that stand for a check box or radio button are checkable; real push
      // buttons would otherwise stay down after a click. The indeterminate state shows as not
      // checked here.
      const bool checkable = (ws.Style() & BS_PUSHLIKE) && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON;
      pb->setCheckable(checkable);
      if (checkable) pb->setChecked(part.check == BST_CHECKED);
      pb->setFlat((ws.Style() & BS_FLAT) != 0);
      break;
    }
    case Family::kCheck: {
      auto* cb = static_cast<QCheckBox*>(b);
      cb->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
      const Qt::CheckState s = part.check == BST_CHECKED         ? Qt::Checked
                               : part.check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                    : Qt::Unchecked;
      if (cb->checkState() != s) cb->setCheckState(s);
      // Right-to-left layout moves the box to the right of its text, which is what BS_LEFTTEXT
      // asks for.
      cb->setLayoutDirection((ws.Style() & BS_LEFTTEXT) ? Qt::RightToLeft : Qt::LeftToRight);
      break;
    }
    case Family::kRadio: {
      auto* rb = static_cast<QRadioButton*>(b);
      if (rb->isChecked() != (part.check == BST_CHECKED)) rb->setChecked(part.check == BST_CHECKED);
      rb->setLayoutDirection((ws.Style() & BS_LEFTTEXT) ? Qt::RightToLeft : Qt::LeftToRight);
      break;
    }
    default: break;
  }
}

// Multi-line edits hold "\r\n"; the widget holds "\n". Positions count characters of the widget's text.
int ModelToWidgetPos(const std::string& t, int byte_pos) {
  // Walks the text up to byte_pos and counts what the widget sees. For "a\r\nb" and byte 3 it
  // counts "a", skips "\r" and counts "\n", so the result is 2. A negative position gives 0 and
  // one past the end gives the full count.
  int chars = 0;
  std::size_t i = 0;
  const std::size_t end = static_cast<std::size_t>(std::max(byte_pos, 0));
  while (i < end && i < t.size()) {
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
      ++i;
      continue;
    }
    // A lead byte and its trail byte form one character, so both are stepped over together. A lead
    // byte at the very end of the text counts alone, which keeps the index inside the string.
    i += (win::IsDbcsLeadByte(static_cast<unsigned char>(t[i])) && i + 1 < t.size()) ? 2 : 1;
    ++chars;
  }
  return chars;
}

void SyncLineEdit(const WindowView& ws, QLineEdit* e) {
  const QString text = ToQ(ws.Text());
  // Setting the text moves the cursor and drops the selection, so it is done only when the text
  // really differs.
  if (e->text() != text) e->setText(text);
  e->setFrame((ws.Style() & WS_BORDER) || (ws.ExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)));
  const EditPart& part = (*ws.Part<EditPart>());
  e->setReadOnly(part.read_only);
  // Characters are hidden when the style is set and the password character is not zero; clearing
  // that character makes the text readable again.
  const bool password = (ws.Style() & ES_PASSWORD) && part.password_char;
  e->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
  const DWORD align = ws.Style() & ES_ALIGNMASK;
  e->setAlignment((align == ES_CENTER ? Qt::AlignHCenter : align == ES_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                  Qt::AlignVCenter);
  // The model stores the selection as byte offsets, while Qt counts characters, so both ends are
  // converted before any comparison.
  const int anchor = ByteToChar(ws.Text(), part.sel_start);
  const int caret = ByteToChar(ws.Text(), part.sel_end);
  if (anchor == caret) {
    if (e->hasSelectedText() || e->cursorPosition() != caret) e->setCursorPosition(caret);
  } else if (e->selectionStart() != std::min(anchor, caret) || e->selectionLength() != std::abs(caret - anchor) ||
             e->cursorPosition() != caret) {
    // The length is negative when the caret lies before the anchor. An anchor of 5 and a caret of
    // 2 give setSelection(5, -3), which selects 2 to 5 and leaves the cursor at 2.
    e->setSelection(anchor, caret - anchor);
  }
}

void SyncTextEdit(const WindowView& ws, QPlainTextEdit* e) {
  QString text = ToQ(ws.Text());
  // The widget separates lines with "\n" alone. Comparing with the "\r" still in place would find
  // a difference on each update and reset cursor and scroll position.
  text.remove(u'\r');
  if (e->toPlainText() != text) e->setPlainText(text);
  const EditPart& part = (*ws.Part<EditPart>());
  e->setReadOnly(part.read_only);
  e->setFrameShape(((ws.Style() & WS_BORDER) || (ws.ExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))) ? QFrame::StyledPanel
                                                                                                    : QFrame::NoFrame);
  e->setVerticalScrollBarPolicy((ws.Style() & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  e->setHorizontalScrollBarPolicy((ws.Style() & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // Lines wrap at the widget's width unless the control scrolls sideways, by style or by a
  // horizontal bar.
  e->setLineWrapMode(((ws.Style() & ES_AUTOHSCROLL) || (ws.Style() & WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                             : QPlainTextEdit::WidgetWidth);
  const int anchor = ModelToWidgetPos(ws.Text(), part.sel_start);
  const int caret = ModelToWidgetPos(ws.Text(), part.sel_end);
  QTextCursor c = e->textCursor();
  if (c.anchor() != anchor || c.position() != caret) {
    // The first call sets the anchor and the second drags the caret away from it, so the order
    // keeps the direction of the selection. Both are limited to the text length, because Qt
    // refuses positions beyond it.
    c.setPosition(std::min(anchor, static_cast<int>(text.size())));
    c.setPosition(std::min(caret, static_cast<int>(text.size())), QTextCursor::KeepAnchor);
    e->setTextCursor(c);
  }
}

void SyncScrollBar(QScrollBar* sb, const SCROLLINFO& info, bool enabled, bool vertical) {
  sb->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
  const int page = static_cast<int>(info.nPage);
  // In the model nMax is the last visible unit, in Qt the maximum is the last position of the
  // thumb. A range of 0 to 99 with a page of 10 ends at 99 - 9 = 90. A page larger than the range
  // leaves the minimum as the only position.
  const int max = std::max(info.nMin, info.nMax - std::max(page - 1, 0));
  if (sb->minimum() != info.nMin || sb->maximum() != max) sb->setRange(info.nMin, max);
  sb->setPageStep(std::max(page, 1));
  // While the user drags the thumb, the model's position must not pull it away.
  if (!sb->isSliderDown() && sb->sliderPosition() != info.nPos) sb->setSliderPosition(info.nPos);
  sb->setEnabled(enabled && info.nMax > info.nMin);
}

void SyncSlider(const WindowView& ws, QSlider* s) {
  const auto& c = (*ws.Part<SliderPart>());
  s->setOrientation((ws.Style() & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
  // The model's range may run backwards, whereas Qt needs the smaller end first.
  const int lo = std::min(c.range_min, c.range_max), hi = std::max(c.range_min, c.range_max);
  if (s->minimum() != lo || s->maximum() != hi) s->setRange(lo, hi);
  s->setPageStep(std::max(c.page_size, 1));
  s->setSingleStep(std::max(c.line_size, 1));
  s->setTickPosition((ws.Style() & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
  s->setTickInterval(std::max(c.tic_freq, 1));
  if (!s->isSliderDown() && s->sliderPosition() != c.pos) s->setSliderPosition(c.pos);
}

void SyncProgress(const WindowView& ws, QProgressBar* pb) {
  const auto& c = (*ws.Part<ProgressPart>());
  pb->setOrientation((ws.Style() & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
  const int lo = std::min(c.range_min, c.range_max), hi = std::max(c.range_min, c.range_max);
  // The range is kept at least 1 wide, because Qt shows a busy indicator when minimum and maximum
  // are both 0. An empty range of 0 to 0 becomes 0 to 1, and the position is clamped into it.
  if (pb->minimum() != lo || pb->maximum() != std::max(hi, lo + 1)) pb->setRange(lo, std::max(hi, lo + 1));
  const int v = std::clamp(c.pos, lo, std::max(hi, lo + 1));
  if (pb->value() != v) pb->setValue(v);
}

}  // namespace

void ApplyCtlColors(View& v, QWidget* w) {
  // Only what the parent changed from the platform's defaults is applied.
  const PaintResult& pr = v.paint;
  QPalette pal = w->parentWidget() ? w->parentWidget()->palette() : QApplication::palette();
  pal = QApplication::palette(w);
  bool custom = false;
  if (pr.has_ctl_color) {
    const QColor ink = ToQColor(pr.text_color);
    if (pr.text_color != GetSysColor(COLOR_WINDOWTEXT)) {
      pal.setColor(QPalette::WindowText, ink);
      pal.setColor(QPalette::Text, ink);
      pal.setColor(QPalette::ButtonText, ink);
      custom = true;
    }
    // A solid brush counts as a choice of the parent when it is neither the face nor the window
    // colour. It sets all three background roles, since different widgets read different ones.
    if (pr.ctl_brush && pr.ctl_brush->kind == BrushKind::kSolid && pr.ctl_brush->color != GetSysColor(COLOR_BTNFACE) &&
        pr.ctl_brush->color != GetSysColor(COLOR_WINDOW)) {
      const QColor bk = ToQColor(pr.ctl_brush->color);
      pal.setColor(QPalette::Base, bk);
      pal.setColor(QPalette::Window, bk);
      pal.setColor(QPalette::Button, bk);
      custom = true;
    }
  }
  // The property remembers that an own palette was set earlier. When the parent goes back to the
  // defaults, this lets one more pass restore the normal palette; widgets that were never coloured
  // are not touched.
  const bool had = w->property("fw_palette").toBool();
  if (custom || had) {
    if (w->palette() != pal) w->setPalette(pal);
    w->setProperty("fw_palette", custom);
  }
}

void SyncWindowBars(View& v, const WindowView& ws) {
  QWidget* w = v.widget;
  if (!w) return;
  // Only surfaces get these bars. Edits and lists scroll through their own widgets, and outside
  // controls are left out.
  const bool plain = FamilyOf(ws) == Family::kSurface && ws.Kind() != WndKind::kOutside;
  const QRect inner = ClientAndBars(ws);
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  const bool hs = plain && (ws.Style() & WS_HSCROLL), vs = plain && (ws.Style() & WS_VSCROLL);
  // A bar is created the first time it is wanted, and its signals are connected at that moment, so
  // they are connected once. Later it is only hidden and shown again.
  auto place = [&](QPointer<QScrollBar>& bar, bool want, bool vertical, const QRect& r) {
    if (!want) {
      if (bar) bar->hide();
      return;
    }
    if (!bar) {
      bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, w);
      bar->setFocusPolicy(Qt::NoFocus);
      bar->setProperty("fw_part", true);
      ConnectScrollBar(bar, ws.Hwnd(), vertical ? SB_VERT : SB_HORZ);
    }
    if (bar->geometry() != r) bar->setGeometry(r);
    const int which = vertical ? SB_VERT : SB_HORZ;
    SyncScrollBar(bar, ws.ScrollInfo(which), ws.ScrollEnabled(which) && !Disabled(ws), vertical);
    bar->show();
  };
  // With both bars present each is shortened by the other's thickness, which leaves the corner
  // that PaintNonClient fills.
  place(v.vbar, vs, true, QRect(inner.right() - cx + 1, inner.top(), cx, inner.height() - (hs ? cy : 0)));
  place(v.hbar, hs, false, QRect(inner.left(), inner.bottom() - cy + 1, inner.width() - (vs ? cx : 0), cy));
}

// Copies the state of the model into an existing widget. It is called repeatedly, so most steps
// compare first and leave the widget alone when nothing changed.
void SyncWidget(View& v, const WindowView& ws) {
  QWidget* w = v.widget;
  if (!w) return;
  const Family family = static_cast<Family>(w->property("fw_family").toInt());
  // Disabling a Qt widget also disables the widgets inside it. Surfaces and tab controls can
  // contain others, so their state is not passed on here, nor is that of top-level windows.
  if (!v.top && w->isEnabled() == Disabled(ws) && family != Family::kSurface && family != Family::kTab)
    w->setEnabled(!Disabled(ws));
  const QFont f = FontOf(ws);
  if (w->font() != f) w->setFont(f);
  switch (family) {
    case Family::kSurface:
      SyncWindowBars(v, ws);
      if (v.top) {
        QString title = ToQ(ws.Text());
        if (w->windowTitle() != title) w->setWindowTitle(title);
      }
      break;
    case Family::kStatic:
    // These widgets keep no copy of the state and read the window while painting, so a repaint is
    // enough.
    case Family::kSpin: w->update(); break;
    case Family::kPush:
    case Family::kCheck:
    case Family::kRadio:
    case Family::kGroup:
      SyncButton(ws, w, family);
      ApplyCtlColors(v, w);
      break;
    case Family::kLineEdit:
      SyncLineEdit(ws, static_cast<QLineEdit*>(w));
      ApplyCtlColors(v, w);
      break;
    case Family::kTextEdit:
      SyncTextEdit(ws, static_cast<QPlainTextEdit*>(w));
      ApplyCtlColors(v, w);
      break;
    case Family::kSlider: SyncSlider(ws, static_cast<QSlider*>(w)); break;
    case Family::kProgress: SyncProgress(ws, static_cast<QProgressBar*>(w)); break;
    case Family::kScrollBar:
      SyncScrollBar(static_cast<QScrollBar*>(w), (*ws.Part<ScrollBarPart>()).info, (*ws.Part<ScrollBarPart>()).enabled && !Disabled(ws),
                    (ws.Style() & SBS_VERT) != 0);
      break;
    case Family::kAnimation:
      // The frame time is turned from microseconds into whole milliseconds, so 66667 becomes 66.
      // Without a clip the timer is stopped; the repaint below still shows the current state.
      if (const AnimationPart* anim = ws.Part<AnimationPart>())
        static_cast<AnimationWidget*>(w)->SetPlaying(anim->open && anim->clip && anim->PlayingAt(GetTickCount64()),
                                                     anim->clip ? static_cast<int>(anim->clip->frame_us / 1000) : 0);
      w->update();
      break;
    default: SyncListWidget(v, ws, w, family); break;
  }
}

}  // namespace fw::qt
