#include "safety/maintenance_code.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/win/paths.h"

std::optional<int> ReadMaintenanceCodeFile(const std::string& path) {
  // A name that cannot be spelled on the file system is no code, as a missing file is.
  const std::optional<std::filesystem::path> fs_path = win::TryToFsPath(path);
  if (!fs_path) return std::nullopt;
  const int fd = ::open(fs_path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  char buf[8] = {};
  ssize_t n = -1;
  // Only a plain file of this user that nobody else may read or write.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
    n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n < 4) return std::nullopt;
  std::size_t len = static_cast<std::size_t>(n);
  while (len > 4 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) --len;
  if (len != 4) return std::nullopt;
  int code = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (buf[i] < '0' || buf[i] > '9') return std::nullopt;
    code = code * 10 + (buf[i] - '0');
  }
  return code;
}

std::optional<int> ReadMaintenanceCode() {
  return ReadMaintenanceCodeFile(win::PathJoin(win::ProgramFolder(), kMaintenanceCodeFile));
}
