// The basic-settings dialog through the plug-in's real relay to the emulated
// amplifier: what it offers by Scp, the access code and the login; the
// initialisation and the password change, each ending with a store and its
// log line; the failures, which keep the dialog open. And the installation's
// access code file, readable by its owner only.
#include "safety/basic_settings.h"

#include <sys/stat.h>

#include "emulator/amplifier.h"
#include "emulator/faults.h"
#include "link/amplifier/link_reset.h"
#include "platform/fw/input.h"
#include "platform/fw/messages.h"
#include "platform/qli/qli.h"
#include "resources/wdl/ids.h"
#include "safety/com_sender.h"
#include "safety/maintenance_code.h"
#include "safety/wardlok_app.h"
#include "shell/wdl_com_server.h"
#include "tests/safety/relay_fixture.h"

namespace {

constexpr int kBasicTestCode = 9999;  // the emulator's maintenance access code

// Each test builds a CBackParam on sender_, registers with OnModal what is done once the dialog is
// up, and lets DoModal run it. The results are then read from the emulator's store, the boxes
// shown and the log text.
class BasicSettingsTest : public SafetyRelayTest {
 protected:
  void SetUp() override {
    SafetyTest::SetUp();
    // A fatal failure in the helper returns from the helper only; the macro makes SetUp return
    // too, and the test body is then not run.
    ASSERT_NO_FATAL_FAILURE(StartRelayAndApp());
  }
  void TearDown() override {
    // The reverse of SetUp: the relay and the application stop before the base fixture they were
    // started on is torn down.
    StopRelayAndApp();
    SafetyTest::TearDown();
  }
  // The texts of the boxes shown, by id.
  std::vector<int> BoxIds() {
    std::vector<int> ids;
    for (const auto& box : Backend().Boxes()) {
      // A text that matches none of the candidates stays in the list as -1, so an unexpected box
      // makes the comparison fail instead of vanishing.
      int id = -1;
      for (int candidate : {436, 464, 466, 469, 470})
        if (box.text == fw::LoadString(static_cast<fw::UINT>(candidate))) id = candidate;
      ids.push_back(id);
    }
    return ids;
  }

  CWDLComSender sender_;
};

struct OfferCase {
  const char* name;
  int scp;
  bool code;
  int logged_in;
  // The choice the dialog should start with: 0 the initialisation, 1 the password change, -1
  // neither.
  int selection;
  bool init_shown, password_enabled, ok_enabled, list_enabled, edit_enabled;
};

TEST_F(BasicSettingsTest, WhatIsOfferedByScpTheAccessCodeAndTheLogin) {
  // The expected flags follow from the inputs. The initialisation shows only with Scp 1 and an
  // access code, and the password choice is enabled by the login alone. OK needs a selection of 0
  // or 1; the list goes with 0, the edit with 1. In the last row both choices are open and 0 wins,
  // so the edit stays disabled.
  const std::vector<OfferCase> cases = {
      {"Scp 0, no login: only Exit", 0, true, 0, -1, false, false, false, false, false},
      {"Scp 1, no login: the initialisation", 1, true, 0, 0, true, false, true, true, false},
      {"Scp 1 without an access code: no initialisation", 1, false, 1, 1, false, true, true, false, true},
      {"Scp 0 after a login: the password change", 0, true, 1, 1, false, true, true, false, true},
      {"Scp 1 after a login: the initialisation first", 1, true, 1, 0, true, true, true, true, false},
  };
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(c.name);
    CBackParam dlg(sender_, c.logged_in, c.scp, c.code ? std::optional<int>(kBasicTestCode) : std::nullopt);
    // The expectations sit in the handler; if it never ran they would all be skipped silently, so
    // the flag is checked after DoModal.
    bool seen = false;
    Backend().OnModal(wdl::IDD_BASIC_SETTINGS, [&](fw::CWnd& w) {
      seen = true;
      EXPECT_EQ(dlg.selection, c.selection);
      auto shown = [&](int id) { return (w.GetDlgItem(id)->GetStyle() & fw::WS_VISIBLE) != 0; };
      auto enabled = [&](int id) { return w.GetDlgItem(id)->IsWindowEnabled(); };
      EXPECT_EQ(shown(wdl::IDC_BASIC_INITIALISE), c.init_shown);
      EXPECT_EQ(shown(wdl::IDC_BASIC_INIT_VALUE), c.init_shown);
      EXPECT_EQ(enabled(wdl::IDC_BASIC_PASSWORD), c.password_enabled);
      EXPECT_EQ(enabled(fw::IDOK), c.ok_enabled);
      EXPECT_EQ(enabled(wdl::IDC_BASIC_INIT_VALUE), c.list_enabled);
      EXPECT_EQ(enabled(wdl::IDC_BASIC_NEW_PASSWORD), c.edit_enabled);
      fw::input::Click(&w, fw::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
    EXPECT_TRUE(seen);
  }
  // The count is taken over all five dialogs together.
  EXPECT_EQ(Store().requests, 0u);  // nothing sent
}

TEST_F(BasicSettingsTest, TheInitialisationLogsInWithTheAccessCodeWritesStoresAndLogs) {
  CBackParam dlg(sender_, 0, 1, kBasicTestCode);
  Backend().OnModal(wdl::IDD_BASIC_SETTINGS, [&](fw::CWnd& w) {
    // Index 2 of the list is the value expected below both in the store (init_value) and at the
    // end of the log line.
    fw::input::SelectItem(w.GetDlgItem(wdl::IDC_BASIC_INIT_VALUE), 2);
    fw::input::Click(&w, fw::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDOK);
  const emu::SafetyStore st = Store();
  EXPECT_EQ(st.requests, 3u);  // login, write b 100 c 0, store
  EXPECT_TRUE(st.maintenance);
  EXPECT_EQ(st.init_value, 2u);
  EXPECT_TRUE(st.written.empty());  // stored
  EXPECT_EQ(BoxIds(), (std::vector<int>{469}));
  EXPECT_EQ(Backend().Boxes()[0].type & fw::MB_ICONMASK, fw::MB_ICONINFORMATION);
  EXPECT_NE(LogText().find("\tSN00\t-\t2\r\n"), std::string::npos) << LogText();
  EXPECT_EQ(sender_.sequence, 6);
}

TEST_F(BasicSettingsTest, ThePasswordChangeWritesTheDigitsAsBcdStoresAndNeverLogsThem) {
  // The dialog is merely told that a login was made (its second argument), so the login is really
  // made here. The request count is taken after it, which leaves only the dialog's own requests in
  // the difference.
  ASSERT_EQ(sender_.SendPassword(1234), kWdlOk);
  const std::uint32_t before = Store().requests;
  CBackParam dlg(sender_, 1, 0, std::nullopt);
  Backend().OnModal(wdl::IDD_BASIC_SETTINGS, [&](fw::CWnd& w) {
    auto* edit = dynamic_cast<fw::CEdit*>(w.GetDlgItem(wdl::IDC_BASIC_NEW_PASSWORD));
    // Inside the handler an ASSERT returns from the handler only; the test itself goes on after
    // DoModal.
    ASSERT_NE(edit, nullptr);
    fw::input::Type(edit, "4321");
    EXPECT_EQ(edit->GetPasswordChar(), '*');  // shown as the login's edit is
    fw::input::Click(&w, fw::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDOK);
  EXPECT_EQ(Store().requests - before, 2u);  // write b 100 c 1, store
  // One decimal digit per four bits: "4321" is stored as 0x4321, whereas the plain number 4321
  // would be 0x10E1.
  EXPECT_EQ(Store().password, 0x4321);
  EXPECT_EQ(BoxIds(), (std::vector<int>{470}));
  const std::string log = LogText();
  // The value field after the last tab is empty, and the search below goes through the whole log
  // for the digits.
  EXPECT_NE(log.find("\tSN01\t-\t\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("4321"), std::string::npos);
}

TEST_F(BasicSettingsTest, FailuresShowTheirMessageAndKeepTheDialogOpen) {
  struct Case {
    const char* name;
    const char* password;  // typed into the new-password edit
    const char* fault;     // of the emulated line, "" none
    bool stop_server;
    int box;
    int sent;  // requests that reached the amplifier (-1: the link's retries decide)
  };
  // The row that stops the server must stay last: the loop does not start it again, so a row after
  // it would find no server either.
  const std::vector<Case> cases = {
      {"three digits: 464, nothing sent", "432", "", false, 464, 0},
      {"the amplifier's answer lost on the line: 466", "4321", "drop", false, 466, -1},
      {"no pipe server: 436", "4321", "", true, 436, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stop_server) server_.Stop();
    if (*c.fault) emu::InProcessAmplifier().SetFault(*emu::ParseFault(c.fault));
    // The sender's waits return at once, so the failing rows take no real waiting time.
    sender_.SetWait([](std::uint32_t) {});
    Backend().ClearBoxes();
    const std::uint32_t before = Store().requests;
    CBackParam dlg(sender_, 1, 0, std::nullopt);
    bool stayed = false;
    Backend().OnModal(wdl::IDD_BASIC_SETTINGS, [&](fw::CWnd& w) {
      fw::input::Type(w.GetDlgItem(wdl::IDC_BASIC_NEW_PASSWORD), c.password);
      fw::input::Click(&w, fw::IDOK);
      // Read between the two clicks: after the failed OK the window must still exist and be
      // visible. Only then does Cancel end it, which is why DoModal gives IDCANCEL.
      stayed = w.m_hWnd && (w.GetStyle() & fw::WS_VISIBLE);
      fw::input::Click(&w, fw::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(BoxIds(), (std::vector<int>{c.box}));
    // The comparison above does not end the test when it fails, so the first box is touched only
    // if there is one.
    if (!Backend().Boxes().empty()) {
      EXPECT_EQ(Backend().Boxes()[0].type & fw::MB_ICONMASK, fw::MB_ICONEXCLAMATION);
    }
    if (c.sent >= 0) {
      EXPECT_EQ(Store().requests - before, static_cast<std::uint32_t>(c.sent));
    }
    // The fault is set on the in-process amplifier, not on the dialog, and would otherwise last
    // into the next row.
    emu::InProcessAmplifier().SetFault(emu::Fault{});
  }
  EXPECT_EQ(LogText().find("SN01"), std::string::npos);
}

TEST_F(BasicSettingsTest, AnAccessCodeTheAmplifierRefusesGives436AndNoWrite) {
  CBackParam init(sender_, 0, 1, 1111);
  Backend().OnModal(wdl::IDD_BASIC_SETTINGS, [&](fw::CWnd& w) {
    // The refused login leaves the dialog open, so it takes the Cancel that follows to let DoModal
    // return.
    fw::input::Click(&w, fw::IDOK);
    fw::input::Click(&w, fw::IDCANCEL);
  });
  EXPECT_EQ(init.DoModal(), fw::IDCANCEL);
  EXPECT_EQ(BoxIds(), (std::vector<int>{436}));
  EXPECT_EQ(Store().requests, 1u);  // the login only
  EXPECT_FALSE(Store().maintenance);
  EXPECT_EQ(LogText().find("SN00"), std::string::npos);
}

TEST_F(BasicSettingsTest, TheAccessCodeIsReadOnlyFromAFileOnlyItsOwnerMayRead) {
  struct Case {
    const char* name;
    std::string bytes;
    mode_t mode;
    std::optional<int> code;
  };
  // The code is compared as a number, so "0123" with its line end reads as 123. The refused modes
  // are tried with good digits and the refused contents with a good mode, so each row has a single
  // reason to fail.
  const std::vector<Case> cases = {
      {"four digits", "9999", 0600, 9999},
      {"with a line end", "0123\r\n", 0400, 123},
      {"readable by the group", "9999", 0640, std::nullopt},
      {"readable by others", "9999", 0604, std::nullopt},
      {"three digits", "999", 0600, std::nullopt},
      {"five digits", "99999", 0600, std::nullopt},
      {"a letter", "99a9", 0600, std::nullopt},
  };
  const std::string path = Path(kMaintenanceCodeFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed first because the row with mode 0400 leaves a file its owner may not write over.
    fs::remove(path);
    Write(kMaintenanceCodeFile, c.bytes);
    ::chmod(path.c_str(), c.mode);
    EXPECT_EQ(ReadMaintenanceCodeFile(path), c.code);
    EXPECT_EQ(ReadMaintenanceCode(), c.code);  // the program folder's
  }
  // This also clears the path for the link made below, as create_symlink fails on an existing
  // name.
  fs::remove(path);
  EXPECT_EQ(ReadMaintenanceCode(), std::nullopt);
  // A link to a good file is no code.
  Write("elsewhere.key", "9999");
  ::chmod(Path("elsewhere.key").c_str(), 0600);
  fs::create_symlink(Path("elsewhere.key"), path);
  EXPECT_EQ(ReadMaintenanceCode(), std::nullopt);
}

// A program folder whose name CP932 cannot spell (the executable's path then
// comes as its own bytes) holds no code the tool can read: no code, as
// without the file, and nothing thrown to the dialog that asks.
using MaintenanceCodeTest = SafetyTest;
TEST_F(MaintenanceCodeTest, AnAccessCodeInAFolderCp932CannotNameIsNoCode) {
  const fs::path folder = root_ / "install-\xF0\x9F\x98\x80";  // an emoji
  fs::create_directories(folder);
  const fs::path key = folder / kMaintenanceCodeFile;
  // The temporary stream closes at the end of the statement, so the digits are in the file before
  // it is read. Digits and mode are both good, which leaves the folder's name as the only reason
  // for no code.
  std::ofstream(key) << "9999";
  ::chmod(key.c_str(), 0600);
  // ReadMaintenanceCode takes its path from the program folder, so both ways of reading meet the
  // same name.
  win::SetProgramFolder(folder.string());
  EXPECT_EQ(ReadMaintenanceCodeFile(key.string()), std::nullopt);
  EXPECT_EQ(ReadMaintenanceCode(), std::nullopt);
}

}  // namespace
