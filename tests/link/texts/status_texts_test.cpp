// Status texts from the data-services language module, and the notifications
// posted to the programming tool's window.
#include "link/texts/status_texts.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "link/texts/languages.h"
#include "tests/link/folder_fixture.h"
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Adds the Japanese prd9 module and the language files to the program folder. Questions and errors
// go into the same boxes_, so an empty vector means that no dialog of either kind appeared.
class ErrMsgTest : public PrdFolderTest {
 protected:
  void SetUp() override {
    // The base must run first, since Path and Write need root_.
    PrdFolderTest::SetUp();
    fs::create_directories(Path("RSC"));
    fs::copy_file(fs::path(v9test::BinDir()) / "RSC" / "prd90411.DLL", Path("RSC/prd90411.DLL"));
    fs::copy_file(fs::path(v9test::BinDir()) / "RSC" / "LangIdSheet.ini", Path("RSC/LangIdSheet.ini"));
    // Names the installed language, so the chooser has no reason to ask anything.
    Write("RSC/user.ini", "[CurrentLangID]\r\nLangID=0x0411\r\n");
    CountryHooks hooks;
    hooks.ask_yes_no = [this](const std::string& t) {
      boxes_.push_back(t);
      return true;
    };
    hooks.show_error = [this](const std::string& t) { boxes_.push_back(t); };
    hooks.exit_process = [this](int code) { exits_.push_back(code); };
    hooks.system_language = [] { return kLangIdJapanese; };
    SetCountryHooks(hooks);
  }
  void TearDown() override {
    // The hooks point at this fixture and must go before it does.
    SetCountryHooks({});
    PrdFolderTest::TearDown();
  }

  std::vector<std::string> boxes_;
  std::vector<int> exits_;
};

// Statuses with a text in the module return it. The others are built from a label: positive ones
// as four hex digits, so 77 becomes 0x004D, and negative ones in decimal under a different label.
TEST_F(ErrMsgTest, EachStatusGetsItsTextOrTheFallback) {
  struct Case {
    int status;
    const char* text;
  };
  const Case cases[] = {
      {0, "正常に終了しました。"},
      {-3, "ファイルを開くことができません。"},
      {-18, "他の機能が通信中のため、通信できません。"},
      {-22, "接続されているサーボアンプはVELTA9ではありません。"},
      {-31, "ユーザにより中断されました。"},
      {-47, "USBドライバのバージョンが古いため通信できません。\nUSBドライバを更新してください。"},
      {1, "通信を開始できませんでした。\n通信設定と接続を確認してください。"},
      {2, "サーボアンプから応答がありません。\nケーブルの接続とサーボアンプの電源を確認してください。"},
      {6, "通信エラーが発生しました。"},
      {12, "サーボアンプの応答が正しくありません。"},
      {253, "コピーするファイルを開くことができません。"},
      // No text in the module: the label, " = " and the status.
      {77, "通信エラー = 0x004D"},
      {3, "通信エラー = 0x0003"},
      {0x7FFF, "通信エラー = 0x7FFF"},
      {-99, "エラー = -99"},
      {-32768, "エラー = -32768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    char buffer[1024];
    // The filler makes a missing terminator visible, since a zeroed buffer would hide it.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(srvPrd_ErrMsg_Rd(static_cast<OncStatus>(c.status), sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(srvPrd_ErrMsg_Text(static_cast<OncStatus>(c.status)), c.text);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ErrMsgTest, StatusesAreSixteenBitValues) {
  // The unsigned form of -22 is the series-mismatch status, not 4000 + 65514.
  EXPECT_EQ(srvPrd_ErrMsg_Text(kOncModelRefused), srvPrd_ErrMsg_Text(static_cast<OncStatus>(-22)));
  // 65514 - 65536 = -22, so both spellings must reach the same text.
  EXPECT_EQ(srvPrd_ErrMsg_Text(static_cast<OncStatus>(65514)), "接続されているサーボアンプはVELTA9ではありません。");
}

TEST_F(ErrMsgTest, TextsAreCutToTheBufferOnWholeCharacters) {
  // "通信エラー..." is all double-byte characters: 7 bytes hold three of them.
  char buffer[40];
  std::memset(buffer, 'x', sizeof buffer);
  // Three characters take 6 bytes and the terminator the seventh. Byte 7 lies outside the given
  // size and must keep its filler.
  srvPrd_ErrMsg_Rd(6, 7, buffer);
  EXPECT_STREQ(buffer, "通信エ");
  EXPECT_EQ(buffer[7], 'x');

  // "通信エラーが発生しました。" has 26 bytes; a positive status clears the whole buffer first.
  std::memset(buffer, 'x', sizeof buffer);
  srvPrd_ErrMsg_Rd(6, 32, buffer);
  // 26 bytes of text and 6 zeros fill the 32 bytes exactly.
  EXPECT_EQ(std::string(buffer, 32), std::string("通信エラーが発生しました。") + std::string(6, '\0'));
  EXPECT_EQ(buffer[32], 'x');

  std::memset(buffer, 'x', sizeof buffer);
  // The label takes 10 bytes and " = " takes 3; with the terminator that is 14, so the number is
  // dropped entirely.
  srvPrd_ErrMsg_Rd(77, 14, buffer);
  EXPECT_STREQ(buffer, "通信エラー = ");
  srvPrd_ErrMsg_Rd(static_cast<OncStatus>(-99), 1, buffer);
  EXPECT_STREQ(buffer, "");
  buffer[0] = 'x';
  srvPrd_ErrMsg_Rd(0, 0, buffer);
  EXPECT_EQ(buffer[0], 'x') << "a buffer of no bytes is left alone";
  // There is nothing to compare; the call only has to return.
  srvPrd_ErrMsg_Rd(0, 10, nullptr);
}

TEST_F(ErrMsgTest, WithoutAModuleTheStatusStillReadsAsText) {
  // The chooser reports the missing module and would end the program; when it
  // does not, the caller still gets the status.
  fs::remove(Path("RSC/prd90411.DLL"));
  // This module keeps Japanese an installed language, so it is the loading of prd9 that fails. The
  // label comes from the missing module too, which leaves only " = " and the status, even for
  // status 2, which otherwise has its own text.
  fs::copy_file(fs::path(v9test::BinDir()) / "RSC" / "mqd90411.DLL", Path("RSC/mqd90411.DLL"));
  EXPECT_EQ(srvPrd_ErrMsg_Text(2), " = 0x0002");
  EXPECT_EQ(srvPrd_ErrMsg_Text(static_cast<OncStatus>(-47)), " = -47");
  EXPECT_FALSE(boxes_.empty());
  EXPECT_FALSE(exits_.empty());
}

// ---- Notifications ----------------------------------------------------------------

class NotifyTest : public ::testing::Test {
 protected:
  static constexpr win::Hwnd kTool = 0x5A10;

  void SetUp() override {
    win::RegisterWindowReceiver(kTool, [this](std::uint32_t msg, win::WParam w, win::LParam l) {
      std::lock_guard lock(mu_);
      // The tests read got_ right after a post, without waiting or locking, so they rely on
      // delivery being finished when the post returns.
      got_.emplace_back(msg, w, l);
    });
    // Start from a known last count.
    srvPrd_NotifyWnd_Set(kTool);
    // Zero is posted whatever the last count was, so it resets a count left by an earlier test.
    // The window must be set first, because an unposted count is not remembered. The message this
    // causes is then discarded.
    srvPrd_NotifyProgress_Post(0);
    got_.clear();
  }
  void TearDown() override {
    // Posting is switched off before the receiver, which captures this fixture, is removed.
    srvPrd_NotifyWnd_Set(0);
    win::UnregisterWindowReceiver(kTool);
  }

  using Message = std::tuple<std::uint32_t, win::WParam, win::LParam>;
  std::mutex mu_;
  std::vector<Message> got_;
};

TEST_F(NotifyTest, ProgressIsPostedWhenItChangesAndZeroAlways) {
  // Nine calls give six messages: the repeats of 1 and 2 are swallowed, while both zeros go out.
  for (int count : {1, 1, 2, 2, 2, 0, 0, 50, 100}) srvPrd_NotifyProgress_Post(count);
  const std::vector<Message> want = {
      {0x8832, 1, 0}, {0x8832, 2, 0}, {0x8832, 0, 0}, {0x8832, 0, 0}, {0x8832, 50, 0}, {0x8832, 100, 0},
  };
  EXPECT_EQ(got_, want);
  srvPrd_NotifyEnd_Post();
  ASSERT_EQ(got_.size(), want.size() + 1);
  EXPECT_EQ(got_.back(), Message(0x8833, 0, 0));
}

TEST_F(NotifyTest, NothingIsPostedWithoutARegisteredWindow) {
  srvPrd_NotifyWnd_Set(0);
  EXPECT_EQ(srvPrd_NotifyWnd_Get(), 0u);
  srvPrd_NotifyProgress_Post(5);
  srvPrd_NotifyEnd_Post();
  EXPECT_TRUE(got_.empty());
  // The count of an unposted progress is not remembered.
  srvPrd_NotifyWnd_Set(kTool);
  // Had the earlier 5 been remembered, this one would count as unchanged and not be posted.
  srvPrd_NotifyProgress_Post(5);
  EXPECT_EQ(got_, std::vector<Message>({{0x8832, 5, 0}}));
}

// Both posts must return normally, and nothing may reach the receiver still registered for kTool.
TEST_F(NotifyTest, AWindowWithNoReceiverIsDropped) {
  srvPrd_NotifyWnd_Set(0x7777);  // a handle from the tool's request file that no window here has
  srvPrd_NotifyProgress_Post(3);
  srvPrd_NotifyEnd_Post();
  EXPECT_TRUE(got_.empty());
}

}  // namespace
