// The object monitor's window against the emulated amplifier: the read when
// it opens, selection, groups folding, edits and their range, the write, the
// refusals, the table's faults and the CSV.
#include <fstream>
#include <sstream>

#include "emulator/objects.h"
#include "link/texts/status_texts.h"
#include "tests/monitor/omn_fixture.h"
#include "uikit/uie_settings.h"

namespace {

using ObjMonView = ObjMonTest;

std::int64_t OmnEmuValue(std::uint16_t index, std::uint8_t sub) {
  std::int64_t v = 0;
  emu::InProcessAmplifier().UpdateState([&](emu::AmpState& s) { v = emu::ObjectValue(s.objects.at(emu::ObjectKey(index, sub))); });
  return v;
}

TEST_F(ObjMonView, OpeningReadsEveryObjectAndShowsTheTree) {
  CObjectMonitorView* v = Open();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(WindowOpen());
  EXPECT_EQ(progress_runs_, 1);
  EXPECT_TRUE(comm_bit_seen_) << "the object monitor's bit while it holds the link";
  EXPECT_EQ(gwCommActivity, 0);
  EXPECT_TRUE(BoxTexts().empty());
  CEditableGrid& g = v->m_wndObjectGrid;
  ASSERT_EQ(g.GetRows(), static_cast<int>(doc_->m_Entries.size()) + 1);
  EXPECT_EQ(Cell(g, 0, 3), "名称");
  EXPECT_EQ(Cell(g, 0, 8), "属性");
  struct Shown {
    std::uint16_t index;
    std::uint8_t sub;
    const char* value;
    const char* initial;
    const char* range;
  } const shown[] = {
      {0x1000, 0x00, "0x00020192", "0x00020192", "-"},
      {0x1000, 0x08, "V9-AMP", "V9-A", "-"},
      {0x1000, 0x0A, "V1.20", "-", "-"},
      {0x2000, 0x01, "-", "-", "-"},           // NULL, not read
      {0x2000, 0x03, "-5", "0", "-100 - 100"},  // INT8 from a signed answer
      {0x2000, 0x04, "0x64", "0x64", "0x00 - 0xff"},
      {0x2000, 0x05, "-20", "0", "-100 - 100"},
      {0x2000, 0x06, "0x01f4", "0x01f4", "0x0000 - 0x2710"},
      {0x2000, 0x08, "123456", "0", "-2147483648 - 2147483647"},
      {0x2000, 0x0A, "0", "0", "-"},  // INT64: the value is not taken from the answer
      {0x2000, 0x0C, "#.#", "#.#", "-"},
      {0x6000, 0x64, "-1500", "0", "-"},
  };
  for (const Shown& s : shown) {
    SCOPED_TRACE(std::to_string(s.index) + "/" + std::to_string(s.sub));
    const int row = RowOf(s.index, s.sub);
    ASSERT_GT(row, 0);
    EXPECT_EQ(Cell(g, row, 6), s.value);
    EXPECT_EQ(Cell(g, row, 7), s.initial);
    EXPECT_EQ(Cell(g, row, 4), s.range);
    EXPECT_EQ(Cell(g, row, 1), "");
  }
  const int group = RowOf(0x2000, 0xFF);
  EXPECT_EQ(Cell(g, group, 0), "-");
  EXPECT_EQ(Cell(g, group, 1), "0x2000");
  EXPECT_EQ(Cell(g, group, 5), "アンプ設定");
  EXPECT_EQ(Cell(g, RowOf(0x2000, 0x05), 2), "0x05");
  // The edit grid shows the first entry, a group: nothing to edit.
  EXPECT_EQ(Cell(v->m_wndEditGrid, 1, 0), "");
  EXPECT_FALSE(v->GetDlgItem(mqd9::IDC_OBJMON_WRITE)->IsWindowEnabled());
}

// Column 0 of a group row folds the group once per press, and the state is stored at once.
TEST_F(ObjMonView, ColumnZeroOfAGroupTogglesItOncePerClick) {
  CObjectMonitorView* v = Open();
  ASSERT_NE(v, nullptr);
  CEditableGrid& g = v->m_wndObjectGrid;
  const int group = RowOf(0x2000, 0xFF), first = RowOf(0x2000, 0x01), last = RowOf(0x2000, 0x0C);
  const int next = RowOf(0x6000, 0xFF);
  ASSERT_GT(g.GetRowHeight(first), 0);
  Press(v, group, 0, false);
  EXPECT_EQ(Cell(g, group, 0), "+");
  EXPECT_EQ(g.GetRowHeight(first), 0);
  EXPECT_EQ(g.GetRowHeight(last), 0);
  EXPECT_GT(g.GetRowHeight(next), 0) << "the next group stays";
  EXPECT_GT(g.GetRowHeight(group), 0);
  EXPECT_EQ(srvUieIniIntGet(kObjMonExpandSection, "0x2000", 9), 0);
  // A further selection change in the same press does not toggle again.
  g.SetColSel(1);
  g.SetColSel(0);
  EXPECT_EQ(Cell(g, group, 0), "+");
  v->OnGridClick();
  // The next press does.
  Press(v, group, 0);
  EXPECT_EQ(Cell(g, group, 0), "-");
  EXPECT_GT(g.GetRowHeight(first), 0);
  EXPECT_EQ(srvUieIniIntGet(kObjMonExpandSection, "0x2000", 9), 1);
  // Another column of the group row selects it and folds nothing.
  Press(v, next, 4);
  EXPECT_EQ(Cell(g, next, 0), "-");
  EXPECT_EQ(v->selectedRow, next);
  // Reopened, a stored state holds.
  Press(v, next, 0);
  main_->MDIGetActive()->SendMessage(fw::WM_CLOSE);
  session_->Pump();
  EXPECT_FALSE(WindowOpen());
  CObjectMonitorView* again = Open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Cell(again->m_wndObjectGrid, next, 0), "+");
  EXPECT_EQ(again->m_wndObjectGrid.GetRowHeight(RowOf(0x6000, 0x41)), 0);
}

TEST_F(ObjMonView, EditsAreCheckedAgainstTheObjectsRange) {
  CObjectMonitorView* v = Open();
  ASSERT_NE(v, nullptr);
  struct Case {
    std::uint16_t index;
    std::uint8_t sub;
    const char* typed;
    bool valid;
    const char* shown;
  } const cases[] = {
      {0x2000, 0x07, "0", true, "0"},         // range 0..0 takes only 0
      {0x2000, 0x07, "1", false, "0"},
      {0x2000, 0x04, "-1", false, "0x64"},    // unsigned: no negative number
      {0x2000, 0x04, "255", true, "0xff"},
      {0x2000, 0x04, "256", false, "0xff"},  // the last valid value again
      {0x2000, 0x05, "0x10", true, "16"},     // INT16 -100..100: 0x10 is 16
      {0x2000, 0x05, "-100", true, "-100"},
      {0x2000, 0x05, "101", false, "-100"},
      {0x2000, 0x09, "4294967296", false, "3000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " for " + std::to_string(c.sub));
    Backend().ClearBoxes();
    v->valueEdited = false;
    Select(v, RowOf(c.index, c.sub));
    ASSERT_EQ(v->selectedRow, RowOf(c.index, c.sub));
    EXPECT_TRUE(v->GetDlgItem(mqd9::IDC_OBJMON_WRITE)->IsWindowEnabled());
    TypeValue(v, c.typed);
    EXPECT_EQ(Cell(v->m_wndEditGrid, 1, 3), c.shown);
    EXPECT_EQ(v->valueEdited, c.valid);
    EXPECT_EQ(BoxTexts(), c.valid ? std::vector<std::string>{} : std::vector<std::string>{Text(mqd9::IDS_OBJMON_OUT_OF_RANGE)});
  }
}

TEST_F(ObjMonView, AWriteSendsTheValueAndARefusedOneKeepsTheOldValue) {
  CObjectMonitorView* v = Open();
  ASSERT_NE(v, nullptr);
  const int row = RowOf(0x2000, 0x05);
  Select(v, row);
  TypeValue(v, "0x10");
  fw::input::Click(v, mqd9::IDC_OBJMON_WRITE);
  session_->Pump();
  EXPECT_EQ(progress_runs_, 2);
  EXPECT_EQ(OmnEmuValue(0x2000, 0x05), 16);
  EXPECT_EQ(Cell(v->m_wndObjectGrid, row, 6), "16");
  EXPECT_FALSE(v->valueEdited);
  EXPECT_TRUE(BoxTexts().empty());

  // An editor still open when WRITE is pressed commits first, then writes.
  Select(v, RowOf(0x2000, 0x09));
  TypeValue(v, "5000", false);
  fw::input::Click(v, mqd9::IDC_OBJMON_WRITE);
  session_->Pump();
  EXPECT_EQ(progress_runs_, 3);
  EXPECT_EQ(OmnEmuValue(0x2000, 0x09), 5000);

  // The amplifier refuses. The fault: the refusal, in the answer's status
  // bytes, passed for a success, and the window showed the value it had not
  // written. Now: the message of its status, the old value shown.
  Amp().UpdateState([](emu::AmpState& s) { s.objects[emu::ObjectKey(0x2000, 0x05)].writable = false; });
  Select(v, row);
  TypeValue(v, "50");
  fw::input::Click(v, mqd9::IDC_OBJMON_WRITE);
  session_->Pump();
  EXPECT_EQ(OmnEmuValue(0x2000, 0x05), 16);
  EXPECT_EQ(doc_->m_Entries[static_cast<std::size_t>(row - 1)]->value, 16);
  EXPECT_EQ(Cell(v->m_wndObjectGrid, row, 6), "16");
  EXPECT_FALSE(v->valueEdited);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{srvPrd_ErrMsg_Text(kOncStr1Bit6)});
  EXPECT_EQ(gwCommActivity, 0);
}

TEST_F(ObjMonView, AnUnwrittenEditAsksBeforeItIsLost) {
  CObjectMonitorView* v = Open();
  ASSERT_NE(v, nullptr);
  Select(v, RowOf(0x2000, 0x05));
  TypeValue(v, "7");
  Backend().AnswerNextBox(fw::IDCANCEL);
  Select(v, RowOf(0x2000, 0x03));
  EXPECT_EQ(v->selectedRow, RowOf(0x2000, 0x05)) << "Cancel keeps the selection";
  EXPECT_TRUE(v->valueEdited);
  Backend().AnswerNextBox(fw::IDCANCEL);
  fw::input::Click(v, mqd9::IDC_OBJMON_READ);
  EXPECT_EQ(progress_runs_, 1) << "Cancel reads nothing";
  Backend().AnswerNextBox(fw::IDOK);
  fw::input::Click(v, mqd9::IDC_OBJMON_READ);
  session_->Pump();
  EXPECT_EQ(progress_runs_, 2);
  EXPECT_FALSE(v->valueEdited);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_OBJMON_DISCARD_ASK), Text(mqd9::IDS_OBJMON_DISCARD_ASK),
                                                  Text(mqd9::IDS_OBJMON_DISCARD_ASK)}));
  EXPECT_EQ(Cell(v->m_wndEditGrid, 1, 3), "-20") << "the read shows the amplifier's value again";
}

// Refusals at opening show their text and close the window.
TEST_F(ObjMonView, AFailedOrCancelledFirstReadClosesTheWindow) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    bool cancel;
    OncStatus status;
  } const cases[] = {
      {"interface kind 1", 1, false, kOncNoObjectInterface},
      {"cancelled", 2, true, kOncCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Backend().ClearBoxes();
    SetInterfaceKind(c.kind);
    cancel_progress_ = c.cancel;
    Amp().ClearRequests();
    Open();
    session_->Pump();
    EXPECT_FALSE(WindowOpen());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{srvPrd_ErrMsg_Text(c.status)});
    EXPECT_EQ(gwCommActivity, 0);
  }
}

// The fault: the text was read up to a zero byte, which the answer need not hold.
TEST_F(ObjMonView, AVisibleStringEndsAtTheAnswersLength) {
  const std::string full(32, 'Z');
  Amp().UpdateState([&](emu::AmpState& s) {
    emu::ObjectEntry& e = s.objects[emu::ObjectKey(0x1000, 0x08)];
    e.value.assign(full.begin(), full.end());
    e.value.push_back('!');  // beyond the 35 bytes asked for
  });
  CObjectMonitorView* v = Open();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Cell(v->m_wndObjectGrid, RowOf(0x1000, 0x08), 6), full);
}

TEST_F(ObjMonView, TheTablesFaultsAreNamedAndATableWithoutEntriesReadsNothing) {
  struct Case {
    const char* name;
    const char* table;  // null: no file
    bool opens;
    std::string box;
  } const cases[] = {
      {"missing", nullptr, false, "オブジェクトテーブルを読み込めません。\n" + Path("RSC/V9_ObjMon.tbl")},
      {"empty", "", false, "オブジェクトテーブルの形式が正しくありません。\n" + Path("RSC/V9_ObjMon.tbl") + " (1行目)"},
      {"short line", "title\n0x1000\t\tg\n\t1\tn\n", false,
       "オブジェクトテーブルの形式が正しくありません。\n" + Path("RSC/V9_ObjMon.tbl") + " (3行目)"},
      {"no entries", "title\n; nothing\n", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("RSC/V9_ObjMon.tbl"));
    if (c.table) Write("RSC/V9_ObjMon.tbl", c.table);
    Backend().ClearBoxes();
    Amp().ClearRequests();
    progress_runs_ = 0;
    CObjectMonitorView* v = Open();
    session_->Pump();
    EXPECT_EQ(WindowOpen(), c.opens);
    EXPECT_EQ(progress_runs_, 0);
    EXPECT_EQ(Amp().RequestCount(), 0u);
    EXPECT_EQ(BoxTexts(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    if (c.opens) {
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->m_wndObjectGrid.GetRows(), 1);
      main_->MDIGetActive()->SendMessage(fw::WM_CLOSE);
      session_->Pump();
    }
  }
}

TEST_F(ObjMonView, TheCsvListsGroupsAndObjectsAndSaveKeepsItsName) {
  const std::string table =
      "title\n"
      "0x2000\t\tSettings\n"
      "\t0x05\tposition\t-100\t100\tpulse\tINT16\t0\t0\trw\n"
      "\t0x08\tname\t0\t0\t-\tVisible String\t0\t0\tro\n";
  Write("RSC/V9_ObjMon.tbl", table);
  Amp().UpdateState([](emu::AmpState& s) {
    const std::string text = "AB";
    s.objects[emu::ObjectKey(0x2000, 0x08)] = emu::ObjectEntry{emu::kObjectAttrText, {text.begin(), text.end()}};
  });
  CObjectMonitorView* v = Open();
  ASSERT_NE(v, nullptr);
  save_names_ = {Path("list.csv")};
  fw::input::Click(v, mqd9::IDC_OBJMON_CSV);
  session_->Pump();
  const std::string csv = Read("list.csv");
  const std::string head = "書込日付\r\n";
  ASSERT_EQ(csv.substr(0, head.size()), head);
  const std::size_t date_end = csv.find("\r\n", head.size());
  const std::string date = csv.substr(head.size(), date_end - head.size());
  EXPECT_EQ(date.size(), std::string("2026/12/15 - 19:05:09").size()) << date;
  EXPECT_EQ(date.substr(10, 3), " - ");
  EXPECT_EQ(csv.substr(date_end),
            "\r\n\r\nIndex,Sub,名称,モニタ値,単位\r\n"
            "0x2000,,Settings,,\r\n"
            ",0x05,position,-20,pulse\r\n"
            ",0x08,name,AB,-\r\n");
  EXPECT_TRUE(doc_->GetPathName().empty()) << "save as names nothing";

  // Save without a name asks for one and keeps it; then it writes there and says so.
  save_names_ = {Path("kept.csv")};
  doc_->OnCmdMsg(fw::ID_FILE_SAVE, 0, nullptr);
  EXPECT_EQ(doc_->GetPathName(), Path("kept.csv"));
  EXPECT_TRUE(BoxTexts().empty());
  std::filesystem::remove(Path("kept.csv"));
  doc_->OnCmdMsg(fw::ID_FILE_SAVE, 0, nullptr);
  EXPECT_TRUE(Exists("kept.csv"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SAVE_DONE)});
  // A file that cannot be created.
  Backend().ClearBoxes();
  EXPECT_EQ(doc_->WriteCsv(Path("no/such/folder/x.csv").c_str()), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SAVE_CREATE_FAILED)});
}

}  // namespace

namespace {

// The grids follow the window's size: the object grid to 10 pixels from the
// right and 20 above the edit grid, the edit grid and the write button at the bottom.
TEST_F(ObjMonTest, TheGridsAndTheWriteButtonFollowTheWindowsSize) {
  CObjectMonitorView* v = Open();
  ASSERT_NE(v, nullptr);
  const auto place = [v](int id) {
    fw::CRect r = v->GetDlgItem(id)->GetWindowRect();
    v->ScreenToClient(&r);
    return r;
  };
  const int edit_height = place(mqd9::IDC_OBJMON_EDIT_GRID).Height();
  for (const fw::CSize size : {fw::CSize(900, 600), fw::CSize(700, 450)}) {
    SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
    v->LayoutControls(size.cx, size.cy);
    const fw::CRect objects = place(mqd9::IDC_OBJMON_GRID), edit = place(mqd9::IDC_OBJMON_EDIT_GRID);
    const fw::CRect write = place(mqd9::IDC_OBJMON_WRITE);
    EXPECT_EQ(objects.right, size.cx - 10);
    EXPECT_EQ(objects.bottom, size.cy - edit_height - 20);
    EXPECT_EQ(edit.right, size.cx - 10);
    EXPECT_EQ(edit.bottom, size.cy - 10);
    EXPECT_EQ(edit.Height(), edit_height);
    EXPECT_EQ(write.bottom, size.cy - 15);
  }
  EXPECT_EQ(v->m_wndObjectGrid.GetLeftCol(), 0) << "column 0 in sight";
}

}  // namespace

namespace {

// Before any row is selected the edit grid holds the first entry: a writable
// object there can be edited at once. The fault: the edit grid kept the
// table's value of it after the first read had shown the amplifier's.
TEST_F(ObjMonTest, AWritableFirstObjectCanBeEditedRightAfterOpening) {
  Write("RSC/V9_ObjMon.tbl",
        "title\n"
        "\t0x05\tposition\t-100\t100\tpulse\tINT16\t0\t0\trw\n"
        "0x2000\t\tSettings\n");
  Amp().UpdateState([](emu::AmpState& s) { s.objects[emu::ObjectKey(0, 0x05)] = s.objects[emu::ObjectKey(0x2000, 0x05)]; });
  CObjectMonitorView* v = Open();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->selectedRow, 0);
  EXPECT_EQ(Cell(v->m_wndEditGrid, 1, 1), "0x05");
  EXPECT_EQ(Cell(v->m_wndEditGrid, 1, 3), "-20") << "read from the amplifier";
  TypeValue(v, "-99");
  EXPECT_TRUE(v->valueEdited);
  EXPECT_EQ(Cell(v->m_wndEditGrid, 1, 3), "-99");
  EXPECT_EQ(v->m_wndEditGrid.GetRowData(1), -99);
}

}  // namespace
