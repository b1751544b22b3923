// The link transaction's log lines as the log writers put them into the files.
#include <filesystem>
#include <regex>

#include "link/core/debug_log.h"
#include "tests/link/core/link_fixture.h"

namespace {

// Replaces the date and time, which differ at each run, so that whole files can be compared with
// fixed text.
std::string Undated(const std::string& text) {
  static const std::regex stamp(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)");
  return std::regex_replace(text, stamp, "<date> <time>");
}

class PrdLinkLogTest : public OncLinkTest {
 protected:
  void SetUp() override {
    OncLinkTest::SetUp();
    // Connects the link code to the real writers: one for the command log lines, one for the
    // per-command block, and one that keeps the last request and result lines for that block.
    // Without them the transaction would leave no files to read here.
    Onc_SetLogHooks({&srvPrd_Onc_Log_Wt, &Onc_WriteLog, &srvPrd_OncLog_SetLastLines});
  }
};

TEST_F(PrdLinkLogTest, AFailedAlarmResetWritesItsBlock) {
  srvPrd_OncLog_SetOn(true);
  Fault("end-code:10");
  SOncAns_Data answer;
  std::memset(&answer, 0, sizeof answer);  // a failed exchange clears only the request's length
  EXPECT_EQ(OncRequest(47, {0, 0}, answer), kOncCommError);

  const std::string request = "[ｱﾝﾌﾟへ]ｺﾏﾝﾄﾞ=0x51 ﾓｰﾄﾞ=0x00 ﾒ種別=0x08 adr(L)=0x00 adr(M)=0x01 adr(H)=0x17";
  const std::string result = "復帰値=6 [ 0x0006 ] : STR1=0x00 : STR2=0x00\n";
  // The result line brings its own line end and the writer adds another, hence the empty line
  // after it.
  EXPECT_EQ(Undated(Read("MOTIQ.TXT")), "<date> <time> " + request + "\n<date> <time> " + result + "\n");
  EXPECT_EQ(Undated(Read("Onc_Alarm_Rst.txt")),
            "*************************************>>>\n"
            "<date> <time> 復帰値 = 6\n\n"
            "  送信データサイズ(BYTE)=0\n"
            "  送信データ:なし\n\n"
            "  " + request + "\n"
            "  " + result + "\n"
            "  受信データサイズ(BYTE)=2\n"
            "  受信データ:0x00 0x00 \n"
            "<<<*************************************\n\n");
}

TEST_F(PrdLinkLogTest, NoLogWhileLoggingIsOff) {
  SOncAns_Data answer;
  EXPECT_EQ(OncRequest(47, {0, 0}, answer), kOncSuccess);
  // Failure is tried as well as success, since a failed command is what writes the block in the
  // test above.
  Fault("end-code:10");
  EXPECT_EQ(OncRequest(47, {0, 0}, answer), kOncCommError);
  EXPECT_FALSE(Exists("MOTIQ.TXT"));
  EXPECT_FALSE(Exists("Onc_Alarm_Rst.txt"));
}

}  // namespace
