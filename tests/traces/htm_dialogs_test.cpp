// The historical view's colour page, comment dialog and parameter-information
// dialog.
#include "platform/fw/ctrl_listview.h"
#include "platform/fw/input.h"
#include "tests/traces/htm_view_fixture.h"
#include "trace/trace_line_color_dlg.h"
#include "uikit/uie_settings.h"

namespace {

namespace g = ocx::graph;
namespace input = fw::input;

// Fixture for driving the view's dialogs without a user. A test first registers what the next
// modal dialog is to do, then clicks the button that opens it; the click runs the handler and
// returns once the dialog has ended. Results are then read in up to three places: the graph's
// properties, the global gHtmTrace and the stored settings.
class HtmDialogs : public HtmViewTest {
 protected:
  // Yields nullptr when the view cannot be opened, so a test has to assert on the result before
  // using it. The trace has 3 analogue channels, 2 digital ones and 500 samples.
  CHtmView* OpenWithTrace() {
    CHtmView* v = Open();
    if (!v) return nullptr;
    MakeTrace(gHtmTrace, false, 3, 2, 500);
    // MakeTrace fills the global trace behind the view's back; this update makes the view take it
    // up.
    v->OnUpdate(nullptr, 0, nullptr);
    // The colour page in front, as a click on its tab shows it.
    v->m_wndTab.SetCurSel(5);
    // Setting a tab control's selection from code sends no TCN_SELCHANGE, so the notification is
    // built here and handed to the view directly.
    fw::NMHDR h{v->m_wndTab.m_hWnd, static_cast<fw::UINT_PTR>(mqd9::IDC_HTM_TAB), fw::TCN_SELCHANGE};
    fw::LRESULT result = 0;
    v->OnNotify(mqd9::IDC_HTM_TAB, reinterpret_cast<fw::LPARAM>(&h), &result);
    return v;
  }
  // A key that was never written reads as an empty string, which the tests use to prove that an
  // edit left the other keys alone.
  static std::string Ini(const char* key) { return srvUieIniStringGet("HstColor", key); }
  // Colours come back as signed 32-bit numbers in COLORREF order, with red in the lowest byte:
  // 0x0000FF is red and 0x00FF00 green.
  static std::int32_t Prop(CHtmView* v, fw::DISPID id) { return v->GGet(id).ToLong(); }
  // The line-style dialog's next answer: OK with kind, width and colour, or Cancel.
  void ChooseLine(int kind, int width, fw::COLORREF colour) {
    // The arguments are captured by value because the handler runs only at a later click, after
    // ChooseLine has returned.
    Backend().OnModal(mqd9::IDD_TRACE_LINE_STYLE, [=](fw::CWnd& dlg) {
      auto& d = static_cast<CTraceLineColorDlg&>(dlg);
      d.m_Color = colour;
      input::SelectItem(dlg.GetDlgItem(mqd9::IDC_LINE_STYLE_KIND), kind);
      // The width is chosen for kind 0 only; with another kind the width argument has no effect.
      // The list counts from zero, so a width of 4 selects item 3.
      if (kind == 0) input::SelectItem(dlg.GetDlgItem(mqd9::IDC_LINE_STYLE_WIDTH), width - 1);
      input::Click(&dlg, fw::IDOK);
    });
  }
  void CancelLine() {
    Backend().OnModal(mqd9::IDD_TRACE_LINE_STYLE, [](fw::CWnd& dlg) { input::Click(&dlg, fw::IDCANCEL); });
  }
};

// ---- The colour page ------------------------------------------------------------------------------

TEST_F(HtmDialogs, TheColourPageEditsEachLineAndTheBackgroundIntoTheGraphAndTheSettings) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  CHtmColor& page = *v->m_pColour;
  auto* channels = dynamic_cast<fw::CComboBox*>(page.GetDlgItem(mqd9::IDC_HTM_COLOUR_CHANNEL));
  ASSERT_NE(channels, nullptr);
  // The list offers all ten rows although the trace holds only five channels, so the colour of a
  // row can be edited before it is in use.
  ASSERT_EQ(channels->GetCount(), 10);
  EXPECT_EQ(channels->GetLBText(9), "CH10");
  EXPECT_EQ(channels->GetCurSel(), 0);
  EXPECT_TRUE(page.IsDlgButtonChecked(mqd9::IDC_HTM_COLOUR_Y_GRID));
  EXPECT_FALSE(page.IsDlgButtonChecked(mqd9::IDC_HTM_COLOUR_X_GRID));
  EXPECT_TRUE(page.IsDlgButtonChecked(mqd9::IDC_HTM_COLOUR_CURSOR_A));
  // The first run shows the dark palette.
  EXPECT_EQ(Prop(v, g::kBackColor), 0);
  EXPECT_EQ(Prop(v, g::kLineColor[0]), 0x00FF00);

  // CH3 solid and 4 wide; a broken kind comes back 1 wide from the dialog and is stored so.
  input::SelectItem(channels, 2);
  // Item 2 of the list is CH3: its settings sit at index 2 in the graph and the colour table, but
  // under keys starting with "Ch3" in the settings.
  ChooseLine(0, 4, 0x123456);
  input::Click(&page, mqd9::IDC_HTM_COLOUR_CHANNEL_LINE);
  EXPECT_EQ(Prop(v, g::kLineThickness[2]), 4);
  EXPECT_EQ(Prop(v, g::kLineColor[2]), 0x123456);
  EXPECT_EQ(Ini("Ch3_Thickness"), "4");
  // Colours are stored as decimal text, so 0x123456 is written as "1193046".
  EXPECT_EQ(Ini("Ch3_Color"), std::to_string(0x123456));
  EXPECT_EQ(Ini("Ch1_Color"), "") << "only the edited channel is written";
  ChooseLine(3, 4, 0x123456);
  input::Click(&page, mqd9::IDC_HTM_COLOUR_CHANNEL_LINE);
  EXPECT_EQ(gHtmTrace.colours.channel[2].kind, 3);
  EXPECT_EQ(gHtmTrace.colours.channel[2].thickness, 1);
  EXPECT_EQ(Ini("Ch3_Kind"), "3");
  EXPECT_EQ(Ini("Ch3_Thickness"), "1");
  // Cancel changes nothing.
  CancelLine();
  input::Click(&page, mqd9::IDC_HTM_COLOUR_CHANNEL_LINE);
  EXPECT_EQ(gHtmTrace.colours.channel[2].kind, 3);
  EXPECT_EQ(Prop(v, g::kLineColor[2]), 0x123456);

  // "横線" is the Y grid, "縦線" the X grid.
  ChooseLine(1, 1, 0x010203);
  // The Y grid button is the one checked when the page opens, so this click edits Y without
  // choosing it first. The empty X key below shows that the two grids are stored apart.
  input::Click(&page, mqd9::IDC_HTM_COLOUR_GRID_LINE);
  EXPECT_EQ(Prop(v, g::kGridKindY), 1);
  EXPECT_EQ(Ini("Y_Grid_Kind"), "1");
  EXPECT_EQ(Ini("X_Grid_Kind"), "");
  input::Click(&page, mqd9::IDC_HTM_COLOUR_X_GRID);
  ChooseLine(2, 1, 0x040506);
  input::Click(&page, mqd9::IDC_HTM_COLOUR_GRID_LINE);
  EXPECT_EQ(Prop(v, g::kGridKindX), 2);
  EXPECT_EQ(Prop(v, g::kGridColorX), 0x040506);
  EXPECT_EQ(Ini("X_Grid_Color"), std::to_string(0x040506));

  // Cursor A, then cursor B.
  ChooseLine(0, 2, 0x0000FF);
  input::Click(&page, mqd9::IDC_HTM_COLOUR_CURSOR_LINE);
  EXPECT_EQ(Prop(v, g::kVCursorColorA), 0x0000FF);
  EXPECT_EQ(Ini("Cur_ThicknessA"), "2");
  input::Click(&page, mqd9::IDC_HTM_COLOUR_CURSOR_B);
  ChooseLine(0, 3, 0x00FF00);
  input::Click(&page, mqd9::IDC_HTM_COLOUR_CURSOR_LINE);
  EXPECT_EQ(Prop(v, g::kVCursorThicknessB), 3);
  EXPECT_EQ(Ini("Cur_ColorB"), std::to_string(0x00FF00));
  // Cursor A is read again after the edit of B, to show that the choice of cursor decides which
  // one the line button changes.
  EXPECT_EQ(Prop(v, g::kVCursorColorA), 0x0000FF);

  // The background: the colour dialog opens on the current colour.
  Backend().OnChooseColor([](fw::COLORREF& c) {
    EXPECT_EQ(c, 0u);
    c = 0x202020;
    return true;
  });
  input::Click(&page, mqd9::IDC_HTM_COLOUR_BACK);
  EXPECT_EQ(Prop(v, g::kBackColor), 0x202020);
  EXPECT_EQ(Ini("BackColor"), std::to_string(0x202020));
  // The handler changes the colour and still returns false, as a cancelled dialog may: the page
  // has to go by the return value and not by the colour left behind.
  Backend().OnChooseColor([](fw::COLORREF& c) {
    c = 0x999999;
    return false;
  });
  input::Click(&page, mqd9::IDC_HTM_COLOUR_BACK);
  EXPECT_EQ(Prop(v, g::kBackColor), 0x202020) << "cancelled";

  // A new view reads the table back.
  Backend().ClearBoxes();
  // The table is reset first, so the values expected below can come only from the settings that
  // ApplyColours reads. Without the reset the old contents would pass the test.
  gHtmTrace.colours = STraceColours{};
  v->ApplyColours();
  EXPECT_EQ(gHtmTrace.colours.channel[2].color, 0x123456u);
  EXPECT_EQ(gHtmTrace.colours.back, 0x202020u);
}

// CH1 is first given a width of 5, so one key exists while the others are absent. After No that
// must still be so; after Yes every row holds the light palette, and CH1's width is back at 1.
TEST_F(HtmDialogs, TheDefaultButtonAsksAndOnYesWritesTheLightPalette) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  CHtmColor& page = *v->m_pColour;
  ChooseLine(0, 5, 0x111111);
  input::Click(&page, mqd9::IDC_HTM_COLOUR_CHANNEL_LINE);
  // A copy, not a reference: the table itself may change at the click, and the comparison needs
  // the state before it.
  const STraceColours before = gHtmTrace.colours;
  Backend().ClearBoxes();
  // The answer has to be queued before the click, since the message box is shown and answered
  // inside it.
  Backend().AnswerNextBox(fw::IDNO);
  input::Click(&page, mqd9::IDC_HTM_COLOUR_DEFAULT);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, Text(mqd9::IDS_FFT_COLOUR_RESET_ASK));
  EXPECT_EQ(Backend().Boxes()[0].caption, Text(mqd9::IDS_FFT_COLOUR_CAPTION));
  // The mask 0xF0 keeps only the icon bits of the message box type, so the choice of buttons does
  // not matter to this check.
  EXPECT_EQ(Backend().Boxes()[0].type & 0xF0, static_cast<fw::UINT>(fw::MB_ICONQUESTION));
  EXPECT_EQ(gHtmTrace.colours.channel[0].color, before.channel[0].color);
  EXPECT_EQ(Ini("BackColor"), "") << "No leaves every key";
  EXPECT_EQ(Ini("Cur_KindB"), "");
  EXPECT_EQ(Ini("Ch1_Thickness"), "5");

  Backend().AnswerNextBox(fw::IDYES);
  input::Click(&page, mqd9::IDC_HTM_COLOUR_DEFAULT);
  const STraceColours& d = TraceDefaultButtonColours();
  EXPECT_EQ(Prop(v, g::kBackColor), 0xFFFFFF);
  EXPECT_EQ(Ini("BackColor"), std::to_string(0xFFFFFF));
  // Rows count from 0 and keys from 1: ch 0 is compared with "Ch1_Color". Each row is checked both
  // in the graph and in the settings, as the button has to write the two together.
  for (int ch = 0; ch < kTraceChannelRows; ++ch) {
    const std::string n = "Ch" + std::to_string(ch + 1);
    const auto colour = static_cast<std::int32_t>(d.channel[ch].color);
    EXPECT_EQ(Prop(v, g::kLineColor[static_cast<std::size_t>(ch)]), colour) << n;
    EXPECT_EQ(Ini((n + "_Color").c_str()), std::to_string(d.channel[ch].color)) << n;
    EXPECT_EQ(Ini((n + "_Thickness").c_str()), "1") << n;
  }
  EXPECT_EQ(Prop(v, g::kLineColor[0]), 0x0000FF);
  EXPECT_EQ(Ini("X_Grid_Kind"), "2");
  EXPECT_EQ(Ini("Y_Grid_Kind"), "2");
  EXPECT_EQ(Prop(v, g::kVCursorColorA), 0x8080FF);
  EXPECT_EQ(Ini("Cur_KindB"), "2");
  EXPECT_EQ(Prop(v, g::kVCursorKindB), 2);
}

// ---- The comment ----------------------------------------------------------------------------------

TEST_F(HtmDialogs, TheCommentIsEditedAndAnEditMakesClosingAsk) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  gHtmTrace.comment = "first";
  // completedRead serves as the mark for unsaved data here: a changed comment raises it to 1, and
  // a successful save puts it back to 0.
  gHtmTrace.completedRead = 0;
  // Cancel keeps the comment.
  Backend().OnModal(mqd9::IDD_HTM_COMMENT, [this](fw::CWnd& dlg) {
    EXPECT_EQ(dlg.GetWindowText(), "コメント入力表示");
    EXPECT_EQ(dlg.GetDlgItemText(mqd9::IDC_HTM_COMMENT_EDIT), "first");
    dlg.SetDlgItemText(mqd9::IDC_HTM_COMMENT_EDIT, "changed");
    input::Click(&dlg, fw::IDCANCEL);
  });
  input::Click(v, mqd9::IDC_HTM_COMMENT);
  EXPECT_EQ(Backend().ModalCount(), 1);
  EXPECT_EQ(gHtmTrace.comment, "first");
  EXPECT_EQ(gHtmTrace.completedRead, 0);
  // OK unchanged: nothing to save.
  Backend().OnModal(mqd9::IDD_HTM_COMMENT, [](fw::CWnd& dlg) { input::Click(&dlg, fw::IDOK); });
  // OK alone does not count as an edit. The text is the same as before, so the mark stays 0 and
  // closing would not ask.
  input::Click(v, mqd9::IDC_HTM_COMMENT);
  EXPECT_EQ(gHtmTrace.completedRead, 0);
  // An edit: the comment, and closing the window asks to save.
  Backend().OnModal(mqd9::IDD_HTM_COMMENT, [](fw::CWnd& dlg) {
    dlg.SetDlgItemText(mqd9::IDC_HTM_COMMENT_EDIT, "line 1\r\nline 2");
    input::Click(&dlg, fw::IDOK);
  });
  input::Click(v, mqd9::IDC_HTM_COMMENT);
  EXPECT_EQ(gHtmTrace.comment, "line 1\r\nline 2");
  EXPECT_EQ(gHtmTrace.completedRead, 1);
  Backend().ClearBoxes();
  // Cancel at the save question makes SaveModified return false, which keeps the window open. The
  // single box shows that the question was asked once.
  Backend().AnswerNextBox(fw::IDCANCEL);
  EXPECT_FALSE(container_->SaveModified());
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  // Emptied: stored as nothing, and saved with its length 0.
  Backend().OnModal(mqd9::IDD_HTM_COMMENT, [](fw::CWnd& dlg) {
    dlg.SetDlgItemText(mqd9::IDC_HTM_COMMENT_EDIT, "");
    input::Click(&dlg, fw::IDOK);
  });
  input::Click(v, mqd9::IDC_HTM_COMMENT);
  EXPECT_EQ(gHtmTrace.comment, "");
  ASSERT_TRUE(v->GetHtmDoc()->OnSaveDocument(Path("c.V9H").c_str()));
  const std::string bytes = ReadAll("c.V9H");
  // Needed before the substr below: with fewer than 4 bytes, size() - 4 would wrap round to a huge
  // offset.
  ASSERT_GE(bytes.size(), 4u);
  // The comment comes last in the file, after its 4-byte length. With an empty comment the length
  // is 0 and no characters follow, so the file ends in four zero bytes.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
  EXPECT_EQ(gHtmTrace.completedRead, 0);
}

TEST_F(HtmDialogs, TheCommentHoldsAtMost65535CharactersAndFollowsTheDialogsSize) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  // One character short of the limit: of the typed "yz" the y fills place 65535 and the z is
  // refused.
  gHtmTrace.comment = std::string(65534, 'x');
  Backend().OnModal(mqd9::IDD_HTM_COMMENT, [](fw::CWnd& dlg) {
    fw::CWnd* edit = dlg.GetDlgItem(mqd9::IDC_HTM_COMMENT_EDIT);
    input::SetFocus(edit);
    // An empty selection at the end places the caret there, so that typing adds to the text and
    // does not replace it. Type names no window, hence the focus call before it.
    edit->SendMessage(fw::EM_SETSEL, 65534, 65534);
    input::Type("yz");
    input::Click(&dlg, fw::IDOK);
  });
  input::Click(v, mqd9::IDC_HTM_COMMENT);
  EXPECT_EQ(gHtmTrace.comment.size(), 65535u) << "the 65535th character is taken, no further one";
  EXPECT_EQ(gHtmTrace.comment.back(), 'y');
  // A longer comment from a file is shown and taken as far as the edit holds it.
  gHtmTrace.comment = std::string(70000, 'y');
  Backend().OnModal(mqd9::IDD_HTM_COMMENT, [](fw::CWnd& dlg) {
    EXPECT_EQ(dlg.GetDlgItemText(mqd9::IDC_HTM_COMMENT_EDIT).size(), 65535u);
    input::Click(&dlg, fw::IDOK);
  });
  input::Click(v, mqd9::IDC_HTM_COMMENT);
  EXPECT_EQ(gHtmTrace.comment.size(), 65535u);
  // Cancel in the bottom right corner, OK 10 pixels left of it, the edit above them, after a resize too.
  Backend().OnModal(mqd9::IDD_HTM_COMMENT, [](fw::CWnd& dlg) {
    // The size {0, 0} stands for the dialog as it opens: with cx at 0 the resize is skipped, and
    // the same checks then run again at 600 by 400.
    for (const fw::CSize size : {fw::CSize{0, 0}, fw::CSize{600, 400}}) {
      if (size.cx) input::Resize(&dlg, size.cx, size.cy);
      fw::CRect client;
      dlg.GetClientRect(&client);
      fw::CRect edit = dlg.GetDlgItem(mqd9::IDC_HTM_COMMENT_EDIT)->GetWindowRect();
      fw::CRect ok = dlg.GetDlgItem(fw::IDOK)->GetWindowRect();
      fw::CRect cancel = dlg.GetDlgItem(fw::IDCANCEL)->GetWindowRect();
      // GetWindowRect gives screen coordinates, while the expected positions are relative to the
      // dialog's client area.
      dlg.ScreenToClient(&edit);
      dlg.ScreenToClient(&ok);
      dlg.ScreenToClient(&cancel);
      EXPECT_EQ(cancel.right, client.right);
      EXPECT_EQ(cancel.bottom, client.bottom);
      EXPECT_EQ(ok.right, cancel.left - 10);
      EXPECT_EQ(ok.top, cancel.top);
      EXPECT_EQ(ok.Height(), cancel.Height());
      EXPECT_EQ(edit.left, 0);
      EXPECT_EQ(edit.top, 0);
      EXPECT_EQ(edit.right, client.right);
      EXPECT_EQ(edit.bottom, cancel.top);
    }
    input::Click(&dlg, fw::IDCANCEL);
  });
  input::Click(v, mqd9::IDC_HTM_COMMENT);
}

// ---- The parameter settings -----------------------------------------------------------------------

TEST_F(HtmDialogs, TheParameterPageListsTheStoredEntriesByTheScpRule) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  struct Lists {
    std::vector<std::string> left, right;
  };
  // Opens the dialog afresh on each call and returns the rows it showed as "number|name|value".
  // The handler may hold got by reference because the click below does not return until the dialog
  // is closed.
  auto show = [this, v] {
    Lists got;
    Backend().OnModal(mqd9::IDD_HTM_PARAM_INFO, [&got](fw::CWnd& dlg) {
      auto& d = static_cast<CHtmParamInfo&>(dlg);
      EXPECT_EQ(d.m_lstLeft.GetColumnCount(), 3);
      EXPECT_EQ(d.m_lstRight.GetColumnText(0), "PA1");
      EXPECT_EQ(d.m_lstRight.GetColumnWidth(1), 180);
      for (auto [list, rows] : {std::pair{&d.m_lstLeft, &got.left}, std::pair{&d.m_lstRight, &got.right}})
        for (int r = 0; r < list->GetItemCount(); ++r)
          rows->push_back(list->GetItemText(r, 0) + "|" + list->GetItemText(r, 1) + "|" + list->GetItemText(r, 2));
      input::Click(&dlg, fw::IDOK);
    });
    input::Click(v, mqd9::IDC_HTM_PARAM_INFO);
    return got;
  };
  // Before any trace: nothing.
  ASSERT_EQ(gHtmTrace.paramEntries, nullptr);
  Lists got = show();
  EXPECT_TRUE(got.left.empty());
  EXPECT_TRUE(got.right.empty());
  EXPECT_TRUE(Backend().Problems().empty()) << "the close button ends the dialog";

  TRACE_PARAM_ENTRY entries[kTraceParamEntries] = {};
  auto set = [&entries](int i, int show_flag, int number, const char* name, const char* value) {
    entries[i].show = show_flag;
    entries[i].number = number;
    // strncpy pads a short text with zeros but adds no terminator to one that fills the field, so
    // readers of an entry must stop at the field's size.
    std::strncpy(entries[i].name, name, sizeof entries[i].name);
    std::strncpy(entries[i].value, value, sizeof entries[i].value);
  };
  set(0, 1, 1, "Gain", "100");
  set(1, 0, 2, "Hidden", "7");
  set(49, 1, 50, "Last left", "5");
  set(50, 1, 51, "First right", "0.5");
  set(98, 0, 99, "Hidden right", "9");
  set(97, 1, 0, "Cleared", "");
  std::memset(entries[60].value, 'Z', sizeof entries[60].value);  // a value filling its field
  entries[60].show = 1;
  entries[60].number = 61;
  gHtmTrace.ShowParams(entries);
  got = show();
  // The index decides the list, not the number: entries 0 to 49 go left and those from 50 on go
  // right, in index order. Numbers are padded to three places. Entry 97 has number 0 but its show
  // flag is set, so it is listed as "  0".
  EXPECT_EQ(got.left, (std::vector<std::string>{"  1|Gain|100", " 50|Last left|5"}));
  EXPECT_EQ(got.right, (std::vector<std::string>{" 51|First right|0.5", " 61||ZZZZZZZZZZZZZZ", "  0|Cleared|"}));
  // With Scp every numbered entry, never a cleared one without its show flag.
  srvUieIniIntSet("Motiq", "Scp", 1);
  got = show();
  EXPECT_EQ(got.left, (std::vector<std::string>{"  1|Gain|100", "  2|Hidden|7", " 50|Last left|5"}));
  // The four are entries 50, 60, 97 and 98. Entry 98 joins through its number alone; the untouched
  // entries have neither number nor flag and stay out even with Scp on.
  EXPECT_EQ(got.right.size(), 4u);
  EXPECT_EQ(got.right.back(), " 99|Hidden right|9");
  // After the entries are cleared (a reference was loaded) the lists are empty.
  CHtmParamInfo::ClearEntries();
  got = show();
  EXPECT_TRUE(got.left.empty());
  EXPECT_TRUE(got.right.empty());
  srvUieIniIntSet("Motiq", "Scp", 0);
}

TEST_F(HtmDialogs, TheParameterPageSharesItsWidthBetweenTheTwoLists) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  Backend().OnModal(mqd9::IDD_HTM_PARAM_INFO, [](fw::CWnd& dlg) {
    for (const fw::CSize size : {fw::CSize{0, 0}, fw::CSize{900, 500}}) {
      if (size.cx) input::Resize(&dlg, size.cx, size.cy);
      fw::CRect client;
      dlg.GetClientRect(&client);
      const int w = client.Width(), h = client.Height();
      auto at = [&dlg](int id) {
        fw::CRect r = dlg.GetDlgItem(id)->GetWindowRect();
        dlg.ScreenToClient(&r);
        return r;
      };
      // The half is rounded down and the right side is measured from twice that half. At a width
      // of 901 the half is 450 and the right group ends at 895, not 896.
      const int half = w / 2;
      EXPECT_EQ(at(mqd9::IDC_HTM_INFO_LEFT_GROUP), fw::CRect(5, 5, half - 5, h - 30));
      EXPECT_EQ(at(mqd9::IDC_HTM_INFO_RIGHT_GROUP), fw::CRect(half + 5, 5, 2 * half - 5, h - 30));
      // Each list lies inside its group: 5 pixels in from the sides and the bottom, and 15 below
      // the top.
      EXPECT_EQ(at(mqd9::IDC_HTM_INFO_LEFT_LIST), fw::CRect(10, 20, half - 10, h - 35));
      EXPECT_EQ(at(mqd9::IDC_HTM_INFO_RIGHT_LIST), fw::CRect(half + 10, 20, 2 * half - 10, h - 35));
      const fw::CRect close = at(fw::IDOK);
      EXPECT_EQ(close.bottom, h - 5);
      // For a centred button left + right equals the width. Whole pixels can leave a difference of
      // 1 when the spare width is odd.
      EXPECT_LE(std::abs(close.left + close.right - w), 1) << "centred";
    }
    input::Click(&dlg, fw::IDOK);
  });
  input::Click(v, mqd9::IDC_HTM_PARAM_INFO);
}

}  // namespace
