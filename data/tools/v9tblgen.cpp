// Builds the installed parameter definition tables from their readable
// description (data/para/*.def, UTF-8) into the program folder (CP932).
//
//   v9tblgen <out-dir> <lang-id hex> <def-file>...
//
// The description is line based; '#' starts a comment line. Directives:
//   header  <caption 1> | ... | <caption 27>
//   set     <SET> | <title> | <group 1> | ... | <group 5>
//   table   <file stem> <SET> <MODEL><type> rsc|base
//   io      <MODEL><type> in=<basic>,<with option> out=<basic>,<with option> [cacb]
//   infunc  <code> <text>       (input terminal functions 0..99)
//   outfunc <code> <text>       (output terminal functions 0..99)
//   figure  <numbers> | <picture file> | <bitmap name>
//                               (the parameters' picture in the information pane,
//                               a file of RSC/ParamaterInfo/<lang>/, and their
//                               small picture, a bitmap by name of the language
//                               module; "-" for none)
// and parameter lines
//   [cond] <numbers> | name | attrs | init | max | min | step | unit | class | groups |
//          choice title | choices | range | description
// <numbers> is PAg_nn or PAg_nn-mm (g 1..7; 6 and 7 are the hidden groups).
// [cond] limits a line to tables: tokens SDP, SCP, VEL, ROR, LIN, VEL0 ...; a
// token with '!' excludes. A later line for a number replaces an earlier one.
// In name and description {i} is the position in the range (1-based), {i2}
// the same with two digits. init, max, min and step may be lists "a;b;c"
// indexed by the position (the last entry repeats). attrs: d0..d5 (decimals),
// hex, now, ss (limits follow the position decimals), pad<N> (zero-padded to N
// digits), bits=<hex> (further attribute bits as the amplifier reports them),
// none (no parameter). class "@in" / "@out" picks the terminal class
// from the table's io line, choices "@in" / "@out" spread the terminal
// function names over the choices (function x is choice x / 10 + 1 of the
// (x mod 10 + 1)-th parameter of the range). "-" is an empty field; an empty
// range text is made from the limits or the choices.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/win/codepage.h"

namespace {

// Seven groups of 99 numbers each, so parameters run from 1 to 693; ParseNumber gives PA7_99 as 6
// * 99 + 99 = 693, the last one.
constexpr int kCount = 693;

// Ends the run: main catches it as a std::exception, prints the text and returns 1. Errors found
// in a description line start with Where's "file:line".
struct Fail : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Also drops a carriage return, so description files with CRLF line ends read the same.
std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Keeps empty fields and returns at least one entry, even for an empty text. "a||b" gives three
// entries, which lets callers check the field count and find each field at a fixed index.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(Trim(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(Trim(cur));
  return out;
}

// Unlike Split, runs of blanks count as one separator and an empty text gives no words.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

std::string Dash(const std::string& s) { return s == "-" ? std::string() : s; }

struct Where {
  std::string file;
  int line = 0;
  std::string Text() const { return file + ":" + std::to_string(line); }
};

// One parameter line, not yet tied to a table. first and last are the running numbers 1..693. The
// indices into f are 0 name, 1 attrs, 2 init, 3 max, 4 min, 5 step, 6 unit, 7 class, 8 groups, 9
// choice title, 10 choices, 11 range, 12 description; Instantiate reads them by these numbers.
struct ParamDef {
  Where where;
  std::vector<std::string> cond;
  int first = 0, last = 0;
  std::vector<std::string> f;  // name .. description (13 fields)
};

struct Table {
  std::string stem, set, model;
  int type = 0;
  bool rsc = true;
};

// How many terminals a model has as it stands and with its option. A count that the io line leaves
// out stays at 32, which covers all terminals.
struct Io {
  int inBasic = 32, inOption = 32, outBasic = 32, outOption = 32;
  bool cacb = false;
};

// One parameter as it goes into one table. attr 0 marks a number without a parameter, which is
// also what an untouched Row holds. Bit 0 of groups stands for function group 1, bit 4 for group
// 5.
struct Row {
  bool defined = false;
  std::string name;
  unsigned attr = 0, attr2 = 0;
  double init = 0, max = 0, min = 0, step = 0;
  std::string range, desc, unit, cls, choiceTitle;
  std::vector<std::string> choices;
  int groups = 0;
};

struct Figure {
  std::string picture, bitmap;
};

// Everything read from all description files. A set holds six texts, the title first and then the
// five group names. params keeps the order of the lines, because BuildTable lets later ones win.
struct Model {
  std::vector<std::string> header;
  std::map<int, Figure> figures;
  std::map<std::string, std::vector<std::string>> sets;
  std::vector<Table> tables;
  std::map<std::string, Io> io;  // "VEL0"
  std::map<int, std::string> infunc, outfunc;
  std::vector<ParamDef> params;
};

// "PAg_nn" or "PAg_nn-mm": the first and the last parameter.
std::pair<int, int> ParseNumbers(const std::string& nums, const Where& w);

// The length check comes first because the tests and the conversion after it read up to the fifth
// character. PA3_04 becomes (3 - 1) * 99 + 4 = 202.
int ParseNumber(const std::string& s, const Where& w) {
  // PAg_nn
  if (s.size() < 6 || s.compare(0, 2, "PA") != 0 || s[3] != '_') throw Fail(w.Text() + ": bad number " + s);
  int g = s[2] - '0';
  int n = std::atoi(s.c_str() + 4);
  if (g < 1 || g > 7 || n < 1 || n > 99) throw Fail(w.Text() + ": bad number " + s);
  return (g - 1) * 99 + n;
}

// The condition has to come off before the split, as it is not one of the 14 fields. The numbers
// go into first and last, the other 13 fields into f.
void ParseParam(Model& m, std::string line, const Where& w) {
  ParamDef d;
  d.where = w;
  line = Trim(line);
  if (!line.empty() && line[0] == '[') {
    std::size_t e = line.find(']');
    if (e == std::string::npos) throw Fail(w.Text() + ": unclosed condition");
    d.cond = Words(line.substr(1, e - 1));
    line = Trim(line.substr(e + 1));
  }
  std::vector<std::string> f = Split(line, '|');
  if (f.size() != 14) throw Fail(w.Text() + ": " + std::to_string(f.size()) + " fields, 14 expected");
  std::tie(d.first, d.last) = ParseNumbers(f[0], w);
  d.f.assign(f.begin() + 1, f.end());
  m.params.push_back(std::move(d));
}

// For PA3_01-32 the first is 199 and the last 199 - 1 + 32 = 230. A range must stay within its
// group: PA1_90-100 would end at 100, which is PA2_01, and is refused.
std::pair<int, int> ParseNumbers(const std::string& nums, const Where& w) {
  std::size_t dash = nums.find('-');
  if (dash == std::string::npos) return {ParseNumber(nums, w), ParseNumber(nums, w)};
  const int first = ParseNumber(nums.substr(0, dash), w);
  const int last = first - std::atoi(nums.substr(4, dash - 4).c_str()) + std::atoi(nums.c_str() + dash + 1);
  if (last < first || (last - 1) / 99 != (first - 1) / 99) throw Fail(w.Text() + ": bad range " + nums);
  return {first, last};
}

// A bitmap name is one word of printable ASCII (the table reader takes it so);
// a picture name a file name without a folder.
void ParseFigure(Model& m, const std::string& rest, const Where& w) {
  // Figures carry no condition, so one line serves the numbers in every table. A later line
  // replaces an earlier one for the numbers they share.
  std::vector<std::string> f = Split(rest, '|');
  if (f.size() != 3) throw Fail(w.Text() + ": figure needs numbers, picture and bitmap");
  const auto [first, last] = ParseNumbers(f[0], w);
  Figure fig{Dash(f[1]), Dash(f[2])};
  if (fig.picture.size() > 31 || fig.picture.find_first_of("/\\") != std::string::npos || fig.picture == "..")
    throw Fail(w.Text() + ": a picture is a file name of at most 31 bytes");
  if (fig.bitmap.size() > 30) throw Fail(w.Text() + ": a bitmap name has at most 30 bytes");
  for (char c : fig.bitmap)
    if (c <= ' ' || c > '~') throw Fail(w.Text() + ": a bitmap name is printable ASCII without blanks");
  for (int n = first; n <= last; ++n) m.figures[n] = fig;
}

// Adds one file to the model. main calls it for each file in turn on the same model, so the order
// of the files counts like the order of the lines: a later header, set, io line or function text
// replaces the earlier one.
void Load(Model& m, const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Fail("cannot open " + path);
  std::string line;
  Where w{path, 0};
  while (std::getline(in, line)) {
    ++w.line;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    std::string key = t.substr(0, t.find_first_of(" \t"));
    std::string rest = Trim(t.substr(key.size()));
    if (key == "header") {
      m.header = Split(rest, '|');
      if (m.header.size() != 27) throw Fail(w.Text() + ": 27 captions expected");
    } else if (key == "set") {
      std::vector<std::string> f = Split(rest, '|');
      if (f.size() != 7) throw Fail(w.Text() + ": set needs name, title and five groups");
      m.sets[f[0]] = std::vector<std::string>(f.begin() + 1, f.end());
    } else if (key == "table") {
      std::vector<std::string> f = Words(rest);
      if (f.size() != 4 || f[2].size() != 4) throw Fail(w.Text() + ": bad table line");
      // "VEL0" splits into the model "VEL" and the type 0. Any last word other than "rsc" makes a
      // base table.
      Table t2{f[0], f[1], f[2].substr(0, 3), f[2][3] - '0', f[3] == "rsc"};
      m.tables.push_back(t2);
    } else if (key == "io") {
      std::vector<std::string> f = Words(rest);
      Io io;
      for (std::size_t i = 1; i < f.size(); ++i) {
        // With only one number, as in "in=16", sscanf fills the basic count and leaves the option
        // count at its default of 32.
        if (f[i].rfind("in=", 0) == 0) std::sscanf(f[i].c_str(), "in=%d,%d", &io.inBasic, &io.inOption);
        else if (f[i].rfind("out=", 0) == 0) std::sscanf(f[i].c_str(), "out=%d,%d", &io.outBasic, &io.outOption);
        else if (f[i] == "cacb") io.cacb = true;
        else throw Fail(w.Text() + ": bad io field " + f[i]);
      }
      m.io[f.at(0)] = io;
    } else if (key == "infunc" || key == "outfunc") {
      std::size_t sp = rest.find_first_of(" \t");
      // Without a blank, sp is npos and substr takes the whole rest as the code; the function then
      // has an empty text.
      int code = std::atoi(rest.substr(0, sp).c_str());
      std::string text = sp == std::string::npos ? "" : Trim(rest.substr(sp));
      if (code < 0 || code > 99) throw Fail(w.Text() + ": function code outside 0..99");
      (key == "infunc" ? m.infunc : m.outfunc)[code] = text;
    } else if (key == "figure") {
      ParseFigure(m, rest, w);
    } else if (key.rfind("PA", 0) == 0 || key[0] == '[') {
      // Passes the whole line and not rest, since the first word is itself part of the condition
      // or the numbers.
      ParseParam(m, t, w);
    } else {
      throw Fail(w.Text() + ": unknown line");
    }
  }
}

// Plain tokens are alternatives, of which one must hit; a hit on an excluding token decides at
// once. "SDP !VEL0" takes the tables of set SDP except those for VEL0. With only excluding tokens,
// or none at all, every other table matches.
bool Matches(const std::vector<std::string>& cond, const Table& t) {
  std::string mt = t.model + std::to_string(t.type);
  bool anyPositive = false, positiveHit = false;
  for (const std::string& c : cond) {
    bool neg = !c.empty() && c[0] == '!';
    std::string tok = neg ? c.substr(1) : c;
    bool hit = tok == t.set || tok == t.model || tok == mt;
    if (neg && hit) return false;
    if (!neg) {
      anyPositive = true;
      positiveHit = positiveHit || hit;
    }
  }
  return !anyPositive || positiveHit;
}

// Both loops end because the digits put in never form a new placeholder. At position 3, {i2} gives
// "03" and {i} gives "3".
std::string Subst(std::string s, int i) {
  char two[16];
  std::snprintf(two, sizeof(two), "%02d", i);
  for (std::size_t p; (p = s.find("{i2}")) != std::string::npos;) s.replace(p, 4, two);
  for (std::size_t p; (p = s.find("{i}")) != std::string::npos;) s.replace(p, 3, std::to_string(i));
  return s;
}

// i counts from 1. For "10;20" and i = 3 the index is min(2, 1) = 1, so the value is 20. The entry
// must be a number to its last character; "-" is refused, so lines marked none need numbers in
// these fields too.
double Pick(const std::string& list, int i, const Where& w) {
  std::vector<std::string> v = Split(list, ';');
  const std::string& s = v[std::min<std::size_t>(static_cast<std::size_t>(i - 1), v.size() - 1)];
  char* end = nullptr;
  double x = std::strtod(s.c_str(), &end);
  if (s.empty() || *end) throw Fail(w.Text() + ": bad value " + s);
  return x;
}

std::string Num(double v, int d) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.*f", d, v);
  return buf;
}

// Makes the row of parameter n for table t. The attributes are read first, because the decimals
// and the hex flag taken from them shape the range text and the checks. The none case is settled
// last, since the terminal class can set it as well.
Row Instantiate(const Model& m, const ParamDef& d, int n, const Table& t) {
  const Where& w = d.where;
  int i = n - d.first + 1;
  const std::vector<std::string>& f = d.f;
  Row r;
  r.name = Subst(f[0], i);
  r.attr = 0x0001;
  r.attr2 = 0;
  bool none = false;
  for (const std::string& a : Words(f[1])) {
    // Bits 8 to 11 hold the decimals: d2 turns 0x0001 into 0x0201. Tokens are ORed together, so a
    // line should carry only one of these.
    if (a.size() == 2 && a[0] == 'd' && a[1] >= '0' && a[1] <= '5') r.attr |= static_cast<unsigned>(a[1] - '0') << 8;
    else if (a == "hex") r.attr |= 0x0002;
    else if (a == "now") r.attr |= 0x0008;
    else if (a == "ss") r.attr |= 0x0010;
    else if (a.rfind("pad", 0) == 0) {
      // The digit count goes into bits 12 to 15 of both words, where 10 still fits. pad4 adds
      // 0x4000 to attr and 0x4001 to attr2.
      unsigned digits = static_cast<unsigned>(std::atoi(a.c_str() + 3));
      if (digits < 1 || digits > 10) throw Fail(w.Text() + ": bad pad");
      r.attr |= digits << 12;
      r.attr2 |= 0x0001 | (digits << 12);
    } else if (a.rfind("bits=", 0) == 0) {
      // These bits join the same word, so any in 0x0F00 or 0x0002 also change the decimals or the
      // hex flag read back below.
      r.attr |= static_cast<unsigned>(std::strtoul(a.c_str() + 5, nullptr, 16));
    } else if (a == "none") none = true;
    else if (a != "-") throw Fail(w.Text() + ": bad attribute " + a);
  }
  r.init = Pick(f[2], i, w);
  r.max = Pick(f[3], i, w);
  r.min = Pick(f[4], i, w);
  r.step = Pick(f[5], i, w);
  r.unit = Dash(f[6]);
  std::string cls = Dash(f[7]);
  const Io* io = nullptr;
  auto ioIt = m.io.find(t.model + std::to_string(t.type));
  if (ioIt != m.io.end()) io = &ioIt->second;
  if (cls == "@in" || cls == "@out") {
    if (!io) throw Fail(w.Text() + ": no io line for " + t.model + std::to_string(t.type));
    bool in = cls == "@in";
    // Terminal number: PA3_01-32 are the inputs 1..32, PA3_51-82 the outputs.
    int term = (n - 1) % 99 + 1 - (in ? 0 : 50);
    // PA3_51 has the number 249; (249 - 1) % 99 + 1 gives 51, and less 50 it is output 1.
    if (term < 1 || term > 32) throw Fail(w.Text() + ": a terminal class outside PA3_01-32 / PA3_51-82");
    int basic = in ? io->inBasic : io->outBasic;
    int option = in ? io->inOption : io->outOption;
    // Matters only for terminals beyond both counts. With "in=16,24 cacb", inputs 1 to 16 get C0,
    // 17 to 24 C1, 31 and 32 C2, and 25 to 30 become rows without a parameter.
    bool special = io->cacb && ((in && term >= 31) || (!in && term == 32));
    if (term <= basic) cls = in ? "C0" : "O0";
    else if (term <= option) cls = in ? "C1" : "O1";
    else if (special) cls = in ? "C2" : "O2";
    else {
      cls = "";
      none = true;
    }
  }
  r.cls = cls;
  for (const std::string& g : Split(Dash(f[8]), ',')) {
    if (g.empty()) continue;
    int gi = std::atoi(g.c_str());
    if (gi < 1 || gi > 5) throw Fail(w.Text() + ": bad function group " + g);
    // "1,3" sets bits 0 and 2, which is 5.
    r.groups |= 1 << (gi - 1);
  }
  r.choiceTitle = Dash(f[9]);
  std::string choices = Dash(f[10]);
  if (choices == "@in" || choices == "@out") {
    const std::map<int, std::string>& fn = choices == "@in" ? m.infunc : m.outfunc;
    int term = (n - 1) % 99 + 1 - (choices == "@in" ? 0 : 50);
    if (term >= 1 && term <= 10)
      for (int k = 0; k < 10; ++k) {
        // Term 4 takes the functions 3, 13, 23 up to 93. A code without a text still adds an empty
        // choice, so the later ones keep their position.
        auto it = fn.find(k * 10 + term - 1);
        r.choices.push_back(it == fn.end() ? "" : it->second);
      }
  } else if (!choices.empty()) {
    r.choices = Split(choices, ';');
    if (r.choices.size() > 10) throw Fail(w.Text() + ": more than 10 choices");
  }
  int dec = static_cast<int>((r.attr >> 8) & 0x0F);
  bool hex = (r.attr & 0x0002) != 0;
  r.range = Subst(Dash(f[11]), i);
  if (r.range.empty()) {
    // Choices are numbered from the minimum: "Off;On" with minimum 0 reads "0:Off / 1:On". Spread
    // terminal functions are left out here and get a text from the limits instead.
    if (!r.choices.empty() && choices[0] != '@') {
      for (std::size_t k = 0; k < r.choices.size(); ++k) {
        if (k) r.range += " / ";
        r.range += Num(r.min + static_cast<double>(k), 0) + ":" + r.choices[k];
      }
    } else if (hex) {
      char buf[64];
      std::snprintf(buf, sizeof(buf), "%04X～%04X (16進)", static_cast<unsigned>(r.min), static_cast<unsigned>(r.max));
      r.range = buf;
    } else {
      // With one decimal, limits 0 and 100 and the unit %, this gives "0.0～100.0 %".
      r.range = Num(r.min, dec) + "～" + Num(r.max, dec);
      if (!r.unit.empty()) r.range += " " + r.unit;
    }
  }
  r.desc = Subst(Dash(f[12]), i);
  // Clears the attributes and values but keeps the name and the other texts. The checks in the
  // other branch are skipped, as a step of 0 would fail them.
  if (none) {
    r.attr = 0;
    r.attr2 = 0;
    r.init = r.max = r.min = r.step = 0;
  } else {
    if (r.min > r.max || r.init < r.min || r.init > r.max)
      throw Fail(w.Text() + ": PA" + std::to_string((n - 1) / 99 + 1) + "_" + std::to_string((n - 1) % 99 + 1) +
                 " initial value outside its limits");
    if (r.step <= 0) throw Fail(w.Text() + ": step must be positive");
    // RowLine prints with this many decimals and would round a finer value unnoticed. With d1,
    // 0.25 scales to 2.5 and is refused, while 0.3 scales to 3; the tolerance absorbs binary
    // rounding.
    double scale = std::pow(10.0, hex ? 0 : dec);
    for (double v : {r.init, r.max, r.min, r.step})
      if (std::fabs(v * scale - std::round(v * scale)) > 1e-6)
        throw Fail(w.Text() + ": a value has more decimals than the attribute allows");
  }
  r.defined = true;
  return r;
}

// The limit counts CP932 bytes, so it is checked after the conversion. A TAB or line break inside
// a text would shift the columns or split the row; only the header, already joined with TABs,
// passes tabs as true.
std::string Cp(const std::string& utf8, std::size_t limit, const std::string& what, int n, bool tabs = false) {
  std::string s;
  if (!win::TryUtf8ToCp932(utf8, s))
    throw Fail("parameter " + std::to_string(n) + ": " + what + " has characters CP932 cannot hold: " + utf8);
  if (s.size() > limit)
    throw Fail("parameter " + std::to_string(n) + ": " + what + " longer than " + std::to_string(limit) +
               " bytes: " + utf8);
  if ((!tabs && s.find('\t') != std::string::npos) || s.find('\n') != std::string::npos)
    throw Fail("parameter " + std::to_string(n) + ": " + what + " holds a TAB or line break");
  return s;
}

// Writes 33 columns, as many as the header has: its 27 captions, the set title and five group
// names. The order is the file format, so a new or moved column must change both.
std::string RowLine(int n, const Row& r, const Figure& fig) {
  std::vector<std::string> c;
  int dec = static_cast<int>((r.attr >> 8) & 0x0F);
  if (r.attr & 0x0002) dec = 0;
  char buf[32];
  c.push_back(std::to_string(n));
  c.push_back("0");
  c.push_back(Cp(r.name, 99, "name", n));
  std::snprintf(buf, sizeof(buf), "0x%04X", r.attr);
  c.push_back(buf);
  std::snprintf(buf, sizeof(buf), "0x%04X", r.attr2);
  c.push_back(buf);
  for (double v : {r.init, r.max, r.min, r.step}) c.push_back(Num(v, dec));
  c.push_back(Cp(r.range, 999, "range text", n));  // also the help text
  // The description spreads over three columns of at most 1000 bytes each.
  std::string desc = Cp(r.desc, 3001, "description", n);
  // Always adds three columns, empty ones for a short text, so that those after them keep their
  // place.
  for (int k = 0; k < 3; ++k) {
    std::size_t len = win::Cp932SafePrefix(desc, 1000);
    c.push_back(desc.substr(0, len));
    desc.erase(0, len);
  }
  c.push_back(fig.bitmap);
  c.push_back(Cp(r.unit, 49, "unit", n));
  c.push_back(Cp(r.cls, 19, "class code", n));
  c.push_back(Cp(r.choiceTitle, 39, "choice title", n));
  // Ten columns too, however many choices there are.
  for (int k = 0; k < 10; ++k)
    c.push_back(k < static_cast<int>(r.choices.size()) ? Cp(r.choices[k], 39, "choice", n) : std::string());
  c.push_back(fig.picture);
  for (int g = 0; g < 5; ++g) c.push_back((r.groups >> g) & 1 ? "1" : "0");
  std::string line;
  for (std::size_t k = 0; k < c.size(); ++k) {
    if (k) line += '\t';
    line += c[k];
  }
  if (line.size() > 3998) throw Fail("parameter " + std::to_string(n) + ": line longer than 3998 bytes");
  return line + "\n";
}

// Builds one table's whole text. Lines are applied in the order read and each replaces the full
// row, without merging fields. A line that is replaced later is still checked, so its errors stop
// the run as well.
std::string BuildTable(const Model& m, const Table& t) {
  auto set = m.sets.find(t.set);
  if (set == m.sets.end()) throw Fail("table " + t.stem + ": unknown set " + t.set);
  // One extra entry, so that a parameter number is its own index; entry 0 stays unused.
  std::vector<Row> rows(kCount + 1);
  for (const ParamDef& d : m.params) {
    if (!Matches(d.cond, t)) continue;
    for (int n = d.first; n <= d.last; ++n) rows[static_cast<std::size_t>(n)] = Instantiate(m, d, n, t);
  }
  std::string out;
  std::string header;
  for (const std::string& h : m.header) header += h + "\t";
  header += set->second[0];
  for (int g = 1; g <= 5; ++g) header += "\t" + set->second[static_cast<std::size_t>(g)];
  std::string head = Cp(header, 499, "header", 0, true);
  // The title differs from its own 31-byte prefix only when it is longer. Cp above has already
  // refused characters that CP932 cannot hold.
  if (win::Cp932SafePrefix(win::Utf8ToCp932(set->second[0]), 31) != win::Utf8ToCp932(set->second[0]).size())
    throw Fail("set title longer than 31 bytes");
  out += head + "\n";
  for (int n = 1; n <= kCount; ++n) {
    Row& r = rows[static_cast<std::size_t>(n)];
    // Numbers that no matching line covers still get a row, so each table has all 693. The row
    // keeps attr 0 and zero values.
    if (!r.defined) {
      r.defined = true;
      r.name = "予約";
    }
    const auto fig = m.figures.find(n);
    // Rows with attr 0 get no picture, even when a figure line covers their number.
    out += RowLine(n, r, r.attr != 0 && fig != m.figures.end() ? fig->second : Figure{});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: v9tblgen <out-dir> <lang-id> <def-file>...\n";
    return 2;
  }
  try {
    std::string outDir = argv[1];
    std::string lang = argv[2];
    Model m;
    // All files are read before the first table is built, since a later file may replace lines of
    // an earlier one.
    for (int a = 3; a < argc; ++a) Load(m, argv[a]);
    if (m.header.empty()) throw Fail("no header line");
    for (const Table& t : m.tables) {
      // The text is complete before any file is opened, so an error in it leaves this table's file
      // untouched; tables written earlier in the loop stay.
      std::string text = BuildTable(m, t);
      // The language id is appended as given: stem X with 0411 becomes RSC/X0411.TBL. The folders
      // must exist already, as opening a file does not create them.
      std::string name = t.rsc ? "RSC/" + t.stem + lang + ".TBL" : t.stem + ".TBL";
      std::string path = outDir + "/" + name;
      std::string tmp = path + ".tmp";
      {
        // The inner block closes the stream before the rename below; Windows normally refuses to
        // rename a file that is still open.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw Fail("cannot write " + tmp);
      }
      if (std::rename(tmp.c_str(), path.c_str()) != 0) throw Fail("cannot write " + path);
    }
  } catch (const std::exception& e) {
    std::cerr << "v9tblgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
