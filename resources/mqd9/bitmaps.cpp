// Bitmaps of the "mqd9" module.
//
// A bitmap is drawn as text with rsc::Pixmap: one character per pixel, and a
// palette of 0xAARRGGBB colours (characters outside the palette are
// transparent). Add one as a constexpr Pixmap, its name in ids.h and one row of
// kBitmapTable. The pictures drawn by rule (the gear calculator's, the command
// row's, the parameters' by name) come from the build (detail/tables.h).
#include "resources/mqd9/detail/tables.h"
#include "resources/mqd9/ids.h"

namespace rsc::mqd9 {

namespace {

using namespace ::mqd9;

// Colours shared by the grid cell pictures below. The top byte is the alpha, so kInk is opaque
// black and differs from 0, the value Pixmap leaves for a character outside the palette. Without
// the 0xFF the tick and the spin arrows would turn transparent.
constexpr std::uint32_t kFrame = 0xFF808080;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kInk = 0xFF000000;

// The plug-in's icon: an amplifier with its display and a motor.
constexpr auto kAppIcon = Pixmap<32, 32>(
    {
        "                                ",
        "                                ",
        "    oooooooooooooooooo          ",
        "    o################o          ",
        "    o################offf       ",
        "    o##oooooooooooo##o          ",
        "    o##odgggddgggdo##o          ",
        "    o##odgdgddgdgdo##offf       ",
        "    o##odgggddgggdo##o          ",
        "    o##oddddddddddo##o          ",
        "    o##oooooooooooo##offf       ",
        "    o################o          ",
        "    o################o          ",
        "    o##ll############offf       ",
        "    o##ll############o          ",
        "    o################o          ",
        "    o################offf       ",
        "    o################o          ",
        "    o##tt#tt#tt#tt###o          ",
        "    o################offfooo    ",
        "    o################o oommmoo  ",
        "    o##tt#tt#tt#tt###oommmmmmmo ",
        "    o################oommmmmmmo ",
        "    o################ommmmmmmmmo",
        "    o##tt#tt#tt#tt###ommmmommmmo",
        "    o################ommmmmmmmmo",
        "    o################oommmmmmmo ",
        "    o################oommmmmmmo ",
        "    o################o oommmoo  ",
        "    oooooooooooooooooo   ooo    ",
        "                                ",
        "                                ",
    },
    {{'o', 0xFF303840}, {'#', 0xFF8C9AA8}, {'d', 0xFF102010}, {'g', 0xFF40E040}, {'l', 0xFFFF8000},
     {'t', 0xFFD8D8D8}, {'f', 0xFF606870}, {'m', 0xFF505860}});

// Grid check-box cells: the empty box and the ticked box.
constexpr auto kBoxEmpty = Pixmap<13, 13>(
    {
        "#############",
        "#...........#",
        "#...........#",
        "#...........#",
        "#...........#",
        "#...........#",
        "#...........#",
        "#...........#",
        "#...........#",
        "#...........#",
        "#...........#",
        "#...........#",
        "#############",
    },
    {{'#', kFrame}, {'.', kWhite}});

// Has the size and frame of kBoxEmpty, so a cell that changes from one to the other differs in the
// tick alone. Pixmap runs at compile time and throws on a row that is not 13 characters wide, so a
// slip in the drawing stops the build instead of skewing the picture.
constexpr auto kBoxTicked = Pixmap<13, 13>(
    {
        "#############",
        "#...........#",
        "#.........x.#",
        "#........xx.#",
        "#.......xxx.#",
        "#.x....xxx..#",
        "#.xx..xxx...#",
        "#.xxxxxx....#",
        "#..xxxx.....#",
        "#...xx......#",
        "#...........#",
        "#...........#",
        "#############",
    },
    {{'#', kFrame}, {'.', kWhite}, {'x', kInk}});

// The up/down mark of editable number cells.
constexpr auto kSpinMark = Pixmap<15, 15>(
    {
        "               ",
        "       x       ",
        "      xxx      ",
        "     xxxxx     ",
        "    xxxxxxx    ",
        "   xxxxxxxxx   ",
        "               ",
        "               ",
        "               ",
        "   xxxxxxxxx   ",
        "    xxxxxxx    ",
        "     xxxxx     ",
        "      xxx      ",
        "       x       ",
        "               ",
    },
    {{'x', kInk}});

// ---- Pictures drawn by rule: the document kinds' icons, the frame's
// background tile and the file dialogs' box icons.

using Pixels32 = std::array<std::uint32_t, 32 * 32>;

// A 3 x 5 font for the kinds' labels (rows top to bottom, bit 2 the left column).
constexpr std::uint8_t Glyph(char c, int row) {
  // Holds just the twelve characters that the labels of the document icons use. Each row value is
  // three bits wide: 5 is binary 101 and sets the left and right columns, 2 is 010 and sets the
  // middle one. DocIcon tests them with 4 >> col. The row argument must be 0 to 4; since the icons
  // are constexpr, a larger one would fail to compile.
  constexpr struct {
    char c;
    std::uint8_t rows[5];
  } kFont[] = {
      {'V', {5, 5, 5, 5, 2}}, {'9', {7, 5, 7, 1, 7}}, {'P', {6, 5, 6, 4, 4}}, {'S', {7, 4, 7, 1, 7}},
      {'Y', {5, 5, 2, 2, 2}}, {'L', {4, 4, 4, 4, 7}}, {'H', {5, 5, 7, 5, 5}}, {'R', {6, 5, 6, 5, 5}},
      {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'2', {7, 1, 7, 4, 7}}, {'B', {6, 5, 6, 5, 6}},
  };
  for (const auto& g : kFont)
    if (g.c == c) return g.rows[row];
  // A character without an entry gives empty rows, so a new label that uses one compiles but shows
  // a gap in its place. Add the letter to kFont together with the label.
  return 0;
}

// A page with a folded corner, a band of the kind's colour and its three
// letters, each font pixel 2 x 2.
constexpr Pixels32 DocIcon(const char (&label)[4], std::uint32_t band) {
  constexpr std::uint32_t kEdge = 0xFF404850, kPaper = 0xFFFFFFFF, kFold = 0xFFC8D0D8;
  // Value-initialised to 0, so the picture starts transparent. The loops cover x 5 to 26 and y 1
  // to 30 only, which leaves a clear margin of five columns on each side and one row above and
  // below the page.
  Pixels32 px{};
  for (int y = 1; y < 31; ++y) {
    for (int x = 5; x < 27; ++x) {
      const int corner = x - 20 + (7 - y);  // inside the folded corner when > 0
      // Paper is the default that the tests below replace. The border test stands before the band
      // test, so on rows 11 to 22 columns 5 and 26 keep the edge colour and the band fills x 6 to
      // 25 between them. In the other order the band would break through the page's outline.
      std::uint32_t c = kPaper;
      if (y < 8 && x > 19 && corner > 0) c = 0;  // cut away
      else if (y < 8 && x > 19 && corner > -2) c = kEdge;
      else if (y < 8 && x > 19 && x - 20 < y) c = kFold;
      else if (x == 5 || x == 26 || y == 1 || y == 30) c = kEdge;
      else if (y >= 11 && y <= 22) c = band;
      px[static_cast<std::size_t>(y) * 32 + x] = c;
    }
  }
  // Each letter is 3 x 2 = 6 pixels wide and starts 7 after the one before, so the three cover x 6
  // to 11, 13 to 18 and 20 to 25, exactly the inside of the band. Vertically 12 + row * 2 + dy
  // runs from 12 to 21, one row short of the band at both ends. A row value of 5 in the first
  // letter, for instance, paints x 6, 7, 10 and 11. The loop stops at 3 because label[3] is the
  // terminating zero. This pass must follow the page pass, which would paint over the letters.
  for (int i = 0; i < 3; ++i)
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (Glyph(label[i], row) & (4 >> col))
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
              px[static_cast<std::size_t>(12 + row * 2 + dy) * 32 + 6 + i * 7 + col * 2 + dx] = kPaper;
  return px;
}

// The parameter type const char (&)[4] accepts only a literal of exactly three characters, so a
// longer or shorter label does not compile. The arrays are built at compile time and live as long
// as the module, which lets kOwnBitmaps keep bare pointers to them. A further document kind needs
// an icon here, its letters in kFont and a row in kOwnBitmaps.
constexpr Pixels32 kIconV9P = DocIcon("V9P", 0xFF2060C0);
constexpr Pixels32 kIconSYP = DocIcon("SYP", 0xFF6040A0);
constexpr Pixels32 kIconV9S = DocIcon("V9S", 0xFF208080);
constexpr Pixels32 kIconV9L = DocIcon("V9L", 0xFF20904A);
constexpr Pixels32 kIconV9H = DocIcon("V9H", 0xFFB06020);
constexpr Pixels32 kIconV9R = DocIcon("V9R", 0xFFC03030);
constexpr Pixels32 kIconMN2 = DocIcon("MN2", 0xFF806020);
constexpr Pixels32 kIconV9B = DocIcon("V9B", 0xFF505868);

// The frame's background: a quiet blue-grey tile with a fine diagonal weave,
// seamless when repeated.
constexpr Pixels32 kBackground = [] {
  Pixels32 px{};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Two families of diagonals, each repeating every 16 pixels. As 16 divides the tile side of
      // 32, a line that leaves at one edge goes on at the opposite edge of the next tile; a period
      // such as 12 would show a break at each seam. The + 32 keeps the dividend positive (x 0, y
      // 31 gives 1) and, as a multiple of 16, does not change which pixels match.
      const bool a = (x + y) % 16 == 0, b = (x - y + 32) % 16 == 0;
      // A line pixel wins over the ground, which is a chequer of four 16 x 16 squares in two close
      // shades. For x 20, y 3 the remainders are 23 % 16 = 7 and 49 % 16 = 1, so it is ground, and
      // 20 / 16 + 3 / 16 = 1 is odd, which picks 0xFF9BA7B6. With two squares per side the chequer
      // also alternates correctly from tile to tile.
      px[static_cast<std::size_t>(y) * 32 + x] = a || b ? 0xFF8A97A8 : ((x / 16 + y / 16) % 2 ? 0xFF9BA7B6 : 0xFF97A3B2);
    }
  return px;
}();

// The question mark in a blue disc, and the exclamation mark in a yellow
// triangle (5 x 7 marks, each pixel 3 x 3).
constexpr std::uint8_t kQuestionMark[7] = {0x0E, 0x11, 0x01, 0x06, 0x04, 0x00, 0x04};
// Uses the layout that PutMark reads: seven rows from the top, five columns, with 0x10 as the
// leftmost bit. 0x04 is therefore the middle column, and the 0x00 row leaves the gap between the
// stroke and its dot.
constexpr std::uint8_t kExclamationMark[7] = {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04};

// Paints a mark over a picture that is already drawn: a set bit becomes a 3 x 3 block of ink, a
// clear bit leaves the pixels below it as they were. The mark takes 15 columns and 21 rows from
// (left, top), so left may be at most 17 and top at most 11. A larger left would run on into the
// start of the next pixel row, because the index is plain row * 32 + column and nothing here clips
// it.
constexpr void PutMark(Pixels32& px, const std::uint8_t (&mark)[7], int left, int top, std::uint32_t ink) {
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 5; ++col)
      if (mark[row] & (0x10 >> col))
        for (int dy = 0; dy < 3; ++dy)
          for (int dx = 0; dx < 3; ++dx) px[static_cast<std::size_t>(top + row * 3 + dy) * 32 + left + col * 3 + dx] = ink;
}

constexpr Pixels32 kQuestionIcon = [] {
  Pixels32 px{};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The centre of a 32-pixel side lies between pixels 15 and 16, at 15.5. Doubling the
      // coordinates makes that 31, so the distances stay whole numbers and the disc comes out
      // symmetric. All radii compared with d are therefore doubled as well, and squared to avoid a
      // root.
      const int dx = 2 * x - 31, dy = 2 * y - 31, d = dx * dx + dy * dy;
      // 30 stands for a radius of 15 pixels and 27 for 13.5, so the darker rim is about one and a
      // half pixels thick. On row 15, x 0 gives 961 + 1 = 962 and stays transparent, x 2 gives 729
      // + 1 = 730 and is rim, and x 3 gives 625 + 1 = 626 and is fill.
      if (d <= 30 * 30) px[static_cast<std::size_t>(y) * 32 + x] = d > 27 * 27 ? 0xFF1A4A9A : 0xFF2F6FD0;
    }
  // Comes after the disc, whose loop would otherwise overwrite the mark. It covers x 9 to 23 and y
  // 5 to 25.
  PutMark(px, kQuestionMark, 9, 5, 0xFFFFFFFF);
  return px;
}();

// Built row by row from the apex down and, like the disc, finished by PutMark. Rows 0, 1, 30 and
// 31 are never touched and stay transparent.
constexpr Pixels32 kWarningIcon = [] {
  Pixels32 px{};
  for (int y = 2; y < 30; ++y) {
    // Half the width of the row, from 0 at y 2 to 27 * 15 / 27 = 15 at y 29. The multiplication
    // must come first: 15 / 27 alone is 0 in integers and would leave a column two pixels wide.
    // The division rounds down, so y 15 gives 195 / 27 = 7.
    const int half = (y - 2) * 15 / 27;  // the triangle widens downwards
    // Runs from 15 - half to 16 + half, which is two pixels at the apex and the full 0 to 31 on
    // the last row. A half above 15 would make x negative or spill into the next row, so a change
    // to the height has to keep the 27 above equal to the last row minus the first.
    for (int x = 16 - half - 1; x <= 15 + half + 1; ++x) {
      // Marks the outer two pixels on each side and the whole bottom row. With half 7 at y 15 the
      // row spans x 8 to 23, where 8, 9, 22 and 23 are edge and 10 to 21 are fill. At the apex
      // both side tests cover everything, so the tip is solid edge colour.
      const bool edge = x <= 16 - half || x >= 15 + half || y == 29;
      px[static_cast<std::size_t>(y) * 32 + x] = edge ? 0xFF6A5000 : 0xFFFFD020;
    }
  }
  // The stroke is the middle column of the mark, x 15 to 17, and starts at y 8. There half is 3
  // and the fill spans x 14 to 17, so the stroke just fits; one row higher the fill is x 15 to 16
  // and the ink would cover part of the edge. The dot ends at y 28, just above the bottom edge
  // row.
  PutMark(px, kExclamationMark, 9, 8, 0xFF000000);
  return px;
}();

// The presence lamp of a station-table cell: lit above, dark below (24 x 12 each).
constexpr auto kStationLamp = Pixmap<24, 24>(
    {
        "                        ",
        "       oooooooooo       ",
        "     ooooggggggoooo     ",
        "   ooogghhhgggggggooo   ",
        "  oooggggggggggggggooo  ",
        "  ooggggggggggggggggoo  ",
        "  ooggggggggggggggggoo  ",
        "  oooggggggggggggggooo  ",
        "   oooggggggggggggooo   ",
        "     ooooggggggoooo     ",
        "       oooooooooo       ",
        "                        ",
        "                        ",
        "       oooooooooo       ",
        "     ooooddddddoooo     ",
        "   oooddddddddddddooo   ",
        "  oooddddddddddddddooo  ",
        "  ooddddddddddddddddoo  ",
        "  ooddddddddddddddddoo  ",
        "  oooddddddddddddddooo  ",
        "   oooddddddddddddooo   ",
        "     ooooddddddoooo     ",
        "       oooooooooo       ",
        "                        ",
    },
    {{'o', 0xFF404040}, {'g', 0xFF20D020}, {'h', 0xFFB0FFB0}, {'d', 0xFF607060}});

// The view selector's real-time item: a live wave.
constexpr auto kTraceSelectRealTime = Pixmap<112, 16>(
    {
        "                                                                                                                ",
        " oooooooooooooooooo                                                                                             ",
        " obbbbbbbbbbbbbbbbo                                                                                             ",
        " obbwwbbbbbbbbwwbbo                                                                                             ",
        " obbbbbbbbbbbbbbbbo    tttt  ttttt  ttt  t           ttttt  ttt  t   t ttttt                                    ",
        " obwbbwbbbbbbwbbwbo    t   t t     t   t t             t     t   tt tt t                                        ",
        " obbbbbbbbbbbbbbbbo    t   t t     t   t t             t     t   t t t t                                        ",
        " obbbbbwbbbbbbbbbwo    tttt  tttt  ttttt t     ttttt   t     t   t t t tttt                                     ",
        " owbbbbbbbbbwbbbbbo    t t   t     t   t t             t     t   t   t t                                        ",
        " obbbbbbbbbbbbbbbbo    t  t  t     t   t t             t     t   t   t t                                        ",
        " obbbbbbwbbwbbbbbbo    t   t ttttt t   t ttttt         t    ttt  t   t ttttt                                    ",
        " obbbbbbbbbbbbbbbbo                                                                                             ",
        " obbbbbbbwwbbbbbbbo                                                                                             ",
        " obbbbbbbbbbbbbbbbo                                                                                             ",
        " oooooooooooooooooo                                                                                             ",
        "                                                                                                                ",
    },
    {{'o', 0xFF303840}, {'b', 0xFF102018}, {'w', 0xFF40E040}, {'c', 0xFFD0D040}, {'r', 0xFFFF3030}, {'t', 0xFF000000}});


// The real-time indicator's other image while a trace runs: the same words
// on grey, the screen unlit, so that the indicator blinks between the two.
constexpr auto kRtmIndicatorIdle = Pixmap<112, 16>(
    {
        "................................................................................................................",
        ".oooooooooooooooooo.............................................................................................",
        ".oddddddddddddddddo.............................................................................................",
        ".oddllddddddddllddo.............................................................................................",
        ".oddddddddddddddddo....tttt..ttttt..ttt..t...........ttttt..ttt..t...t.ttttt....................................",
        ".odlddlddddddlddldo....t...t.t.....t...t.t.............t.....t...tt.tt.t........................................",
        ".oddddddddddddddddo....t...t.t.....t...t.t.............t.....t...t.t.t.t........................................",
        ".odddddldddddddddlo....tttt..tttt..ttttt.t.....ttttt...t.....t...t.t.t.tttt.....................................",
        ".oldddddddddldddddo....t.t...t.....t...t.t.............t.....t...t...t.t........................................",
        ".oddddddddddddddddo....t..t..t.....t...t.t.............t.....t...t...t.t........................................",
        ".oddddddlddlddddddo....t...t.ttttt.t...t.ttttt.........t....ttt..t...t.ttttt....................................",
        ".oddddddddddddddddo.............................................................................................",
        ".odddddddlldddddddo.............................................................................................",
        ".oddddddddddddddddo.............................................................................................",
        ".oooooooooooooooooo.............................................................................................",
        "................................................................................................................",
    },
    {{'o', 0xFF303840}, {'.', 0xFFB4B4B4}, {'d', 0xFF707478}, {'l', 0xFF9CA0A4}, {'t', 0xFF000000}});

// Its historical item: the amplifier's stored trace around its trigger line.
constexpr auto kTraceSelectHistorical = Pixmap<112, 16>(
    {
        "                                                                                                                ",
        " oooooooooooooooooo                                                                                             ",
        " obbbbbbbbcbbbbbbbo                                                                                             ",
        " obbbbbwwwwwwbbbbbo                                                                                             ",
        " obbbbbwbbcbwbbbbbo    t   t  ttt   tttt ttttt  ttt  tttt   ttt   ttt   ttt  t                                  ",
        " obbbbbwbbcbwbbbbbo    t   t   t   t       t   t   t t   t   t   t   t t   t t                                  ",
        " obbbbbwbbcbwbbbbbo    t   t   t   t       t   t   t t   t   t   t     t   t t                                  ",
        " obbbbbwbbcbwbbbbbo    ttttt   t    ttt    t   t   t tttt    t   t     ttttt t                                  ",
        " obbbbbwbbcbwwwwwwo    t   t   t       t   t   t   t t t     t   t     t   t t                                  ",
        " obbbbbwbbcbbbbbbbo    t   t   t       t   t   t   t t  t    t   t   t t   t t                                  ",
        " obbbbbwbbcbbbbbbbo    t   t  ttt  tttt    t    ttt  t   t  ttt   ttt  t   t ttttt                              ",
        " owwwwwwbbcbbbbbbbo                                                                                             ",
        " obbbbbbbbcbbbbbbbo                                                                                             ",
        " obbbbbbbbcbbbbbbbo                                                                                             ",
        " oooooooooooooooooo                                                                                             ",
        "                                                                                                                ",
    },
    {{'o', 0xFF303840}, {'b', 0xFF102018}, {'w', 0xFF40E040}, {'c', 0xFFD0D040}, {'r', 0xFFFF3030}, {'t', 0xFF000000}});

// The status icon's other image while a run is active: the trigger lamp lit.
constexpr auto kTraceStatusBlink = Pixmap<112, 16>(
    {
        "                                                                                                                ",
        " oooooooooooooooooo                                                                                             ",
        " obbbbbbbbcbbbbbbbo                                                                                             ",
        " obbbbbwwwwwwbrrrbo                                                                                             ",
        " obbbbbwbbcbwrrrrro    t   t  ttt   tttt ttttt  ttt  tttt   ttt   ttt   ttt  t                                  ",
        " obbbbbwbbcbwrrrrro    t   t   t   t       t   t   t t   t   t   t   t t   t t                                  ",
        " obbbbbwbbcbwrrrrro    t   t   t   t       t   t   t t   t   t   t     t   t t                                  ",
        " obbbbbwbbcbwbrrrbo    ttttt   t    ttt    t   t   t tttt    t   t     ttttt t                                  ",
        " obbbbbwbbcbwwwwwwo    t   t   t       t   t   t   t t t     t   t     t   t t                                  ",
        " obbbbbwbbcbbbbbbbo    t   t   t       t   t   t   t t  t    t   t   t t   t t                                  ",
        " obbbbbwbbcbbbbbbbo    t   t  ttt  tttt    t    ttt  t   t  ttt   ttt  t   t ttttt                              ",
        " owwwwwwbbcbbbbbbbo                                                                                             ",
        " obbbbbbbbcbbbbbbbo                                                                                             ",
        " obbbbbbbbcbbbbbbbo                                                                                             ",
        " oooooooooooooooooo                                                                                             ",
        "                                                                                                                ",
    },
    {{'o', 0xFF303840}, {'b', 0xFF102018}, {'w', 0xFF40E040}, {'c', 0xFFD0D040}, {'r', 0xFFFF3030}, {'t', 0xFF000000}});

// The servo analysis's start/stop button: a green start mark or a red stop mark with its word.
constexpr auto kSanaStart = Pixmap<40, 18>(
    {
        "                                        ",
        "                                        ",
        "    g                                   ",
        "    ggg                                 ",
        "    gggg           ttt ttt ttt tt  ttt  ",
        "    gggggg         ttt ttt ttt tt  ttt  ",
        "    gggggggg       t    t  t t t t  t   ",
        "    ggggggggg      t    t  t t t t  t   ",
        "    ggggggggggg    ttt  t  ttt tt   t   ",
        "    ggggggggggg    ttt  t  ttt tt   t   ",
        "    ggggggggg        t  t  t t t t  t   ",
        "    gggggggg         t  t  t t t t  t   ",
        "    gggggg         ttt  t  t t t t  t   ",
        "    gggg           ttt  t  t t t t  t   ",
        "    ggg                                 ",
        "    g                                   ",
        "                                        ",
        "                                        ",
    },
    {{'g', 0xFF20A020}, {'r', 0xFFD02020}, {'t', 0xFF000000}});

// Matches kSanaStart in size, and its word starts at the same column (19) and fills the same rows
// (4 to 13), so exchanging the two images changes the mark and the letters without making the text
// jump. Keep both in step when either is redrawn.
constexpr auto kSanaStop = Pixmap<40, 18>(
    {
        "                                        ",
        "                                        ",
        "                                        ",
        "    rrrrrrrrrrrr                        ",
        "    rrrrrrrrrrrr   ttt ttt ttt ttt      ",
        "    rrrrrrrrrrrr   ttt ttt ttt ttt      ",
        "    rrrrrrrrrrrr   t    t  t t t t      ",
        "    rrrrrrrrrrrr   t    t  t t t t      ",
        "    rrrrrrrrrrrr   ttt  t  t t ttt      ",
        "    rrrrrrrrrrrr   ttt  t  t t ttt      ",
        "    rrrrrrrrrrrr     t  t  t t t        ",
        "    rrrrrrrrrrrr     t  t  t t t        ",
        "    rrrrrrrrrrrr   ttt  t  ttt t        ",
        "    rrrrrrrrrrrr   ttt  t  ttt t        ",
        "    rrrrrrrrrrrr                        ",
        "                                        ",
        "                                        ",
        "                                        ",
    },
    {{'g', 0xFF20A020}, {'r', 0xFFD02020}, {'t', 0xFF000000}});

#include "resources/mqd9/bitmaps_diagnosis.inc"

// Each row gives an id, the width, the height and a bare pointer to width x height pixels. The
// pointer carries no size and nothing compares the numbers with the array, so a Pixmap whose
// dimensions change needs its row changed too. The folder and result images of the comparison are
// strips: their width is one side times the number of images, laid next to each other. The gear
// rows depend on the order of gGearPictures, and a trial picture's size index must name the same
// picture as its pixel array.
constexpr win::ResBitmap kOwnBitmaps[] = {
    {IDB_DOC_V9P, 32, 32, kIconV9P.data()},
    {IDB_SANA_START, 40, 18, kSanaStart.data()},
    {IDB_SANA_STOP, 40, 18, kSanaStop.data()},
    {IDB_DOC_SYP, 32, 32, kIconSYP.data()},
    {IDB_DOC_V9S, 32, 32, kIconV9S.data()},
    {IDB_DOC_V9L, 32, 32, kIconV9L.data()},
    {IDB_DOC_V9H, 32, 32, kIconV9H.data()},
    {IDB_DOC_V9R, 32, 32, kIconV9R.data()},
    {IDB_DOC_MN2, 32, 32, kIconMN2.data()},
    {IDB_DOC_V9B, 32, 32, kIconV9B.data()},
    {IDB_FRAME_BACKGROUND, 32, 32, kBackground.data()},
    {IDB_ICON_QUESTION, 32, 32, kQuestionIcon.data()},
    {IDB_ICON_WARNING, 32, 32, kWarningIcon.data()},
    {IDB_APP_ICON, 32, 32, kAppIcon.data()},
    {IDB_GRID_SPIN, 15, 15, kSpinMark.data()},
    {IDB_GRID_UNCHECKED, 13, 13, kBoxEmpty.data()},
    {IDB_GRID_CHECKED, 13, 13, kBoxTicked.data()},
    {IDB_ONC_STATION_LAMP, 24, 24, kStationLamp.data()},
    {IDB_GEAR_BALL_SCREW, kGearPictureWidth, kGearPictureHeight, gGearPictures[0]},
    {IDB_GEAR_RACK_PINION, kGearPictureWidth, kGearPictureHeight, gGearPictures[1]},
    {IDB_GEAR_CONVEYOR, kGearPictureWidth, kGearPictureHeight, gGearPictures[2]},
    {IDB_GEAR_CHAIN, kGearPictureWidth, kGearPictureHeight, gGearPictures[3]},
    {IDB_GEAR_FEED_ROLL, kGearPictureWidth, kGearPictureHeight, gGearPictures[4]},
    {IDB_GEAR_TABLE, kGearPictureWidth, kGearPictureHeight, gGearPictures[5]},
    {IDB_PRM_COMMANDS, kCommandSheetWidth, kCommandSheetHeight, gCommandSheet},
    {IDB_SEQTEST_OVERVIEW, kTrialPictureSizes[kSeqTestOverview].width, kTrialPictureSizes[kSeqTestOverview].height,
     gSeqTestOverview},
    {IDB_SEQTEST_CONTROLLER, kTrialPictureSizes[kSeqTestController].width,
     kTrialPictureSizes[kSeqTestController].height, gSeqTestController},
    {IDB_SEQTEST_AMPLIFIER, kTrialPictureSizes[kSeqTestAmplifier].width, kTrialPictureSizes[kSeqTestAmplifier].height,
     gSeqTestAmplifier},
    {IDB_SEQTEST_DISPLAY, kTrialPictureSizes[kSeqTestDisplay].width, kTrialPictureSizes[kSeqTestDisplay].height,
     gSeqTestDisplay},
    {IDB_SEQTEST_POWER_OFF, kTrialPictureSizes[kSeqTestPowerOff].width, kTrialPictureSizes[kSeqTestPowerOff].height,
     gSeqTestPowerOff},
    {IDB_EASY_PATTERN, kTrialPictureSizes[kEasyPattern].width, kTrialPictureSizes[kEasyPattern].height, gEasyPattern},
    {IDB_EASY_TUNING, kTrialPictureSizes[kEasyTuning].width, kTrialPictureSizes[kEasyTuning].height, gEasyTuning},
    {IDB_EASY_SLOWRUN, kTrialPictureSizes[kEasySlowRun].width, kTrialPictureSizes[kEasySlowRun].height, gEasySlowRun},
    {IDB_EASY_REGEN, kTrialPictureSizes[kEasyRegen].width, kTrialPictureSizes[kEasyRegen].height, gEasyRegen},
    {IDB_CMP_FOLDERS, kCompareImageSide * kCompareFolderImageCount, kCompareImageSide, gCompareFolderImages.data()},
    {IDB_CMP_RESULTS, kCompareImageSide * kCompareResultImageCount, kCompareImageSide, gCompareResultImages.data()},
    {IDB_TRACE_SELECT_REALTIME, 112, 16, kTraceSelectRealTime.data()},
    {IDB_TRACE_SELECT_HISTORICAL, 112, 16, kTraceSelectHistorical.data()},
    {IDB_RTM_INDICATOR_IDLE, 112, 16, kRtmIndicatorIdle.data()},
    {IDB_TRACE_STATUS_BLINK, 112, 16, kTraceStatusBlink.data()},
    {IDB_MNT2_LAMP_LIT, kMnt2LampWidth, kMnt2LampHeight, gMnt2LampLit.data()},
    {IDB_MNT2_LAMP_IDLE, kMnt2LampWidth, kMnt2LampHeight, gMnt2LampIdle.data()},
    {IDB_MNT2_LAMP_UNLIT, kMnt2LampWidth, kMnt2LampHeight, gMnt2LampUnlit.data()},
    {IDB_MNT2_INPUT_OFF, kMnt2SignalSide, kMnt2SignalSide, gMnt2InputOff.data()},
    {IDB_MNT2_INPUT_ON, kMnt2SignalSide, kMnt2SignalSide, gMnt2InputOn.data()},
    {IDB_MNT2_OUTPUT_ON, kMnt2SignalSide, kMnt2SignalSide, gMnt2OutputOn.data()},
    {IDB_MNT2_OUTPUT_OFF, kMnt2SignalSide, kMnt2SignalSide, gMnt2OutputOff.data()},
};
// Joined at compile time, own rows first. Join copies the rows as they are, without sorting them
// or looking for duplicates, so an id present in both tables would appear twice. It deduces one
// element type for all its arguments, so both tables must be plain arrays of win::ResBitmap.
constexpr auto kBitmapTable = Join(kOwnBitmaps, kDiagnosisBitmaps);

// The parameters' small pictures, by the names the definition tables give them.
constexpr int kPW = kParamPictureWidth, kPH = kParamPictureHeight;
// These pictures are found by text instead of by id, so a misspelt name still compiles. All of
// them share one size, kPW x kPH; a picture of another size would need its own numbers in its row.
// The enumerator picks the pixels from gParamPictures and has to agree with the name beside it.
constexpr win::ResNamedBitmap kNamedBitmapTable[] = {
    {"PRM_GEAR", kPW, kPH, gParamPictures[kParamGearRatio]}, {"PRM_LOWPASS", kPW, kPH, gParamPictures[kParamLowPass]},
    {"PRM_NOTCH", kPW, kPH, gParamPictures[kParamNotch]},    {"PRM_VIBSUP", kPW, kPH, gParamPictures[kParamVibSup]},
    {"PRM_INPUT", kPW, kPH, gParamPictures[kParamInput]},    {"PRM_OUTPUT", kPW, kPH, gParamPictures[kParamOutput]},
};

}  // namespace

// The tables sit in an unnamed namespace, and these four constants are how the module's entry
// point reaches them. A const at namespace scope has internal linkage unless an earlier
// declaration says extern, so the names have to stay declared in a header included above. Their
// initialisers are constant expressions, so they hold their values before any code of the library
// runs.
const win::ResBitmap* const kBitmaps = kBitmapTable.data();
// Taken from the joined array, so a row added to either source table is counted without a change
// here.
const std::int32_t kBitmapCount = Count(kBitmapTable);
const win::ResNamedBitmap* const kNamedBitmaps = kNamedBitmapTable;
// Counts rows, not bytes, and goes with kNamedBitmaps: the pointer alone has lost the array's
// length.
const std::int32_t kNamedBitmapCount = Count(kNamedBitmapTable);
}  // namespace rsc::mqd9
