// Writes the safety loader's table of file checksums:
//
//   v9sfvgen <program-folder> <table> <file>...
//
// One header line, then one line per file: its path relative to the program
// folder, a tab and its CRC-16/MODBUS register in four hexadecimal digits,
// computed over the file as the program reads it at its start (text mode).
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/win/paths.h"
#include "safety/crc_register.h"
#include "safety/param_entry.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: v9sfvgen <program-folder> <table> <file>...\n");
    return 2;
  }
  std::string table = "File\tCRC\r\n";
  for (int i = 3; i < argc; ++i) {
    std::string text;
    if (!ReadTextModeFile(win::PathJoin(argv[1], argv[i]), text)) {
      std::fprintf(stderr, "v9sfvgen: cannot read %s\n", argv[i]);
      return 1;
    }
    CCrc16 crc;
    crc.Update(reinterpret_cast<const std::uint8_t*>(text.data()), 0, text.size());
    char line[32];
    std::snprintf(line, sizeof line, "\t%04X\r\n", static_cast<unsigned>(crc.Register()));
    std::string name = argv[i];
    // Written as the installation names them, with backslashes.
    for (char& c : name)
      if (c == '/') c = '\\';
    table += name + line;
  }
  return win::WriteFileAtomic(argv[2], table) ? 0 : 1;
}
