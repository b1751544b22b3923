// Time, processes, the registry store, window messages and the clipboard.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <thread>

#include "platform/win/clipboard.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/system.h"
#include "platform/win/time.h"
#include "platform/win/winmsg.h"
#include "tests/platform/win/testutil.h"
#include "tests/support/test_paths.h"

namespace {

TEST(Time, FormatsKeepCp932Text) {
  win::SystemTime t;
  // The one-digit fields show the zero padding. 5 March is day 31 + 28 + 5 = 64 of 2026, which %j
  // prints below as 064.
  t.year = 2026, t.month = 3, t.day = 5, t.day_of_week = 4;
  t.hour = 7, t.minute = 5, t.second = 9, t.milliseconds = 42;
  EXPECT_EQ(win::FormatShortDate(t), "2026/03/05");
  EXPECT_EQ(win::FormatTime24(t), "07:05:09");
  EXPECT_EQ(win::FormatLocalTime(t, "%Y年%m月%d日%H時%M分"), "2026年03月05日07時05分");
  EXPECT_EQ(win::FormatLocalTime(t, "%Y%m%d%H%M"), "202603050705");
  // "表" ends in the byte 5C and "ソ" too; "%%" and a lone '%' at the end.
  EXPECT_EQ(win::FormatLocalTime(t, "表ソ%%%j %"), "表ソ%064 %");

  win::SystemTime now = win::GetLocalTime();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
}

TEST(Time, ClocksMoveForward) {
  // One count is a nanosecond, so the 2 ms sleep below must advance the counter by at least
  // 2000000.
  EXPECT_EQ(win::QueryPerformanceFrequency(), 1000000000);
  std::int64_t c0 = win::QueryPerformanceCounter();
  std::uint64_t t0 = win::GetTickCount64();
  win::Sleep(2);
  EXPECT_GE(win::QueryPerformanceCounter() - c0, 2000000);
  EXPECT_GE(win::GetTickCount64() - t0, 1u);
  // The 32-bit count is the low half of the 64-bit one; a tick may fall
  // between the reads.
  const std::uint64_t before = win::GetTickCount64();
  const std::uint32_t low = win::GetTickCount();
  const std::uint64_t after = win::GetTickCount64();
  // Unsigned subtraction keeps this true when the low half wraps: from 0xFFFFFFFF to 0 the
  // difference is 1, where a plain comparison of the two counts would fail.
  EXPECT_LE(low - static_cast<std::uint32_t>(before), static_cast<std::uint32_t>(after - before));
}

TEST(Process, StartsAProgramDetachedInItsFolder) {
  testutil::TempDir dir;
  // The .exe ending is dropped whatever its case, and a name without it passes unchanged. This
  // lets callers keep Windows names for programs stored without an extension.
  EXPECT_EQ(win::ProgramFileFor("/opt/v9", "Wardlok.exe"), "/opt/v9/Wardlok");
  EXPECT_EQ(win::ProgramFileFor("/opt/v9", "Wardlok.EXE"), "/opt/v9/Wardlok");
  EXPECT_EQ(win::ProgramFileFor("/opt/v9", "motiq"), "/opt/v9/motiq");

  // The helper without arguments writes started.txt into its working folder.
  std::filesystem::copy_file(testutil::HelperPath(), dir / "Helper");
  // A descriptor of ours without close-on-exec must not reach the program.
  int leaked = ::open(dir.path().c_str(), O_RDONLY);
  ASSERT_GE(leaked, 0);
  // "Helper.exe" resolves to the copy named "Helper". True tells only that the program was
  // started, so its work is checked through the file it writes.
  ASSERT_TRUE(win::StartProgram(dir.path(), "Helper.exe"));
  ::close(leaked);
  std::string s;
  // Detached, it cannot be waited for: its file is, for as long as a loaded machine needs.
  for (int i = 0; i < 30000 && !win::ReadFile(dir / "started.txt", s); ++i) win::Sleep(2);
  // The helper reports getcwd, which has symbolic links resolved, so the expected folder must be
  // canonical too. fds=0 shows that the descriptor opened above was not inherited.
  EXPECT_EQ(s, "started " + std::filesystem::canonical(dir.path()).string() + " fds=0");
  EXPECT_FALSE(win::StartProgram(dir.path(), "Missing.exe"));
  // The file exists but is written without execute permission, so this covers a start that fails
  // later than the lookup of a missing file.
  ASSERT_TRUE(win::WriteFileAtomic(dir / "NotProgram", "#!/bin/sh\n"));
  EXPECT_FALSE(win::StartProgram(dir.path(), "NotProgram.exe"));  // not executable
}

TEST(Process, FindsRunningProgramsAndLoadedModules) {
  // This name and the lower-case one below both mean the running test program, so case and the
  // .exe ending must not matter in the lookup.
  EXPECT_TRUE(win::IsProcessRunning("V9WIN_TESTS.exe"));
  EXPECT_FALSE(win::IsProcessRunning("NoSuchV9Program.exe"));
  auto self = win::LoadedModulePath("v9win_tests.exe");
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(*self, win::ExecutablePath());
  // A library is found without its extension and in another case; the path returned keeps the real
  // file name.
  auto lib = win::LoadedModulePath("LIBV9WIN");
  ASSERT_TRUE(lib.has_value());
  EXPECT_EQ(win::PathFileName(*lib), "libv9win.so");
  EXPECT_FALSE(win::LoadedModulePath("prd9").has_value());
  EXPECT_FALSE(win::CurrentUserName().empty());
  EXPECT_EQ(win::CurrentProcessId(), static_cast<int>(::getpid()));
}

TEST(System, DefaultLanguageFromTheLocale) {
  // In a language id the low ten bits are the language and the rest the region: 0x0409 and 0x0809
  // share English, 0x09, with regions 1 and 2. The "C" locale names no language and falls back to
  // 0x0409.
  struct Case {
    const char* lang;
    std::uint16_t id;
  } cases[] = {{"ja_JP.UTF-8", 0x0411}, {"en_US.UTF-8", 0x0409}, {"en_GB", 0x0809}, {"zh_TW.UTF-8", 0x0404},
               {"zh_CN", 0x0804},       {"C", 0x0409},           {"", 0x0409}};
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  // Each pass changes LANG and expects a new id, so the result must be worked out from the
  // environment on every call and not kept from the first one.
  for (const Case& c : cases) {
    ::setenv("LANG", c.lang, 1);
    EXPECT_EQ(win::SystemDefaultLangId(), c.id) << c.lang;
  }
  ::setenv("LC_ALL", "ja_JP", 1);  // LC_ALL comes first
  EXPECT_EQ(win::SystemDefaultLangId(), 0x0411);
  ::unsetenv("LC_ALL");
}

TEST(Registry, KeysOfTheProgramFolder) {
  testutil::TempDir dir;
  // The store belongs to the program folder, which is state of the whole process: the registry
  // calls below take no folder and follow the last one set here.
  win::SetProgramFolder(dir.path());
  EXPECT_FALSE(win::RegistryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "x").has_value());
  ASSERT_TRUE(win::RegistryWriteString("HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\", "", "default"));
  ASSERT_TRUE(win::RegistryWriteString("SOFTWARE\\A", "Name", "ﾕｰｻﾞ"));
  // Reads back the value written under the full root name. Key paths match without the root, in
  // any case and with either slash; "@" names the default value of the key.
  EXPECT_EQ(win::RegistryReadString("software/a", "@"), "default");
  EXPECT_EQ(win::RegistryReadString("HKLM\\SOFTWARE\\\\A", "name"), "ﾕｰｻﾞ");
  EXPECT_FALSE(win::RegistryReadString("SOFTWARE\\A", "Company").has_value());
  // A subkey does not inherit: "Name" exists in A, but asking for it in A\B finds nothing.
  EXPECT_FALSE(win::RegistryReadString("SOFTWARE\\A\\B", "Name").has_value());
  EXPECT_TRUE(win::FileExists(dir / "REGISTRY.INI"));

  // The keys the build writes for the program folder.
  win::SetProgramFolder(v9test::BinDir());
  const std::string uninstall =
      std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + win::kDefaultProductCode;
  // value_or folds a missing value into an empty one, so both fail this check.
  EXPECT_FALSE(win::RegistryReadString("HKEY_LOCAL_MACHINE\\" + uninstall, "DisplayVersion").value_or("").empty());
  EXPECT_TRUE(win::RegistryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantor Verirevu\\Motiq", "Name").has_value());
  EXPECT_TRUE(win::RegistryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantor Verirevu\\Motiq", "Company").has_value());
  // Outside programs are registered only when they are installed in the folder.
  for (const char* exe : {"Vizarozi.exe", "Dravik.exe"}) {
    auto path = win::RegistryReadString(
        std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exe, "");
    // Compares both ways: an entry without its program fails, and so does an installed program
    // without its entry.
    EXPECT_EQ(path.has_value(), win::FileExists(win::ProgramFileFor(v9test::BinDir(), exe))) << exe;
    if (path) {
      EXPECT_EQ(win::PathFolder(*path), v9test::BinDir());
    }
  }
  // Takes the build's folder out of the shared state, so that later tests in this process do not
  // read its store.
  win::SetProgramFolder("");
}

TEST(WindowMessages, ReachRegisteredReceiversOnly) {
  std::vector<std::uint32_t> got;
  // The receiver holds a reference to the local vector, so it must be unregistered before the test
  // ends. Adding the three arguments into one number lets a single comparison check them all.
  win::RegisterWindowReceiver(0x1234, [&](std::uint32_t msg, win::WParam w, win::LParam l) {
    got.push_back(msg + static_cast<std::uint32_t>(w + l));
  });
  EXPECT_TRUE(win::PostMessage(0x1234, win::kWmUser, 1, 2));
  EXPECT_FALSE(win::PostMessage(0x9999, win::kWmUser, 0, 0));
  win::UnregisterWindowReceiver(0x1234);
  EXPECT_FALSE(win::PostMessage(0x1234, win::kWmUser, 0, 0));
  // One element, kWmUser + 1 + 2, shows a single delivery. Nothing pumps messages here, so the
  // receiver must have run by the time PostMessage returned.
  EXPECT_EQ(got, std::vector<std::uint32_t>{win::kWmUser + 3});
  // A receiver may unregister itself while it runs.
  win::RegisterWindowReceiver(7, [](std::uint32_t, win::WParam, win::LParam) { win::UnregisterWindowReceiver(7); });
  // The first post counts as delivered although its receiver is gone when it returns; the second
  // finds nobody registered.
  EXPECT_TRUE(win::PostMessage(7, 1, 0, 0));
  EXPECT_FALSE(win::PostMessage(7, 1, 0, 0));
}

TEST(Clipboard, InProcessAndReplaceableBackend) {
  EXPECT_TRUE(win::ClipboardSetText("ﾃﾞｰﾀ\t1"));
  EXPECT_EQ(win::ClipboardGetText(), "ﾃﾞｰﾀ\t1");
  // Two by one pixels, so argb needs exactly two elements.
  win::ClipboardImage img{2, 1, {0xFF000000u, 0xFFFFFFFFu}};
  EXPECT_TRUE(win::ClipboardSetImage(img));
  EXPECT_FALSE(win::ClipboardGetText().has_value());  // one thing at a time
  EXPECT_EQ(win::ClipboardGetImage()->argb, img.argb);
  // Three by three needs nine pixels and only one is given.
  EXPECT_FALSE(win::ClipboardSetImage({3, 3, {1}}));  // pixels do not fit the size

  // The "fake:" prefix is added on reading, so a result that carries it must have come through
  // this backend and not from the built-in clipboard.
  struct Fake : win::ClipboardBackend {
    bool SetText(const std::string& s) override { return (text = s), true; }
    std::optional<std::string> GetText() override { return "fake:" + text; }
    bool SetImage(const win::ClipboardImage&) override { return false; }
    std::optional<win::ClipboardImage> GetImage() override { return std::nullopt; }
    std::string text;
  };
  auto fake = std::make_shared<Fake>();
  win::SetClipboardBackend(fake);
  EXPECT_TRUE(win::ClipboardSetText("x"));
  EXPECT_EQ(win::ClipboardGetText(), "fake:x");
  win::SetClipboardBackend(nullptr);
  // A null backend brings the built-in clipboard back. It has no text, because "x" went only to
  // the fake and the image set earlier had replaced the first text.
  EXPECT_FALSE(win::ClipboardGetText().has_value());
}

}  // namespace
