// The parameter information of a trace on screen: every name shows whole.
#include <QFontMetrics>
#include <QStyle>
#include <QTreeWidget>

#include "platform/fw/qt/qt.h"
#include "tests/traces/trace_screens_fixture.h"
#include "traces/htm_pages.h"

namespace {

using ParamInfoScreens = TraceScreens;

// A name wider than the item column's own 180 pixels was cut with an ellipsis.
TEST_F(ParamInfoScreens, ALongParameterNameWasCutShortInItsColumn) {
  TRACE_PARAM_ENTRY entries[kTraceParamEntries]{};
  const char* names[] = {"速度フィードフォワードフィルタ時定数", "イージーチューニング:ストローク", "ゲイン"};
  for (int i = 0; i < 3; ++i) {
    // Each name is entered twice, at indexes i and i + 60, so "ゲイン" (i = 2) becomes numbers 3 and
    // 63; the other entries stay zero with show 0.
    for (int side : {0, 60}) {
      TRACE_PARAM_ENTRY& e = entries[i + side];
      e.show = 1;
      e.number = i + side + 1;
      std::snprintf(e.name, sizeof e.name, "%s", names[i]);
      std::snprintf(e.value, sizeof e.value, "%d", 100 * i);
    }
  }
  gHtmTrace.ShowParams(entries);
  CHtmParamInfo dlg(main_);
  int checked = 0;
  // Set before DoModal, which returns only once the dialog closes: the checks run while it is
  // open, and the click on OK at their end lets the test go on.
  fw::qt::SetModalObserver([&](fw::CWnd* d) {
    fw::qt::Sync();
    for (int id : {mqd9::IDC_HTM_INFO_LEFT_LIST, mqd9::IDC_HTM_INFO_RIGHT_LIST}) {
      auto* tree = static_cast<QTreeWidget*>(fw::qt::WidgetOf(d->GetDlgItem(id)));
      ASSERT_NE(tree, nullptr);
      // Qt insets item text by the focus margin plus one pixel on both sides; a margin of 2 adds 2
      // * (2 + 1) = 6 pixels to the text's width.
      const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
      const QFontMetrics fm(tree->font());
      for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QString name = tree->topLevelItem(row)->text(1);
        EXPECT_LE(fm.horizontalAdvance(name) + margins, tree->columnWidth(1)) << name.toStdString();
        ++checked;
      }
    }
    fw::input::Click(d, fw::IDOK);
  });
  dlg.DoModal();
  // The observer holds a reference to the local count, so it must not outlive this test.
  fw::qt::SetModalObserver(nullptr);
  // Three names at two offsets; without this count, empty lists would pass.
  EXPECT_EQ(checked, 6);
}

}  // namespace
