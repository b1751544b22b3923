#pragma once
// The safety parameters as the loader holds them: one SfParamEntry per
// parameter of the installed definition table "RSC\V9_SFP000411.tbl", with
// its definition, the value read from the amplifier, the value the user
// sets, the read-back confirmations and the flags; the reader of tab- or
// comma-separated text that the table, the table of file checksums and the
// CSV import share; and the conversions between value texts and the 32-bit
// values the amplifier exchanges.
//
// Texts are CP932, as every text of the program. Plain functions over plain
// records; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SfParamEntry {
  std::string prefix;      // "SF"
  std::string number;      // "04"; its leading digits are the number sent to the amplifier
  std::string item;        // name of the setting item
  std::string tableText2;  // kept, not shown
  std::string minimum;     // decimal text
  std::string maximum;
  std::string initial;
  std::string current;     // as FormatAmpValue gives it; empty until read
  std::string unit;
  std::int32_t decimals = 0;
  std::int32_t bcd = 0;     // 1: the amplifier holds the value as BCD digits
  std::int32_t hidden = 0;  // 1: loaded only with Scp = 1
  std::string tableText7;   // kept, not shown
  std::string setting;      // the value the user wants
  std::int32_t error = 0;     // set by validation
  std::int32_t mismatch = 0;  // set when a read-back or the read after Save differs
  std::string confirm1;       // read back after Change
  std::string confirm2;       // read after Save
  std::string lastWritten;    // read back after the last Change
  std::int32_t gridRow = 0;   // row in the three grids: 2, 3, ... in table order
  std::string picture;        // file name in the picture folder

  bool operator==(const SfParamEntry&) const = default;
};

using SfParamList = std::vector<SfParamEntry>;
using SfDelimitedRows = std::vector<std::vector<std::string>>;

// "SF" + "04": the name by which files and rules find an entry.
std::string MakeParamName(const SfParamEntry& entry);
// The parameter number of the requests: the integer of `number`'s leading digits.
int ParamNumber(const SfParamEntry& entry);
// Whether the entry's values are signed (its minimum is negative): the
// amplifier's 32-bit value and the SFD file's are then read as signed.
bool HasSignedValues(const SfParamEntry& entry);

double PowerOfTen(int n);

// The file, read as the platform's text mode delivers it (each CR LF pair as
// one LF, the end at the first byte 0x1A); false when it cannot be read or is
// a folder.
bool ReadTextModeFile(std::string_view path, std::string& out);
// The same conversion of bytes already read.
std::string TextModeBytes(std::string_view raw);

// Rows of fields of a text file; quoted fields, "//" comment lines and blank
// lines as the state table of the loader has them. Empty when the file cannot
// be opened. `opened`, when given, tells whether it could.
SfDelimitedRows ReadDelimitedFile(std::string_view path, char delimiter, bool* opened = nullptr);
// The same over text already in text-mode form.
SfDelimitedRows ParseDelimitedText(std::string_view text, char delimiter);

// The text of a setting from its scaled value (value x 10^decimals).
std::string FormatSettingValue(int decimals, double scaled, int bcd);
// The text of a value received from the amplifier (its 32-bit value as an
// unsigned number, or as a signed one for entries with signed values).
// `valid`, when given, is false for a BCD value with a digit above 9
// (0x12AB): such a value has no text but the one it would be cut to.
std::string FormatAmpValue(int decimals, double raw, int bcd, bool* valid = nullptr);
// The 32-bit value written to the amplifier for a setting text.
std::uint32_t SettingToAmpValue(const std::string& setting, int decimals, int bcd);
// The amplifier's 32-bit value as the number FormatAmpValue takes for this entry.
double AmpRawValue(const SfParamEntry& entry, std::uint32_t value);

// The path of the definition table: the program folder joined with text 480.
std::string GetParameterTablePath();
// The entries of the table at `path` (rows after the header), the hidden
// ones only with `scp` 1, numbered from grid row 2 without gaps. False, and
// no entry, when the table has no data row.
bool LoadParameterTableFile(std::string_view path, int scp, SfParamList& out);
