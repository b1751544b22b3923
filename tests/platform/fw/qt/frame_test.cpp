// A multi-document main window as the loader shell makes it: menu bar with
// update handlers asked before a popup opens, shortcuts, status bar panes, a
// child frame with a view that draws, placement and the window manager's
// moves and sizes.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolButton>
#include <cmath>

#include "platform/fw/dc.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/geometry.h"
#include "platform/fw/view.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using namespace fw;

constexpr int kFrameId = 9200, kChildId = 9210;
constexpr int kNew = 9201, kOpen = 9202, kExit = 9203, kBar = 9204, kDead = 9205, kAbout = 9206;

constexpr win::ResString kStrings[] = {
    {kFrameId, "テスト シェル"},
    {kChildId, "グラフ"},
    {static_cast<std::int32_t>(ID_INDICATOR_CAPS), "CAP"},
    {static_cast<std::int32_t>(ID_INDICATOR_NUM), "NUM"},
    {static_cast<std::int32_t>(ID_INDICATOR_SCRL), "SCRL"},
};
constexpr win::ResMenuItem kMenuItems[] = {
    {0, "ファイル(&F)", win::kMenuPopup, 0},
    {kNew, "新規作成(&N)\tCtrl+N", 0, 1},
    {kOpen, "開く(&O)...", 0, 1},
    {0, nullptr, win::kMenuSeparator, 1},
    {kExit, "終了(&X)", 0, 1},
    {0, "表示(&V)", win::kMenuPopup, 0},
    {kBar, "ステータス バー(&S)", 0, 1},
    {kDead, "使えない項目", 0, 1},
    {0, "ヘルプ(&H)", win::kMenuPopup, 0},
    {kAbout, "バージョン情報(&A)...", 0, 1},
};
constexpr win::ResMenu kMenus[] = {{kFrameId, kMenuItems, static_cast<std::int32_t>(std::size(kMenuItems))}};
const win::ResModule kFrameTable = {win::kResModuleMagic, win::kResModuleVersion, 0x0411, kStrings,
                               static_cast<std::int32_t>(std::size(kStrings)), nullptr, 0, kMenus, 1, nullptr, 0, nullptr, 0, nullptr, 0};

class MainFrame : public CMDIFrameWnd {
 public:
  MainFrame() {
    MapCommand(kNew, [this] { ++new_count; });
    MapCommand(kBar, [this] { bar_on = !bar_on; });
    MapUpdate(kBar, [this](CCmdUI* ui) { ui->SetCheck(bar_on ? 1 : 0); });
    MapUpdate(kDead, [](CCmdUI* ui) { ui->Enable(false); });
    MapCommand(kDead, [this] { ++dead_count; });
  }
  int OnCreate(CREATESTRUCT* cs) override {
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    static const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    status.Create(this);
    status.SetIndicators(ids, 4);
    RecalcLayout();
    return 0;
  }
  CStatusBar status;
  int new_count = 0, dead_count = 0;
  bool bar_on = true;
};

// A view that draws a graph: the model's drawing is replayed on the widget.
class PlotView : public CView {
  FW_DECLARE_DYNCREATE(PlotView)
 public:
  void OnDraw(CDC* dc) override {
    const CRect c = GetClientRect();
    dc->FillSolidRect(&c, RGB(255, 255, 255));
    CPen axis(PS_SOLID, 1, RGB(0, 0, 0));
    CPen grid(PS_DOT, 1, RGB(160, 160, 160));
    CPen trace(PS_SOLID, 2, RGB(0, 90, 200));
    CPen* old = dc->SelectObject(&grid);
    for (int x = 40; x < c.right - 10; x += 40) {
      dc->MoveTo(x, 10);
      dc->LineTo(x, c.bottom - 30);
    }
    dc->SelectObject(&axis);
    dc->MoveTo(40, 10);
    dc->LineTo(40, c.bottom - 30);
    dc->LineTo(c.right - 10, c.bottom - 30);
    std::vector<CPoint> pts;
    for (int x = 40; x < c.right - 10; x += 3)
      pts.emplace_back(x, (c.bottom - 20) / 2 + static_cast<int>(std::lround(std::sin((x - 40) / 30.0) * (c.bottom - 60) / 3)));
    dc->SelectObject(&trace);
    dc->Polyline(pts.data(), static_cast<int>(pts.size()));
    dc->SelectObject(old);
    CFont font;
    font.CreatePointFont(90, "ＭＳ Ｐゴシック", dc);
    CFont* of = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->TextOut(46, 12, "速度 [r/min]");
    CRect label(40, c.bottom - 26, c.right - 10, c.bottom - 6);
    dc->DrawText("時間 [ms]", &label, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    dc->SelectObject(of);
    CBrush lamp(RGB(0, 200, 0));
    CBrush* ob = dc->SelectObject(&lamp);
    dc->Ellipse(c.right - 30, 12, c.right - 14, 28);
    dc->SelectObject(ob);
  }
};
FW_IMPLEMENT_DYNCREATE(PlotView, CView)

// A scroll view over a large drawing, with a context menu of its own.
class SheetView : public CScrollView {
  FW_DECLARE_DYNCREATE(SheetView)
 public:
  void OnInitialUpdate() override {
    CScrollView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, CSize(2000, 3000));
  }
  void OnDraw(CDC* dc) override {
    for (int y = 0; y < 3000; y += 20) {
      const std::string t = "行 " + std::to_string(y / 20 + 1);
      dc->TextOut(10, y, t);
    }
  }
  void OnContextMenu(CWnd*, CPoint pt) override {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 501, "コピー(&C)");
    menu.AppendMenu(MF_STRING, 502, "貼り付け(&P)");
    chosen = static_cast<int>(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, pt.x, pt.y, this));
  }
  static int chosen;
};
int SheetView::chosen = -1;
FW_IMPLEMENT_DYNCREATE(SheetView, CScrollView)

QSize WidgetSizeOf(CWnd* w) { return fw::qt::WidgetGeometry(fw::WindowView::Of(w)).size(); }

struct CaptionPartsProbe {
  QPoint max, close;
};
CaptionPartsProbe Probe(CWnd* w) {
  const fw::qt::CaptionParts p = fw::qt::CaptionOf(fw::WindowView::Of(w));
  return {p.max.center(), p.close.center()};
}

class Shell : public QtFixture {
 protected:
  void SetUp() override {
    AddResourceTable(&kFrameTable);
    frame = new MainFrame;
    ASSERT_TRUE(frame->CreateFrame("テスト シェル", WS_OVERLAPPEDWINDOW, CRect(30, 30, 830, 630), nullptr, kFrameId));
    App().m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    QtFixture::TearDown();
    RemoveResourceTable(&kFrameTable);
  }
  CMDIChildWnd* OpenChild(const CRuntimeClass* view = FW_RUNTIME_CLASS(PlotView)) {
    CCreateContext ctx;
    ctx.m_pNewViewClass = view;
    auto* child = new CMDIChildWnd;
    EXPECT_TRUE(child->LoadFrame(kChildId, WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, frame, &ctx));
    child->InitialUpdateFrame(nullptr, true);
    return child;
  }
  QMenu* Popup(const char16_t* title) {
    QWidget* w = W(frame);
    auto* bar = w ? w->findChild<QMenuBar*>() : nullptr;
    if (!bar) return nullptr;
    for (QAction* a : bar->actions())
      if (a->text() == QString::fromUtf16(title)) return a->menu();
    return nullptr;
  }
  MainFrame* frame = nullptr;
};

TEST_F(Shell, MainWindowShowsMenusStatusBarAndChildFrames) {
  CMDIChildWnd* child = OpenChild();
  frame->SetMessageText("レディ");
  fw::qt::Sync();
  QWidget* w = W(frame);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QString::fromUtf16(u"テスト シェル"));
  auto* bar = w->findChild<QMenuBar*>();
  ASSERT_TRUE(bar);
  ASSERT_EQ(bar->actions().size(), 3);
  EXPECT_EQ(bar->actions()[0]->text(), QString::fromUtf16(u"ファイル(&F)"));
  // The child frame sits in the multi-document area, where the model put it.
  QWidget* cw = W(child);
  ASSERT_TRUE(cw);
  EXPECT_TRUE(cw->isVisible());
  EXPECT_TRUE(w->isAncestorOf(cw));
  const QImage img = Shot(frame, "mainframe");
  EXPECT_EQ(img.width(), 800 - 2 * GetSystemMetrics(SM_CXFRAME));
  // The view's drawing reached the screen: the blue trace is there.
  QImage view = W(child->GetActiveView())->grab().toImage();
  int blue = 0;
  for (int y = 0; y < view.height(); ++y)
    for (int x = 0; x < view.width(); ++x)
      if (view.pixelColor(x, y) == QColor(0, 90, 200)) ++blue;
  EXPECT_GT(blue, 100);
}

TEST_F(Shell, PopupsAskTheUpdateHandlersBeforeTheyOpen) {
  fw::qt::Sync();
  QMenu* view = Popup(u"表示(&V)");
  ASSERT_TRUE(view);
  QMetaObject::invokeMethod(view, "aboutToShow");
  ASSERT_EQ(view->actions().size(), 2);
  EXPECT_TRUE(view->actions()[0]->isChecked());
  EXPECT_FALSE(view->actions()[1]->isEnabled());
  frame->bar_on = false;
  QMetaObject::invokeMethod(view, "aboutToShow");
  EXPECT_FALSE(view->actions()[0]->isChecked());
  // An unchecked item shows no mark at all, not an empty box (the fault: the
  // Window menu's children all showed one).
  EXPECT_FALSE(view->actions()[0]->isCheckable());
  EXPECT_FALSE(view->actions()[1]->isCheckable());
  // An item chosen runs as the frame's command once the menu is closed.
  view->actions()[0]->trigger();
  fw::qt::Sync();
  EXPECT_TRUE(frame->bar_on);
  // A disabled command never runs, even by its action.
  view->actions()[1]->trigger();
  fw::qt::Sync();
  EXPECT_EQ(frame->dead_count, 0);
}

TEST_F(Shell, AcceleratorTextsAreShortcuts) {
  fw::qt::Sync();
  QWidget* w = W(frame);
  w->activateWindow();
  fw::qt::Sync();
  QTest::keyClick(w, Qt::Key_N, Qt::ControlModifier);
  fw::qt::Sync();
  EXPECT_EQ(frame->new_count, 1);
}

TEST_F(Shell, StatusBarShowsThePaneTexts) {
  frame->SetMessageText("通信中...");
  fw::qt::Sync();
  QWidget* sb = W(&frame->status);
  ASSERT_TRUE(sb);
  EXPECT_TRUE(sb->isVisible());
  EXPECT_EQ(sb->height(), CStatusBar::kHeight);
  EXPECT_EQ(sb->geometry().bottom() + 1, W(frame)->height());
  const QImage img = sb->grab().toImage();
  EXPECT_GT(CountNot(img, img.pixel(img.width() / 2, 1)), 100);
}

TEST_F(Shell, PlacementAndTheWindowManagersSizesMeetTheModel) {
  fw::qt::Sync();
  QWidget* w = W(frame);
  const int e = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(w->geometry(), QRect(30 + e, 30 + e + cap, 800 - 2 * e, 600 - 2 * e - cap));
  // The person sizes the window: the model's frame follows and lays itself out.
  w->resize(700, 500);
  fw::qt::Sync();
  EXPECT_EQ(frame->GetWindowRect().Width(), 700 + 2 * e);
  EXPECT_EQ(frame->GetWindowRect().Height(), 500 + 2 * e + cap);
  EXPECT_EQ(W(&frame->status)->geometry().bottom() + 1, 500);
  // Shown maximised by the program (a stored placement), the window is maximised.
  frame->ShowWindow(SW_SHOWMAXIMIZED);
  fw::qt::Sync();
  EXPECT_TRUE(w->isMaximized());
  frame->ShowWindow(SW_RESTORE);
  fw::qt::Sync();
  EXPECT_FALSE(w->isMaximized());
  EXPECT_EQ(w->size(), QSize(700, 500));
}

TEST_F(Shell, ChildFrameCaptionButtonsMaximiseAndClose) {
  CMDIChildWnd* first = OpenChild();
  CMDIChildWnd* second = OpenChild();
  fw::qt::Sync();
  EXPECT_EQ(frame->MDIGetActive(), second);
  // A click into the first child activates it.
  QWidget* fv = W(first->GetActiveView());
  QTest::mouseClick(fv, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(frame->MDIGetActive(), first);
  fw::qt::Sync();
  Shot(frame, "mainframe-two-children");
  // Its caption's maximise button.
  const CaptionPartsProbe parts = Probe(first);
  QWidget* fw_ = W(first);
  QTest::mouseClick(fw_, Qt::LeftButton, {}, parts.max);
  EXPECT_TRUE(first->IsZoomed());
  first->ShowWindow(SW_RESTORE);
  fw::qt::Sync();
  const HWND h = first->m_hWnd;
  QTest::mouseClick(fw_, Qt::LeftButton, {}, Probe(first).close);
  EXPECT_FALSE(fw::IsWindow(h));
}

TEST_F(Shell, ClicksOnTheMenuBarOpenItsMenusAndRunTheirCommands) {
  fw::qt::Sync();
  auto* bar = W(frame)->findChild<QMenuBar*>();
  ASSERT_TRUE(bar);
  QMenu* file = Popup(u"ファイル(&F)");
  ASSERT_TRUE(file);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
  ASSERT_TRUE(file->isVisible());
  file->grab().save(QString::fromStdString(ScreenshotDir() + "/menu-file.png"), "PNG");
  QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(file->actions()[0]).center());
  fw::qt::Sync();
  EXPECT_FALSE(file->isVisible());
  EXPECT_EQ(frame->new_count, 1);
}

TEST_F(Shell, AMaximisedChildFramesButtonsSitInTheMenuBar) {
  CMDIChildWnd* child = OpenChild();
  child->MDIMaximize();
  fw::qt::Sync();
  auto* bar = W(frame)->findChild<QMenuBar*>();
  ASSERT_TRUE(bar);
  QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
  ASSERT_TRUE(corner);
  const QList<QToolButton*> buttons = corner->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 3);
  Shot(frame, "mainframe-maximised-child");
  QTest::mouseClick(buttons[1], Qt::LeftButton);
  fw::qt::Sync();
  EXPECT_FALSE(child->IsZoomed());
  EXPECT_FALSE(bar->cornerWidget(Qt::TopRightCorner));
}

TEST_F(Shell, AModelessDialogIsADialogOwnedByTheMainWindow) {
  CDialog dlg;
  static const win::ResDialogItem items[] = {{IDOK, win::ControlKind::kDefPushButton, "閉じる", 0, 40, 20, 50, 14}};
  static const win::ResDialog tmpl = {9290, "試運転", win::style::kDialogSysMenu, 0, 0, 140, 50, "ＭＳ Ｐゴシック", 9, items, 1};
  ASSERT_TRUE(dlg.CreateIndirect(&tmpl, frame));
  dlg.ShowWindow(SW_SHOW);
  fw::qt::Sync();
  QWidget* w = W(&dlg);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->windowType(), Qt::Dialog);
  EXPECT_EQ(w->parentWidget(), W(frame));
  EXPECT_EQ(w->windowTitle(), QString::fromUtf16(u"試運転"));
  // Its program may size it anew (it has no sizing frame of its own for the person).
  const CRect r = dlg.GetWindowRect();
  dlg.SetWindowPos(static_cast<HWND>(0), 0, 0, r.Width() + 60, r.Height() + 30, SWP_NOMOVE | SWP_NOZORDER);
  fw::qt::Sync();
  EXPECT_EQ(w->size(), WidgetSizeOf(&dlg));
  EXPECT_EQ(w->maximumSize(), w->size());
  dlg.DestroyWindow();
}

// The main window's menu bar has ファイル(&F), 表示(&V) and ヘルプ(&H); a
// modeless dialog over it marks F and V too. While the dialog is active,
// Alt and a letter are the dialog's: its button clicks, its label's list
// takes the focus, and no menu of the main window opens, not even for a
// letter the dialog does not mark.
TEST_F(Shell, AnActiveModelessDialogsAccessKeysActOnItAndOpenNoMenuOfTheMainWindow) {
  constexpr int kForward = 21, kSpeeds = 22, kEnd = 23;
  class Dlg : public CDialog {
   public:
    Dlg() {
      MapCommand(kForward, [this] { ++forward; });
      MapCommand(kEnd, [this] { ++end; });
    }
    int forward = 0, end = 0;
  } dlg;
  static const win::ResDialogItem items[] = {
      {IDC_STATIC, win::ControlKind::kStatic, "速度選択(&V)", 0, 7, 7, 48, 12},
      {kSpeeds, win::ControlKind::kComboBox, nullptr, win::style::kTabStop | win::style::kComboDropDownList, 58, 7, 80, 44},
      {kForward, win::ControlKind::kPushButton, "正転(&F)", win::style::kTabStop, 7, 28, 54, 18},
      {kEnd, win::ControlKind::kPushButton, "終了(&E)", win::style::kTabStop, 80, 28, 54, 18}};
  static const win::ResDialog tmpl = {9291, "手動運転", win::style::kDialogSysMenu, 0, 0, 150, 52, "ＭＳ Ｐゴシック", 9, items,
                                      static_cast<std::int32_t>(std::size(items))};
  ASSERT_TRUE(dlg.CreateIndirect(&tmpl, frame));
  dlg.ShowWindow(SW_SHOW);
  input::SetFocus(dlg.GetDlgItem(kEnd));
  fw::qt::Sync();
  QWidget* w = W(&dlg);
  ASSERT_TRUE(w);
  w->activateWindow();
  fw::qt::Sync();
  const auto alt = [&](Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : w, key, Qt::AltModifier);
    fw::qt::Sync();
  };
  alt(Qt::Key_F);
  EXPECT_EQ(dlg.forward, 1);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  alt(Qt::Key_V);
  EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(kSpeeds));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  alt(Qt::Key_H);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  alt(Qt::Key_E);
  EXPECT_EQ(dlg.end, 1);
  EXPECT_EQ(dlg.forward, 1);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  dlg.DestroyWindow();
}

TEST_F(Shell, AScrollViewsBarsScrollItAndItsContextMenuAnswers) {
  CMDIChildWnd* child = OpenChild(FW_RUNTIME_CLASS(SheetView));
  auto* view = static_cast<SheetView*>(child->GetActiveView());
  fw::qt::Sync();
  QWidget* vw = W(view);
  ASSERT_TRUE(vw);
  QScrollBar* vbar = nullptr;
  for (QScrollBar* b : vw->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Vertical && b->isVisible()) vbar = b;
  ASSERT_TRUE(vbar);
  EXPECT_EQ(vbar->maximum() + vbar->pageStep(), 3000);
  // A click below the thumb pages down: the view scrolls and the bar follows the model.
  QTest::mouseClick(vbar, Qt::LeftButton, {}, QPoint(vbar->width() / 2, vbar->height() - 25));
  fw::qt::Sync();
  EXPECT_GT(view->GetScrollPosition().y, 0);
  EXPECT_EQ(vbar->value(), view->GetScrollPosition().y);
  Shot(frame, "mainframe-scrolled");
  // A right click asks the view for its context menu; the item chosen comes back.
  WhenMenuShown([](QMenu* m) { QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions()[1]).center()); });
  QTest::mouseClick(vw, Qt::RightButton, {}, QPoint(60, 60));
  EXPECT_EQ(SheetView::chosen, 502);
}

// The fault: a form larger than its view had its controls over the view's
// own scroll bars, which could not be reached.
TEST_F(Shell, AViewsScrollBarsStayAboveItsChildren) {
  CMDIChildWnd* child = OpenChild(FW_RUNTIME_CLASS(SheetView));
  auto* view = static_cast<SheetView*>(child->GetActiveView());
  fw::qt::Sync();
  // A control made after the bars showed, reaching over the view's right and bottom edges.
  const CRect c = view->GetClientRect();
  CStatic wide;
  ASSERT_TRUE(wide.Create("広いラベル", WS_CHILD | WS_VISIBLE, CRect(0, 10, c.right + 100, c.bottom + 100), view, 77));
  fw::qt::Sync();
  QWidget* vw = W(view);
  QWidget* label = W(&wide);
  ASSERT_TRUE(vw && label);
  int bars = 0;
  for (QScrollBar* b : vw->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
    if (!b->isVisible()) continue;
    ++bars;
    EXPECT_GT(vw->children().indexOf(b), vw->children().indexOf(label)) << "a bar under the label";
  }
  EXPECT_EQ(bars, 2);
  wide.DestroyWindow();
}

}  // namespace
}  // namespace fwqt_test
