// Link open and close over the real communication library and the emulated
// amplifier: the configuration text of every route and medium, nesting, the
// marker files, refused connections, the USB driver check.
#include "link/core/connection.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/amplifier.h"
#include "emulator/server.h"
#include "link/core/frame.h"
#include "link/core/link_state.h"
#include "platform/qli/qli_observer.h"
#include "platform/win/process.h"
#include "platform/win/sync.h"
#include "tests/link/core/link_fixture.h"
#include "tests/link/folder_fixture.h"

namespace {

// What the library was asked, in order.
struct Calls {
  // Held by the observer callbacks and by Count, because one test drives the link from several
  // threads at once. It is not recursive, so a test must give it up before it calls Count.
  std::mutex mu;
  std::vector<std::string> log;  // "init", "connect <text>", "disconnect <handle>", "exit"
  // This list, the time-outs and the padding flags gain one entry at each connection attempt, a
  // refused one included.
  std::vector<std::string> texts;
  std::vector<std::int32_t> timeouts;
  std::vector<bool> padded;      // the text was zero-padded to its 300 bytes
  // Set by a successful connection alone, so that a test can name the handle after the link itself
  // has forgotten it.
  qliHandle last_handle = 0;

  // Matches the start of an entry, not the whole of it: "connect" finds "connect KTUSB 0" whatever
  // text follows, and does not find "disconnect 1", where the word stands later.
  int Count(const std::string& what) {
    std::lock_guard lock(mu);
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& s) {
      return s.compare(0, what.size(), what) == 0;
    }));
  }
};

// Runs the real open and close code with an observer on the library, so a test can check both the
// link's own state and the order of the library calls behind it. The link state, the emulator and
// the environment settings are shared by the whole process, and are therefore put back before and
// after each test.
class OncNetTest : public PrdFolderTest {
 protected:
  void SetUp() override {
    PrdFolderTest::SetUp();
    ::unsetenv("V9_QLI_TARGET");
    ::unsetenv("V9_QLI_USB_DRIVER");
    // Comes after the settings are cleared, so that a driver host left by an earlier test goes
    // away, and before the observer is set, so that this connection stays out of the log.
    SyncDriverSetting();
    emu::InProcessAmplifier().Reset();
    ResetState();
    qli::CallObserver o;
    o.init = [this](int) { Add("init"); };
    // Takes the lock itself instead of calling Add: the lists must grow together, and Add would
    // wait for a mutex that this thread already holds.
    o.connect = [this](std::string_view config, std::int32_t timeout, std::uint16_t result, qliHandle h) {
      std::lock_guard lock(calls_.mu);
      // The view covers the whole configuration buffer. The bounded length stops at the first zero
      // byte, or at the end of the buffer if there is none.
      const std::string text(config.data(), ::strnlen(config.data(), config.size()));
      calls_.log.push_back("connect " + text);
      calls_.texts.push_back(text);
      calls_.timeouts.push_back(timeout);
      calls_.padded.push_back(config.size() == kQliConfigSize &&
                              std::all_of(config.begin() + text.size(), config.end(), [](char c) { return c == 0; }));
      if (result == kQliConnected) calls_.last_handle = h;
    };
    o.disconnect = [this](qliHandle h) { Add("disconnect " + std::to_string(h)); };
    o.exit = [this] { Add("exit"); };
    // From here on the library's callbacks point into this fixture, so TearDown has to remove them
    // before the object goes.
    qli::SetCallObserver(o);
  }
  // Tests may end with the link still open, even nested, so the loop closes until the count is
  // down to zero; a single close would leave an outer open behind.
  void TearDown() override {
    while (Onc_Net_State().open_count > 0) Onc_Net_Close();
    // Removed after the closes and before the fixture is destroyed, as the callbacks hold its
    // address. The library calls below are no longer recorded.
    qli::SetCallObserver({});
    qliExit();
    ::unsetenv("V9_QLI_TARGET");
    ::unsetenv("V9_QLI_USB_DRIVER");
    SyncDriverSetting();
    ResetState();
    emu::InProcessAmplifier().Reset();
    PrdFolderTest::TearDown();
  }

  static void ResetState() { PrdLink_Reset(); }

  // The library presents its driver host as the setting says at a connection.
  static void SyncDriverSetting() {
    // The initializer fills the rest of the buffer with zero bytes, which gives the padded form
    // that the tests also expect from the link code.
    char config[kQliConfigSize] = "KTUSB 0";
    qliHandle h = 0;
    const std::int32_t time_block[4] = {2000};
    // Connecting is what makes the library read the setting; the link is not needed after that and
    // is given back at once.
    if (qliConnectConfig(config, &h, time_block) == kQliConnected) qliDisconnectConfig(h);
  }

  void Add(const std::string& s) {
    std::lock_guard lock(calls_.mu);
    calls_.log.push_back(s);
  }

  // A record that the test completes; a time-out the emulator meets.
  static SPrdSup_Data Setup(int medium, int route) {
    // As the table below uses them, medium 0 is USB, 1 serial and 2 Ethernet; route 0 is direct, 1
    // the QX bus, 2 the servo operator and 3 the E-QX bus.
    SPrdSup_Data s;
    s.Medium = medium;
    s.RouteKind = route;
    s.TimeOut = 2000;
    return s;
  }

  // Whether the library still knows the link's handle: a request with a
  // bad L is refused by a live link before it is sent, and by a dead handle as such.
  static bool LibraryLinkLive() {
    std::uint8_t request[32] = {0xFF};
    request[14] = 0xFF;
    request[15] = 0xFF;
    std::uint8_t answer[kQliBufferSize];
    // Any other result counts as live, the refusal of the bad length included, so the probe needs
    // no answer from the amplifier.
    return qliTransRecvLcmd(Onc_Link().handle, request, answer) != kQliBadHandle;
  }

  // One system-condition read over the open link, as a command function sends it.
  static OncStatus SysCondition() {
    // Opens nothing itself: the caller must hold an open link. Unless the simulation answers, the
    // request shows up in the emulator's request count.
    SOncAns_Data answer;
    return OncRequest(6, kSysConditionData, answer);
  }

  Calls calls_;
};

// ---- Configuration texts --------------------------------------------------------

TEST_F(OncNetTest, EachRouteAndMediumGivesItsTextTypeStationAndUnit) {
  struct Case {
    const char* what;
    SPrdSup_Data setup;
    // Null stands for the text that fills its field, which is compared by length instead of as a C
    // string.
    const char* text;
    // 0x7A for direct and servo operator links, 0x7B for the QX bus, 0x8B for the E-QX bus, 0x9B
    // for the same with the E-QX flag, and 0x7C for a custom text, which comes before the route.
    std::uint8_t type;
    // Has several sources: the selected station for the servo operator route and for direct serial
    // links, zero for direct USB, the record's Station for QX bus and custom links, and its
    // BusStation for the E-QX bus.
    std::uint8_t station;
    std::int32_t unit;
  };
  // Works on a copy and returns it, so that each row can adjust its own record inside the
  // initializer.
  auto with = [](SPrdSup_Data s, auto&& f) {
    f(s);
    return s;
  };
  // The port number is the index plus one: ComIndex 2 gives "COM 3". Baud codes are not in order
  // of speed: 0 gives 9600, 3 gives 2400 and 6 gives 115200. A direct serial link ends in "8 1 2"
  // even with DataBits 7, while the QX bus takes the record's values: 7 data bits, stop code 1 and
  // parity code 1 give "7 1.5 1".
  std::vector<Case> cases = {
      {"direct USB", Setup(0, 0), "KTUSB 0", 0x7A, 0, 0},
      {"servo operator USB", Setup(0, 2), "KTUSB 0", 0x7A, 6, 0},
      {"direct serial", with(Setup(1, 0), [](auto& s) { s.ComIndex = 2; s.BaudCode = 6; s.DataBits = 7; }),
       "V24COM COM 3 0 115200 8 1 2", 0x7A, 6, 0},
      {"servo operator serial", with(Setup(1, 2), [](auto& s) { s.BaudCode = 0; }), "V24COM COM 1 0 9600 8 1 2",
       0x7A, 6, 0},
      {"direct, Ethernet medium: a serial text", with(Setup(2, 0), [](auto& s) { s.BaudCode = 3; }),
       "V24COM COM 1 0 2400 8 1 2", 0x7A, 6, 0},
      {"baud code 9", with(Setup(1, 0), [](auto& s) { s.BaudCode = 9; }), "V24COM COM 1 0 38400 8 1 2", 0x7A, 6, 0},
      {"QX bus USB", with(Setup(0, 1), [](auto& s) { s.Station = 12; }), "USB 1", 0x7B, 12, 1},
      {"QX bus serial",
       with(Setup(1, 1), [](auto& s) { s.ComIndex = 2; s.BaudCode = 1; s.DataBits = 8; s.StopCode = 0; s.ParityCode = 2; s.Station = 3; }),
       "V24COM COM 3 0 19200 8 1 2", 0x7B, 3, 1},
      {"QX bus serial, stop code 1", with(Setup(1, 1), [](auto& s) { s.BaudCode = 5; s.DataBits = 7; s.StopCode = 1; s.ParityCode = 1; }),
       "V24COM COM 1 0 57600 7 1.5 1", 0x7B, 0, 1},
      {"QX bus serial, stop code 2", with(Setup(1, 1), [](auto& s) { s.BaudCode = 4; s.DataBits = 8; s.StopCode = 2; }),
       "V24COM COM 1 0 4800 8 2 0", 0x7B, 0, 1},
      {"QX bus Ethernet", with(Setup(2, 1), [](auto& s) { std::strcpy(s.AddressText, "127.0.0.1:1"); s.Station = 9; }),
       "ETHER 127.0.0.1:1", 0x7B, 9, 1},
      {"E-QX bus", with(Setup(0, 3), [](auto& s) { s.Unit = 254; s.BusStation = 7; s.Station = 2; }), "USB 1", 0x8B, 7, 254},
      {"E-QX bus, E-QX flag", with(Setup(0, 3), [](auto& s) { s.EqxFlag = 1; s.Unit = 254; s.BusStation = 7; }), "USB 1",
       0x9B, 7, 254},
      {"custom text", with(Setup(0, 0), [](auto& s) { s.CustomFlag = 1; s.Station = 4; std::strcpy(s.CustomText, "KTUSB 0"); }),
       "KTUSB 0", 0x7C, 4, 1},
      {"custom text wins over the E-QX route",
       with(Setup(1, 3), [](auto& s) { s.CustomFlag = 1; s.EqxFlag = 1; s.Station = 5; std::strcpy(s.CustomText, "USB 1"); }),
       "USB 1", 0x7C, 5, 1},
      {"tool start: the custom text on a direct link",
       with(Setup(0, 0), [](auto& s) { s.ToolStartFlag = 1; std::strcpy(s.CustomText, "V24COM COM 2 0 9600 8 1 2"); }),
       "V24COM COM 2 0 9600 8 1 2", 0x7A, 0, 0},
      {"override text last",
       with(Setup(0, 1), [](auto& s) { s.ToolStartFlag = 1; std::strcpy(s.CustomText, "USB 1"); std::strcpy(s.OverrideText, "KTUSB 0"); }),
       "KTUSB 0", 0x7B, 0, 1},
  };
  // A custom text of 150 bytes with no closing zero byte ends at the field.
  SPrdSup_Data full = with(Setup(0, 0), [](auto& s) { s.CustomFlag = 1; });
  // Fills the field to its last byte, so that no zero byte is left to end the text.
  std::memset(full.CustomText, 'x', sizeof full.CustomText);
  // Copies the eight characters without their closing zero, which would otherwise cut the text
  // short.
  std::memcpy(full.CustomText, "KTUSB 0 ", 8);
  cases.push_back({"150-byte custom text", full, nullptr, 0x7C, 0, 1});

  // Station 6 occurs in no record of the table, so a result of 6 can have come from the selected
  // station alone.
  srvPrd_CurAmpKyoku_Wt(6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that a size of one below proves exactly one connection attempt.
    calls_.texts.clear();
    const OncStatus status = srvPrd_Onc_Net_OpenSup(&c.setup);
    ASSERT_EQ(calls_.texts.size(), 1u);
    // The length is given explicitly, since the full field has no zero byte at which a string
    // constructor could stop.
    const std::string want = c.text ? c.text : std::string(full.CustomText, sizeof full.CustomText);
    EXPECT_EQ(calls_.texts[0], want);
    EXPECT_TRUE(calls_.padded[0]);
    EXPECT_EQ(calls_.timeouts[0], 2000);
    // Checked for the refused cases too: type, station and unit are set even when the library then
    // turns the connection down.
    EXPECT_EQ(srvPrd_LinkType_Rd(), c.type);
    EXPECT_EQ(srvPrd_LinkKyoku_Rd(), c.station);
    EXPECT_EQ(srvPrd_LinkUnit_Rd(), c.unit);
    // Ethernet to a closed port and the over-long custom text are refused by the library.
    const bool reachable = want.rfind("ETHER", 0) != 0 && c.text != nullptr;
    EXPECT_EQ(status, reachable ? kOncSuccess : kOncNotStarted);
    // A refused open is not counted and needs no close; the state is -1 on both paths.
    if (status == kOncSuccess) Onc_Net_Close();
    EXPECT_EQ(Onc_Net_State().state, -1);
  }
}

TEST_F(OncNetTest, TheSetupFileIsReadAtEveryFirstOpen) {
  // The values that can be followed below are the port COM3, 19200 baud, 3 retries, a time-out of
  // 1500 and, further down, station 12.
  Write("V9_SERVO.SET",
        "SERVO\ncaption\nVEL, COM3, 19200, 3, 1500, 8, 2, 0, 0\n\n0,1,0\n1\n1\n12,254,0,0\n\n\n0\n0\n");
  ASSERT_EQ(srvPrd_Onc_Net_Open(), kOncSuccess);
  EXPECT_EQ(calls_.texts.back(), "V24COM COM 3 0 19200 8 1 2");
  EXPECT_EQ(calls_.timeouts.back(), 1500);
  EXPECT_EQ(Onc_Link().retry_count, 3);
  EXPECT_EQ(srvPrd_LinkType_Rd(), 0x7B);
  EXPECT_EQ(srvPrd_LinkKyoku_Rd(), 12);
  Onc_Net_Close();

  // The process and its link state live on while the file goes, so values kept from the first open
  // would show up in the second.
  std::filesystem::remove(Path("V9_SERVO.SET"));
  ASSERT_EQ(srvPrd_Onc_Net_Open(), kOncSuccess) << "a missing setup file gives the defaults";
  EXPECT_EQ(calls_.texts.back(), "KTUSB 0");
  EXPECT_EQ(calls_.timeouts.back(), 2);
  EXPECT_EQ(Onc_Link().retry_count, 5);
  EXPECT_EQ(srvPrd_LinkType_Rd(), 0x7A);
  EXPECT_EQ(srvPrd_LinkKyoku_Rd(), 0);
}

TEST_F(OncNetTest, TheRelayOpensWithItsFixedSettings) {
  // The file names COM3, 3 retries and a time-out of 1500, none of which may appear below: this
  // open has to ignore it and use USB, 1 retry and 2500.
  Write("V9_SERVO.SET", "SERVO\ncaption\nVEL, COM3, 19200, 3, 1500, 8, 2, 0, 0\n\n0,1,0\n1\n1\n12,254,0,0\n\n\n0\n0\n");
  srvPrd_CurAmpKyoku_Wt(4);
  ASSERT_EQ(srvPrd_Onc_Net_OpenDef(), kOncSuccess);
  EXPECT_EQ(calls_.texts.back(), "KTUSB 0");
  EXPECT_EQ(calls_.timeouts.back(), 2500);
  EXPECT_EQ(Onc_Link().retry_count, 1);
  EXPECT_EQ(srvPrd_LinkType_Rd(), 0x7A);
  EXPECT_EQ(srvPrd_LinkKyoku_Rd(), 4) << "the servo-operator route reaches the selected station";
  EXPECT_EQ(srvPrd_LinkUnit_Rd(), 0);
  EXPECT_EQ(SysCondition(), kOncSuccess);
}

TEST_F(OncNetTest, TheFrameCarriesTheOpenLinksRouteBytes) {
  SPrdSup_Data s = Setup(0, 3);
  s.EqxFlag = 1;
  s.Unit = 254;
  s.BusStation = 7;
  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncSuccess);
  SOncFrame_Data frame;
  // Built while the link is open. The unit goes into the first route byte, 254 being 0xFE, and the
  // bus station 7 into the second.
  Onc_Frame_Header(frame);
  EXPECT_EQ(frame.conn_type, 0x9B);
  EXPECT_EQ(frame.route1, 0xFE);
  EXPECT_EQ(frame.route2, 0x07);
}

TEST_F(OncNetTest, FrameSettingAccessors) {
  // The route is written as a plain number and read back in the high half of the byte: 3 becomes
  // 0x30. The other settings come back as written.
  srvPrd_LinkRoute_Wt(3);
  EXPECT_EQ(srvPrd_LinkRoute_Rd(), 0x30);
  srvPrd_LinkType_Wt(0x7C);
  EXPECT_EQ(srvPrd_LinkType_Rd(), 0x7C);
  srvPrd_LinkKyoku_Wt(31);
  EXPECT_EQ(srvPrd_LinkKyoku_Rd(), 31);
  srvPrd_LinkUnit_Wt(254);
  EXPECT_EQ(srvPrd_LinkUnit_Rd(), 254);
  EXPECT_EQ(srvPrd_CurAmpKyoku_Rd(), 1) << "the selected station starts at 1";
}

// ---- Nesting ----------------------------------------------------------------------

TEST_F(OncNetTest, OpensNestAndOnlyTheLastCloseDisconnects) {
  const SPrdSup_Data s = Setup(0, 0);
  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncSuccess);
  // Kept now, because the last close sets the link's handle to zero and the log entry is compared
  // with this number afterwards.
  const qliHandle handle = Onc_Link().handle;
  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncSuccess);
  EXPECT_EQ(Onc_Net_State().open_count, 2);
  EXPECT_EQ(calls_.Count("init"), 1);
  EXPECT_EQ(calls_.Count("connect"), 1) << "a nested open does not connect again";

  Onc_Net_Close();
  EXPECT_EQ(calls_.Count("disconnect"), 0);
  EXPECT_EQ(Onc_Net_State().state, 1);
  EXPECT_EQ(SysCondition(), kOncSuccess) << "one close of two leaves the amplifier reachable";
  // Exactly one request has been sent so far, and it reached the emulator, so the success above
  // did not come from the simulation.
  EXPECT_EQ(emu::InProcessAmplifier().RequestCount(), 1u);

  Onc_Net_Close();
  EXPECT_EQ(Onc_Net_State().state, -1);
  EXPECT_EQ(Onc_Net_State().open_count, 0);
  {
    // Locked in a block of its own, as Count takes the same mutex further down.
    std::lock_guard lock(calls_.mu);
    ASSERT_GE(calls_.log.size(), 2u);
    // The order matters: the handle has to be given back while the library is still running, and
    // the library is ended after that.
    EXPECT_EQ(calls_.log[calls_.log.size() - 2], "disconnect " + std::to_string(handle));
    EXPECT_EQ(calls_.log.back(), "exit");
  }
  EXPECT_FALSE(LibraryLinkLive());

  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncSuccess) << "a new first open starts the library again";
  EXPECT_EQ(calls_.Count("init"), 2);
  EXPECT_EQ(SysCondition(), kOncSuccess);
}

// The open link keeps a handle of the command mutex, so that its requests do
// not make the mutex anew each time; the handle owns nothing, and the last
// close lets it go.
TEST_F(OncNetTest, TheOpenLinkKeepsTheCommandMutexOpenUntilItsLastClose) {
  const SPrdSup_Data s = Setup(0, 0);
  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncSuccess);
  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncSuccess);
  EXPECT_EQ(SysCondition(), kOncSuccess);
  EXPECT_TRUE(win::NamedMutex::Exists(kOncMutexName)) << "between requests";
  bool free = false;
  // The attempt is made from another thread, because a Windows mutex lets its owning thread in
  // again and would hide that it is still held.
  std::thread([&] {
    win::NamedMutex m(kOncMutexName);
    // A wait of 0 does not block, so a held mutex gives false instead of hanging the test. The
    // release leaves it unowned, and the thread's own handle is gone before the name is checked
    // again.
    free = m.Wait(0) == win::WaitResult::kSignaled && m.Release();
  }).join();
  EXPECT_TRUE(free) << "another request takes it at once";
  Onc_Net_Close();
  EXPECT_TRUE(win::NamedMutex::Exists(kOncMutexName)) << "one close of two";
  Onc_Net_Close();
  EXPECT_FALSE(win::NamedMutex::Exists(kOncMutexName));
}

TEST_F(OncNetTest, EveryOpenRereadsTheMarkerFiles) {
  const SPrdSup_Data s = Setup(0, 0);
  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncSuccess);
  EXPECT_FALSE(Onc_Link().simulation);
  EXPECT_FALSE(srvPrd_OncLog_IsOn());
  // Empty files are enough, as it is their presence that counts: MOTIQ.TIM switches the simulation
  // on and MOTIQ.ONC the command log.
  Write("MOTIQ.TIM", "");
  Write("MOTIQ.ONC", "");
  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncSuccess);
  EXPECT_TRUE(Onc_Link().simulation) << "a nested open refreshes the flags too";
  EXPECT_TRUE(srvPrd_OncLog_IsOn());
  EXPECT_EQ(SysCondition(), kOncSuccess);
  EXPECT_EQ(emu::InProcessAmplifier().RequestCount(), 0u) << "the simulation answers";
  Onc_Net_Close();
  Onc_Net_Close();
  std::filesystem::remove(Path("MOTIQ.TIM"));
  std::filesystem::remove(Path("MOTIQ.ONC"));
  // After both closes this is a first open again, and without the files it has to switch both
  // flags off.
  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncSuccess);
  EXPECT_FALSE(Onc_Link().simulation);
  EXPECT_FALSE(srvPrd_OncLog_IsOn());
}

// A v9amp line on a pseudo-terminal serves every open, not the first alone:
// the direct serial settings ask for even parity, which such a line cannot
// hold; it is left out, and the command log says so.
TEST_F(OncNetTest, APseudoTerminalLineServesEveryOpenAndTheLogSaysWhatWasLeftOut) {
  emu::Server server(emu::InProcessAmplifier());
  // The path of the terminal, which becomes the library's target through the environment; TearDown
  // removes that setting.
  const std::string pty = server.OpenPty();
  ASSERT_FALSE(pty.empty());
  ::setenv("V9_QLI_TARGET", ("pty:" + pty).c_str(), 1);
  // Written before the first open, because an open is what reads the marker and switches the log
  // on.
  Write("MOTIQ.ONC", "");
  SPrdSup_Data s = Setup(1, 0);
  s.TimeOut = 10000;  // a real line, timed by the clock; every request is answered
  // Each pass is a full open, request and last close, so the line has to survive being closed and
  // opened again.
  for (int open = 0; open < 3; ++open) {
    ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncSuccess) << open;
    // The text still asks for parity 2; the parity is left out below this level, and the log line
    // is the only sign of it here.
    EXPECT_EQ(calls_.texts.back(), "V24COM COM 1 0 9600 8 1 2");
    EXPECT_EQ(SysCondition(), kOncSuccess) << open;
    Onc_Net_Close();
  }
  const std::string log = Read("MOTIQ.TXT");
  EXPECT_NE(log.find(pty + ": a pseudo-terminal holds no parity"), std::string::npos) << log;
}

TEST_F(OncNetTest, ARefusedConnectionLeavesTheLinkClosed) {
  // Medium 2 on route 1 is the QX bus over Ethernet, and the address names a port where no server
  // is expected to listen.
  SPrdSup_Data s = Setup(2, 1);
  std::strcpy(s.AddressText, "127.0.0.1:1");
  EXPECT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncNotStarted);
  EXPECT_EQ(Onc_Net_State().state, -1);
  EXPECT_EQ(Onc_Net_State().open_count, 0);
  // The library was started before the connection was refused, which is why the close below still
  // has an exit to make.
  EXPECT_EQ(calls_.Count("init"), 1);

  // Callers may close after a failed open: nothing was connected, so nothing
  // is disconnected; the library started by the open is ended.
  Onc_Net_Close();
  EXPECT_EQ(calls_.Count("disconnect"), 0);
  EXPECT_EQ(calls_.Count("exit"), 1);

  const SPrdSup_Data usb = Setup(0, 0);
  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&usb), kOncSuccess);
  EXPECT_EQ(calls_.Count("init"), 2) << "the next open starts again with the library's start";
  EXPECT_EQ(Onc_Net_State().open_count, 1);
}

TEST_F(OncNetTest, ACloseWithNothingOpenDisconnectsNothing) {
  const SPrdSup_Data s = Setup(0, 0);
  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&s), kOncSuccess);
  Onc_Net_Close();
  // The counts after a complete open and close are the baseline; the extra closes below must not
  // add to them.
  const int disconnects = calls_.Count("disconnect");
  const int exits = calls_.Count("exit");
  // A link of another user of the library gets the stale handle's number.
  char config[kQliConfigSize] = "KTUSB 0";
  // Connected straight through the library, so the link code does not know this handle and must
  // leave it alone.
  qliHandle other = 0;
  const std::int32_t time_block[4] = {2000};
  ASSERT_EQ(qliConnectConfig(config, &other, time_block), kQliConnected);

  EXPECT_EQ(Onc_Net_Close(), kOncSuccess);
  EXPECT_EQ(Onc_Net_Close(), kOncSuccess);
  EXPECT_EQ(calls_.Count("disconnect"), disconnects);
  EXPECT_EQ(calls_.Count("exit"), exits);
  EXPECT_EQ(Onc_Net_State().open_count, 0);
  // With the handle at zero, a surplus close has no old number that could hit the other link.
  EXPECT_EQ(Onc_Link().handle, 0);
  // The probe of LibraryLinkLive, repeated here because that one asks about the link's own handle
  // and this one about the other link.
  std::uint8_t request[32] = {0xFF};
  request[14] = 0xFF;
  request[15] = 0xFF;
  std::uint8_t answer[kQliBufferSize];
  EXPECT_NE(qliTransRecvLcmd(other, request, answer), kQliBadHandle) << "the other link is still there";
  qliDisconnectConfig(other);
}

// Four threads make 20 opens each and none of them closes, so the count has to end at 4 * 20 = 80
// with a single connection. A lost update would give a lower count, and a race on the first open a
// second connect.
TEST_F(OncNetTest, TwoThreadsOpeningAtOnceConnectOnce) {
  const SPrdSup_Data s = Setup(0, 0);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 20; ++k)
        if (srvPrd_Onc_Net_OpenSup(&s) != kOncSuccess) ++failures;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(calls_.Count("connect"), 1);
  EXPECT_EQ(Onc_Net_State().open_count, 80);
  // The first 79 closes only count down; the last one makes the single disconnect.
  for (int i = 0; i < 80; ++i) Onc_Net_Close();
  EXPECT_EQ(calls_.Count("disconnect"), 1);
}

// ---- USB driver check -------------------------------------------------------------

TEST_F(OncNetTest, ProcessQueriesSeeThisProcessAndItsModules) {
  const std::vector<int> ids = win::EnumProcesses(100000);
  EXPECT_NE(std::find(ids.begin(), ids.end(), win::CurrentProcessId()), ids.end());
  // The second limit is deliberately too small: the list is cut at the limit and not refused.
  EXPECT_EQ(win::EnumProcesses(1).size(), 1u) << "a full list tells that there may be more";
  const std::vector<std::string> modules = win::EnumProcessModules(win::CurrentProcessId(), 250);
  ASSERT_FALSE(modules.empty());
  // The first module is the program itself, and its name is compared in the Windows form, capitals
  // and ".EXE" included.
  EXPECT_TRUE(win::ModuleNameIs(modules.front(), "V9LINK_TESTS.EXE"));
  EXPECT_TRUE(std::any_of(modules.begin(), modules.end(),
                          [](const std::string& m) { return win::ModuleNameIs(m, "libv9qli.so"); }));
  EXPECT_EQ(win::EnumProcessModules(win::CurrentProcessId(), 2).size(), 2u);
  // 1 << 29 is 536870912, above the highest process id that Linux gives out, so no running process
  // can have it.
  EXPECT_TRUE(win::EnumProcessModules(1 << 29, 250).empty()) << "no such process";
  EXPECT_FALSE(win::GetFileVersionValue(modules.front(), "\\StringFileInfo\\041104b0\\ProductVersion"));
}

TEST_F(OncNetTest, TheDriverVersionDecidesTheUsbCheck) {
  struct Case {
    const char* version;  // null: no driver host process
    OncStatus status;
  };
  const Case cases[] = {
      {nullptr, kOncSuccess},         {"2, 0, 0, 1", kOncSuccess}, {"2, 0, 0, 0", kOncUsbDriverOld},
      {"1, 9, 9, 9", kOncUsbDriverOld}, {"2, 1, 0, 0", kOncSuccess}, {"3, 0, 0, 0", kOncSuccess},
      {"10, 0, 0, 0", kOncSuccess},   // another form
      {"2.0.0.0", kOncSuccess},       {"", kOncSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "no driver host");
    int pid = 0;
    if (c.version)
      pid = win::RegisterStandInProcess(
          {{"PORTHOST.EXE", {}}, {"KTUSB.DLL", {{"\\StringFileInfo\\041104b0\\ProductVersion", c.version}}}});
    EXPECT_EQ(srvPrd_UsbDrv_Chk(), c.status);
    // Removed before the next case, which would otherwise meet this host as well; zero means that
    // none was registered.
    if (pid) win::UnregisterStandInProcess(pid);
  }
  // Only a driver module inside the driver host counts, and only the first one.
  int other = win::RegisterStandInProcess(
      {{"OTHER.EXE", {}}, {"KTUSB.DLL", {{"\\StringFileInfo\\041104b0\\ProductVersion", "1, 0, 0, 0"}}}});
  EXPECT_EQ(srvPrd_UsbDrv_Chk(), kOncSuccess);
  win::UnregisterStandInProcess(other);
  // The first driver module is old and the second would pass, so the result tells which of the two
  // was read.
  other = win::RegisterStandInProcess({{"porthost.exe", {}},
                                       {"ktusb.dll", {{"\\StringFileInfo\\041104b0\\ProductVersion", "1, 0, 0, 0"}}},
                                       {"KTUSB.DLL", {{"\\StringFileInfo\\041104b0\\ProductVersion", "2, 0, 0, 1"}}}});
  EXPECT_EQ(srvPrd_UsbDrv_Chk(), kOncUsbDriverOld) << "names are compared in capitals";
  win::UnregisterStandInProcess(other);
}

TEST_F(OncNetTest, AnOldUsbDriverReleasesTheConnectionItMade) {
  ::setenv("V9_QLI_USB_DRIVER", "1, 0, 0, 0", 1);
  const SPrdSup_Data usb = Setup(0, 0);
  EXPECT_EQ(srvPrd_Onc_Net_OpenSup(&usb), kOncUsbDriverOld);
  EXPECT_EQ(Onc_Net_State().state, -1);
  EXPECT_EQ(Onc_Net_State().open_count, 0);
  EXPECT_EQ(Onc_Link().handle, 0);
  {
    std::lock_guard lock(calls_.mu);
    // The four entries are init, connect, disconnect and exit: the connection is made first, and
    // the check that follows undoes it.
    ASSERT_EQ(calls_.log.size(), 4u);
    EXPECT_EQ(calls_.log[2], "disconnect " + std::to_string(calls_.last_handle));
    EXPECT_EQ(calls_.log[3], "exit");
  }
  Onc_Net_Close();
  EXPECT_EQ(calls_.Count("disconnect"), 1) << "nothing is left to disconnect";

  // Bus and custom links do not use the driver.
  const SPrdSup_Data bus = Setup(0, 1);
  EXPECT_EQ(srvPrd_Onc_Net_OpenSup(&bus), kOncSuccess);
  Onc_Net_Close();
  // The same text as the direct USB link, with the old driver still in place: the check goes by
  // the kind of link and not by its text.
  SPrdSup_Data custom = Setup(0, 0);
  custom.CustomFlag = 1;
  std::strcpy(custom.CustomText, "KTUSB 0");
  EXPECT_EQ(srvPrd_Onc_Net_OpenSup(&custom), kOncSuccess);
  Onc_Net_Close();

  // Once passed, the check is not run again in this process.
  ::setenv("V9_QLI_USB_DRIVER", "2, 0, 0, 1", 1);
  EXPECT_EQ(srvPrd_Onc_Net_OpenSup(&usb), kOncSuccess);
  EXPECT_TRUE(Onc_Net_State().usb_check_passed);
  Onc_Net_Close();
  ::setenv("V9_QLI_USB_DRIVER", "1, 0, 0, 0", 1);
  // The driver is old again, yet the open succeeds, because the passed flag spares the check.
  EXPECT_EQ(srvPrd_Onc_Net_OpenSup(&usb), kOncSuccess);
  EXPECT_EQ(SysCondition(), kOncSuccess);
}

TEST_F(OncNetTest, TheDriverHostFollowsTheLibrarysSetting) {
  EXPECT_EQ(srvPrd_UsbDrv_Chk(), kOncSuccess);
  ::setenv("V9_QLI_USB_DRIVER", "1, 0, 0, 0", 1);
  EXPECT_EQ(srvPrd_UsbDrv_Chk(), kOncSuccess) << "the library reads its settings when it connects";
  SyncDriverSetting();
  EXPECT_EQ(srvPrd_UsbDrv_Chk(), kOncUsbDriverOld);
  ::setenv("V9_QLI_USB_DRIVER", "2, 0, 0, 3", 1);
  SyncDriverSetting();
  EXPECT_EQ(srvPrd_UsbDrv_Chk(), kOncSuccess);
  ::setenv("V9_QLI_USB_DRIVER", "1, 0, 0, 0", 1);
  // Puts an old driver host in place first, so that the last check can pass only if the next
  // connection takes it away.
  SyncDriverSetting();
  ::unsetenv("V9_QLI_USB_DRIVER");
  SyncDriverSetting();
  EXPECT_EQ(srvPrd_UsbDrv_Chk(), kOncSuccess) << "no setting, no driver host";
}

}  // namespace
