#pragma once
// The drives and folder listings that the folder choosers walk. There are no
// drive letters here: the file-system root is the one drive, and it is fixed.
// Its name, as a tree shows it, is "/"; paths on it have nothing before their
// first separator, so the drive's part of "\home\x\a.V9P" is "" and its folder
// part "\home\x\". A path that begins with a letter and a colon names a drive
// that does not exist.
//
// Threads: any; nothing is kept between calls.
#include <string>
#include <string_view>
#include <vector>

namespace win {

// The kinds of drive (GetDriveType's answers).
constexpr unsigned DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT_DIR = 1, DRIVE_REMOVABLE = 2, DRIVE_FIXED = 3,
                   DRIVE_REMOTE = 4, DRIVE_CDROM = 5, DRIVE_RAMDISK = 6;

struct LogicalDrive {
  std::string name;    // as a tree shows it
  std::string prefix;  // what the drive's paths hold before their first separator
};
// The drives present, in order.
std::vector<LogicalDrive> GetLogicalDrives();

// The kind of the drive named by `root`, a drive's prefix or name with or
// without a trailing separator ("", "\\", "/"); DRIVE_NO_ROOT_DIR for any
// other, such as "X:" or "X:\\".
unsigned GetDriveType(std::string_view root);

// Whether `path` lies on a drive present (it names no drive letter).
bool PathOnDrive(std::string_view path);

// One entry of a folder: a file or a folder, "." and ".." left out.
struct FolderEntry {
  std::string name;
  bool folder = false;
};
// The entries of `folder` (either separator), sorted by name as a Windows
// listing of a local disk reports them; names the system cannot spell in its
// code page are left out. Empty when the folder cannot be read.
std::vector<FolderEntry> ListFolderEntries(std::string_view folder);
// A subfolder of `folder` whose name does not begin with "." (the first the
// file system reports, without listing the rest); "" when there is none.
// The trees ask this of every folder they show, so it must stay cheap.
std::string FirstSubfolder(std::string_view folder);

}  // namespace win
