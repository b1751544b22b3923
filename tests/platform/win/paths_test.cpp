#include "platform/win/paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>

#include "platform/win/codepage.h"
#include "platform/win/drives.h"
#include "platform/win/system.h"
#include "tests/platform/win/testutil.h"

namespace {

TEST(Paths, PiecesHonourBothSeparatorsAndDoubleByteCharacters) {
  // "ソ" and "表" end in the byte 5C, which is '\\' in ASCII but no separator here.
  const std::string so = "ソ", hyo = "表";
  ASSERT_EQ(so.back(), '\\');
  struct Case {
    std::string path, file, ext, folder;
  } cases[] = {
      {"C:\\data\\name.V9P", "name.V9P", ".V9P", "C:\\data"},
      {"dir/sub\\file.tar.gz", "file.tar.gz", ".gz", "dir/sub"},
      {"RSC\\" + so, so, "", "RSC"},
      {so + "\\" + hyo + ".INI", hyo + ".INI", ".INI", so},
      {"noext", "noext", "", ""},
      {"dir.d/noext", "noext", "", "dir.d"},
      {"/top", "top", "", "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::PathFileName(c.path), c.file) << c.path;
    EXPECT_EQ(win::PathExtension(c.path), c.ext) << c.path;
    EXPECT_EQ(win::PathFolder(c.path), c.folder) << c.path;
  }
  EXPECT_TRUE(win::PathHasExtension("a\\b.v9p", ".V9P"));
  EXPECT_FALSE(win::PathHasExtension("a\\b.v9px", ".V9P"));
  EXPECT_EQ(win::PathJoin("a", "b"), "a/b");
  EXPECT_EQ(win::PathJoin("a\\", "b"), "a\\b");
  EXPECT_EQ(win::PathJoin(so, "b"), so + "/b");  // the 5C of "ソ" is not a trailing separator

  EXPECT_EQ(win::ToFsPath("RSC\\mqd90411.DLL"), std::filesystem::path("RSC/mqd90411.DLL"));
  EXPECT_EQ(win::ToFsPath(so + "\\x").string(), "\xE3\x82\xBD/x");  // UTF-8 "ソ", one separator
  EXPECT_EQ(win::FromFsPath("\xE3\x82\xBD/x"), so + "/x");
  EXPECT_THROW(win::ToFsPath(std::string("a\x81")), win::CodePageError);
  // The forms that say so instead of throwing.
  EXPECT_EQ(win::TryToFsPath(so + "\\x"), std::filesystem::path("\xE3\x82\xBD/x"));
  EXPECT_EQ(win::TryToFsPath(std::string("a\x81")), std::nullopt);
  EXPECT_EQ(win::TryFromFsPath("\xE3\x82\xBD/x"), so + "/x");
  EXPECT_EQ(win::TryFromFsPath("\xF0\x9F\x98\x80"), std::nullopt);  // an emoji CP932 cannot hold
}

TEST(Paths, SplitForTitlesOnCharacterBoundaries) {
  const std::string so = "ソ", hyo = "表";
  struct Case {
    std::string path, drive, folder, name;
  } cases[] = {
      {"C:\\data\\name.V9P", "C:", "\\data\\", "name.V9P"},
      {"D:\\pld\\" + hyo + "示.V9L", "D:", "\\pld\\", hyo + "示.V9L"},
      {so + "/" + hyo, "", so + "/", hyo},
      {"A:" + hyo, "A:", "", hyo},
      {"dev:name", "", "", "name"},  // the name begins after a colon too
      {"1:x", "", "", "x"},
      {"", "", "", ""},
      {"dir\\", "", "dir\\", ""},
  };
  for (const Case& c : cases) {
    const win::PathPieces p = win::PathSplit(c.path);
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(p.folder, c.folder) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
  }
}

TEST(Paths, WildcardsAsAWindowsListing) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"mqd90411.DLL", "*.dll", true},
      {"mqd90411.DLL", "mqd9????.DLL", true},
      {"mqd9041.DLL", "mqd9????.DLL", false},
      {"updprm12.csv", "updprm*.csv", true},
      {"updprm12.csv.bak", "updprm*.csv", false},
      {"README", "*.*", true},  // "*.*" matches names without a dot too
      {"fbdata1.TXT", "FBDATA*.txt", true},
      {"ﾃﾞｰﾀ.csv", "????.csv", true},  // four half-width characters
      {"表.csv", "?.csv", true},        // one double-byte character is one '?'
      {"ア.csv", "ヂ.csv", false},      // trail bytes 41/61 are not folded
      {"abc", "a*b*c*", true},
      {"abd", "a*c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(win::PathMatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;

  testutil::TempDir dir;
  for (const char* n : {"b.DLL", "a.dll", "c.txt", "表.dll"}) ASSERT_TRUE(win::WriteFileAtomic(dir / n, "x"));
  ASSERT_TRUE(win::CreateDirectories(dir / "sub.dll"));
  EXPECT_EQ(win::ListFolder(dir.path(), "*.DLL"), (std::vector<std::string>{"a.dll", "b.DLL", "sub.dll", "表.dll"}));
  EXPECT_TRUE(win::ListFolder(dir / "missing", "*").empty());
}

TEST(Paths, FilesFoldersAndAtomicWrites) {
  testutil::TempDir dir;
  const std::string folder = dir.path() + "\\ﾌｫﾙﾀﾞ\\sub";  // CP932 name, Windows separators
  ASSERT_TRUE(win::CreateDirectories(folder));
  EXPECT_TRUE(win::CreateDirectories(folder));  // already there
  EXPECT_TRUE(win::DirectoryExists(folder));
  EXPECT_FALSE(win::FileExists(folder));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/\xEF\xBE\x8C\xEF\xBD\xAB\xEF\xBE\x99\xEF\xBE\x80\xEF\xBE\x9E/sub"));

  const std::string file = folder + "\\V9_SERVO.SET";
  ASSERT_TRUE(win::WriteFileAtomic(file, std::string("one\0two", 7)));
  ::chmod(win::ToFsPath(file).c_str(), 0640);
  ASSERT_TRUE(win::WriteFileAtomic(file, "second"));
  std::string s;
  ASSERT_TRUE(win::ReadFile(file, s));
  EXPECT_EQ(s, "second");
  struct stat st {};
  ASSERT_EQ(::stat(win::ToFsPath(file).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replacement keeps the mode
  EXPECT_EQ(win::ListFolder(folder, "*").size(), 1u);  // no temporary left
  EXPECT_FALSE(win::WriteFileAtomic(dir / "missing/x", "y"));
  EXPECT_FALSE(win::ReadFile(folder, s));

  const std::string copy = dir / "copy.SET";
  EXPECT_TRUE(win::CopyFile(file, copy, true));
  EXPECT_FALSE(win::CopyFile(file, copy, true));
  ASSERT_TRUE(win::WriteFileAtomic(file, "third"));
  EXPECT_TRUE(win::CopyFile(file, copy, false));
  ASSERT_TRUE(win::ReadFile(copy, s));
  EXPECT_EQ(s, "third");
  EXPECT_FALSE(win::CopyFile(dir / "none", copy, false));
  EXPECT_TRUE(win::MoveFileReplace(copy, file));
  EXPECT_FALSE(win::FileExists(copy));
  EXPECT_TRUE(win::LastWriteTime(file).has_value());
  EXPECT_FALSE(win::DeleteFile(folder));  // no folders
  EXPECT_TRUE(win::DeleteFile(file));
  EXPECT_FALSE(win::DeleteFile(file));

  std::FILE* f = win::OpenFile(folder + "\\log.txt", "wt");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(win::FileExists(folder + "/log.txt"));

  // A tree goes as a whole; a link in it is removed, not followed.
  const std::string work = dir / "FTWORK";
  ASSERT_TRUE(win::CreateDirectories(work + "/a/b"));
  ASSERT_TRUE(win::WriteFileAtomic(work + "/a/b/x.txt", "x"));
  std::filesystem::create_directory_symlink(win::ToFsPath(folder), win::ToFsPath(work + "/a/link"));
  EXPECT_FALSE(win::DeleteFolderTree(folder + "/log.txt"));  // not a folder
  EXPECT_TRUE(win::DeleteFolderTree(work));
  EXPECT_FALSE(win::DirectoryExists(work));
  EXPECT_TRUE(win::FileExists(folder + "/log.txt"));

  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    std::string t = win::TempFileName(folder, "Sdp");
    ASSERT_FALSE(t.empty());
    EXPECT_TRUE(win::FileExists(t));
    EXPECT_EQ(win::PathFileName(t).size(), 3u + 4u + 4u) << t;  // "Sdp" XXXX ".TMP"
    names.insert(t);
  }
  EXPECT_EQ(names.size(), 20u);
}

// An open file's time is the one its path gives, to the nanosecond, before
// 1970 and past the system clock's range too; and it stays the open file's
// when another file takes its name.
TEST(Paths, AnOpenFilesLastWriteTimeIsItsPathsAndStaysItsOwn) {
  testutil::TempDir dir;
  const std::string file = dir / "T.V9R", other = dir / "O.V9R";
  ASSERT_TRUE(win::WriteFileAtomic(file, "trace"));
  ASSERT_TRUE(win::WriteFileAtomic(other, "other"));
  std::FILE* open = win::OpenFile(file, "rb");
  ASSERT_NE(open, nullptr);
  const struct {
    std::int64_t seconds, nanoseconds;
  } times[] = {{1'700'000'000, 123'456'789}, {0, 0}, {-100, 500'000'000}, {10'000'000'000, 1}};
  for (const auto& t : times) {
    const timespec both[2] = {{static_cast<time_t>(t.seconds), static_cast<long>(t.nanoseconds)},
                              {static_cast<time_t>(t.seconds), static_cast<long>(t.nanoseconds)}};
    ASSERT_EQ(::futimens(::fileno(open), both), 0) << t.seconds;
    EXPECT_EQ(win::LastWriteTime(open), win::LastWriteTime(file)) << t.seconds;
  }
  EXPECT_FALSE(win::LastWriteTime(open).has_value()) << "past the system clock's range, as for the path";
  const timespec mine[2] = {{1'600'000'000, 7}, {1'600'000'000, 7}};
  ASSERT_EQ(::futimens(::fileno(open), mine), 0);
  const auto own = win::LastWriteTime(open);
  ASSERT_TRUE(own.has_value());
  ASSERT_TRUE(win::MoveFileReplace(other, file));
  EXPECT_EQ(win::LastWriteTime(open), own);
  EXPECT_NE(win::LastWriteTime(file), own);
  std::fclose(open);
  EXPECT_FALSE(win::LastWriteTime(static_cast<std::FILE*>(nullptr)).has_value());
}

// A save killed before its rename leaves its hidden temporary beside the
// file; the next save of that file removes such leftovers, but not the
// temporary of a save still running (it holds a lock on it) nor other names.
TEST(Paths, ASaveRemovesTheTemporariesOfKilledSavesOfItsFile) {
  testutil::TempDir dir;
  const std::string file = dir / "表.V9P";
  ASSERT_TRUE(win::WriteFileAtomic(file, "first"));
  const std::string left = ".表.V9P.a1B2c3", running = ".表.V9P.Zz9Yy8";
  const std::vector<std::string> others = {".表.V9P.bak", ".表.V9P.a1B2c", ".表.V9P.a1B2c3d", ".他.V9P.a1B2c3",
                                           "表.V9P.a1B2c3", ".表.V9P.a-B2c3"};
  for (const std::string& name : others) ASSERT_TRUE(win::WriteFileAtomic(dir / name, "x"));
  ASSERT_TRUE(win::WriteFileAtomic(dir / left, "half a sa"));
  ASSERT_TRUE(win::WriteFileAtomic(dir / running, "half"));
  ASSERT_TRUE(win::CreateDirectories(dir / ".表.V9P.folder"));
  const int held = ::open(win::ToFsPath(dir / running).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_TRUE(win::WriteFileAtomic(file, "second"));
  EXPECT_FALSE(win::FileExists(dir / left));
  EXPECT_TRUE(win::FileExists(dir / running)) << "a save still running keeps its temporary";
  for (const std::string& name : others) EXPECT_TRUE(win::FileExists(dir / name)) << name;
  EXPECT_TRUE(win::DirectoryExists(dir / ".表.V9P.folder"));
  ::close(held);
  // A copy onto the file cleans up as well, once the other save has ended.
  ASSERT_TRUE(win::CopyFile(dir / others[0], file, false));
  EXPECT_FALSE(win::FileExists(dir / running));
  std::string s;
  ASSERT_TRUE(win::ReadFile(file, s));
  EXPECT_EQ(s, "x");
}

TEST(Paths, ProgramFolderAndEnvironment) {
  EXPECT_EQ(win::ProgramFolder(), win::PathFolder(win::ExecutablePath()));
  EXPECT_EQ(win::PathFileName(win::ExecutablePath()), "v9win_tests");
  win::SetProgramFolder("/x/y/");
  EXPECT_EQ(win::ProgramFolder(), "/x/y");
  win::SetProgramFolder("");
  EXPECT_EQ(win::PathFileName(win::ProgramFolder()), "tests");

  ::setenv("V9_TEST_VALUE", "val", 1);
  ::setenv("TMPDIR", "/tmp/x/", 1);
  EXPECT_EQ(win::TempFolder(), "/tmp/x");
  EXPECT_EQ(win::ExpandEnvironmentStrings("%v9_test_value%\\a %UNKNOWN_V9% 100% %"), "val\\a %UNKNOWN_V9% 100% %");
  ::unsetenv("TEMP");
  EXPECT_EQ(win::ExpandEnvironmentStrings("%temp%\\FTWORK"), "/tmp/x\\FTWORK");
  ::unsetenv("TMPDIR");
  ::unsetenv("ALLUSERSPROFILE");
  EXPECT_EQ(win::ExpandEnvironmentStrings("%ALLUSERSPROFILE%\\V"), win::AppDataFolder() + "\\V");

  testutil::TempDir dir;
  ASSERT_TRUE(win::WriteFileAtomic(dir / "f", ""));
  EXPECT_EQ(win::LongPathName(dir.path() + "/./f"), win::FromFsPath(std::filesystem::canonical(dir / "f")));
  EXPECT_EQ(win::LongPathName("/no/such/path"), "/no/such/path");
}

// Where a file dialog opens when nothing else names a folder: the desktop's
// documents folder when it is there, else the home folder.
TEST(Paths, TheUsersDataFolderIsTheDesktopsDocumentsFolderElseHome) {
  testutil::TempDir home;
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const std::string config = saved_config ? saved_config : "";
  ::setenv("HOME", home.path().c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(win::UserDataFolder(), home.path()) << "no user-dirs.dirs";
  std::filesystem::create_directories(home / ".config");
  const std::string documents = "\xE3\x83\x89\xE3\x82\xAD\xE3\x83\xA5\xE3\x83\xA1\xE3\x83\xB3\xE3\x83\x88";  // "ドキュメント" in UTF-8
  std::ofstream(home / ".config/user-dirs.dirs") << "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                 << "XDG_DOCUMENTS_DIR=\"$HOME/" << documents << "\"\n";
  EXPECT_EQ(win::UserDataFolder(), home.path()) << "the folder named is not there";
  std::filesystem::create_directories(home / documents);
  EXPECT_EQ(win::UserDataFolder(), home.path() + "/ドキュメント");
  ::setenv("HOME", saved_home.c_str(), 1);
  if (saved_config) ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

// Without XDG_RUNTIME_DIR the folder is /tmp/v9-<uid>, which another user
// may make first: the program then had no pipe and said nothing. A folder the
// user does not own, or not with mode 0700, is refused, said, and a private
// folder in the home folder taken instead; the test puts the shared folder
// under XDG_RUNTIME_DIR, the same way of choosing.
TEST(Paths, ARuntimeFolderOfAnotherOrOpenToOthersIsRefusedForAPrivateOneAtHome) {
  testutil::TempDir dir;
  const std::string home = dir / "home";
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  const char* old_home = std::getenv("HOME");
  const char* old_xdg = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved_home = old_home ? old_home : "", saved_xdg = old_xdg ? old_xdg : "";
  ::unsetenv("V9_RUNTIME_DIR");
  ::setenv("HOME", home.c_str(), 1);
  std::vector<std::string> said;
  win::SetDebugOutput([&](const std::string& line) { said.push_back(line); });

  struct Case {
    const char* what;
    mode_t mode;
    bool other_owner;
  };
  const Case cases[] = {{"open to everybody", 0777, false},
                        {"readable by others", 0755, false},
                        {"another user's", 0700, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shared = dir / ("run" + std::to_string(n++));
    const std::string taken = shared + "/v9";
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(taken.c_str(), c.mode), 0);
    if (c.other_owner && (::geteuid() != 0 || ::chown(taken.c_str(), 65534, 65534) != 0)) continue;  // needs root
    ::setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
    said.clear();
    EXPECT_EQ(win::RuntimeFolder(), home + "/.v9-runtime");
    struct stat st {};
    ASSERT_EQ(::stat((home + "/.v9-runtime").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(taken), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(home + "/.v9-runtime"), std::string::npos) << said[0];
    win::RuntimeFolder();
    EXPECT_EQ(said.size(), 1u) << "said once";
    ::rmdir((home + "/.v9-runtime").c_str());
  }
  // A folder of the user's own with mode 0700 is taken as it is, without a word.
  const std::string own = dir / "own";
  ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
  ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
  said.clear();
  EXPECT_EQ(win::RuntimeFolder(), own + "/v9");
  EXPECT_TRUE(said.empty());

  win::SetDebugOutput(nullptr);
  if (old_xdg) ::setenv("XDG_RUNTIME_DIR", saved_xdg.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  if (old_home) ::setenv("HOME", saved_home.c_str(), 1);
  else ::unsetenv("HOME");
}

TEST(Paths, RuntimeFolderIsPrivate) {
  testutil::TempDir dir;
  const std::string mine = dir / "run";
  ::setenv("V9_RUNTIME_DIR", mine.c_str(), 1);
  EXPECT_EQ(win::RuntimeFolder(), mine);
  struct stat st {};
  ASSERT_EQ(::stat(mine.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(mine.c_str(), 0777);  // others could plant files in it
  EXPECT_EQ(win::RuntimeFolder(), "");
  ::unsetenv("V9_RUNTIME_DIR");
  EXPECT_FALSE(win::RuntimeFolder().empty());
}

}  // namespace

namespace {

// One fixed drive, the file-system root, without a letter; a letter names a
// drive that is not there.
TEST(Drives, TheRootIsTheOneFixedDriveAndLettersNameNone) {
  const auto drives = win::GetLogicalDrives();
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0].name, "/");
  EXPECT_EQ(drives[0].prefix, "");
  struct Case {
    const char* root;
    unsigned type;
  } cases[] = {{"", win::DRIVE_FIXED},         {"\\", win::DRIVE_FIXED},       {"/", win::DRIVE_FIXED},
               {"C:", win::DRIVE_NO_ROOT_DIR}, {"X:\\", win::DRIVE_NO_ROOT_DIR}, {"tmp", win::DRIVE_NO_ROOT_DIR}};
  for (const Case& c : cases) EXPECT_EQ(win::GetDriveType(c.root), c.type) << c.root;
  EXPECT_TRUE(win::PathOnDrive("\\tmp\\a.V9P"));
  EXPECT_TRUE(win::PathOnDrive("ab:c"));  // a name with a colon further on
  EXPECT_FALSE(win::PathOnDrive("X:name"));
  EXPECT_FALSE(win::PathOnDrive("c:\\tmp"));
}

TEST(Drives, AFolderListsItsFilesAndFoldersByName) {
  testutil::TempDir tmp;
  const std::string& dir = tmp.path();
  std::filesystem::create_directories(dir + "/b_folder");
  std::filesystem::create_directories(dir + "/.hidden");
  for (const char* f : {"c.txt", "a.V9P"}) std::ofstream(dir + "/" + f) << "x";
  std::vector<std::pair<std::string, bool>> seen;
  std::string tree_form = dir;  // the separators the folder tree joins with
  for (char& c : tree_form)
    if (c == '/') c = '\\';
  for (const auto& e : win::ListFolderEntries(tree_form + "\\")) seen.emplace_back(e.name, e.folder);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                      {".hidden", true}, {"a.V9P", false}, {"b_folder", true}, {"c.txt", false}}));
  EXPECT_TRUE(win::ListFolderEntries(dir + "/missing").empty());
  EXPECT_TRUE(win::ListFolderEntries("X:\\").empty());
}

}  // namespace
