#pragma once
// A file handle with byte-range locks that belong to the handle (open-file-
// description locks), as Windows locks do: two handles of one process exclude
// each other, and closing the handle releases its locks.
#include <cstdint>
#include <string>
#include <string_view>

namespace win {

class File {
 public:
  enum class Mode {
    kRead,          // existing file, read only
    kReadWrite,     // existing file
    kOpenAlways,    // read/write, created when missing
    kCreateAlways,  // read/write, truncated or created
  };
  File() = default;
  File(std::string_view path, Mode mode);
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Open(std::string_view path, Mode mode);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Error() const { return error_; }  // errno of the last failure

  // Lock `length` bytes at `offset` without waiting: false when another handle holds them.
  // The locks are advisory: they keep out other locks, not reads and writes. A
  // handle opened with kRead can take only a shared lock (which still keeps
  // every other handle's lock out, but not another kRead handle's).
  bool TryLock(std::uint64_t offset, std::uint64_t length);
  bool Unlock(std::uint64_t offset, std::uint64_t length);

  bool Seek(std::uint64_t offset);
  // Bytes read or written, -1 on failure. Read returns fewer bytes only at the end of the file.
  long Read(void* buffer, std::size_t size);
  long Write(const void* data, std::size_t size);
  bool Flush();
  std::int64_t Size() const;  // -1 when not open
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace win
