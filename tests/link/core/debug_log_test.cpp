/*
 * Checks the log writers by running them in a temporary folder and comparing the files they leave,
 * with the time stamps masked. Single lines go to MOTIQ.TXT, while a command's block goes to a
 * file named after the command and includes the request and result lines stored beforehand.
 * Logging has to be switched on first, or nothing is written. The marker files that control
 * logging, simulation and the debug level are covered too, as are the size limit and two processes
 * that write at once.
 */
#include "link/core/debug_log.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "link/files/file_ids.h"
#include "tests/link/folder_fixture.h"

namespace {

class PrdLogTest : public PrdFolderTest {
 protected:
  // The text with every "MM/DD/YY HH:MM:SS" replaced by "<date> <time>".
  static std::string Undated(const std::string& text) {
    static const std::regex stamp(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)");
    return std::regex_replace(text, stamp, "<date> <time>");
  }
};

TEST_F(PrdLogTest, NothingIsWrittenWhileLoggingIsOff) {
  srvPrd_Onc_Log_Wt("a plain line", kPrdLogPlain);
  srvPrd_Onc_Log_Wt("a tagged line", -3);
  const std::uint8_t bytes[2] = {0x12, 0x34};
  Onc_WriteLog("Onc_Alarm_Rst", 6, 2, bytes, 2, bytes);
  // Counts the entries of the folder instead of looking for known names, so a file of any name
  // would fail the test.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_), std::filesystem::directory_iterator()), 0);
}

TEST_F(PrdLogTest, CommandLogLines) {
  srvPrd_OncLog_SetOn(true);
  // The plain code writes the text alone; another non-zero code is added as a suffix, so that -3
  // gives " ...OncApi[-3]".
  srvPrd_Onc_Log_Wt("[ｱﾝﾌﾟへ]ｺﾏﾝﾄﾞ=0x51", kPrdLogPlain);
  srvPrd_Onc_Log_Wt("srvPrd_TraceUnlock()", 0);  // code 0 writes nothing
  srvPrd_Onc_Log_Wt("srvPrd_Comm_Lock()", -3);
  EXPECT_EQ(Undated(Read("MOTIQ.TXT")),
            "<date> <time> [ｱﾝﾌﾟへ]ｺﾏﾝﾄﾞ=0x51\n"
            "<date> <time> srvPrd_Comm_Lock() ...OncApi[-3]\n");
  const std::string stamp = PrdLogDate() + " " + PrdLogTime();
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"))) << stamp;
}

TEST_F(PrdLogTest, RestartsFromEmptyAtTheSizeLimit) {
  srvPrd_OncLog_SetOn(true);
  // Exactly at the limit: a file of 1000000 bytes is still appended to, and one byte more makes
  // the next write start from empty.
  Write("MOTIQ.TXT", std::string(1000000, 'x'));
  srvPrd_Onc_Log_Wt("kept", kPrdLogPlain);
  const std::string appended = Read("MOTIQ.TXT");
  EXPECT_GT(appended.size(), 1000000u);
  EXPECT_EQ(appended.substr(0, 1000000), std::string(1000000, 'x'));

  Write("MOTIQ.TXT", std::string(1000001, 'x'));
  srvPrd_Onc_Log_Wt("fresh", kPrdLogPlain);
  EXPECT_EQ(Undated(Read("MOTIQ.TXT")), "<date> <time> fresh\n");

  // The per-command logs follow the same rule.
  Write("Onc_Para_Rd2.txt", std::string(1000001, 'x'));
  Onc_WriteLog("Onc_Para_Rd2", 0, 0, nullptr, 0, nullptr);
  EXPECT_LT(Read("Onc_Para_Rd2.txt").size(), 1000u);
}

TEST_F(PrdLogTest, FailedCommandBlock) {
  srvPrd_OncLog_SetOn(true);
  srvPrd_OncLog_SetLastLines(
      "[ｱﾝﾌﾟへ]ｺﾏﾝﾄﾞ=0x51 ﾓｰﾄﾞ=0x00 ﾒ種別=0x08 adr(L)=0x00 adr(M)=0x00 adr(H)=0x02",
      "復帰値=2 [ 0x0002 ] : STR1=0x00 : STR2=0x00\n");
  const std::uint8_t received[2] = {0x00, 0x00};
  Onc_WriteLog("Onc_Alarm_Rst", 2, 0, nullptr, 2, received);
  // The stored lines are not used up by the first block, so the second one repeats them under its
  // own return value.
  Onc_WriteLog("Onc_Alarm_Rst", -18, 0, nullptr, 2, received);
  const std::string block_of_2 =
      "*************************************>>>\n"
      "<date> <time> 復帰値 = 2\n\n"
      "  送信データサイズ(BYTE)=0\n"
      "  送信データ:なし\n\n"
      "  [ｱﾝﾌﾟへ]ｺﾏﾝﾄﾞ=0x51 ﾓｰﾄﾞ=0x00 ﾒ種別=0x08 adr(L)=0x00 adr(M)=0x00 adr(H)=0x02\n"
      "  復帰値=2 [ 0x0002 ] : STR1=0x00 : STR2=0x00\n\n"
      "  受信データサイズ(BYTE)=2\n"
      "  受信データ:0x00 0x00 \n"
      "<<<*************************************\n\n";
  std::string block_of_minus_18 = block_of_2;
  // The search text has spaces around the equals sign, so it finds the block's heading and not the
  // stored line "復帰値=2", which has to stay as it is.
  block_of_minus_18.replace(block_of_minus_18.find("復帰値 = 2"), std::string("復帰値 = 2").size(), "復帰値 = -18");
  EXPECT_EQ(Undated(Read("Onc_Alarm_Rst.txt")), block_of_2 + block_of_minus_18);
}

TEST_F(PrdLogTest, BlockWithSentBytesAndNothingReceived) {
  srvPrd_OncLog_SetOn(true);
  // With both lines empty, the block leaves out that section together with its blank line.
  srvPrd_OncLog_SetLastLines("", "");
  const std::uint8_t sent[3] = {0x01, 0xAB, 0xFF};
  Onc_WriteLog("Onc_Para_Wt2", 0, 3, sent, 0, nullptr);
  EXPECT_EQ(Undated(Read("Onc_Para_Wt2.txt")),
            "*************************************>>>\n"
            "<date> <time> 復帰値 = 0\n\n"
            "  送信データサイズ(BYTE)=3\n"
            "  送信データ:0x01 0xAB 0xFF \n\n"
            "  受信データサイズ(BYTE)=0\n"
            "  受信データ:なし\n"
            "<<<*************************************\n\n");
}

TEST_F(PrdLogTest, PerCommandFileNameIsCutTo49Characters) {
  srvPrd_OncLog_SetOn(true);
  const std::string name(60, 'N');
  // 60 characters are cut to 49 before ".txt" is added, which makes a file name of 53.
  Onc_WriteLog(name.c_str(), 0, 0, nullptr, 0, nullptr);
  EXPECT_TRUE(Exists(std::string(49, 'N') + ".txt"));
}

TEST_F(PrdLogTest, MarkersSwitchLoggingAndTheDebugLevel) {
  EXPECT_EQ(srvPrd_DebugFile_Chk(), 0);
  EXPECT_FALSE(srvPrd_SimFile_Chk());
  Write("MOTIQ.ONC", "");
  Write("MOTIQ.TIM", "");
  EXPECT_EQ(srvPrd_DebugFile_Chk(), 1);
  EXPECT_TRUE(srvPrd_SimFile_Chk());

  // Compared with the level found at the start instead of a fixed number, as the level belongs to
  // the process and an earlier test may have changed it.
  const int before = srvPrd_DebugLevel_Get();
  Write("PRDLOG.DL2", "");
  Write("PRDLOG.DL4", "");
  srvPrd_DebugFile_Chk(false);
  EXPECT_EQ(srvPrd_DebugLevel_Get(), before) << "only the data flows read the level";
  srvPrd_DebugFile_Chk(true);
  EXPECT_EQ(srvPrd_DebugLevel_Get(), 4) << "the highest marker wins";
  std::filesystem::remove(Path("PRDLOG.DL2"));
  std::filesystem::remove(Path("PRDLOG.DL4"));
  srvPrd_DebugFile_Chk(true);
  EXPECT_EQ(srvPrd_DebugLevel_Get(), 4) << "no marker leaves the level";

  // A marker is a file that opens for reading and writing, not a folder of that name.
  std::filesystem::remove(Path("MOTIQ.ONC"));
  std::filesystem::create_directory(Path("MOTIQ.ONC"));
  EXPECT_EQ(srvPrd_DebugFile_Chk(), 0);
}

TEST_F(PrdLogTest, TwoProcessesAppendWholeLines) {
  srvPrd_OncLog_SetOn(true);
  // Two writers with 40 lines of 10019 bytes each make 801520 bytes, which stays under the size
  // limit; a restart from empty would lose lines.
  constexpr int kLines = 40;
  const std::string a(10000, 'a'), b(10000, 'b');
  // Forked after logging was switched on, so the child inherits the setting and the folder.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < kLines; ++i) srvPrd_Onc_Log_Wt(a.c_str(), kPrdLogPlain);
    // Leaves without the exit handlers and stream flushes that belong to the parent's test run.
    _exit(0);
  }
  for (int i = 0; i < kLines; ++i) srvPrd_Onc_Log_Wt(b.c_str(), kPrdLogPlain);
  int status = 0;
  // The log is read after the child has ended, so that its last lines are in the file.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::istringstream log(Read("MOTIQ.TXT"));
  int as = 0, bs = 0;
  for (std::string line; std::getline(log, line);) {
    // The stamp has 17 characters and a space follows it, which makes 18 before the text. Mixed or
    // cut writes would change the length, or match neither text below.
    ASSERT_EQ(line.size(), 18u + 10000u) << "a line was torn";
    const std::string text = line.substr(18);
    if (text == a) ++as;
    if (text == b) ++bs;
  }
  EXPECT_EQ(as, kLines);
  EXPECT_EQ(bs, kLines);
}

}  // namespace
