// The calculation module's work folder and the readers and writers of its
// work files (analysis/fine_calc.h).
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "analysis/detail/fine_calc_state.h"
#include "analysis/fine_calc.h"
#include "platform/win/paths.h"

namespace fs = std::filesystem;

const char* const kFtWorkFilePatterns[] = {"ftestalt.csv", "aparam.txt",  "ftest3.txt",  "ftestf.csv",
                                           "fparam.txt",   "testtest.csv", "fffrslt.csv", "updprm*.csv",
                                           "fbdata*.txt"};
const int kFtWorkFilePatternCount = static_cast<int>(sizeof kFtWorkFilePatterns / sizeof kFtWorkFilePatterns[0]);

// The state is shared by the readers and the design run. It is never destroyed, so code running at
// program exit can still use it.
FtCalcState& FtState() {
  static FtCalcState* state = new FtCalcState;  // about 150 kB; lives as long as the program
  return *state;
}

namespace {

constexpr char kSubfolder[] = "ftcalc";
// This file inside a folder shows that the module made it; without it the folder is neither
// reused, emptied nor deleted.
constexpr char kMarker[] = ".ftcalc-work";
// The candidates run from ftcalc and ftcalc-2 up to ftcalc-16.
constexpr int kSubfolderTries = 16;
constexpr std::size_t kMaxFolder = 260;

std::string DefaultParent() { return win::PathJoin(win::TempFolder(), "FTWORK"); }

// Resolves links and dots in the part of the path that exists, so that two spellings of one folder
// compare equal. On an error it falls back to tidying the text alone.
fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? p.lexically_normal() : c;
}

bool IsRoot(const fs::path& p) {
  fs::path c = Canonical(p);
  return c == c.root_path() || !c.has_relative_path();
}

// A folder the module must never delete whatever it holds: a root, a home
// folder, the temporary folder itself.
bool IsRefused(const fs::path& folder) {
  fs::path c = Canonical(folder);
  if (IsRoot(c)) return true;
  // A temporary folder the file system cannot name might be this one.
  const std::optional<fs::path> temp = win::TryToFsPath(win::TempFolder());
  if (!temp || c == Canonical(*temp)) return true;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0 && c == Canonical(home)) return true;
  // Catches home folders even when HOME is not set: /home/user is refused, /home/user/ftcalc is
  // not.
  if (c == fs::path("/root") || c.parent_path() == fs::path("/home")) return true;
  return false;
}

bool IsMarked(const fs::path& folder) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to a marked folder does not count as marked,
  // nor does a marker that is itself a link.
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return false;
  return fs::is_regular_file(fs::symlink_status(folder / kMarker, ec));
}

// The module's subfolder under the parent: the first candidate that is not
// there yet or carries the marker; empty when none.
fs::path ChosenFolder() {
  FtCalcState& st = FtState();
  // The parent is filled in on first use, so ftCalc_WorkDir_Set need not have been called.
  if (st.parent.empty()) st.parent = DefaultParent();
  const std::optional<fs::path> parent = win::TryToFsPath(st.parent);
  if (!parent) return {};
  for (int i = 0; i < kSubfolderTries; ++i) {
    fs::path c = *parent / (i == 0 ? std::string(kSubfolder) : std::string(kSubfolder) + "-" + std::to_string(i + 1));
    std::error_code ec;
    // A foreign folder of the same name has no marker and is passed over, as is a candidate whose
    // status cannot be read.
    fs::file_status s = fs::symlink_status(c, ec);
    if (s.type() == fs::file_type::not_found) return c;
    if (IsMarked(c)) return c;
  }
  return {};
}

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

// Only stores the parent; the subfolder is made by the first ftCalc_WorkDir_Get. Null, empty or
// overlong text, a root, or a name the file system cannot express selects the default parent. The
// length is checked after the variables are expanded.
void ftCalc_WorkDir_Set(const char* folder) {
  FtCalcState& st = FtState();
  std::string text = win::ExpandEnvironmentStrings(folder != nullptr ? folder : "");
  bool usable = !text.empty() && text.size() <= kMaxFolder;
  if (usable) {
    const std::optional<fs::path> p = win::TryToFsPath(text);
    usable = p && !IsRoot(*p);
  }
  st.parent = usable ? text : DefaultParent();
}

// Returns the marked subfolder, creating it when needed, or an empty string on failure.
std::string ftCalc_WorkDir_Get() {
  const fs::path c = ChosenFolder();
  if (c.empty() || IsRefused(c)) return {};
  const std::optional<std::string> folder = win::TryFromFsPath(c);
  if (!folder) return {};
  if (!IsMarked(c)) {
    std::error_code ec;
    fs::create_directories(c.parent_path(), ec);
    // create_directory also returns false when the folder already exists. One that appeared since
    // ChosenFolder looked is therefore not marked as the module's own. A failure to create the
    // parents shows up here too.
    if (!fs::create_directory(c, ec)) return {};
    // Without the marker the next call would pass over this folder and take the next candidate.
    if (!win::WriteFileAtomic(win::PathJoin(*folder, kMarker),
                              "fine-tuning work folder: deleted with the fine-tuning window\n"))
      return {};
  }
  return *folder;
}

// Deletes the whole tree, hence the two conditions: the marker must be there and the folder must
// not be a refused one. When nothing was created yet there is no marker and nothing happens.
void ftCalc_WorkDir_Delete() {
  const fs::path c = ChosenFolder();
  if (c.empty() || !IsMarked(c) || IsRefused(c)) return;
  if (const std::optional<std::string> folder = win::TryFromFsPath(c)) win::DeleteFolderTree(*folder);
}

namespace {

// The path of a work file, the work folder created when missing; "" when it cannot be made.
std::string WorkFilePath(const char* name) {
  std::string dir = ftCalc_WorkDir_Get();
  if (dir.empty()) return {};
  std::string path = name;
  // Swaps the first "d:" for the work folder, so "d:\fparam.txt" becomes the folder followed by
  // "\fparam.txt". A name without it is used as it stands.
  if (std::size_t at = path.find("d:"); at != std::string::npos) path.replace(at, 2, dir);
  return path;
}

}  // namespace

// The caller closes the file. Opening for reading also creates the work folder if it is missing,
// because the path comes from ftCalc_WorkDir_Get.
std::FILE* ftCalc_WorkFile_Open(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return nullptr;
  const std::string path = WorkFilePath(name);
  return path.empty() ? nullptr : win::OpenFile(path, mode);
}

// Returns 1 when written and 0 otherwise; exceptions end here, so callers need only test the
// result.
int ftCalc_WorkFile_Write(const char* name, std::string_view text) {
  if (name == nullptr) return 0;
  try {
    const std::string path = WorkFilePath(name);
    return !path.empty() && win::WriteFileAtomic(path, text) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Appends to text in two passes, one to measure and one to write. The first pass uses up its
// argument list, hence the copy. An encoding error or empty output leaves text unchanged.
void ftCalc_Printf(std::string& text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n > 0) {
    const std::size_t at = text.size();
    // One extra character makes room for the terminating zero that vsnprintf writes; the second
    // resize drops it. Printing 42 grows the text by 3 and then cuts it back to 2.
    text.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data() + at, static_cast<std::size_t>(n) + 1, format, args);
    text.resize(at + static_cast<std::size_t>(n));
  }
  va_end(args);
}

// Returns how many files were deleted. It goes through ChosenFolder rather than ftCalc_WorkDir_Get
// so that cleaning up does not create a folder.
int ftCalc_WorkFiles_Delete(const char* pattern) {
  if (pattern == nullptr) return 0;
  const fs::path c = ChosenFolder();
  if (c.empty() || !IsMarked(c)) return 0;
  const std::optional<std::string> dir = win::TryFromFsPath(c);
  if (!dir) return 0;
  int deleted = 0;
  for (const std::string& name : win::ListFolder(*dir, pattern)) {
    // A pattern may match the marker too, and losing it would cut the module off from its own
    // folder.
    if (name == kMarker) continue;
    const std::optional<fs::path> fs_name = win::TryToFsPath(name);
    std::error_code ec;
    if (!fs_name || !fs::is_regular_file(fs::symlink_status(c / *fs_name, ec))) continue;
    if (win::DeleteFile(win::PathJoin(*dir, name))) ++deleted;
  }
  return deleted;
}

int ftCalc_Samples_Wt(const std::int16_t* torque, const std::int16_t* accel, int count) {
  if (torque == nullptr || accel == nullptr || count < 0) return 0;
  try {
    std::string text;
    // The longest line, two values of -32768.000000, takes 30 characters, so 32 a line avoids
    // regrowing.
    text.reserve(static_cast<std::size_t>(count) * 32);
    for (int i = 0; i < count; ++i) ftCalc_Printf(text, "%lf , %lf\n", double(torque[i]), double(accel[i]));
    return ftCalc_WorkFile_Write("d:\\ftestalt.csv", text);
  } catch (...) {
    return 0;
  }
}

int ftCalc_AParam_Wt(double tmax, double jm, int acc_mode) {
  // Refused before the file is touched, so an earlier aparam.txt stays as it was.
  if (!Finite(tmax) || !Finite(jm)) return 0;
  try {
    std::string text;
    // The inertia is printed with %g because %lf keeps six decimals: 1.5e-7 would come out as
    // 0.000000. FtAParam_Rd scans the same wording, so both must change together.
    ftCalc_Printf(text, "Tmax = %lf , Jm = %g\n", tmax, jm);
    ftCalc_Printf(text, "AccMode = %d\n", acc_mode);
    return ftCalc_WorkFile_Write("d:\\aparam.txt", text);
  } catch (...) {
    return 0;
  }
}

int ftCalc_FParam_Wt(double tvdet, double kpratio, double margin, int notchlevel) {
  if (!Finite(tvdet) || !Finite(kpratio) || !Finite(margin)) return 0;
  try {
    std::string text;
    // DesignRun scans exactly this wording, so a change here needs the same change there.
    ftCalc_Printf(text, "Tvdet = %lf , kpratio = %lf , margin = %lf\n", tvdet, kpratio, margin);
    ftCalc_Printf(text, "notchlevel = %d\n", notchlevel);
    return ftCalc_WorkFile_Write("d:\\fparam.txt", text);
  } catch (...) {
    return 0;
  }
}

void FtAParam_Rd() {
  FtCalcState& st = FtState();
  std::FILE* f = ftCalc_WorkFile_Open("d:\\aparam.txt", "r");
  if (f == nullptr) return;
  double tmax = 0, jm = 0;
  int mode = 0;
  // A value that is not a positive finite number keeps the state's.
  if (std::fscanf(f, "Tmax = %lf , Jm = %lg\n", &tmax, &jm) == 2) {
    if (Finite(tmax) && tmax > 0) st.tmax = tmax;
    if (Finite(jm) && jm > 0) st.jm = jm;
    // Reached only when the first line matched; otherwise the mode in the state stays.
    if (std::fscanf(f, "AccMode = %d\n", &mode) == 1) st.acc_mode = mode;
  }
  std::fclose(f);
}

// Scales by st.tmax and st.jm, so these must be set before, as FtAParam_Rd does. Returns false for
// a missing, short or non-finite file; samples read up to that point stay in the state.
bool FtSamples_Rd() {
  FtCalcState& st = FtState();
  st.raw_acc_max = 0;
  st.raw_acc_min = 0;
  std::FILE* f = ftCalc_WorkFile_Open("d:\\ftestalt.csv", "r");
  if (f == nullptr) return false;
  constexpr double kTorqueScale = 1.0 / 8192.0;
  constexpr double kAccelScale = 149.802811316957;
  bool complete = true;
  for (int i = 0; i < kFtSampleCount; ++i) {
    double trq = 0, acc = 0;
    if (std::fscanf(f, "%lf , %lf", &trq, &acc) != 2 || !Finite(trq) || !Finite(acc)) {
      complete = false;
      break;
    }
    // A raw value of 8192 stands for the full tmax.
    st.torque[i] = st.tmax * kTorqueScale * trq;
    // The extremes are taken before scaling. Both start at 0, so the maximum is never negative and
    // the minimum never positive.
    if (acc > st.raw_acc_max) st.raw_acc_max = acc;
    if (acc < st.raw_acc_min) st.raw_acc_min = acc;
    // The factor depends on the position in the record: a raw 100 counts as 4 below sample 2048,
    // as 6.25 below 4096 and as 25 from there on.
    const double c = i < 2048 ? 1.0 / 25.0 : (i < 4096 ? 0.0625 : 0.25);
    st.accel[i] = acc * c * kAccelScale * st.jm;
  }
  std::fclose(f);
  return complete;
}

int ftCalc_Resonance_Rd(double* jrest, double* dest, int* peaks, double wa[4], double wm[4], double zetaz[4],
                        double zetap[4]) {
  try {
    *jrest = *dest = 0;
    *peaks = 0;
    // Cleared before the file is opened, so on failure the caller finds zeros rather than
    // uninitialised arrays.
    for (int j = 0; j < kFtMaxPeaks; ++j) wa[j] = wm[j] = zetaz[j] = zetap[j] = 0;
    std::FILE* f = ftCalc_WorkFile_Open("d:\\ftest3.txt", "r");
    if (f == nullptr) return 0;
    double j0 = 0, d0 = 0;
    long n = 0;
    int got = std::fscanf(f, "Jrest = %lf , Dest = %lf , peaknum = %ld\n", &j0, &d0, &n);
    if (got != 3) {
      std::fclose(f);
      return 0;
    }
    auto finite_or_0 = [](double v) { return std::isfinite(v) ? v : 0.0; };
    *jrest = finite_or_0(j0);
    *dest = finite_or_0(d0);
    *peaks = n < 0 ? 0 : (n > kFtMaxPeaks ? kFtMaxPeaks : static_cast<int>(n));
    for (int j = 0; j < *peaks; ++j) {
      double a = 0, m = 0, z = 0, p = 0;
      // A missing or malformed line ends the list. *peaks keeps the announced count and the
      // remaining entries stay 0, which Usable in the design code leaves out of the loop model.
      if (std::fscanf(f, "wa = %lf , wm = %lf , zetaz = %lf , zetap = %lf\n", &a, &m, &z, &p) != 4) break;
      wa[j] = finite_or_0(a);
      wm[j] = finite_or_0(m);
      zetaz[j] = finite_or_0(z);
      zetap[j] = finite_or_0(p);
    }
    std::fclose(f);
    return 1;
  } catch (...) {
    return 0;
  }
}
