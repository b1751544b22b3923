/*
 * Wraps a POSIX descriptor as a movable file handle with sequential reads and writes, byte-range
 * locks and a stored errno. Open must succeed first; fd_ is -1 while closed, and the operations
 * then fail. Read and Write continue from the descriptor's position, which Seek sets. A failure
 * leaves its code in error_, which later successes other than Open do not clear.
 */
#include "platform/win/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/win/detail/internal.h"

namespace win {

File::File(std::string_view path, Mode mode) { Open(path, mode); }

File::~File() { Close(); }

// The source gives up its descriptor; otherwise its destructor would close the one now held here.
File::File(File&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  // On self-assignment, Close would discard the very descriptor being kept.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::Open(std::string_view path, Mode mode) {
  // The previous file is closed, and its locks go, even when the new open then fails.
  Close();
  std::filesystem::path p;
  if (!internal::TryFsPath(path, p)) {
    error_ = EINVAL;
    return false;
  }
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kRead: flags |= O_RDONLY; break;
    case Mode::kReadWrite: flags |= O_RDWR; break;
    case Mode::kOpenAlways: flags |= O_RDWR | O_CREAT; break;
    case Mode::kCreateAlways: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  do {
    fd_ = ::open(p.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  struct stat st {};
  // Linux lets a folder be opened read-only, so kRead needs this check to fail with EISDIR as the
  // writing modes do.
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    Close();
    error_ = EISDIR;
    return false;
  }
  error_ = 0;
  return true;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);  // drops the handle's locks
  fd_ = -1;
}

namespace {
bool SetLock(int fd, short type, std::uint64_t offset, std::uint64_t length, int& error) {
  if (fd < 0) {
    error = EBADF;
    return false;
  }
  // To fcntl a length of 0 means up to the end of the file, however far it grows, so an empty
  // range must not get there.
  if (length == 0) return true;  // an empty range locks nothing
  // Zeroing also sets l_pid to 0, which the F_OFD commands require.
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) break;
  }
  error = errno;
  return false;
}

// O_RDONLY is 0 on Linux, so it shows only by comparing the masked access mode, not by testing a
// bit.
bool ReadOnly(int fd) { return (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY; }
}  // namespace

bool File::TryLock(std::uint64_t offset, std::uint64_t length) {
  // A handle open for reading only can hold a shared lock only: it still keeps
  // every writer's lock out.
  return SetLock(fd_, fd_ >= 0 && ReadOnly(fd_) ? F_RDLCK : F_WRLCK, offset, length, error_);
}

bool File::Unlock(std::uint64_t offset, std::uint64_t length) { return SetLock(fd_, F_UNLCK, offset, length, error_); }

bool File::Seek(std::uint64_t offset) {
  if (fd_ < 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    error_ = fd_ < 0 ? EBADF : errno;
    return false;
  }
  return true;
}

long File::Read(void* buffer, std::size_t size) {
  if (fd_ < 0) {
    error_ = EBADF;
    return -1;
  }
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      // An error after 60 of 100 bytes returns 60 and sets error_; only an error before the first
      // byte returns -1.
      return done > 0 ? static_cast<long>(done) : -1;
    }
    if (n == 0) break;  // end of file
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

long File::Write(const void* data, std::size_t size) {
  if (fd_ < 0) {
    error_ = EBADF;
    return -1;
  }
  const auto* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      // Bytes written before the error stay in the file and the position has moved past them,
      // though the result is -1.
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool File::Flush() {
  if (fd_ < 0 || ::fsync(fd_) != 0) {
    error_ = fd_ < 0 ? EBADF : errno;
    return false;
  }
  return true;
}

// Unlike the other operations, a failure here leaves error_ as it was.
std::int64_t File::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

}  // namespace win
