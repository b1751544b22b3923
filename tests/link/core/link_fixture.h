#pragma once
// A link to the emulated amplifier over the real communication library, with
// a private program folder and runtime folder per test.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "emulator/amplifier.h"
#include "link/core/command_table.h"
#include "link/core/frame.h"
#include "link/core/link_state.h"
#include "link/core/transaction.h"
#include "platform/qli/qli.h"
#include "tests/link/folder_fixture.h"

using Bytes = std::vector<std::uint8_t>;

// The command bytes of a request: command, mode, memory kind, address low, middle, high.
using OncCommandBytes = std::array<std::uint8_t, 6>;

inline OncCommandBytes RowBytes(int row) {
  const SOncCmd_Data& r = OncCmdTable[row];
  return {r.command, r.mode, r.mem_kind, r.adr_low, r.adr_mid, r.adr_high};
}

// Builds the frame of `row` as the command functions do: fixed header,
// envelope length, request data from byte 23, the command bytes.
inline void BuildFrame(SOncFrame_Data& frame, const OncCommandBytes& b, const Bytes& data) {
  Onc_Frame_Header(frame);
  Onc_Frame_SetEnvelope(frame, static_cast<std::uint16_t>(21 + data.size()));
  std::memcpy(frame.data, data.data(), data.size());
  frame.command = b[0];
  frame.mode = b[1];
  frame.mem_kind = b[2];
  frame.adr_low = b[3];
  frame.adr_mid = b[4];
  frame.adr_high = b[5];
  frame.length = static_cast<std::uint16_t>(frame.envelope_length - 17);
}

// One whole request of `row`, prologue to epilogue, as a command function runs it.
inline OncStatus OncRequest(int row, const Bytes& data, SOncAns_Data& answer,
                            std::optional<OncCommandBytes> bytes = std::nullopt) {
  const OncCommandBytes b = bytes ? *bytes : RowBytes(row);
  SOncFrame_Data frame;
  BuildFrame(frame, b, data);
  OncMutex mutex;
  Onc_Acs_Start(row, mutex, frame, b[0], b[1], b[2], b[3], b[4], b[5]);
  const OncStatus status = srvPrd_Onc_TransRecv(row, frame, frame.envelope_length + 3, answer);
  Onc_Acs_End(row, status, 0, nullptr, 2, answer.bytes() + 25, mutex);
  return status;
}

// The system-condition read (row 6) asks for 17 bytes from STR1 on.
inline const Bytes kSysConditionData = {17, 0};

class OncLinkTest : public PrdFolderTest {
 protected:
  void SetUp() override {
    PrdFolderTest::SetUp();
    ::unsetenv("V9_QLI_TARGET");
    Amp().Reset();
    ResetLink();
    ASSERT_EQ(Connect(), kQliConnected);
  }
  void TearDown() override {
    Disconnect();
    qliExit();
    ResetLink();
    Amp().Reset();
    PrdFolderTest::TearDown();
  }

  static emu::Amplifier& Amp() { return emu::InProcessAmplifier(); }

  // The link's state as a process starts, without log hooks, station 3 in the frames.
  static void ResetLink() {
    PrdLink_Reset();
    Onc_SetLogHooks({});
    Onc_Link().station = 3;
  }

  // A time-out for tests whose silent requests should cost little, yet long
  // enough that a loaded machine's answers still come in time.
  static constexpr std::int32_t kShortTimeoutMs = 250;

  // Connects the link (the built-in emulator unless V9_QLI_TARGET says otherwise).
  std::uint16_t Connect(std::int32_t timeout_ms = 2000, const char* text = "KTUSB 0") {
    Disconnect();
    char config[kQliConfigSize] = {};
    std::strncpy(config, text, sizeof config - 1);
    const std::int32_t time_block[4] = {timeout_ms};
    qliInit(1);
    return qliConnectConfig(config, &Onc_Link().handle, time_block);
  }
  void Disconnect() {
    if (Onc_Link().handle != 0) qliDisconnectConfig(Onc_Link().handle);
    Onc_Link().handle = 0;
  }

  static void Fault(const char* text) {
    const auto f = emu::ParseFault(text);
    ASSERT_TRUE(f.has_value()) << text;
    Amp().SetFault(*f);
  }
};
