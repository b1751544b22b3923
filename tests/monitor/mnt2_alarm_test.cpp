// The alarm-history page against the emulated amplifier: the current alarm
// and its sub-code, the history grid and its change detection, reset and
// clear, the notice of a failed read, and the document's CSV.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "link/files/text_files.h"
#include "tests/monitor/mnt2_fixture.h"
#include "tests/support/v9amp_process.h"

namespace {

class Mnt2Alarm : public Mnt2Test {
 protected:
  // An alarm history of `count` entries, the newest first, with values that
  // do not change with the amplifier's time.
  static void History(int count) {
    Amp().UpdateState([count](emu::AmpState& s) {
      s.history.clear();
      for (int i = 0; i < count; ++i) {
        emu::AlarmEntry e;
        e.code = static_cast<std::uint8_t>(i % 3 == 0 ? 15 : i % 3 == 1 ? 3 : 48);
        e.main_hours = static_cast<std::uint16_t>(1000 + i);
        e.control_hours = static_cast<std::uint16_t>(2000 + i);
        e.motor_time = static_cast<std::uint16_t>(i % 2 ? 0x8000 | (10 + i) : 60 * i + 5);
        for (int k = 0; k < 7; ++k) e.values[k] = static_cast<std::int16_t>((k + 1) * 100 - 50 * i);
        e.ec_count = static_cast<std::uint16_t>(i);
        e.position_high = static_cast<std::uint16_t>(i % 2 ? 0xFFFF : 0);
        e.position_low = static_cast<std::uint16_t>(i % 2 ? 0xFFFF - i : 1000 * i);
        e.control_mode = static_cast<std::uint8_t>(i % 3);
        e.mode = static_cast<std::uint8_t>(i % 11);
        e.sub_code = static_cast<std::uint16_t>(0x100 + i);
        s.history.push_back(e);
      }
    });
  }
  CMnt2Alarm2* StartOnAlarmPage(CMonitor2View*& v) {
    v = Open();
    Show(v, 2);
    Switch(v);
    Run(1000);
    return v->m_pAlarm;
  }
  static std::string Cell(CMnt2Alarm2* page, int row, int col) { return page->m_grid.GetTextMatrix(row, col); }
};

TEST_F(Mnt2Alarm, AnEmptyHistoryGivesNoRowsAndNothingToSave) {
  CMonitor2View* v = Open();
  // Before the alarm tab was ever shown the save asks for it, though monitoring runs.
  Switch(v);
  Run(1000);
  doc_->OnFileSaveAs();
  Show(v, 2);
  Run(1000);
  EXPECT_EQ(gMnt2AlarmHis.nCount, 0);
  for (int r = 1; r <= 20; ++r) EXPECT_EQ(Cell(v->m_pAlarm, r, 1), "") << r;
  doc_->OnFileSaveAs();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_MNT2_OPEN_ALARM_TAB), Text(mqd9::IDS_MNT2_NO_ALARM_HISTORY)}));
  EXPECT_EQ(save_prompts_, 0);
}

TEST_F(Mnt2Alarm, AJamShowsInThePageAndTheAlarmWatchAndResetClearsItOnceFreed) {
  Amp().UpdateState([](emu::AmpState& s) {
    s.drive.mechanics.jammed = true;
    emu::RaiseAlarm(s, 15, 0x0102);
  });
  CMonitor2View* v = nullptr;
  CMnt2Alarm2* page = StartOnAlarmPage(v);
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CURRENT_ALARM), "過負荷１");
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CURRENT_SUB_CODE), "0x102");
  EXPECT_EQ(Cell(page, 1, 1), "過負荷１");
  EXPECT_EQ(Cell(page, 1, 2), "0x102");
  // The status read went into the manager's last answer, where the alarm watch looks.
  EXPECT_EQ(theOncManager.GetStatusWord() & 0x0001, 1);
  // While the machine is jammed the reset leaves the alarm.
  session_->backend().AnswerNextBox(fw::IDOK);
  session_->backend().OnModal(mqd9::IDD_PROGRESS, [](fw::CWnd&) {});
  page->OnAlarmReset();
  Settle();
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CURRENT_ALARM), "過負荷１");
  Amp().UpdateState([](emu::AmpState& s) { s.drive.mechanics.jammed = false; });
  session_->backend().AnswerNextBox(fw::IDOK);
  session_->backend().OnModal(mqd9::IDD_PROGRESS, [](fw::CWnd&) {});
  page->OnAlarmReset();
  Settle();
  EXPECT_EQ(Amp().State().alarm, 0);
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CURRENT_ALARM), Text(mqd9::IDS_ALARM_NAME_BASE));
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CURRENT_SUB_CODE), "");
  EXPECT_EQ(theOncManager.GetStatusWord() & 0x0001, 0);
  // The history keeps the alarm; the poll goes on.
  EXPECT_EQ(Cell(page, 1, 1), "過負荷１");
  EXPECT_EQ(gbMnt2Monitoring, 1);
  const auto before = Amp().RequestCount();
  Run(1000);
  EXPECT_GT(Amp().RequestCount(), before);
  const std::vector<std::string> asked = {Text(mqd9::IDS_MNT2_ALARM_RESET_ASK), Text(mqd9::IDS_MNT2_ALARM_RESET_ASK)};
  EXPECT_EQ(BoxTexts(), asked);
}

// The alarm of the README's example, v9amp --alarm=21, is the one the page
// names "21": the main circuit's undervoltage (the fault: the emulator took
// 21 as decimal, an alarm the tool names "？？？").
TEST_F(Mnt2Alarm, TheEmulatorsAlarmOptionRaisesTheAlarmThePageNamesByThatCode) {
  v9test::V9ampProcess amp({"--alarm=21"});
  ASSERT_FALSE(amp.target().empty()) << "v9amp did not start";
  const v9test::AmpStateLine raised =
      amp.WaitFor([](const v9test::AmpStateLine& w) { return w.count("alarm") && w.at("alarm") != "0"; }, 5);
  ASSERT_TRUE(raised.count("alarm"));
  EXPECT_EQ(raised.at("alarm"), "21");
  ::setenv("V9_QLI_TARGET", amp.target().c_str(), 1);
  CMonitor2View* v = nullptr;
  CMnt2Alarm2* page = StartOnAlarmPage(v);
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_CURRENT_ALARM), "主回路不足電圧");
  EXPECT_EQ(Cell(page, 1, 1), "主回路不足電圧");
}

TEST_F(Mnt2Alarm, CancellingTheClearSendsNothingAndTheClearEmptiesTheHistory) {
  History(4);
  CMonitor2View* v = nullptr;
  CMnt2Alarm2* page = StartOnAlarmPage(v);
  ASSERT_EQ(gMnt2AlarmHis.nCount, 4);
  session_->backend().AnswerNextBox(fw::IDCANCEL);
  page->OnHistoryClear();
  Settle();
  EXPECT_EQ(Amp().State().history.size(), 4u);
  session_->backend().AnswerNextBox(fw::IDOK);
  session_->backend().OnModal(mqd9::IDD_PROGRESS, [](fw::CWnd&) {});
  page->OnHistoryClear();
  Settle();
  EXPECT_TRUE(Amp().State().history.empty());
  EXPECT_EQ(gMnt2AlarmHis.nCount, 0);
  EXPECT_EQ(Cell(page, 1, 1), "");
}

TEST_F(Mnt2Alarm, AnUnchangedHistoryLeavesTheGridAndItsSelectionAlone) {
  History(3);
  CMonitor2View* v = nullptr;
  CMnt2Alarm2* page = StartOnAlarmPage(v);
  ASSERT_EQ(gMnt2AlarmHis.nCount, 3);
  EXPECT_EQ(page->m_grid.GetRow(), 1);
  EXPECT_EQ(page->m_grid.GetColSel(), 1);
  page->m_grid.SetRow(3);
  page->m_grid.SetTextMatrix(2, 0, "mark");
  Run(2000);
  EXPECT_EQ(page->m_grid.GetRow(), 3);
  EXPECT_EQ(Cell(page, 2, 0), "mark");
  // A new entry redraws the grid.
  Amp().UpdateState([](emu::AmpState& s) { emu::RaiseAlarm(s, 3, 7); });
  Run(1000);
  EXPECT_EQ(gMnt2AlarmHis.nCount, 4);
  EXPECT_EQ(Cell(page, 2, 0), "2");
  EXPECT_EQ(page->m_grid.GetRow(), 1);
}

TEST_F(Mnt2Alarm, ChoosingARowShowsWhatTheAlarmRecorded) {
  History(3);
  CMonitor2View* v = nullptr;
  CMnt2Alarm2* page = StartOnAlarmPage(v);
  ASSERT_TRUE(page->ShowHistoryRow(2));
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_HISTORY_NO), "2");
  EXPECT_EQ(ItemText(page, mqd9::kMnt2HistoryValue[7]), gMnt2AlarmHis.rows[1].values[7].szText);
  EXPECT_STREQ(gMnt2AlarmHis.rows[1].values[7].szText, "1");
  EXPECT_FALSE(ItemText(page, mqd9::IDC_MNT2_HIS_CONTROL_MODE).empty());
  // A row past the history shows the cleared row.
  ASSERT_TRUE(page->ShowHistoryRow(9));
  EXPECT_EQ(ItemText(page, mqd9::kMnt2HistoryValue[0]), "");
  EXPECT_FALSE(page->ShowHistoryRow(21));
  EXPECT_FALSE(page->ShowHistoryRow(0));
}

// Each read's answer holds STR1, STR2 and two entries: 66 bytes. The slot of
// 128 takes those and nothing more (120 bytes were copied from the answer).
TEST_F(Mnt2Alarm, TheHistoryCopyTakesOnlyTheAnswersOwnBytes) {
  History(20);
  CMonitor2View* v = nullptr;
  CMnt2Alarm2* page = StartOnAlarmPage(v);
  ASSERT_EQ(gMnt2AlarmHis.nCount, 20);
  for (int b = 0; b < kMnt2HistoryBlocks; ++b)
    for (int i = kMnt2HistoryAnswerSize; i < kMnt2HistoryBlockSize; ++i)
      ASSERT_EQ(page->m_byHistory[b][i], 0) << b << ":" << i;
}

TEST_F(Mnt2Alarm, AFailedStatusReadShowsTheNoticeAndStopsMonitoring) {
  CMonitor2View* v = nullptr;
  CMnt2Alarm2* page = StartOnAlarmPage(v);
  EXPECT_FALSE(Visible(page, mqd9::IDC_MNT2_COMM_NOTICE));
  const auto f = emu::ParseFault("end-code:A0");
  ASSERT_TRUE(f);
  Amp().SetFault(*f);
  EXPECT_TRUE(RunUntil([] { return gbMnt2Monitoring == 0; }, 3000));
  Amp().SetFault(*emu::ParseFault("none"));
  EXPECT_TRUE(Visible(page, mqd9::IDC_MNT2_COMM_NOTICE));
  EXPECT_EQ(ItemText(page, mqd9::IDC_MNT2_COMM_NOTICE), Text(mqd9::IDS_MNT2_ALARM_WATCH_STOPPED));
  EXPECT_EQ(BoxTexts().size(), 1u);
  // The lamp goes idle within a second.
  EXPECT_TRUE(RunUntil([v] { return v->m_lamp.GetBitmap() == &v->m_bmpIdle; }, 1000));
}

TEST_F(Mnt2Alarm, ATwentyRowHistoryGivesACsvOf23LinesAsTheFixture) {
  History(20);
  CMonitor2View* v = nullptr;
  CMnt2Alarm2* page = StartOnAlarmPage(v);
  ASSERT_EQ(gMnt2AlarmHis.nCount, 20);
  // The page's file button: Save as, through the sheet and the view to the document.
  save_names_.push_back(Path("alarms.csv"));
  page->OnCsvOut();
  Settle();
  EXPECT_EQ(save_prompts_, 1);
  EXPECT_TRUE(BoxTexts().empty());
  std::vector<std::string> lines;
  ASSERT_TRUE(PrdTextFile_ReadLines(Path("alarms.csv"), lines));
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_NE(Read("alarms.csv").find("\r\n"), std::string::npos);
  // The write date is the clock's: "date - hh:mm:ss" in the second field of line 2.
  const std::size_t a = lines[1].find(','), b = lines[1].find(',', a + 1);
  ASSERT_NE(b, std::string::npos);
  const std::string date = lines[1].substr(a + 1, b - a - 1);
  EXPECT_NE(date.find(" - "), std::string::npos) << date;
  lines[1].replace(a + 1, b - a - 1, "DATE");
  std::vector<std::string> expected;
  ASSERT_TRUE(PrdTextFile_ReadLines(std::string(v9test::SourceDir()) + "/tests/monitor/data/alarm_history.csv", expected));
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  // Save writes under the same name and says so.
  doc_->OnFileSave();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SAVE_DONE)});
}

TEST_F(Mnt2Alarm, ASaveOutsideCsvOrWhereNoFileCanBeMade) {
  History(2);
  CMonitor2View* v = nullptr;
  StartOnAlarmPage(v);
  // Another extension: 12009, and the document's empty file.
  save_names_.push_back(Path("alarms.MN2"));
  doc_->OnFileSaveAs();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SAVE_WRONG_EXTENSION)});
  EXPECT_TRUE(Exists("alarms.MN2"));
  EXPECT_EQ(Read("alarms.MN2"), "");
  session_->backend().ClearBoxes();
  // A folder that is not there: 12010, and Save says it failed.
  EXPECT_FALSE(doc_->WriteAlarmHisCsv(Path("none/alarms.csv").c_str()));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SAVE_CREATE_FAILED)});
  session_->backend().ClearBoxes();
  doc_->SetPathName(Path("none/alarms.csv").c_str(), false);
  doc_->OnFileSave();
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), Text(mqd9::IDS_SAVE_FAILED));
}

}  // namespace
