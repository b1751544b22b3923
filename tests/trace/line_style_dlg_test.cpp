// The line colour and style dialog from the language module's template: what
// it opens with for a record, the rule that broken kinds are thin, the colour
// choice, and what OK and Cancel leave in the caller's record.
#include <gtest/gtest.h>

#include <functional>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/support/test_paths.h"
#include "trace/trace_line_color_dlg.h"

namespace {

using namespace fw;
using namespace mqd9;

struct LineStyle : ::testing::Test {
  TestSession s;
  win::ModuleHandle module = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
  LineStyle() { AfxSetResourceHandle(module); }
  ~LineStyle() override {
    AfxSetResourceHandle(0);
    win::FreeModule(module);
  }
  // Opens the dialog on `record`, lets `act` work it and returns DoModal's result.
  int Run(TRACE_LINE_STYLE* record, const std::function<void(CWnd&)>& act) {
    CTraceLineColorDlg dlg(nullptr, record);
    bool shown = false;
    s.backend().OnModal(IDD_TRACE_LINE_STYLE, [&](CWnd& d) {
      shown = true;
      act(d);
    });
    const int result = dlg.DoModal();
    EXPECT_TRUE(shown);
    return result;
  }
  static int Sel(CWnd& d, int id) { return static_cast<int>(d.SendDlgItemMessage(id, CB_GETCURSEL)); }
  static bool Enabled(CWnd& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled(); }
};

TEST_F(LineStyle, TheTemplateCarriesItsTextsAndLists) {
  ASSERT_TRUE(module);
  TRACE_LINE_STYLE r{0x123456, 0, 2};
  Run(&r, [&](CWnd& d) {
    EXPECT_EQ(d.GetWindowText(), "線の設定");
    EXPECT_EQ(d.GetDlgItemText(IDC_LINE_STYLE_WIDTH_LABEL), "太さ(&T)");
    EXPECT_EQ(d.SendDlgItemMessage(IDC_LINE_STYLE_KIND, CB_GETCOUNT), 5);
    EXPECT_EQ(d.SendDlgItemMessage(IDC_LINE_STYLE_WIDTH, CB_GETCOUNT), 6);
    auto& dlg = static_cast<CTraceLineColorDlg&>(d);
    EXPECT_EQ(dlg.m_btnColor.m_Color, 0x123456u);
    // Items one character height of the dialog font and 2 pixels high.
    LOGFONT lf;
    ASSERT_TRUE(d.GetFont() && d.GetFont()->GetLogFont(&lf));
    EXPECT_EQ(d.SendDlgItemMessage(IDC_LINE_STYLE_KIND, CB_GETITEMHEIGHT, 0), 2 - lf.lfHeight);
    input::Click(&d, IDCANCEL);
  });
}

// What the dialog opens with for a record, and what OK returns untouched.
TEST_F(LineStyle, OpeningClampsTheWidthAndHoldsBrokenKindsThin) {
  const struct {
    std::int32_t kind, thickness;
    int kind_sel, width_sel;
    bool width_enabled;
    std::int32_t ok_kind, ok_thickness;
  } cases[] = {
      {3, 5, 3, 0, false, 3, 1},  // broken: width 1, the list disabled
      {0, 9, 0, 5, true, 0, 6},   // above 6: 6
      {0, 0, 0, 0, true, 0, 1},   // 0 or below: 1
      {0, 4, 0, 3, true, 0, 4},
      {7, 3, 0, 0, false, 0, 1},  // past the table: solid shown, thin, OK gives kind 0
      {-2, 2, 0, 1, true, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " thickness " << c.thickness);
    TRACE_LINE_STYLE r{0xFF, c.kind, c.thickness};
    const int result = Run(&r, [&](CWnd& d) {
      EXPECT_EQ(Sel(d, IDC_LINE_STYLE_KIND), c.kind_sel);
      EXPECT_EQ(Sel(d, IDC_LINE_STYLE_WIDTH), c.width_sel);
      EXPECT_EQ(Enabled(d, IDC_LINE_STYLE_WIDTH), c.width_enabled);
      EXPECT_EQ(Enabled(d, IDC_LINE_STYLE_WIDTH_LABEL), c.width_enabled);
      input::Click(&d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(r.kind, c.ok_kind);
    EXPECT_EQ(r.thickness, c.ok_thickness);
    EXPECT_EQ(r.colour, 0xFF);
  }
}

TEST_F(LineStyle, ABrokenKindHoldsTheWidthAtOneUntilSolidComesBack) {
  TRACE_LINE_STYLE r{0, 0, 4};
  Run(&r, [&](CWnd& d) {
    input::SelectItem(d.GetDlgItem(IDC_LINE_STYLE_KIND), 2);
    EXPECT_EQ(Sel(d, IDC_LINE_STYLE_WIDTH), 0);
    EXPECT_FALSE(Enabled(d, IDC_LINE_STYLE_WIDTH));
    // A program's choice of a wider width is taken back while the kind is broken.
    d.SendDlgItemMessage(IDC_LINE_STYLE_WIDTH, CB_SETCURSEL, 4);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LINE_STYLE_WIDTH, CBN_SELCHANGE),
                  static_cast<LPARAM>(d.GetDlgItem(IDC_LINE_STYLE_WIDTH)->m_hWnd));
    EXPECT_EQ(Sel(d, IDC_LINE_STYLE_WIDTH), 0);
    input::SelectItem(d.GetDlgItem(IDC_LINE_STYLE_KIND), 0);
    EXPECT_TRUE(Enabled(d, IDC_LINE_STYLE_WIDTH));
    EXPECT_TRUE(Enabled(d, IDC_LINE_STYLE_WIDTH_LABEL));
    EXPECT_EQ(Sel(d, IDC_LINE_STYLE_WIDTH), 0);
    input::SelectItem(d.GetDlgItem(IDC_LINE_STYLE_WIDTH), 2);
    input::Click(&d, IDOK);
  });
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.thickness, 3);
}

TEST_F(LineStyle, TheColourChoiceReachesTheRecordOnOkOnly) {
  s.backend().OnChooseColor([](COLORREF& c) {
    EXPECT_EQ(c, 0x00FF00u);  // starts at the working colour
    c = 0x0000FF;
    return true;
  });
  TRACE_LINE_STYLE r{0x00FF00, 1, 1};
  Run(&r, [&](CWnd& d) {
    input::Click(&d, IDC_LINE_STYLE_COLOR);
    EXPECT_EQ(static_cast<CTraceLineColorDlg&>(d).m_btnColor.m_Color, 0x0000FFu);
    input::Click(&d, IDCANCEL);
  });
  EXPECT_EQ(r.colour, 0x00FF00);
  EXPECT_EQ(r.kind, 1);
  // Without a record the dialog still works and keeps its values.
  s.backend().OnChooseColor([](COLORREF& c) {
    c = 0x0000FF;
    return true;
  });
  CTraceLineColorDlg dlg(nullptr, nullptr);
  s.backend().OnModal(IDD_TRACE_LINE_STYLE, [](CWnd& d) {
    input::Click(&d, IDC_LINE_STYLE_COLOR);
    input::Click(&d, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_Color, 0x0000FFu);
  EXPECT_EQ(dlg.m_nThickness, 1);
}

}  // namespace
