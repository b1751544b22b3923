// Dialogs shown as real windows: the About box of the language module and a
// dialog with every control kind, their screenshots, and a person's input
// reaching the model as the controls' notifications.
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <vector>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/geometry.h"
#include "platform/win/module.h"
#include "platform/win/resource.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/support/test_paths.h"

namespace fwqt_test {
namespace {

using namespace fw;
namespace st = win::style;
using K = win::ControlKind;

// ---- The About box of the plug-in's language module

class AboutBox : public QtFixture {};

// The whole exchange runs inside the modal loop. The first lambda blocks in DoModal, and the
// second gets the open dialog, fills and measures it, and ends it by clicking OK. Results are
// carried out in locals and checked after the loop.
TEST_F(AboutBox, ShowsRendersAndClosesByItsOkButton) {
  const win::ModuleHandle rsc = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
  ASSERT_NE(rsc, 0u) << win::LastModuleError();
  // The dialog template and the two label strings are looked up through this handle, so it is set
  // before the dialog is built and stays set until DoModal has returned.
  AfxSetResourceHandle(rsc);
  CDialog about(mqd9::IDD_ABOUTBOX);
  QImage shot;
  bool had_ok = false;
  int user_end = -1, company_end = -1;
  const int r = RunModal([&] { return about.DoModal(); },
                         [&](CWnd* dlg) {
                           // The user and company lines as the About box fills them: the
                           // label, its tab, then the value; the values start in one column.
                           const std::string user = LoadString(mqd9::IDS_ABOUT_USER_LABEL);
                           const std::string company = LoadString(mqd9::IDS_ABOUT_COMPANY_LABEL);
                           // Both values are the same single letter, so the last inked column of
                           // each line depends only on where its value starts. Labels of different
                           // lengths still end in one column if the tab lines the values up.
                           dlg->SetDlgItemText(mqd9::IDC_ABOUT_USER, user + "X");
                           dlg->SetDlgItemText(mqd9::IDC_ABOUT_COMPANY, company + "X");
                           // The texts are set in the model; Sync brings the widgets up to date
                           // before their pixels are measured.
                           fw::qt::Sync();
                           user_end = LastInkColumn(W(dlg, mqd9::IDC_ABOUT_USER));
                           company_end = LastInkColumn(W(dlg, mqd9::IDC_ABOUT_COMPANY));
                           // Longer values replace the X only after both columns are measured.
                           // They are there for the screenshot.
                           dlg->SetDlgItemText(mqd9::IDC_ABOUT_USER, user + "山田 太郎");
                           dlg->SetDlgItemText(mqd9::IDC_ABOUT_COMPANY, company + "ベルタ機械工業株式会社");
                           dlg->SetDlgItemText(mqd9::IDC_ABOUT_VERSION, "Version 1.20.3.0");
                           fw::qt::Sync();
                           shot = Shot(dlg, "about");
                           auto* ok = qobject_cast<QPushButton*>(W(dlg, IDOK));
                           had_ok = ok != nullptr;
                           if (ok) {
                             EXPECT_TRUE(ok->isVisible());
                             EXPECT_TRUE(ok->isDefault());
                             // The click ends the dialog, so it comes last: the texts and the shot
                             // must be done by then.
                             QTest::mouseClick(ok, Qt::LeftButton);
                           }
                         });
  // Put back before the checks, because a failing ASSERT leaves the test at once and would
  // otherwise leave the module's handle set for later tests.
  AfxSetResourceHandle(0);
  EXPECT_TRUE(had_ok);
  EXPECT_EQ(r, IDOK);
  ASSERT_FALSE(shot.isNull());
  // 250 x 114 dialog units with the font's base units: about 7 x 13 pixels per 4 x 8 units.
  EXPECT_GT(shot.width(), 350);
  // At those base units 250 x 114 gives about 437 x 185 pixels, so the limits of 350 and 150 leave
  // room for a somewhat smaller font.
  EXPECT_GT(shot.height(), 150);
  EXPECT_GT(CountNot(shot, shot.pixel(2, 2)), 500) << "the box shows text and a button";
  // Both columns start at -1, so the equality below would also hold if nothing had been measured.
  // This check rules that out.
  EXPECT_GT(user_end, 0);
  EXPECT_EQ(user_end, company_end);
}

// A page of the language module laid out in a window of its own: the
// positioning data editor (grid placeholder, block buttons, radio groups with
// two-line texts, edits with up-down controls).
TEST_F(AboutBox, PositioningPageFromTheModuleLaysOutItsControls) {
  const win::ModuleHandle rsc = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
  ASSERT_NE(rsc, 0u) << win::LastModuleError();
  AfxSetResourceHandle(rsc);
  CWnd host;
  // The size given here is provisional. The host gets its final size once the page has been
  // created from its template and its rectangle is known.
  ASSERT_TRUE(host.CreateKind(WndKind::kDialog, 0, "位置決めデータ", WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(20, 20, 700, 500),
                              nullptr, 0));
  CDialog page;
  ASSERT_TRUE(page.Create(107, &host));
  const CRect pr = page.GetWindowRect();
  // The window size includes the frame on both sides and the caption, so these are added to the
  // page's size to leave a client area as large as the page. The zero handle and zero position are
  // ignored because of SWP_NOZORDER and SWP_NOMOVE.
  host.SetWindowPos(static_cast<HWND>(0), 0, 0, pr.Width() + 2 * GetSystemMetrics(SM_CXDLGFRAME),
                    pr.Height() + 2 * GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CYCAPTION), SWP_NOMOVE | SWP_NOZORDER);
  host.ShowWindow(SW_SHOW);
  page.ShowWindow(SW_SHOW);
  const QImage img = Shot(&host, "positioning-page");
  // The pixel just inside the bottom right corner gives the reference colour, and everything that
  // differs from it counts as drawn content.
  EXPECT_GT(CountNot(img, img.pixel(img.width() - 3, img.height() - 3)), 2000);
  // Radio buttons with two lines of text show both lines.
  QWidget* co = W(&page, 1006);
  ASSERT_TRUE(co);
  // Two line heights less 4 pixels of tolerance. With a font 13 pixels high the control must be at
  // least 22 high, which a control of one line would not reach.
  EXPECT_GE(co->height(), 2 * QFontMetrics(co->font()).height() - 4);
  // The page goes before the host that is its parent, and the resource handle is reset once both
  // are gone.
  page.DestroyWindow();
  host.DestroyWindow();
  AfxSetResourceHandle(0);
}

// ---- A dialog of every control kind

constexpr int kDlg = 9100;
// The ids count up from 1001, so kMemo is 1002 and kNameLabel 1023. kAuto and kManual must stay
// next to each other in this order, because the radio button calls take them as the first and last
// id of a range.
enum : int {
  kName = 1001, kMemo, kAuto, kManual, kEnable, kTri, kRun, kList1, kDrop, kListBox, kReport, kIcons, kTab,
  kSpinEdit, kSpin, kSlider, kProgress, kHBar, kVBar, kAnim, kTree, kPicture, kNameLabel
};

constexpr std::uint32_t kEditStyle = st::kTabStop | st::kBorder | st::kEditAutoHScroll;
// The four numbers ending each row are x, y, width and height in dialog units. The order of rows
// is the tab order: kName must stay the first tab stop and kMemo the second, as the Tab test
// expects. The kGroup style on kAuto starts the radio group and the one on kEnable ends it. Items
// the code does not look up have the id -1, and the picture names its bitmap by the number in its
// text.
constexpr win::ResDialogItem kItems[] = {
    {kNameLabel, K::kStatic, "名前(&N):", st::kVCenter, 7, 7, 40, 12},
    {kName, K::kEdit, "初期値", kEditStyle, 50, 7, 100, 12},
    {-1, K::kStatic, "メモ(&O):", 0, 7, 24, 40, 8},
    {kMemo, K::kEdit, nullptr, st::kTabStop | st::kBorder | st::kEditMultiline | st::kVScroll | st::kEditWantReturn, 50, 23, 100, 36},
    {-1, K::kGroupBox, "運転モード", 0, 158, 4, 82, 56},
    {kAuto, K::kRadioButton, "自動(&A)", st::kTabStop | st::kGroup | st::kButtonAuto, 165, 16, 60, 10},
    {kManual, K::kRadioButton, "手動(&M)", st::kButtonAuto, 165, 29, 60, 10},
    {kEnable, K::kCheckBox, "有効にする(&E)", st::kTabStop | st::kButtonAuto | st::kGroup, 165, 43, 70, 10},
    {kTri, K::kCheckBox, "3状態", st::kTabStop | st::kButtonAuto | st::kButton3State, 248, 7, 70, 10},
    {kRun, K::kPushButton, "実行(&R)", st::kTabStop, 248, 21, 50, 14},
    {kList1, K::kComboBox, nullptr, st::kTabStop | st::kComboDropDownList | st::kVScroll, 248, 40, 76, 80},
    {kDrop, K::kComboBox, nullptr, st::kTabStop | st::kComboDropDown | st::kVScroll, 7, 66, 100, 80},
    {kListBox, K::kListBox, nullptr, st::kTabStop | st::kBorder | st::kVScroll, 7, 84, 100, 50},
    {kReport, K::kListView, nullptr, st::kTabStop | st::kBorder | st::kListViewReport, 113, 66, 130, 68},
    {kIcons, K::kListView, nullptr, st::kTabStop | st::kBorder | st::kListViewIcon, 248, 58, 76, 76},
    {kTab, K::kTabControl, nullptr, st::kTabStop, 7, 140, 150, 52},
    {-1, K::kStatic, "回転速度[r/min]", st::kVCenter, 12, 160, 60, 12},
    {kSpinEdit, K::kEdit, nullptr, kEditStyle | st::kAlignRight, 72, 160, 40, 12},
    {kSpin, K::kSpin, nullptr, st::kSpinSetBuddyInt | st::kSpinArrowKeys, 112, 160, 10, 12},
    {kSlider, K::kSlider, nullptr, st::kTabStop, 163, 140, 80, 18},
    {kProgress, K::kProgress, nullptr, 0, 163, 162, 80, 10},
    {kHBar, K::kScrollBar, nullptr, 0, 163, 178, 80, 10},
    {kVBar, K::kScrollBar, nullptr, st::kVertical, 248, 140, 10, 52},
    {kAnim, K::kAnimation, nullptr, st::kAnimCenter, 262, 140, 62, 14},
    {kTree, K::kTreeView, nullptr, st::kTabStop | st::kBorder, 262, 156, 62, 48},
    {kPicture, K::kPicture, "9101", 0, 7, 196, 16, 16},
    {-1, K::kStatic, "ﾃｽﾄ用の半角ｶﾅと English text", 0, 28, 200, 130, 8},
    {-1, K::kStatic, nullptr, st::kStaticFrame, 7, 214, 317, 1},
    {IDOK, K::kDefPushButton, "OK", st::kTabStop | st::kGroup, 218, 220, 50, 14},
    {IDCANCEL, K::kPushButton, "キャンセル", st::kTabStop, 274, 220, 50, 14},
};
// The item count is taken from kItems, so a new row there needs no change here.
constexpr win::ResDialog kDialogs[] = {
    {kDlg, "すべてのコントロール", st::kDialogSysMenu | st::kDialogModalFrame, 0, 0, 331, 240, "ＭＳ Ｐゴシック", 9,
     kItems, static_cast<std::int32_t>(std::size(kItems))},
};

// A 16 x 16 picture and two 32 x 32 icons side by side.
std::vector<std::uint32_t> Picture() {
  // A chequerboard of 4 x 4 pixel squares. Pixel (0, 0) gives an even sum and the yellow colour;
  // pixel (4, 0) gives 1 and the blue one.
  std::vector<std::uint32_t> px(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) px[static_cast<std::size_t>(y * 16 + x)] = ((x / 4 + y / 4) % 2) ? 0xFF2060C0u : 0xFFF0C020u;
  return px;
}
std::vector<std::uint32_t> Icons() {
  // The canvas starts out in magenta, the mask colour OnInitDialog passes to the image list. The
  // loops cover 4 to 27 only, so each icon keeps a magenta border of 4 pixels.
  std::vector<std::uint32_t> px(64 * 32, 0xFFFF00FFu);
  for (int y = 4; y < 28; ++y)
    for (int x = 4; x < 28; ++x) {
      px[static_cast<std::size_t>(y * 64 + x)] = 0xFF3080D0u;
      // The second icon lies 32 pixels to the right and has diagonal stripes: at x = 4, y = 4 the
      // remainder is 0 and the pixel green, at x = 8, y = 4 it is 4 and the pixel grey.
      px[static_cast<std::size_t>(y * 64 + 32 + x)] = (x + y) % 8 < 4 ? 0xFF40A040u : 0xFFE0E0E0u;
    }
  return px;
}
// These vectors own the pixels that kBitmaps points into. They must be defined before it, since
// objects at namespace scope in one file are initialised in the order of their definition.
const std::vector<std::uint32_t> kPicturePx = Picture();
const std::vector<std::uint32_t> kIconPx = Icons();
const win::ResBitmap kBitmaps[] = {{9101, 16, 16, kPicturePx.data()}, {9102, 64, 32, kIconPx.data()}};
// Four bytes are enough here: the dialog opens resource 9103 without checking the result, and the
// tests do not look at a frame of it.
constexpr unsigned char kClip[] = {'R', 'I', 'F', 'F'};
constexpr win::ResBinary kBinaries[] = {{9103, "AVI", kClip, 4}};
// The counts after kDialogs, kBitmaps and kBinaries are written by hand and must be changed
// together with those arrays.
const win::ResModule kDialogsTable = {win::kResModuleMagic, win::kResModuleVersion, 0x0411, nullptr, 0, kDialogs, 1, nullptr, 0,
                               kBitmaps, 2, kBinaries, 1, nullptr, 0};

// A dialog that fills every kind of control in OnInitDialog and counts the notifications it gets.
// The tests drive the widgets and read the counters directly. The handlers capture this, so the
// object must stay where it was made.
class ControlsDialog : public CDialog {
 public:
  ControlsDialog() : CDialog(kDlg) {
    MapControl(BN_CLICKED, kRun, [this] { ++run_clicks; });
    MapControl(LBN_SELCHANGE, kListBox, [this] { ++list_changes; });
    // The tests want exactly 1 here after the first choice by the person, so the SetCurSel in
    // OnInitDialog must not be counted.
    MapControl(CBN_SELCHANGE, kList1, [this] { ++combo_changes; });
    MapControl(EN_CHANGE, kName, [this] { ++name_changes; });
    MapNotify(TCN_SELCHANGE, kTab, [this](NMHDR*, LRESULT*) { ++tab_changes; });
  }
  bool OnInitDialog() override {
    // The base class runs first; the controls are filled after it.
    CDialog::OnInitDialog();
    CheckRadioButton(kAuto, kManual, kAuto);
    CheckDlgButton(kTri, BST_INDETERMINATE);
    auto* c1 = static_cast<CComboBox*>(GetDlgItem(kList1));
    for (const char* s : {"ABS", "INC", "位置決め", "速度制御"}) c1->AddString(s);
    // The combo box has no sorting style, so the indexes follow the order of insertion: 2 is the
    // third text, which the placement test reads back from the widget.
    c1->SetCurSel(2);
    auto* c2 = static_cast<CComboBox*>(GetDlgItem(kDrop));
    for (const char* s : {"COM1", "COM2", "USB"}) c2->AddString(s);
    c2->SetWindowText("COM1");
    auto* lb = static_cast<CListBox*>(GetDlgItem(kListBox));
    for (const char* s : {"アラーム履歴", "モニタ", "パラメータ\t100", "トレース"}) lb->AddString(s);
    // Row 0 is selected at first so that the later click on row 2 is a real change of selection
    // and gives one notification.
    lb->SetCurSel(0);
    auto* lv = static_cast<CListCtrl*>(GetDlgItem(kReport));
    lv->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    lv->InsertColumn(0, "番号", LVCFMT_LEFT, 40);
    lv->InsertColumn(1, "名称", LVCFMT_LEFT, 100);
    lv->InsertColumn(2, "値", LVCFMT_RIGHT, 50);
    const char* rows[][3] = {{"Pr.001", "制御モード", "0"}, {"Pr.002", "リアルタイム", "1"}, {"Pr.003", "慣性比", "250"}};
    // InsertItem makes the row and fills column 0; the other two columns are then set by index, so
    // the columns had to be inserted before.
    for (int i = 0; i < 3; ++i) {
      lv->InsertItem(i, rows[i][0]);
      lv->SetItemText(i, 1, rows[i][1]);
      lv->SetItemText(i, 2, rows[i][2]);
    }
    lv->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The strip of 64 pixels is cut into images 32 wide, giving indexes 0 and 1 for the two items
    // below. The list control gets the address of images_, which is a member so that it outlives
    // this method.
    images_.Create(9102, 32, 1, RGB(255, 0, 255));
    auto* icons = static_cast<CListCtrl*>(GetDlgItem(kIcons));
    icons->SetImageList(&images_, LVSIL_NORMAL);
    icons->InsertItem(0, "アンプ", 0);
    icons->InsertItem(1, "モータ", 1);
    auto* tab = static_cast<CTabCtrl*>(GetDlgItem(kTab));
    tab->InsertItem(0, "基本");
    tab->InsertItem(1, "詳細設定");
    tab->InsertItem(2, "保護");
    tab->SetCurSel(0);
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kSpin));
    // The buddy is set before the position, because with kSpinSetBuddyInt the position is written
    // into the buddy's text: SetPos32(1500) makes the edit show 1500. The range comes first so
    // that 1500 lies inside it.
    spin->SetBuddy(GetDlgItem(kSpinEdit));
    spin->SetRange32(0, 5000);
    spin->SetPos32(1500);
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(kSlider));
    slider->SetRange(0, 10);
    slider->SetPos(4);
    static_cast<CProgressCtrl*>(GetDlgItem(kProgress))->SetPos(40);
    // With a range of 0 to 99 and a page of 20 the highest position is 99 - 20 + 1 = 80, so both
    // 30 here and the 55 of the scroll bar test can be reached.
    for (int id : {kHBar, kVBar}) {
      SCROLLINFO si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nMin = 0;
      si.nMax = 99;
      si.nPage = 20;
      si.nPos = 30;
      static_cast<CScrollBar*>(GetDlgItem(id))->SetScrollInfo(&si);
    }
    auto* anim = static_cast<CAnimateCtrl*>(GetDlgItem(kAnim));
    anim->Open(9103);
    anim->Seek(2);
    auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(kTree));
    HTREEITEM root = tree->InsertItem("アンプ1");
    tree->InsertItem("パラメータ", root);
    tree->InsertItem("モニタ", root);
    // Expanding works only on an item that has children, so it follows their insertion.
    tree->Expand(root, TVE_EXPAND);
    tree->InsertItem("アンプ2");
    // True leaves the first focus to the dialog manager, which gives it to the first tab stop,
    // kName.
    return true;
  }
  // Each report is recorded before the bar is moved, so a report caused by the move itself would
  // show up as an extra entry in scrolls.
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override {
    scrolls.push_back({code, pos});
    // The owner decides where the bar stands: a little short of where Qt put it.
    if (bar && code == SB_PAGEDOWN) bar->SetScrollPos(static_cast<int>(pos) - 5);
  }
  int run_clicks = 0, list_changes = 0, combo_changes = 0, name_changes = 0, tab_changes = 0;
  std::vector<std::pair<UINT, UINT>> scrolls;
  CImageList images_;
};

class EveryControl : public QtFixture {
 protected:
  // The table is registered by address and removed by the same address, so it has to be an object
  // that lives for the whole run.
  void SetUp() override { AddResourceTable(&kDialogsTable); }
  void TearDown() override {
    // The fixture's own clearing up comes first, while the dialog's resources are still
    // registered.
    QtFixture::TearDown();
    RemoveResourceTable(&kDialogsTable);
  }
};

TEST_F(EveryControl, EachKindHasItsWidgetPlacedFromTheTemplate) {
  ControlsDialog dlg;
  QImage shot;
  RunModal([&] { return dlg.DoModal(); },
           [&](CWnd* d) {
             shot = Shot(d, "controls");
             EXPECT_TRUE(qobject_cast<QLineEdit*>(W(d, kName)));
             EXPECT_TRUE(qobject_cast<QComboBox*>(W(d, kList1)));
             EXPECT_TRUE(qobject_cast<QListWidget*>(W(d, kListBox)));
             EXPECT_TRUE(qobject_cast<QPushButton*>(W(d, kRun)));
             // A control's widget covers exactly the model's rectangle, in
             // the dialog's client area (below the dialog's own title bar).
             const QPoint client = fw::qt::ClientOriginInWidget(fw::WindowView::Of(d));
             for (int id : {kName, kRun, kListBox, kTab, kSlider}) {
               CWnd* c = d->GetDlgItem(id);
               CRect r = c->GetWindowRect();
               // The model gives screen coordinates, but a child widget's geometry is relative to
               // its parent. The rectangle is first made relative to the client area, then moved
               // by the client's origin in the dialog widget: with an origin of (3, 22), a control
               // at (10, 11) must have its widget at (13, 33).
               d->ScreenToClient(&r);
               const QRect g = W(c)->geometry();
               EXPECT_EQ(g, QRect(r.left, r.top, r.Width(), r.Height()).translated(client)) << id;
             }
             // Japanese text arrives as it is.
             EXPECT_EQ(qobject_cast<QLineEdit*>(W(d, kName))->text(), QString::fromUtf16(u"初期値"));
             EXPECT_EQ(qobject_cast<QComboBox*>(W(d, kList1))->currentText(), QString::fromUtf16(u"位置決め"));
             EXPECT_EQ(qobject_cast<QLineEdit*>(W(d, kSpinEdit))->text(), QStringLiteral("1500"));
             static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
           });
  ASSERT_FALSE(shot.isNull());
  // 331 dialog units at about 7 pixels per 4 units are some 579 pixels; the limit leaves room for
  // a narrower font.
  EXPECT_GT(shot.width(), 450);
}

// One long session in a single dialog: each step starts from what the one before left, so the
// texts, selections and counters expected here add up and the steps cannot be reordered freely.
// Sync stands before checks that read a widget after the model has changed.
TEST_F(EveryControl, ClicksAndTypingReachTheModelAsNotifications) {
  ControlsDialog dlg;
  const int r = RunModal(
      [&] { return dlg.DoModal(); },
      [&](CWnd* d) {
        // Buttons: a click is a press and a release that the model turns into BN_CLICKED.
        QTest::mouseClick(W(d, kRun), Qt::LeftButton);
        EXPECT_EQ(dlg.run_clicks, 1);
        QTest::mouseClick(W(d, kEnable), Qt::LeftButton);
        EXPECT_EQ(d->IsDlgButtonChecked(kEnable), 1u);
        QTest::mouseClick(W(d, kManual), Qt::LeftButton);
        EXPECT_EQ(d->GetCheckedRadioButton(kAuto, kManual), kManual);
        // The click on kManual clears kAuto in the model, and the other button's widget shows that
        // only after Sync.
        fw::qt::Sync();
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(W(d, kAuto))->isChecked());
        // Typing goes to the model's edit (lower case, Japanese through the input method).
        auto* name = qobject_cast<QLineEdit*>(W(d, kName));
        QTest::mouseClick(name, Qt::LeftButton);
        fw::qt::Sync();
        EXPECT_EQ(CWnd::GetFocus(), d->GetDlgItem(kName));
        // The click may have put the caret anywhere in the text; End makes the typed characters
        // follow the initial value.
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, "ab1");
        // While composing, nothing is typed yet; the committed text is.
        QInputMethodEvent compose(QString::fromUtf16(u"にほん"), {});
        QApplication::sendEvent(name, &compose);
        EXPECT_EQ(d->GetDlgItemText(kName), std::string("初期値ab1"));
        // This event has no composing text, only a committed one, so it ends the composition and
        // inserts the two characters.
        QInputMethodEvent ime;
        ime.setCommitString(QString::fromUtf16(u"日本"));
        QApplication::sendEvent(name, &ime);
        EXPECT_EQ(d->GetDlgItemText(kName), std::string("初期値ab1日本"));
        // Only some change is required, as the number of notifications per input is not fixed
        // here, unlike for the other controls.
        EXPECT_GT(dlg.name_changes, 0);
        fw::qt::Sync();
        EXPECT_EQ(name->text(), QString::fromUtf16(u"初期値ab1日本"));
        // A list box item clicked.
        auto* lb = qobject_cast<QListWidget*>(W(d, kListBox));
        const QRect row2 = lb->visualItemRect(lb->item(2));
        // The item's rectangle is in the viewport's coordinates, and the viewport is the widget
        // that receives the mouse.
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, row2.center());
        EXPECT_EQ(static_cast<CListBox*>(d->GetDlgItem(kListBox))->GetCurSel(), 2);
        EXPECT_EQ(dlg.list_changes, 1);
        // A combo box choice.
        auto* combo = qobject_cast<QComboBox*>(W(d, kList1));
        // Emits the signal Qt sends when a person picks an entry, without opening the list. It
        // also leaves the selection at 0, where the key presses further down start.
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 0));
        EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(kList1))->GetCurSel(), 0);
        EXPECT_EQ(dlg.combo_changes, 1);
        // The drop-down list opened by a click and an item clicked in it.
        auto* drop = qobject_cast<QComboBox*>(W(d, kList1));
        QTest::mouseClick(drop, Qt::LeftButton);
        EXPECT_TRUE(drop->view()->isVisible());
        EXPECT_TRUE(static_cast<CComboBox*>(d->GetDlgItem(kList1))->GetDroppedState());
        // In the open list the keys are the list's own (a click right after it opened would be
        // the end of the opening press).
        QAbstractItemView* items = drop->view();
        // Three steps down from index 0 reach index 3, the last of the four entries, and Return
        // takes it.
        for (int i = 0; i < 3; ++i) QTest::keyClick(items, Qt::Key_Down);
        QTest::keyClick(items, Qt::Key_Return);
        fw::qt::Sync();
        EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(kList1))->GetCurSel(), 3);
        EXPECT_FALSE(static_cast<CComboBox*>(d->GetDlgItem(kList1))->GetDroppedState());
        EXPECT_EQ(dlg.combo_changes, 2);
        // A tab clicked.
        auto* tab = W(d, kTab)->findChild<QTabBar*>();
        ASSERT_TRUE(tab);
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->tabRect(1).center());
        EXPECT_EQ(static_cast<CTabCtrl*>(d->GetDlgItem(kTab))->GetCurSel(), 1);
        EXPECT_EQ(dlg.tab_changes, 1);
        // The up arrow of the up-down control counts the buddy up.
        QWidget* spin = W(d, kSpin);
        // Two pixels from the top is within the up arrow. The position goes from 1500 to 1501 and
        // the buddy's text follows.
        QTest::mousePress(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
        QTest::mouseRelease(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
        EXPECT_EQ(d->GetDlgItemText(kSpinEdit), "1501");
        fw::qt::Sync();
        Shot(d, "controls-after-input");
        // A button's access key clicks it.
        const int before = dlg.run_clicks;
        // The key goes to the edit that is in use, not to the button: Alt+R must find the button
        // through the access key in its caption, and must not be typed as text.
        QTest::keyClick(name, Qt::Key_R, Qt::AltModifier);
        // The button shows itself pressed for a moment (Qt's own short delay), then clicks.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.run_clicks == before + 1; }, 60000));
        // Escape is the dialog's Cancel.
        QTest::keyClick(name, Qt::Key_Escape);
      });
  EXPECT_EQ(r, IDCANCEL);
}

TEST_F(EveryControl, AScrollBarReportsThePersonsScrollingAndNotTheProgramsPositioning) {
  ControlsDialog dlg;
  RunModal([&] { return dlg.DoModal(); },
           [&](CWnd* d) {
             auto* bar = static_cast<CScrollBar*>(d->GetDlgItem(kHBar));
             // A position that differs from the initial 30, so that the widget's value shows the
             // program's change arrived.
             bar->SetScrollPos(55);
             fw::qt::Sync();
             auto* widget = qobject_cast<QScrollBar*>(W(d, kHBar));
             ASSERT_TRUE(widget);
             EXPECT_EQ(widget->value(), 55);
             EXPECT_TRUE(dlg.scrolls.empty()) << "positioned by the program";
             // A click right of the thumb pages on once and ends; the owner's new position is only shown.
             QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() - 25, widget->height() / 2));
             fw::qt::Sync();
             ASSERT_FALSE(dlg.scrolls.empty());
             EXPECT_EQ(dlg.scrolls[0].first, static_cast<UINT>(SB_PAGEDOWN));
             // A second page step, or a report caused by the owner's own SetScrollPos, would fail
             // here.
             for (std::size_t i = 1; i < dlg.scrolls.size(); ++i)
               EXPECT_EQ(dlg.scrolls[i].first, static_cast<UINT>(SB_ENDSCROLL)) << i;
             // If the bar pages by its page size, Qt goes from 55 to 75 and the owner sets 70. The
             // widget must end where the model stands, not where Qt had put it.
             EXPECT_EQ(widget->value(), bar->GetScrollPos());
             static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
           });
}

TEST_F(EveryControl, TabAndEnterGoThroughTheDialogManager) {
  ControlsDialog dlg;
  const int r = RunModal([&] { return dlg.DoModal(); },
                         [&](CWnd* d) {
                           EXPECT_EQ(CWnd::GetFocus(), d->GetDlgItem(kName));
                           QWidget* focus = QApplication::focusWidget();
                           ASSERT_TRUE(focus);
                           EXPECT_EQ(focus, W(d, kName));
                           // The next tab stop is kMemo; the label between the two edits has no
                           // tab stop and is passed over.
                           QTest::keyClick(focus, Qt::Key_Tab);
                           EXPECT_EQ(CWnd::GetFocus(), d->GetDlgItem(kMemo));
                           fw::qt::Sync();
                           EXPECT_EQ(QApplication::focusWidget(), W(d, kMemo));
                           // Qt delivers Shift+Tab as a key of its own, Key_Backtab, so this is
                           // what a real press looks like.
                           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                           EXPECT_EQ(CWnd::GetFocus(), d->GetDlgItem(kName));
                           // Enter is tried from kName because kMemo has the kEditWantReturn style
                           // and would take the key as a new line. From a single-line edit it
                           // presses the default button, which is OK.
                           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                         });
  EXPECT_EQ(r, IDOK);
}

}  // namespace
}  // namespace fwqt_test
