/*
 * Checks the byte-range locks and the basic I/O of win::File on real files in a temporary folder.
 * One lock test sets this process against a helper child that reports over its output, another
 * sets handles of one process against each other. The last test opens one path in several modes
 * and follows its content and size.
 */
#include "platform/win/file.h"

#include <gtest/gtest.h>

#include "tests/platform/win/testutil.h"

namespace {

using win::File;

TEST(FileLock, AnotherProcessHoldingTheByteKeepsUsOut) {
  testutil::TempDir dir;
  const std::string path = dir / "ONC_COMM.IL";
  testutil::Child holder({"lock", path, "1"});
  // The child prints this only after its lock attempt, so the tries below cannot run ahead of the
  // lock.
  ASSERT_EQ(holder.ReadLine(), "locked");

  File f(path, File::Mode::kOpenAlways);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_FALSE(f.TryLock(1, 1));
  EXPECT_FALSE(f.TryLock(0, 4));  // overlaps byte 1
  EXPECT_TRUE(f.TryLock(0, 1));   // other bytes are free
  EXPECT_TRUE(f.TryLock(2, 10));
  testutil::Child second({"lock", path, "0"});
  EXPECT_EQ(second.ReadLine(), "busy");

  // The child blocks reading a line while it holds the byte; this empty one lets it return from
  // main.
  holder.WriteLine("");
  EXPECT_EQ(holder.Wait(), 0);  // its exit ends its lock
  EXPECT_TRUE(f.TryLock(1, 1));
}

TEST(FileLock, LocksBelongToTheHandle) {
  testutil::TempDir dir;
  const std::string path = dir / "lock.bin";
  File a(path, File::Mode::kCreateAlways), b(path, File::Mode::kReadWrite);
  ASSERT_TRUE(a.IsOpen() && b.IsOpen());
  ASSERT_TRUE(a.TryLock(1, 1));
  EXPECT_FALSE(b.TryLock(1, 1));  // two handles of one process exclude each other
  EXPECT_TRUE(a.Unlock(1, 1));
  EXPECT_TRUE(b.TryLock(1, 1));
  EXPECT_FALSE(a.TryLock(1, 1));
  b.Close();  // closing releases
  EXPECT_TRUE(a.TryLock(1, 1));
  File moved = std::move(a);  // the lock moves with the handle
  File c(path, File::Mode::kRead);
  EXPECT_FALSE(c.TryLock(1, 1));
}

TEST(File, ModesReadWriteSeekAndSize) {
  testutil::TempDir dir;
  const std::string path = dir / "data.bin";
  File missing;
  EXPECT_FALSE(missing.Open(path, File::Mode::kReadWrite));
  EXPECT_EQ(missing.Error(), ENOENT);
  EXPECT_FALSE(missing.Open(path, File::Mode::kRead));

  File f(path, File::Mode::kOpenAlways);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Write("S\0F\0", 4), 4);
  EXPECT_TRUE(f.Flush());
  EXPECT_EQ(f.Size(), 4);
  // Of the four bytes S, 0, F, 0, two remain after offset 2, so the 8-byte read returns 2 and
  // starts at 'F'.
  ASSERT_TRUE(f.Seek(2));
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 2);
  EXPECT_EQ(buf[0], 'F');
  f.Close();

  File again(path, File::Mode::kOpenAlways);  // keeps the content
  EXPECT_EQ(again.Size(), 4);
  File truncated(path, File::Mode::kCreateAlways);
  EXPECT_EQ(truncated.Size(), 0);
  File ro(path, File::Mode::kRead);
  EXPECT_EQ(ro.Write("x", 1), -1);
  EXPECT_FALSE(File(dir.path(), File::Mode::kRead).IsOpen());  // a folder is not a file
}

}  // namespace
