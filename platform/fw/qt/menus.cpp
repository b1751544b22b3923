// Menus: a frame's menu bar, its popups asked for their state (update
// handlers) before they open, shortcuts from the items' accelerator texts,
// and context menus.
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolButton>

#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/menu.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {


namespace {

// The structure of a menu (what a rebuild would change); states and texts are set in place.
void Shape(const CMenu* m, std::string& out, int depth) {
  if (!m || depth > 8) return;
  out += '[';
  const auto& items = m->Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.flags & MF_SEPARATOR) {
      out += '-';
    } else if (it.flags & MF_POPUP) {
      out += 'P';
      Shape(const_cast<CMenu*>(m)->GetSubMenu(static_cast<int>(i)), out, depth + 1);
    } else {
      out += std::to_string(it.id);
      // The accelerator is part of the structure: it is a shortcut.
      const auto tab = it.text.find('\t');
      if (tab != std::string::npos) out += "\t" + it.text.substr(tab + 1);
    }
    out += ',';
  }
  out += ']';
}

QString ItemText(const std::string& cp932) { return ToQ(cp932); }

QKeySequence ShortcutOf(const std::string& cp932) {
  const auto tab = cp932.find('\t');
  if (tab == std::string::npos) return {};
  return QKeySequence::fromString(ToQ(cp932.substr(tab + 1)).trimmed(), QKeySequence::PortableText);
}

void ApplyStates(QMenu* qm, CMenu* m, bool states) {
  const auto& items = m->Items();
  const QList<QAction*> actions = qm->actions();
  for (int i = 0; i < actions.size() && i < static_cast<int>(items.size()); ++i) {
    const auto& it = items[static_cast<std::size_t>(i)];
    QAction* a = actions[i];
    if (it.flags & MF_SEPARATOR) continue;
    const QString text = ItemText(it.text);
    if (a->text() != text) a->setText(text);
    if (states) a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
    if (!(it.flags & MF_POPUP)) {
      // Only a checked item is checkable: an unchecked one shows no empty box
      // (a menu item's mark shows only when it is set).
      const bool checked = (it.flags & MF_CHECKED) != 0;
      if (a->isCheckable() != checked) a->setCheckable(checked);
      if (a->isChecked() != checked) a->setChecked(checked);
    }
  }
}

// How a chosen item is reported: a bar's items run as commands of the frame,
// a context menu's are handed back.
using Chosen = std::function<void(UINT)>;

void Build(QMenu* qm, CMenu* m, HWND owner, const Chosen& chosen, bool shortcuts, int depth);

void OnShow(QMenu* qm, CMenu* m, HWND owner, int index, const Chosen& chosen, bool shortcuts, int depth) {
  QtBackend* be = Instance();
  if (!be) return;
  std::string before;
  Shape(m, before, 0);
  {
    QtBackend::InputScope scope(*be);
    // The owner's update handlers set the items' state now.
    if (CWnd* o = CWnd::FromHandlePermanent(owner))
      o->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m), MAKELPARAM(static_cast<unsigned>(index), 0));
  }
  std::string after;
  Shape(m, after, 0);
  if (after != before || qm->actions().size() != static_cast<int>(m->Items().size())) Build(qm, m, owner, chosen, shortcuts, depth);
  ApplyStates(qm, m, true);
}

void Build(QMenu* qm, CMenu* m, HWND owner, const Chosen& chosen, bool shortcuts, int depth) {
  qm->clear();
  if (!m || depth > 8) return;
  const auto& items = m->Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.flags & MF_SEPARATOR) {
      qm->addSeparator();
      continue;
    }
    if (it.flags & MF_POPUP) {
      CMenu* sub = m->GetSubMenu(static_cast<int>(i));
      QMenu* sq = qm->addMenu(ItemText(it.text));
      Build(sq, sub, owner, chosen, shortcuts, depth + 1);
      const int index = static_cast<int>(i);
      QObject::connect(sq, &QMenu::aboutToShow, sq, [sq, sub, owner, index, chosen, shortcuts, depth] {
        OnShow(sq, sub, owner, index, chosen, shortcuts, depth + 1);
      });
      continue;
    }
    QAction* a = qm->addAction(ItemText(it.text));
    const UINT id = it.id;
    if (shortcuts) {
      const QKeySequence ks = ShortcutOf(it.text);
      if (!ks.isEmpty()) a->setShortcut(ks);
    }
    QObject::connect(a, &QAction::triggered, a, [chosen, id] { chosen(id); });
  }
  ApplyStates(qm, m, false);
}

// A command chosen from a frame's menu (or by its shortcut) runs once Qt is
// done with the menu, when its update state allows it.
Chosen FrameCommand(HWND frame) {
  return [frame](UINT id) {
    QtBackend* later = Instance();
    if (!later) return;
    later->Later([frame, id] {
      QtBackend* be = Instance();
      CWnd* w = CWnd::FromHandlePermanent(frame);
      if (!be || !w || !IsWindow(frame)) return;
      if (WindowView ws = WindowView::Of(frame); ws && (ws.Style() & WS_DISABLED)) return;
      QtBackend::InputScope scope(*be);
      input::Command(w, id);
    });
  };
}

}  // namespace

void QtBackend::MenuChanged(CMenu*) {
  for (auto& [h, v] : views_)
    if (v->menubar) MarkDirty(h, kDirtyMenu, false);
}

void QtBackend::RebuildMenuBar(View& v, const WindowView& ws) {
  if (!v.top || !v.widget) return;
  CMenu* menu = ws.Menu();
  if (!menu || !menu->IsMenu()) {
    if (v.menubar) v.menubar->hide();
    v.menu_shape.clear();
    return;
  }
  if (!v.menubar) {
    v.menubar = new QMenuBar(v.widget);
    v.menubar->setNativeMenuBar(false);
    v.menubar->setProperty("fw_part", true);
    v.menubar->setProperty("fw_foreign", true);
    // The font before the first items: set later, it was handed on to every
    // menu already made and their items measured again.
    v.menubar->setFont(QApplication::font());
  }
  std::string shape = std::to_string(menu->GetSafeHmenu());
  Shape(menu, shape, 0);
  QMenuBar* bar = v.menubar;
  const HWND h = v.hwnd;
  const Chosen chosen = FrameCommand(h);
  if (shape != v.menu_shape) {
    v.menu_shape = shape;
    bar->clear();
    const auto& items = menu->Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& it = items[i];
      if (it.flags & MF_SEPARATOR) continue;
      if (it.flags & MF_POPUP) {
        CMenu* sub = menu->GetSubMenu(static_cast<int>(i));
        QMenu* qm = bar->addMenu(ItemText(it.text));
        Build(qm, sub, h, chosen, true, 1);
        const int index = static_cast<int>(i);
        QObject::connect(qm, &QMenu::aboutToShow, qm, [qm, sub, h, index, chosen] { OnShow(qm, sub, h, index, chosen, true, 1); });
        // Closed again, every item takes its shortcut again: the command's own state decides.
        QObject::connect(qm, &QMenu::aboutToHide, qm, [qm] {
          QTimer::singleShot(0, qm, [qm] {
            for (QAction* a : qm->findChildren<QAction*>())
              if (!a->shortcut().isEmpty()) a->setEnabled(true);
          });
        });
      } else {
        QAction* a = bar->addAction(ItemText(it.text));
        const UINT id = it.id;
        QObject::connect(a, &QAction::triggered, a, [chosen, id] { chosen(id); });
      }
    }
  }
  // The bar's own items show their state.
  const auto& items = menu->Items();
  int k = 0;
  const QList<QAction*> actions = bar->actions();
  for (const auto& it : items) {
    if (it.flags & MF_SEPARATOR) continue;
    if (k >= actions.size()) break;
    QAction* a = actions[k++];
    const QString text = ItemText(it.text);
    if (a->text() != text) a->setText(text);
    a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
  }
  bar->setFont(QApplication::font());
  bar->show();
}

void QtBackend::SyncMdiButtons(View& v, const WindowView& ws) {
  auto* mdi = dynamic_cast<CMDIFrameWnd*>(ws.Object());
  if (!mdi || !v.menubar) return;
  bool zoomed = false;
  CMDIChildWnd* child = mdi->MDIGetActive(&zoomed);
  const HWND h = child && zoomed ? child->m_hWnd : 0;
  if (h == v.mdi_max && (h == 0) == (v.corner == nullptr)) return;
  v.mdi_max = h;
  if (v.corner) {
    v.menubar->setCornerWidget(nullptr, Qt::TopRightCorner);
    v.corner->deleteLater();
    v.corner.clear();
  }
  if (!h) return;
  auto* corner = new QWidget(v.menubar);
  corner->setProperty("fw_foreign", true);
  auto* row = new QHBoxLayout(corner);
  row->setContentsMargins(0, 0, 2, 0);
  row->setSpacing(0);
  struct Button {
    QStyle::StandardPixmap icon;
    int action;  // 0 minimise, 1 restore, 2 close
  };
  for (const Button& b : {Button{QStyle::SP_TitleBarMinButton, 0}, Button{QStyle::SP_TitleBarNormalButton, 1},
                          Button{QStyle::SP_TitleBarCloseButton, 2}}) {
    auto* tb = new QToolButton(corner);
    tb->setIcon(corner->style()->standardIcon(b.icon));
    tb->setAutoRaise(true);
    tb->setFixedSize(18, 16);
    tb->setFocusPolicy(Qt::NoFocus);
    const int action = b.action;
    QObject::connect(tb, &QToolButton::clicked, tb, [h, action] {
      QtBackend* be = Instance();
      CWnd* c = CWnd::FromHandlePermanent(h);
      if (!be || !c) return;
      be->Later([h, action] {
        QtBackend* be2 = Instance();
        CWnd* c2 = CWnd::FromHandlePermanent(h);
        if (!be2 || !c2) return;
        QtBackend::InputScope scope(*be2);
        if (action == 0) c2->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        else if (action == 1) input::Restore(c2);
        else input::Close(c2);
      });
    });
    row->addWidget(tb);
  }
  v.corner = corner;
  v.menubar->setCornerWidget(corner, Qt::TopRightCorner);
  corner->show();
}

UINT QtBackend::TrackPopupMenu(const MenuTrackRequest& req) {
  if (!req.menu) return 0;
  Flush();
  UINT result = 0;
  bool done = false;
  QMenu menu;
  const Chosen chosen = [&result](UINT id) { result = id; };
  Build(&menu, req.menu, req.owner, chosen, false, 0);
  ApplyStates(&menu, req.menu, true);
  QObject::connect(&menu, &QMenu::aboutToHide, &menu, [&done] { done = true; });
  // The point is on the model's screen; the window may sit elsewhere on the real one.
  QPoint at(req.pt.x, req.pt.y);
  if (WindowView ows = WindowView::Of(req.owner)) {
    if (QWidget* ow = WidgetOf(req.owner)) {
      const CPoint model = ows.ClientOriginOnScreen();
      const QPoint real = ow->mapToGlobal(ClientOriginInWidget(ows));
      at += real - QPoint(model.x, model.y);
    }
  }
  if (req.flags & TPM_RIGHTALIGN) at.rx() -= menu.sizeHint().width();
  else if (req.flags & TPM_CENTERALIGN) at.rx() -= menu.sizeHint().width() / 2;
  menu.popup(at);
  RunNestedLoop([&] { return done; });
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return result;
}

}  // namespace fw::qt
