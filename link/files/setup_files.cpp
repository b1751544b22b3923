#include "link/files/setup_files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "link/core/status.h"
#include "link/files/file_ids.h"
#include "link/files/file_kinds.h"
#include "link/files/text_files.h"
#include "link/texts/languages.h"
#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "resources/prd9/ids.h"

namespace {

// Longest line the setup and connection readers take; a longer one is damage.
constexpr std::size_t kLineMax = 512;
constexpr std::size_t kTextMax = 149;  // a 150-character text field and its terminator

std::atomic<PrdStationProbe> g_probe{nullptr};

// ---- Lines and fields -----------------------------------------------------------

std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}

std::string Trim(std::string_view s) {
  std::string t = TrimLeft(s);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.pop_back();
  return t;
}

// Plain comma split, leading blanks of each field removed.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(TrimLeft(line.substr(start, comma == std::string_view::npos ? line.npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

// One CSV field from `pos`: up to the first comma, or, when it starts with a
// double quote, up to the closing one with "" standing for one quote.
std::string CsvField(std::string_view line, std::size_t pos = 0) {
  const PrdCsvField f = PrdCsv_Fields(line.substr(std::min(pos, line.size())), " ").front();
  if (f.quoted) return f.text;
  std::string out(f.raw.substr(std::min(f.raw.find_first_not_of(' '), f.raw.size())));
  while (!out.empty() && out.back() == '\r') out.pop_back();
  return out;
}

// A text as one field of a line: unquoted as the files have it, quoted only
// when the reader would otherwise cut or change it (a comma, a leading quote or
// blank, a CR, which the reader takes off the end of an unquoted field). The
// line break, LF, cannot be carried and ends the text.
std::string FieldText(std::string_view text) {
  std::string t(text.substr(0, text.find('\n')));
  const bool quote = t.find_first_of(",\r") != std::string::npos || (!t.empty() && (t[0] == '"' || t[0] == ' '));
  if (!quote) return t;
  std::string q = "\"";
  for (char c : t) {
    if (c == '"') q += '"';
    q += c;
  }
  q += '"';
  return q;
}

// A record's text field as a string (the field need not be terminated).
std::string RecordText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Stores a text into a record field; false (field untouched) when it does not fit.
bool StoreText(char* field, std::size_t size, const std::string& text) {
  if (text.size() > size - 1 || text.find('\0') != std::string::npos) return false;
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size());
  return true;
}

enum class Num { kOk, kEmpty, kBad };

// A decimal number field: blanks around it allowed, nothing else.
Num ParseInt(std::string_view field, std::int32_t& out) {
  const std::string t = Trim(field);
  if (t.empty()) return Num::kEmpty;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(t.c_str(), &end, 10);
  if (end == t.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return Num::kBad;
  out = static_cast<std::int32_t>(v);
  return Num::kOk;
}

// Reads field i of `fields` into `out` when present; a field that is no number
// marks the record damaged and leaves `out` as it was.
void ReadInt(const std::vector<std::string>& fields, std::size_t i, std::int32_t& out, bool& damaged) {
  if (i >= fields.size()) return;
  std::int32_t v = 0;
  switch (ParseInt(fields[i], v)) {
    case Num::kOk: out = v; break;
    case Num::kBad: damaged = true; break;
    case Num::kEmpty: break;
  }
}

// ---- Caption ----------------------------------------------------------------------

// Line 2 of the setup file: the caption text of the data-services language module, up
// to its first line break. False when the module or the text is missing.
bool CaptionText(std::string& caption) {
  const win::ModuleHandle module = CICMCountry().LoadLangDll("prd9");
  if (module == 0) return false;
  const auto text = win::LoadString(module, prd9::IDS_SETUP_FILE_CAPTION);
  win::FreeModule(module);
  if (!text) return false;
  caption = text->substr(0, text->find_first_of("\r\n"));
  return true;
}

// The caption line, or the file's own line 2 when no caption can be had.
std::string CaptionLine(const std::vector<std::string>& old_lines) {
  std::string caption;
  if (CaptionText(caption)) return caption;
  return old_lines.size() > 1 ? old_lines[1] : std::string();
}

std::string Line(const std::vector<std::string>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : std::string();
}

std::string SetupPath() {
  std::string path;
  srvPrd_FullPath_Get(kPrdFileSetup, path);
  return path;
}

std::string ConnectionPath() {
  std::string path;
  srvPrd_FullPath_Get(kPrdFileConnection, path);
  return path;
}

// Line 3 with its first field replaced by the model-kind word.
std::string WithModelKind(const std::string& line3, std::int32_t model_kind) {
  const std::size_t comma = line3.find(',');
  return PrdModelKind_Text(model_kind) + (comma == std::string::npos ? std::string() : line3.substr(comma));
}

// ---- Defaults -------------------------------------------------------------------

// The setup file the build installs (data/setup), and the one a writer creates
// when there is none: a direct link over COM1 to station 1 at 38400 baud, 8
// data bits, even parity, one stop bit, 5 retries of 3000 ms. The caption line
// is left to the writer, which takes it from the language module.
std::vector<std::string> DefaultSetupLines() {
  return {"SERVO", "", "VEL, COM1,38400,5,3000,8,2,0,0", "", "0,1,0", "1", "0", "1,254,0,1", "", "", "0", "0"};
}

// The connection file as the build installs it: row 1, the current row, holds
// station 1; the third line is row 0, the direct USB connection's row (station
// 0), which the reads over USB look up; the other 30 rows are free.
std::vector<std::string> DefaultConnectionLines() {
  std::vector<std::string> lines = {"SERVO,1", std::to_string(kPrdStationRows), "000,0,", "001,0,"};
  for (int row = 2; row <= kPrdStationRows; ++row) lines.push_back("999,0,");
  return lines;
}

// The lines of a file; a missing one gives the default lines (and `created`),
// so that a writer creates it whole. False when the file is there but cannot
// be read.
bool LinesOrDefault(const std::string& path, std::vector<std::string> (*defaults)(), std::vector<std::string>& lines,
                    bool* created = nullptr) {
  if (created) *created = false;
  if (PrdTextFile_ReadLines(path, lines)) return true;
  if (win::FileExists(path) || win::DirectoryExists(path)) return false;
  lines = defaults();
  if (created) *created = true;
  return true;
}

// ---- Connection file ----------------------------------------------------------------

struct Row {
  std::int32_t station = 0;
  std::int32_t flag = 0;
  std::string name;
  std::string station_text;  // as the file has them
  std::string flag_text;
};

// The connection file's lines, checked for the "SERVO" header.
OncStatus ReadConnection(std::vector<std::string>& lines) {
  if (!PrdTextFile_ReadLines(ConnectionPath(), lines)) return kOncFileError;
  if (lines.empty() || SplitFields(lines[0])[0] != "SERVO") return kOncWrongKind;
  return kOncSuccess;
}

// Row `row` of the lines (line row + 3). -5 when missing or damaged.
OncStatus ParseRow(const std::vector<std::string>& lines, int row, Row& out) {
  const std::size_t index = static_cast<std::size_t>(row) + 2;
  if (index >= lines.size() || lines[index].size() > kLineMax) return kOncWrongKind;
  const std::string& line = lines[index];
  const auto fields = SplitFields(line);
  if (ParseInt(fields[0], out.station) != Num::kOk) return kOncWrongKind;
  out.station_text = Trim(fields[0]);
  out.flag = 0;
  out.flag_text.clear();
  if (fields.size() > 1) {
    out.flag_text = Trim(fields[1]);
    if (ParseInt(fields[1], out.flag) == Num::kBad) return kOncWrongKind;
  }
  out.name.clear();
  std::size_t pos = line.find(',');
  if (pos != std::string::npos) pos = line.find(',', pos + 1);
  if (pos != std::string::npos) out.name = CsvField(line, pos + 1);
  return kOncSuccess;
}

OncStatus RowCount(const std::vector<std::string>& lines, int& count) {
  if (lines.size() < 2) return kOncWrongKind;
  std::int32_t n = 0;
  if (ParseInt(SplitFields(lines[1])[0], n) != Num::kOk) return kOncWrongKind;
  count = n;
  return kOncSuccess;
}

char* Format(char* buf, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
char* Format(char* buf, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, size, format, args);
  va_end(args);
  return buf;
}

// The row rewrite of srvPrd_AmpData_Wt; with `refresh` the line becomes
// station, refresh flag and the row's own name.
OncStatus WriteRow(int row, int station, const char* name, bool refresh, int refresh_flag) {
  if (row < 1 || row > kPrdStationRows) return kOncInvalid;
  std::vector<std::string> lines;
  bool created = false;
  if (!LinesOrDefault(ConnectionPath(), DefaultConnectionLines, lines, &created)) return kOncFileError;
  if (lines.empty() || SplitFields(lines[0])[0] != "SERVO") return kOncWrongKind;

  std::array<int, kPrdStationMax + 1> users{};
  int own_station = INT_MIN;
  for (int r = 1; r <= kPrdStationRows; ++r) {
    Row other;
    if (ParseRow(lines, r, other) != 0) continue;
    if (other.station >= 0 && other.station <= kPrdStationMax) ++users[static_cast<std::size_t>(other.station)];
    if (r == row) own_station = other.station;
  }
  if (station >= 0 && station <= kPrdStationMax) {
    const int others = users[static_cast<std::size_t>(station)] - (own_station == station ? 1 : 0);
    if (others > 0) return kOncStationUsed;
  } else if (station != kPrdStationUnused && station != kPrdStationKeep) {
    return kOncOutOfRange;
  }

  Row old;
  if (ParseRow(lines, row, old) != 0) return kOncWrongKind;
  std::string& line = lines[static_cast<std::size_t>(row) + 2];
  char buf[32];
  std::string updated;
  if (refresh) {
    updated = std::string(Format(buf, sizeof buf, "%03d,%d,", station, refresh_flag)) + FieldText(old.name);
  } else if (station == kPrdStationKeep) {
    updated = name == nullptr ? line : old.station_text + "," + old.flag_text + "," + FieldText(name);
  } else {
    updated = std::string(Format(buf, sizeof buf, "%03d,", station)) + old.flag_text + "," +
              FieldText(name != nullptr ? std::string_view(name) : std::string_view(old.name));
  }
  if (updated == line && !created) return kOncSuccess;  // nothing to change
  line = updated;
  return PrdTextFile_WriteLines(ConnectionPath(), lines) ? kOncSuccess : kOncCopyOpenFailed;
}

std::string FoldForCompare(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (win::IsDbcsLeadByte(c) && i + 1 < path.size()) {
      out += path[i];
      out += path[++i];  // a trail byte is no letter
    } else if (c == '\\') {
      out += '/';
    } else if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += path[i];
    }
  }
  return out;
}

bool SameFile(std::string_view a, std::string_view b) {
  if (FoldForCompare(a) == FoldForCompare(b)) return true;
  const std::optional<std::filesystem::path> fs_a = win::TryToFsPath(a), fs_b = win::TryToFsPath(b);
  if (!fs_a || !fs_b) return false;
  std::error_code ec;
  return std::filesystem::equivalent(*fs_a, *fs_b, ec);
}

// ---- The services, by status ------------------------------------------------------

OncStatus ReadSetup(SPrdSup_Data& setup) {
  setup = SPrdSup_Data{};
  std::vector<std::string> lines;
  if (!PrdTextFile_ReadLines(SetupPath(), lines)) return kOncFileError;
  if (lines.size() < 3) return kOncWrongKind;

  bool damaged = false;
  auto fields_of = [&](std::size_t index) {
    if (index >= lines.size()) return std::vector<std::string>();
    if (lines[index].size() > kLineMax) {
      damaged = true;
      return std::vector<std::string>();
    }
    return SplitFields(lines[index]);
  };

  const auto comm = fields_of(2);
  if (!comm.empty()) {
    const std::int32_t kind = PrdModelKind_Number(Trim(comm[0]));
    setup.ModelKind = kind < 0 ? 0 : kind;
  }
  if (comm.size() > 1) {
    const std::string port = Trim(comm[1]);
    std::int32_t number = 0;
    // COM1 to COM256, the ports the writer writes back; another number is
    // damage, not a port to be saved as COM1.
    if (port.size() > 3 && port.compare(0, 3, "COM") == 0 && ParseInt(port.substr(3), number) == Num::kOk &&
        number >= 1 && number <= kPrdComPortMax) {
      setup.ComIndex = number - 1;
    } else if (!port.empty()) {
      damaged = true;
    }
  }
  if (comm.size() > 2) {
    const std::int32_t code = PrdBaud_Code(Trim(comm[2]));
    if (code >= 0) {
      setup.BaudCode = code;
    } else if (!Trim(comm[2]).empty()) {
      damaged = true;
    }
  }
  ReadInt(comm, 3, setup.RetryCount, damaged);
  ReadInt(comm, 4, setup.TimeOut, damaged);
  ReadInt(comm, 5, setup.DataBits, damaged);
  ReadInt(comm, 6, setup.ParityCode, damaged);
  ReadInt(comm, 7, setup.StopCode, damaged);
  ReadInt(comm, 8, setup.SerialValue4, damaged);

  const auto motor = fields_of(4);
  ReadInt(motor, 0, setup.MotorType, damaged);
  ReadInt(motor, 1, setup.MotorValue2, damaged);
  ReadInt(motor, 2, setup.MotorValue3, damaged);
  ReadInt(fields_of(5), 0, setup.Medium, damaged);
  ReadInt(fields_of(6), 0, setup.RouteKind, damaged);
  const auto station = fields_of(7);
  ReadInt(station, 0, setup.Station, damaged);
  ReadInt(station, 1, setup.Unit, damaged);
  ReadInt(station, 2, setup.EqxFlag, damaged);
  ReadInt(station, 3, setup.BusStation, damaged);

  auto read_text = [&](std::size_t index, char* field, std::size_t size) {
    if (index >= lines.size()) return;
    if (lines[index].size() > kLineMax || !StoreText(field, size, CsvField(lines[index]))) damaged = true;
  };
  read_text(8, setup.AddressText, sizeof setup.AddressText);
  read_text(9, setup.CustomText, sizeof setup.CustomText);
  ReadInt(fields_of(10), 0, setup.CustomFlag, damaged);
  ReadInt(fields_of(11), 0, setup.ToolStartFlag, damaged);
  return damaged ? kOncWrongKind : kOncSuccess;
}

OncStatus WriteCommSettings(const SPrdSup_Data& setup) {
  const std::string path = SetupPath();
  std::vector<std::string> old;
  if (!LinesOrDefault(path, DefaultSetupLines, old)) return kOncFileError;
  SPrdSup_Data current;
  ReadSetup(current);  // a damaged file still gives the model kind it holds, or the default

  const std::int32_t port = (setup.ComIndex >= 0 && setup.ComIndex < kPrdComPortMax) ? setup.ComIndex + 1 : 1;
  char buf[256];
  std::vector<std::string> lines;
  lines.push_back(old.empty() ? std::string("SERVO") : old[0]);
  lines.push_back(CaptionLine(old));
  lines.push_back(PrdModelKind_Text(current.ModelKind) +
                  Format(buf, sizeof buf, ", COM%d,%s,%d,%d,%d,%d,%d,%d", port, PrdBaud_Text(setup.BaudCode),
                         setup.RetryCount, setup.TimeOut, setup.DataBits, setup.ParityCode, setup.StopCode,
                         setup.SerialValue4));
  lines.push_back(Line(old, 3));
  lines.push_back(Line(old, 4));
  lines.push_back(std::to_string(setup.Medium));
  lines.push_back(std::to_string(setup.RouteKind));
  lines.push_back(Format(buf, sizeof buf, "%d,%d,%d,%d", setup.Station, setup.Unit, setup.EqxFlag, setup.BusStation));
  lines.push_back(FieldText(RecordText(setup.AddressText, sizeof setup.AddressText)));
  lines.push_back(FieldText(RecordText(setup.CustomText, sizeof setup.CustomText)));
  lines.push_back(std::to_string(setup.CustomFlag));
  lines.push_back(std::to_string(setup.ToolStartFlag));
  for (std::size_t i = 12; i < old.size(); ++i) lines.push_back(old[i]);
  return PrdTextFile_WriteLines(path, lines) ? kOncSuccess : kOncFileError;
}

OncStatus WriteModelKind(std::int32_t model_kind) {
  const std::string path = SetupPath();
  std::vector<std::string> lines;
  if (!LinesOrDefault(path, DefaultSetupLines, lines)) return kOncFileError;
  const std::string caption = CaptionLine(lines);
  if (lines.size() < 3) lines.resize(3);
  lines[0] = "SERVO";
  lines[1] = caption;
  lines[2] = WithModelKind(lines[2], model_kind);
  return PrdTextFile_WriteLines(path, lines) ? kOncSuccess : kOncFileError;
}

OncStatus WriteModelAndMotor(std::int32_t model_kind, std::int32_t motor_type, std::int32_t motor2,
                             std::int32_t motor3) {
  const std::string path = SetupPath();
  std::vector<std::string> lines;
  if (!LinesOrDefault(path, DefaultSetupLines, lines)) return kOncFileError;
  const std::string caption = CaptionLine(lines);
  if (lines.size() < 5) lines.resize(5);
  lines[1] = caption;
  lines[2] = WithModelKind(lines[2], model_kind);
  char buf[64];
  lines[4] = Format(buf, sizeof buf, "%d,%d,%d", motor_type, motor2, motor3);
  return PrdTextFile_WriteLines(path, lines) ? kOncSuccess : kOncFileError;
}

OncStatus ReadStationRow(int row, int refresh, int& row_count, int& station, std::string& name, int& flag) {
  if (row < 0 || row > kPrdStationRows) return kOncInvalid;
  std::vector<std::string> lines;
  OncStatus status = ReadConnection(lines);
  if (status != 0) return status;
  int count = 0;
  status = RowCount(lines, count);
  if (status != 0) return status;
  Row r;
  status = ParseRow(lines, row, r);
  if (status != 0) return status;
  row_count = count;
  station = r.station;
  name = r.name;
  flag = r.flag;
  if (refresh != 1) return kOncSuccess;

  // Ask the row's own amplifier, so that each row shows its own state.
  const PrdStationProbe probe = g_probe.load();
  flag = (r.station >= 0 && r.station <= kPrdStationMax && probe != nullptr && probe(r.station)) ? 1 : 0;
  if (flag == r.flag && r.flag_text == std::to_string(r.flag)) return kOncSuccess;  // the row already says so
  return WriteRow(row, r.station, nullptr, true, flag);
}

OncStatus WriteStationRow(int row, int station, const char* name) { return WriteRow(row, station, name, false, 0); }

OncStatus ReadCurrentRow(std::string& text) {
  std::vector<std::string> lines;
  const OncStatus status = ReadConnection(lines);
  if (status != 0) return status;
  const auto fields = SplitFields(lines[0]);
  if (fields.size() < 2 || Trim(fields[1]).empty()) return kOncWrongKind;
  text = Trim(fields[1]);
  return kOncSuccess;
}

OncStatus FirstRowInUse(int& count, int& row, int& station, std::string& name, int& flag) {
  std::vector<std::string> lines;
  const OncStatus status = ReadConnection(lines);
  if (status != 0) return status;
  count = 0;
  for (int r = 1; r <= kPrdStationRows; ++r) {
    Row data;
    if (ParseRow(lines, r, data) != 0 || data.station == kPrdStationUnused) continue;
    if (count++ == 0) {
      row = r;
      station = data.station;
      name = data.name;
      flag = data.flag;
    }
  }
  return kOncSuccess;
}

OncStatus CopyTextFile(std::string_view source, std::string_view target) {
  if (SameFile(source, target)) return kOncSamePath;
  std::string data;
  if (!win::ReadFile(source, data)) return kOncCopyOpenFailed;
  return win::WriteFileAtomic(target, data) ? kOncSuccess : kOncCopyOpenFailed;
}

OncStatus FillPaths(SPrdSupLnk_Data& link) {
  std::string setup, connection;
  OncStatus status = OncOf(srvPrd_FullPath_Get(kPrdFileSetup, setup));
  if (status != 0) return status;
  status = OncOf(srvPrd_FullPath_Get(kPrdFileConnection, connection));
  if (status != 0) return status;
  if (!StoreText(link.SetupPath, sizeof link.SetupPath, setup) ||
      !StoreText(link.ConnectionPath, sizeof link.ConnectionPath, connection))
    return kOncInvalid;
  return kOncSuccess;
}

OncStatus InstallFile(std::string_view path, SPrdSupLnk_Data& link) {
  std::int32_t kind = 0, model = 0, code = 0;
  std::string station;
  const OncStatus status = OncOf(srvPrd_File_Chk(path, kind, model, code, station, nullptr));
  if (status != 0) return status;
  int id = 0;
  char* field = nullptr;
  if (kind == kPrdKindSET) {
    id = kPrdFileSetup;
    field = link.SetupPath;
  } else if (kind == kPrdKindCON) {
    id = kPrdFileConnection;
    field = link.ConnectionPath;
  } else {
    return kOncWrongKind;
  }
  std::string installed;
  if (srvPrd_FullPath_Get(id, installed) != 0) return kOncInvalid;
  OncStatus copied = CopyTextFile(path, installed);
  if (copied == kOncSamePath) copied = kOncSuccess;
  if (copied != 0) return copied;
  if (!StoreText(field, 260, std::string(path))) return kOncInvalid;
  return kOncSuccess;
}

}  // namespace

// ---- Words ------------------------------------------------------------------------

std::string PrdModelKind_Text(std::int32_t model_kind) {
  static constexpr const char* kWords[] = {"VEL", "ROR", "LIN", "ETC", "LIN_QX", "VEL_QX"};
  return (model_kind >= 0 && model_kind <= 5) ? kWords[model_kind] : "ETC";
}

std::int32_t PrdModelKind_Number(std::string_view text) {
  static constexpr const char* kWords[] = {"VEL", "ROR", "LIN", "ETC", "LIN_QX", "VEL_QX"};
  for (std::int32_t k = 0; k < 6; ++k)
    if (text == kWords[k]) return k;
  return -1;
}

const char* PrdBaud_Text(std::int32_t code) {
  static constexpr const char* kBauds[] = {"9600", "19200", "38400", "2400", "4800", "57600", "115200"};
  return (code >= 0 && code <= 6) ? kBauds[code] : "38400";
}

std::int32_t PrdBaud_Code(std::string_view text) {
  for (std::int32_t k = 0; k <= 6; ++k)
    if (text == PrdBaud_Text(k)) return k;
  return -1;
}

// ---- Setup file -------------------------------------------------------------------

std::int16_t srvPrd_Set_Rd(SPrdSup_Data& setup) { return OncSigned(ReadSetup(setup)); }

std::int16_t srvPrd_SetOnc_Wt(const SPrdSup_Data& setup) { return OncSigned(WriteCommSettings(setup)); }

std::int16_t srvPrd_SetKisyu_Wt(std::int32_t model_kind) { return OncSigned(WriteModelKind(model_kind)); }

std::int16_t srvPrd_SetKisyu_Wt2(std::int32_t model_kind, std::int32_t motor_type, std::int32_t motor2,
                                 std::int32_t motor3) {
  return OncSigned(WriteModelAndMotor(model_kind, motor_type, motor2, motor3));
}

// ---- Connection file ----------------------------------------------------------------

void srvPrd_AmpData_SetProbe(PrdStationProbe probe) { g_probe = probe; }

std::int16_t srvPrd_AmpData_Rd(int row, int refresh, int& row_count, int& station, std::string& name, int& flag) {
  return OncSigned(ReadStationRow(row, refresh, row_count, station, name, flag));
}

std::int16_t srvPrd_AmpData_Wt(int row, int station, const char* name) {
  return OncSigned(WriteStationRow(row, station, name));
}

std::int16_t srvPrd_Amp_Rd(std::string& text) { return OncSigned(ReadCurrentRow(text)); }

std::int16_t srvPrd_Yukou_AmpData_Rd(int& count, int& row, int& station, std::string& name, int& flag) {
  return OncSigned(FirstRowInUse(count, row, station, name, flag));
}

// ---- Copy and installation ----------------------------------------------------------

std::int16_t srvPrd_File_Copy(std::string_view source, std::string_view target) {
  return OncSigned(CopyTextFile(source, target));
}

std::int16_t srvPrd_SupLnk_Init(SPrdSupLnk_Data& link) { return OncSigned(FillPaths(link)); }

std::int16_t srvPrd_SupLnk_Open(std::string_view path, SPrdSupLnk_Data& link) {
  return OncSigned(InstallFile(path, link));
}
