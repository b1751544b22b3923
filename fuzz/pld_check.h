#pragma once
// The checks of the positioning data readers, for the files of both layouts
// and for the installed initial-data tables (which read as a file does): a
// refused input leaves the caller's record as it was; an accepted one,
// written and read back, reads as the same record (its values as the writer
// rounds them), and its written form is stable.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "link/amplifier/amplifier_names.h"
#include "link/positioning/positioning_file.h"

namespace fuzz_pld {

inline std::int16_t Read(const char* path, SPrdPld_Data& r) { return srvPrd_ItiDatFil_Rd(path, r); }
inline std::int16_t Read(const char* path, SPrdPldTq_Data& r) { return srvPrd_ItiTqDatFil_Rd(path, r); }
inline std::int16_t Write(const char* path, SPrdPld_Data& r) { return srvPrd_ItiDatFil_Wt(path, r); }
inline std::int16_t Write(const char* path, SPrdPldTq_Data& r) { return srvPrd_ItiTqDatFil_Wt(path, r); }

// The values of a point with the decimals the writer keeps.
struct Value {
  double v;
  int decimals;
};
inline std::vector<Value> Values(const SPrdPld_Data& r, const SPrdPldPoint_Data& p) {
  return {{p.StopPos, r.StopPosDecimals}, {p.Speed, 2}, {p.StopTimer, PrdPldTimerDecimals(r)}};
}
inline std::vector<Value> Values(const SPrdPldTq_Data& r, const SPrdPldTqPoint_Data& p) {
  return {{p.StopPos, r.StopPosDecimals},
          {p.Speed, 2},
          {p.AccelTime, 1},
          {p.DecelTime, 1},
          {p.StopTimer, PrdPldTimerDecimals(r)}};
}
template <typename P>
void ZeroValues(P& p) {
  p.StopPos = p.Speed = p.StopTimer = 0;
  if constexpr (requires { p.AccelTime; }) p.AccelTime = p.DecelTime = 0;
}

// The record as the file carries it: no path, no edit marks, no initial-data
// code (only a table has it), motor code 10 as a file gives it back (0xFF
// beside a motor code 11 of 0xFF), no name without a station (the header
// line carries the name only after a station), the comment's lines without
// their CRs, and with `rounded` no values.
template <typename R>
std::string Contents(const R& r, bool rounded = false) {
  auto copy = std::make_unique<R>();
  copy->CopyContents(r);
  std::memset(copy->FilePath, 0, sizeof copy->FilePath);
  copy->InitCode = 0;
  if (copy->MotorCode11 == 0xFF) copy->MotorCode10 = 0xFF;
  if (copy->Station[0] == 0) std::memset(copy->AmpName, 0, sizeof copy->AmpName);
  fuzz::DropCarriageReturns(copy->Comment);
  for (auto& p : copy->Points) {
    p.Edit = 0;
    if (rounded) ZeroValues(p);
  }
  return fuzz::RecordBytes(*copy);
}

template <typename R>
bool Rounded(const R& read, const R& back, std::string& where) {
  for (int i = 0; i < read.Count(); ++i) {
    const auto a = Values(read, read.Points[i]), b = Values(back, back.Points[i]);
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (fuzz::SameRounded(a[k].v, b[k].v, a[k].decimals)) continue;
      where = "point " + std::to_string(i + 1) + ", value " + std::to_string(k + 1) + ": " +
              std::to_string(a[k].v) + " read, " + std::to_string(b[k].v) + " back";
      return false;
    }
  }
  return true;
}

template <typename R>
void CheckTexts(const R& r) {
  V9_FUZZ_CHECK(fuzz::Terminated(r.Station) && fuzz::Terminated(r.AmpName) && fuzz::Terminated(r.FilePath) &&
                    fuzz::Terminated(r.Comment),
                "a text field of the record lost its terminator");
}

template <typename R>
struct Layout {
  // `table`: the input is the installed initial-data table of this name, read
  // as the initial data (no path), instead of a data file.
  explicit Layout(const char* extension, const char* table_name = nullptr) : ext(extension), table(table_name) {}

  const char* ext;
  const char* table;
  std::unique_ptr<R> caller = std::make_unique<R>(), first = std::make_unique<R>(),
                     second = std::make_unique<R>(), third = std::make_unique<R>();
  std::string caller_bytes;
  std::string installed;  // the table as the build installs it

  void Init() {
    if (table) installed = fuzz::ReadFile(fuzz::ProgramPath(table));
    if (Read(nullptr, *caller) != 0) fuzz::Fail(__FILE__, __LINE__, "no initial data");
    PrdSetText(caller->Station, "007");
    PrdSetText(caller->Comment, "the caller's own record\r\n");
    caller_bytes = fuzz::RecordBytes(*caller);
  }

  bool WriteAs(R& r, const std::string& name, std::string& written) {
    srvPrd_AmpName_Wt(srvPrd_FileAmpName_Rd());
    const std::string path = fuzz::WorkPath(name + ext);
    const std::int16_t status = Write(path.c_str(), r);
    V9_FUZZ_CHECK(status == 0, std::string("an accepted record cannot be written: status ") + std::to_string(status));
    written = fuzz::ReadFile(path);
    return true;
  }

  int Run(std::string_view input) {
    const std::string path = table ? fuzz::ProgramPath(table) : fuzz::WorkPath(std::string("input") + ext);
    fuzz::WriteFile(path, input);
    first->CopyContents(*caller);
    const std::int16_t status = Read(table ? nullptr : path.c_str(), *first);
    if (status != 0) {
      V9_FUZZ_CHECK(fuzz::RecordBytes(*first) == caller_bytes,
                    "a refused file changed the caller's record (" +
                        fuzz::FirstDifference(fuzz::RecordBytes(*first), caller_bytes) + ")");
      return status;
    }
    CheckTexts(*first);
    const std::string name = srvPrd_FileAmpName_Rd();
    std::string written, rewritten;
    WriteAs(*first, "first", written);
    second->CopyContents(*caller);
    const std::string again = fuzz::WorkPath(std::string("first") + ext);
    const std::int16_t reread = Read(again.c_str(), *second);
    V9_FUZZ_CHECK(reread == 0, "the written file of an accepted record is refused: status " + std::to_string(reread));
    V9_FUZZ_CHECK(Contents(*second, true) == Contents(*first, true),
                  "the written record reads back otherwise (" +
                      fuzz::FirstDifference(Contents(*second, true), Contents(*first, true)) + ")");
    std::string where;
    V9_FUZZ_CHECK(Rounded(*first, *second, where), "a value reads back otherwise than rounded: " + where);
    V9_FUZZ_CHECK(srvPrd_FileAmpName_Rd() == name, "the amplifier name did not come back");
    // Once written and read, a record is what its file says: it reads back
    // as itself and writes the same file again.
    WriteAs(*second, "second", rewritten);
    third->CopyContents(*caller);
    const std::string second_path = fuzz::WorkPath(std::string("second") + ext);
    V9_FUZZ_CHECK(Read(second_path.c_str(), *third) == 0 && Contents(*third) == Contents(*second),
                  "a record read back does not read back as itself");
    std::string third_file;
    WriteAs(*third, "third", third_file);
    V9_FUZZ_CHECK(third_file == rewritten, "writing a record read back gives another file");
    return 0;
  }

  // The initial data as the writer writes it, with a station, a name that
  // needs quoting and a comment of several lines.
  void AddSeeds(std::vector<std::string>& seeds) {
    if (table) {
      seeds.push_back(installed);
      return;
    }
    auto r = std::make_unique<R>();
    r->CopyContents(*caller);
    for (int variant = 0; variant < 2; ++variant) {
      PrdSetText(r->Station, variant == 0 ? "" : "012");
      PrdSetText(r->AmpName, variant == 0 ? "" : " ｱﾝﾌﾟ,\"1\"");
      PrdSetText(r->Comment, variant == 0 ? "" : "一行目\r\nampname=x, \"2\"\r\n");
      srvPrd_AmpName_Wt(variant == 0 ? "" : "表示");
      const std::string path = fuzz::WorkPath(std::string("seed") + ext);
      if (Write(path.c_str(), *r) == 0) seeds.push_back(fuzz::ReadFile(path));
    }
    srvPrd_AmpName_Wt("");
  }
};

// The two layouts of one target: each input goes to both.
struct BothLayouts {
  Layout<SPrdPld_Data> first;
  Layout<SPrdPldTq_Data> second;

  void Init() {
    fuzz::InstallProgramFolder();
    first.Init();
    second.Init();
  }
  // 0 when either layout accepts the input, else the first layout's status.
  int Run(std::string_view input) {
    const int a = first.Run(input);
    const int b = second.Run(input);
    return a == 0 || b == 0 ? 0 : a;
  }
  std::vector<std::string> Seeds() {
    std::vector<std::string> seeds;
    first.AddSeeds(seeds);
    second.AddSeeds(seeds);
    return seeds;
  }
};

}  // namespace fuzz_pld
