#pragma once
// Small text helpers of the data services: field readers for comma- and
// tab-separated lines, CSV quoting, cutting and wrapping of CP932 texts,
// splitting and typed-number checks.
//
// Field readers share one pattern: given a position in a NUL-terminated line
// and a target, they fill the target and return the position where the next
// field starts, or nullptr when there is no field. A reader with a size never
// writes more than `size` bytes (terminator included); readers without a size
// fill a std::string.
#include <cstdint>
#include <string>
#include <vector>

// Comma-separated words of printable ASCII ("!" to 0x7F); blanks before a word
// are skipped. A word of size - 1 characters or more empties the target and gives nullptr.
const char* srvPrd_CsvWord_Get(const char* text, char* target, int size);
// Comma-separated tokens up to a comma or a character below "!"; an empty
// field (a comma or control character before any token) gives nullptr.
const char* srvPrd_CsvToken_Get(const char* text, char* target, int size);
const char* srvPrd_CsvToken_GetN(const char* text, std::string& target);
// CSV fields with quoting: a field that starts with '"' (or any field while
// *state is set) runs to the next single '"', "" stands for one '"', and an LF
// inside the quotes becomes CR LF in the target and sets *state so that the
// next line's call continues the field. Returns the position after the comma;
// nullptr at the end of the line, or when the field would exceed size - 1
// bytes (the target is then empty). `state` may be null.
const char* srvPrd_CsvField_Get(const char* text, char* target, int size, std::uint8_t* state);
const char* srvPrd_CsvField_GetN(const char* text, std::string& target, std::uint8_t* state);
// TAB-separated words of printable ASCII; nullptr for an empty field or one
// that starts with a control character or a byte of 0x80 or above.
const char* srvPrd_TabWord_Get(const char* text, std::string& target);
// Every byte up to the next TAB, LF or the end; always a position (at the LF
// or the end when the line is over), nullptr only for a null text.
const char* srvPrd_TabField_Get(const char* text, std::string& target);

// '"' + text without its LF characters, each '"' doubled + '"'.
void srvPrd_CsvQuote_Mak(const std::string& text, std::string& target);
// Bytes of the text, at most `limit`, that do not end inside a double-byte character.
int srvPrd_DbcsLen_Get(const std::string& text, int limit);
// The text when it has at most n bytes; else its first srvPrd_DbcsLen_Get(text, n - 3) bytes and "...".
void srvPrd_DbcsCut_Mak(std::string& target, const std::string& text, int n);
// Pieces between separators (adjacent separators give empty pieces; a trailing
// separator no empty last piece); an empty text gives none. Separators are
// matched on character boundaries only, never inside a double-byte character.
void srvPrd_Str_Split(std::vector<std::string>& array, const std::string& text, const std::string& separator);
void srvPrd_Str_SplitChr(std::vector<std::string>& array, const std::string& text, char separator);
// Lines of the text (empty lines dropped) cut into pieces of at most `width`
// bytes without splitting a double-byte character, appended to the array.
void srvPrd_Str_Wrap(const std::string& text, std::vector<std::string>& array, int width);
// Index of the last element equal to the text, -1 when none.
int srvPrd_StrArray_Find(const std::vector<std::string>& array, const std::string& text);
// Trims the text in place; true when all of it is a finite decimal number.
bool srvPrd_StrToDouble_Chk(std::string& text, double& out);
// Trims the text in place; true when it holds only hexadecimal digits (empty: 0).
bool srvPrd_HexToDouble_Chk(std::string& text, double& out);
