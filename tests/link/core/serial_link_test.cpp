// The communication check's own serial link against the emulator speaking
// Modbus RTU on a pseudo-terminal that is COM2 (setup COM index 1).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "emulator/amplifier.h"
#include "emulator/server.h"
#include "link/core/connection.h"
#include "link/core/link_state.h"
#include "link/core/serial_link.h"
#include "link/core/transaction.h"
#include "link/files/setup_files.h"
#include "platform/win/file.h"
#include "platform/win/serial.h"
#include "tests/link/folder_fixture.h"

namespace {

std::vector<std::uint32_t> g_waits;
void CountWait(std::uint32_t ms) { g_waits.push_back(ms); }

class SerialLinkTest : public PrdFolderTest {
 protected:
  void SetUp() override {
    PrdFolderTest::SetUp();
    server_.SetLineFormat({emu::LineFormat::Protocol::kModbus, 0, 0});
    pty_ = server_.OpenPty();
    ASSERT_FALSE(pty_.empty());
    ::setenv("V9_COM2", pty_.c_str(), 1);
    g_waits.clear();
    Onc_SetWaitHook(&CountWait);
  }
  void TearDown() override {
    PrdLink_Reset();
    server_.Stop();
    ::unsetenv("V9_COM2");
    PrdFolderTest::TearDown();
  }

  // An answered exchange waits long enough for a loaded machine; a silent one
  // is given a short time-out, as it costs that on every try.
  static SPrdSup_Data Setup(int retries, std::int32_t timeout_ms = 1000) {
    SPrdSup_Data s;
    s.ComIndex = 1;
    s.BaudCode = 1;  // 19200
    s.ParityCode = 2;
    s.StopCode = 0;
    s.RetryCount = retries;
    s.TimeOut = timeout_ms;
    s.Medium = 1;
    s.RouteKind = 0;
    return s;
  }

  std::size_t Waits(std::uint32_t ms) const {
    std::size_t n = 0;
    for (const std::uint32_t w : g_waits) n += w == ms;
    return n;
  }

  emu::Amplifier amp_;
  emu::Server server_{amp_};
  std::string pty_;
};

TEST_F(SerialLinkTest, TheRequestGoesOutWithItsCrcLowByteFirst) {
  ASSERT_EQ(Onc_Net_ComOpen(Setup(0)), kOncSuccess);
  std::uint8_t out[2] = {};
  EXPECT_EQ(srvPrd_Onc_Modbus_Acs(1, 3, 0x1000, 4, 0, nullptr, 2, out), kOncSuccess);
  const auto requests = amp_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], (emu::Bytes{0x01, 0x03, 0x10, 0x00, 0x00, 0x04, 0x40, 0xC9}));
  // The answer from its byte 2 on: the byte count of four registers, then the first.
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(Onc_Net_ComClose(), kOncSuccess);
  EXPECT_EQ(Onc_Net_State().state, -1);
}

TEST_F(SerialLinkTest, FailedExchangesAfterEveryTry) {
  struct Case {
    const char* fault;
    OncStatus status;
  } cases[] = {{"bad-crc", kOncBadCrc}, {"no-answer", kOncNoAnswer}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    amp_.SetFault(*emu::ParseFault(c.fault));
    amp_.ClearRequests();
    ASSERT_EQ(Onc_Net_ComOpen(Setup(2, 100)), kOncSuccess);
    std::uint8_t out[2] = {0xAA, 0xAA};
    EXPECT_EQ(srvPrd_Onc_Modbus_Acs(1, 3, 0x1000, 4, 0, nullptr, 2, out), c.status);
    EXPECT_EQ(out[0], 0xAA) << "nothing copied";
    EXPECT_EQ(amp_.RequestCount(), 3u) << "each of the retry count + 1 tries asks";
    // A read of its own: the answer's CRC is checked, and a bad one counts nothing.
    std::uint8_t request[8] = {1, 3, 0x10, 0, 0, 4};
    std::uint8_t answer[kOncComBufferSize];
    ASSERT_EQ(Onc_WriteCom(request, 6), kOncSuccess);
    int count = -1;
    EXPECT_EQ(Onc_ReadCom(answer, count), c.status);
    EXPECT_EQ(count, 0);
    Onc_Net_ComClose();
  }
  amp_.SetFault({});
  ASSERT_EQ(Onc_Net_ComOpen(Setup(2)), kOncSuccess);
  std::uint8_t request[8] = {1, 3, 0x10, 0, 0, 4};
  std::uint8_t answer[kOncComBufferSize];
  ASSERT_EQ(Onc_WriteCom(request, 6), kOncSuccess);
  int count = -1;
  EXPECT_EQ(Onc_ReadCom(answer, count), kOncSuccess);
  EXPECT_EQ(count, 13) << "station, function, byte count, 8 register bytes, CRC";
  Onc_Net_ComClose();
}

// A port another opener holds: five tries 1000 ms apart, then 1.
TEST_F(SerialLinkTest, ABusyPortCostsFiveTries) {
  win::SerialPort other;
  ASSERT_TRUE(other.Open("COM2"));
  EXPECT_EQ(Onc_Net_ComOpen(Setup(0)), kOncNotStarted);
  EXPECT_EQ(Waits(1000), 5u);
  EXPECT_EQ(Onc_Net_State().state, -1);
  other.Close();
  g_waits.clear();
  EXPECT_EQ(Onc_Net_ComOpen(Setup(0)), kOncSuccess);
  EXPECT_EQ(Waits(1000), 0u);
  Onc_Net_ComClose();

  // A port that cannot be set up is not tried again.
  SPrdSup_Data s = Setup(0);
  s.StopCode = 1;  // one and a half stop bits beside 8 data bits
  g_waits.clear();
  EXPECT_EQ(Onc_Net_ComOpen(s), kOncNotStarted);
  EXPECT_EQ(Waits(1000), 0u);
}

// The shared open state knows what is open: an open of the other kind is
// refused, and closes of the other kind leave it alone.
TEST_F(SerialLinkTest, TheLibraryLinkAndThePortExcludeEachOther) {
  ASSERT_EQ(Onc_Net_ComOpen(Setup(0)), kOncSuccess);
  ASSERT_EQ(Onc_Net_ComOpen(Setup(0)), kOncSuccess);
  EXPECT_EQ(Onc_Net_State().open_count, 2);
  EXPECT_EQ(srvPrd_Onc_Net_Open(), kOncNotStarted);
  Onc_Net_Close();
  EXPECT_EQ(Onc_Net_State().open_count, 2);
  Onc_Net_ComClose();
  EXPECT_EQ(Onc_Net_State().state, 1) << "nested opens close by count";
  Onc_Net_ComClose();
  EXPECT_EQ(Onc_Net_State().state, -1);

  SPrdSup_Data lib = Setup(0);
  ::setenv("V9_QLI_TARGET", "emulator", 1);
  ASSERT_EQ(srvPrd_Onc_Net_OpenSup(&lib), kOncSuccess);
  EXPECT_EQ(Onc_Net_ComOpen(Setup(0)), kOncNotStarted);
  EXPECT_EQ(Onc_Net_State().open_count, 1);
  std::uint8_t request[8] = {1, 3, 0x10, 0, 0, 4};
  std::uint8_t answer[kOncComBufferSize];
  EXPECT_EQ(srvPrd_Onc_ComTransRecv(0, request, 6, answer), kOncNotStarted) << "no port to send on";
  Onc_Net_ComClose();
  EXPECT_EQ(Onc_Net_State().state, 1);
  Onc_Net_Close();
  EXPECT_EQ(Onc_Net_State().state, -1);
  ::unsetenv("V9_QLI_TARGET");
}

// The exchange holds the lock file: a lock another request holds keeps the
// port quiet.
TEST_F(SerialLinkTest, TheExchangeWaitsForTheLockFile) {
  ASSERT_EQ(Onc_Net_ComOpen(Setup(0)), kOncSuccess);
  Onc_Link().lock_wait_limit_ms = 0;
  win::File held(Onc_LockFile_Path(), win::File::Mode::kOpenAlways);
  ASSERT_TRUE(held.TryLock(1, 1));
  std::uint8_t request[8] = {1, 3, 0x10, 0, 0, 4};
  std::uint8_t answer[kOncComBufferSize];
  EXPECT_EQ(srvPrd_Onc_ComTransRecv(0, request, 6, answer), kOncLockBusy);
  EXPECT_EQ(amp_.RequestCount(), 0u);
  held.Unlock(1, 1);
  EXPECT_EQ(srvPrd_Onc_ComTransRecv(0, request, 6, answer), kOncSuccess);
  Onc_Net_ComClose();
}

}  // namespace
