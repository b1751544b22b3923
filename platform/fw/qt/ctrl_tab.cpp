// The widget of tab controls: the tabs along the top and the frame of the
// display area (the pages are windows of their own above it).
#include <QPainter>
#include <QStyleOption>
#include <QTabBar>

#include "platform/fw/ctrl_tab.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

// The tab control: its tabs along the top and the frame of the display area
// (the pages are windows of their own above it).
class TabWidget : public QWidget {
 public:
  TabWidget(HWND h, QWidget* parent);
  QTabBar* bar() const { return bar_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  HWND hwnd_;
  QTabBar* bar_;
};

TabWidget::TabWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h), bar_(new QTabBar(this)) {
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
  opt.rect = QRect(0, CTabCtrl::kTabHeight - 2, width(), height() - CTabCtrl::kTabHeight + 2);
  opt.shape = QTabBar::RoundedNorth;
  opt.tabBarSize = bar_->sizeHint();
  style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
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

bool ShowsTab(const WindowView& ws) { return ws.Kind() == WndKind::kTabControl; }
QWidget* MakeTab(View&, const WindowView& ws, QWidget* parent) { return new TabWidget(ws.Hwnd(), parent); }

void SyncTab(View& v, const WindowView& ws, QWidget* w) {
  auto* tw = static_cast<TabWidget*>(w);
  const auto& d = *ws.Part<TabPart>();
  QTabBar* bar = tw->bar();
  QSignalBlocker block(bar);
  if (bar->font() != tw->font()) bar->setFont(tw->font());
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

bool TabMouse(const ControlMouse& m) {
  auto* tw = static_cast<TabWidget*>(m.widget);
  if (m.type == QEvent::MouseButtonPress && m.left) {
    QtBackend::InputScope scope(m.backend);
    const int index = tw->bar()->tabAt(tw->bar()->mapFrom(m.widget, m.wpt));
    input::MouseDown(m.wnd, m.pt, MK_LBUTTON);
    if (index >= 0 && WindowView::Of(m.hwnd)) input::SelectTab(m.wnd, index);
  } else if (m.type == QEvent::MouseButtonRelease && m.left) {
    QtBackend::InputScope scope(m.backend);
    input::MouseUp(m.wnd, m.pt, MK_LBUTTON);
  } else if (m.type == QEvent::MouseButtonRelease && m.right) {
    m.ContextMenu();
  }
  return true;
}

}  // namespace

// The tab bar shows the disabled state itself.
const WidgetKind kTabWidget{.name = "tab", .shows = &ShowsTab, .make = &MakeTab, .sync = &SyncTab, .mouse = &TabMouse,
                            .flags = kKeepsEnabled};

}  // namespace fw::qt
