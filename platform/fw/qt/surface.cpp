// Surfaces: the widgets of plain windows and of everything built on them
// (dialogs, frames, views, the multi-document area, splitters, status bars,
// outside controls). They show the window's recorded painting, or an outside
// control's Qt painter, and draw the nonclient parts of child windows (borders,
// edges, a child frame's caption) and their own scroll bars.
#include <QScrollBar>
#include <algorithm>
#include <cctype>
#include <map>

#include "platform/fw/dialog.h"
#include "platform/fw/frame.h"
#include "platform/fw/propsheet.h"
#include "platform/fw/qt/detail/title.h"
#include "platform/fw/qt/detail/widgets.h"
#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/painters.h"
#include "platform/fw/view.h"

namespace fw::qt {

// ---- Qt painters of outside controls

// ---- Qt painters of outside controls

namespace {
std::string Folded(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::map<std::string, OutsidePainter>& Painters() {
  static auto* p = new std::map<std::string, OutsidePainter>;
  return *p;
}
}  // namespace

void RegisterOutsidePainter(std::string_view class_name, OutsidePainter painter) {
  if (painter) Painters()[Folded(class_name)] = std::move(painter);
  else Painters().erase(Folded(class_name));
}

const OutsidePainter* FindOutsidePainter(std::string_view class_name) {
  auto it = Painters().find(Folded(class_name));
  return it == Painters().end() ? nullptr : &it->second;
}

namespace {

class Surface : public QWidget {
 public:
  Surface(HWND h, QWidget* parent, Qt::WindowFlags flags = {}) : QWidget(parent, flags), hwnd_(h) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
  }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  HWND hwnd_;
};

// The rectangle of the window's client area with its own scroll bars, in widget coordinates.
QRect ClientAndBars(const WindowView& ws) {
  const QPoint o = ClientOriginInWidget(ws);
  const CRect c = ws.ClientRect();
  int w = c.Width(), h = c.Height();
  if (ws.Style() & WS_VSCROLL) w += GetSystemMetrics(SM_CXVSCROLL);
  if (ws.Style() & WS_HSCROLL) h += GetSystemMetrics(SM_CYHSCROLL);
  return QRect(o, QSize(w, h));
}

bool IsFormView(const WindowView& ws) { return dynamic_cast<CFormView*>(ws.Object()) != nullptr; }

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
  WindowView client = WindowView::Of(ws.Parent());
  if (!client) return false;
  WindowView frame = WindowView::Of(client.Parent());
  auto* mdi = frame ? dynamic_cast<CMDIFrameWnd*>(frame.Object()) : nullptr;
  if (!mdi) return GetActiveHwnd() != 0;
  CMDIChildWnd* active = mdi->MDIGetActive();
  return active && active->m_hWnd == ws.Hwnd();
}

void PaintCaption(QPainter& p, const WindowView& ws, const QRect& whole) {
  PaintWindowFrame(p, whole, FrameEdge(ws));
  const CaptionParts parts = CaptionOf(ws);
  const QRect& first = !parts.min.isNull() ? parts.min : !parts.max.isNull() ? parts.max : parts.close;
  PaintTitle(p, parts.caption, ToQ(ws.Text()), ActiveChildFrame(ws), first.left() - 4);
  if (!parts.min.isNull()) PaintTitleButton(p, parts.min, TitleGlyph::kMinimise, false);
  if (!parts.max.isNull())
    PaintTitleButton(p, parts.max, ws.ShowState() == SW_SHOWMAXIMIZED ? TitleGlyph::kRestore : TitleGlyph::kMaximise,
                     false);
  PaintTitleButton(p, parts.close, TitleGlyph::kClose, false);
}

// Borders and edges a child window draws outside its client area, and the
// frame of a window of its own that has none of the window manager's (its
// title bar is a widget of its own).
void PaintNonClient(QPainter& p, const WindowView& ws, const QRect& whole) {
  if (DrawsOwnFrame(ws)) {
    PaintWindowFrame(p, whole, FrameEdge(ws));
  } else if (ws.IsChild()) {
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
  if (ws.ExStyle() & WS_EX_CLIENTEDGE) DrawEdge3d(p, inner.adjusted(-2, -2, 2, 2), EDGE_SUNKEN, BF_RECT);
  else if (ws.ExStyle() & WS_EX_STATICEDGE) DrawEdge3d(p, inner.adjusted(-1, -1, 1, 1), BDR_SUNKENOUTER, BF_RECT);
  if ((ws.Style() & WS_VSCROLL) && (ws.Style() & WS_HSCROLL))
    p.fillRect(QRect(inner.right() - GetSystemMetrics(SM_CXVSCROLL) + 1, inner.bottom() - GetSystemMetrics(SM_CYHSCROLL) + 1,
                     GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)),
               Face());
}

// Status bar panes: text from the bar, the message pane stretched, sunken borders.
constexpr UINT kPaneDisabled = 0x04000000, kPaneStretch = 0x08000000, kPaneNoBorders = 0x0100;

void PaintStatusBar(QPainter& p, const WindowView& ws, const QRect& area) {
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
  int stretch = -1;
  for (int i = 0; i < n; ++i) {
    UINT id = 0, style = 0;
    int width = 0;
    bar->GetPaneInfo(i, id, style, width);
    Pane pane{ToQ(bar->GetPaneText(i)), style, width};
    if (width < 0 || (style & kPaneStretch) || (id == ID_SEPARATOR && stretch < 0)) {
      if (stretch < 0) stretch = i;
    }
    if (i != stretch) {
      pane.width = std::max(width, fm.horizontalAdvance(pane.text) + 8);
      fixed += pane.width + 2;
    }
    panes.push_back(std::move(pane));
  }
  const int grip = 14;
  int x = area.left() + 2;
  const int rest = std::max(area.width() - fixed - 4 - grip, 20);
  for (int i = 0; i < n; ++i) {
    const Pane& pane = panes[static_cast<std::size_t>(i)];
    const int w = i == stretch ? rest : pane.width;
    const QRect r(x, area.top() + 2, w, area.height() - 3);
    if (!(pane.style & kPaneNoBorders)) DrawEdge3d(p, r, BDR_SUNKENOUTER, BF_RECT);
    if (!(pane.style & kPaneDisabled)) {
      p.setPen(SysColor(COLOR_BTNTEXT));
      p.drawText(r.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                 fm.elidedText(pane.text, Qt::ElideRight, r.width() - 5));
    }
    x += w + 2;
  }
  // The size grip of a sizeable main window.
  p.setPen(SysColor(COLOR_BTNSHADOW));
  for (int k = 3; k < 12; k += 4)
    p.drawLine(area.right() - k, area.bottom() - 1, area.right() - 1, area.bottom() - k);
}

void Surface::paintEvent(QPaintEvent*) {
  WindowView ws = WindowView::Of(hwnd_);
  View* v = Instance() ? Instance()->Find(hwnd_) : nullptr;
  if (!ws || !v) return;
  QPainter p(this);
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
    p.fillRect(client, ClientBackground(ws));
    if ((v->painted && !v->paint.ops.empty()) || !v->overlay.empty()) {
      p.save();
      p.setClipRect(client);
      p.translate(o);
      Replay(p, v->paint.ops);
      Replay(p, v->overlay);
      p.restore();
    }
  }
  PaintNonClient(p, ws, rect());
}

QWidget* MakeSurface(View&, const WindowView& ws, QWidget* parent) {
  Qt::WindowFlags flags;
  if (!parent) {
    if (ws.Kind() == WndKind::kDialog && !(ws.ExStyle() & WS_EX_TOOLWINDOW)) {
      // Modal or modeless, a dialog is an owned window of its own: while it is
      // active the owner's keys (its menu bar's letters, its shortcuts) are
      // not its keys. (Qt keeps a tool window's owner's shortcuts working.)
      flags = Qt::Dialog;
    } else if (ws.ExStyle() & WS_EX_TOOLWINDOW) {
      flags = Qt::Tool;
    } else if ((ws.Style() & WS_POPUP) && (ws.Style() & WS_CAPTION) != WS_CAPTION) {
      flags = Qt::Tool | Qt::FramelessWindowHint;
    } else {
      flags = Qt::Window;
    }
    if (DrawsOwnFrame(ws)) {
      flags |= Qt::FramelessWindowHint;
    } else if (flags & (Qt::Dialog | Qt::Tool)) {
      flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
      if (ws.Style() & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (ws.Style() & DS_CONTEXTHELP) flags |= Qt::WindowContextHelpButtonHint;
    }
  }
  QWidget* w = new Surface(ws.Hwnd(), parent, flags);
  if (!parent && ws.Kind() == WndKind::kDialog) w->setAttribute(Qt::WA_OpaquePaintEvent);
  if (!parent && DrawsOwnFrame(ws)) new TitleBar(w, FrameEdge(ws));
  return w;
}

void SyncSurface(View& v, const WindowView& ws, QWidget* w) {
  SyncWindowBars(v, ws);
  if (v.top) {
    QString title = ToQ(ws.Text());
    if (w->windowTitle() != title) w->setWindowTitle(title);
  }
}

bool ShowsSurface(const WindowView&) { return true; }

}  // namespace

void SyncWindowBars(View& v, const WindowView& ws) {
  QWidget* w = v.widget;
  if (!w) return;
  const bool plain = &WidgetKindFor(ws) == &kSurfaceWidget;
  const QRect inner = ClientAndBars(ws);
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  const bool hs = plain && (ws.Style() & WS_HSCROLL), vs = plain && (ws.Style() & WS_VSCROLL);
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
    // A window's own bars lie outside its client area: no child covers them.
    bar->raise();
  };
  place(v.vbar, vs, true, QRect(inner.right() - cx + 1, inner.top(), cx, inner.height() - (hs ? cy : 0)));
  place(v.hbar, hs, false, QRect(inner.left(), inner.bottom() - cy + 1, inner.width() - (vs ? cx : 0), cy));
}

// The mouse on surfaces is the backend's own (captions, borders, splitter bars, capture: events.cpp).
const WidgetKind kSurfaceWidget{.name = "surface", .shows = &ShowsSurface, .make = &MakeSurface, .sync = &SyncSurface,
                                .flags = kKeepsEnabled};

}  // namespace fw::qt
