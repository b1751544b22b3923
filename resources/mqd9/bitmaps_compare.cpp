// The compare windows' small pictures, 16 x 16 each, in strips: the folder
// tree's and file list's (drives, folders, files) and the result list's (not
// compared, equal, different).
#include <array>
#include <initializer_list>
#include <string_view>

#include "resources/mqd9/detail/tables.h"
#include "resources/mqd9/ids.h"

namespace rsc::mqd9 {

namespace {

// The rows drawn through Over hold exactly this many characters, so changing the side means
// redrawing the pictures; Over rejects a row of any other width.
constexpr int kSide = kCompareImageSide;
// The build stops when the two counts of folder pictures drift apart. Only the number is checked,
// so the order of the list in kFolderStrip has to be kept by hand.
static_assert(::mqd9::kCmpImageCount == kCompareFolderImageCount);
using Image = std::array<std::uint32_t, kSide * kSide>;

// Lays N pictures side by side in one bitmap N * 16 wide and 16 high, row 0 first. A strip row
// runs through all the pictures before the next begins, so the pictures cannot simply be appended
// one after another. With N = 3, pixel (x 2, y 1) of picture 1 goes from index 18 to 1 * 48 + 16 +
// 2 = 66.
template <std::size_t N>
constexpr std::array<std::uint32_t, N * kSide * kSide> Strip(const std::array<Image, N>& images) {
  std::array<std::uint32_t, N * kSide * kSide> px{};
  for (std::size_t i = 0; i < N; ++i)
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        px[static_cast<std::size_t>(y) * N * kSide + i * kSide + static_cast<std::size_t>(x)] =
            images[i][static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)];
  return px;
}

// Colours are 0xAARRGGBB; the leading FF makes them opaque, while an untouched pixel stays 0 with
// no alpha.
constexpr std::uint32_t kInk = 0xFF303840, kGrey = 0xFFB8C0C8, kLight = 0xFFE8ECF0, kWhite = 0xFFFFFFFF,
                        kScreen = 0xFF3A78C8, kGreen = 0xFF30B050, kRed = 0xFFD03030, kYellow = 0xFFF0C850,
                        kDeep = 0xFFC89A28, kBlue = 0xFF2060C0;

// A drive: a grey box `rows` high from row `top`, with a lamp at the right of
// its middle row.
constexpr Image Drive(int top, int rows, std::uint32_t lamp) {
  // Starts all zero, so whatever lies outside the box stays empty for Over to draw on.
  Image px{};
  // Columns 0 and 15 stay free as a margin. The rows from `top` to `top + rows - 1` must lie
  // within 0 to 15, or the index leaves the picture or wraps into a wrong place.
  for (int y = top; y < top + rows; ++y)
    for (int x = 1; x < kSide - 1; ++x) {
      const bool edge = y == top || y == top + rows - 1 || x == 1 || x == kSide - 2;
      // The edge is tested first, so the lamp needs a box at least three rows high to show.
      // Drive(5, 6, ...) fills rows 5 to 10 and puts the lamp at row 8, column 12; Drive(12, 3,
      // ...) puts it at row 13.
      px[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)] =
          edge ? kInk : (y == top + rows / 2 && x == kSide - 4 ? lamp : kGrey);
    }
  return px;
}

// `rows` drawn over `image` from row `top` down; a blank keeps what is under it.
constexpr Image Over(Image image, int top, std::initializer_list<std::string_view> rows,
                     std::initializer_list<PaletteEntry> palette) {
  // `image` came in by value, so the drawing changes a copy and the caller's picture stays as it
  // was.
  int y = top;
  for (std::string_view row : rows) {
    // While a constexpr picture is being evaluated, reaching this throw is a compile error, so a
    // miscounted row never gets into the program.
    if (row.size() != static_cast<std::size_t>(kSide)) throw "picture row of the wrong width";
    // A character with no palette entry writes nothing, which is how a blank lets the lower
    // picture through; a palette must therefore not use the blank as a key. The search does not
    // stop at a match, so the last of two equal keys wins.
    for (int x = 0; x < kSide; ++x)
      for (const PaletteEntry& e : palette)
        if (e.key == row[static_cast<std::size_t>(x)])
          image[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)] = e.argb;
    ++y;
  }
  return image;
}

// The computer: its screen on a flat drive.
constexpr Image kComputer = Over(Drive(12, 3, kGreen), 1,
                                 {
                                     " oooooooooooooo ",
                                     " o############o ",
                                     " o############o ",
                                     " o############o ",
                                     " o############o ",
                                     " o############o ",
                                     " o############o ",
                                     " oooooooooooooo ",
                                     "      o..o      ",
                                     "    oooooooo    ",
                                 },
                                 {{'o', kInk}, {'#', kScreen}, {'.', kGrey}});

// The hard disk with its shadow, the removable drive with its slot, the
// remote drive on its stand.
constexpr Image kHardDisk = Over(Drive(5, 6, kGreen), 11, {"  ssssssssssss  "}, {{'s', kLight}});

// The slot lands on row 7, inside the box of rows 5 to 10 and just above the lamp's row 8, so it
// does not cover the lamp.
constexpr Image kRemovable = Over(Drive(5, 6, kGreen), 7, {"    oooooooo    "}, {{'o', kInk}});

// The box sits higher than the other drives, on rows 2 to 7, to leave rows 8 to 11 for the post
// and the base line.
constexpr Image kRemote = Over(Drive(2, 6, kGreen), 8,
                               {
                                   "       oo       ",
                                   "       oo       ",
                                   "       oo       ",
                                   " oooooooooooooo ",
                               },
                               {{'o', kInk}});

// The four centre pixels, like the area round the disc, are blanks without a palette key.
constexpr Image kCdRom = Pixmap<kSide, kSide>(
    {
        "                ",
        "     oooooo     ",
        "   oo......oo   ",
        "  o..........o  ",
        "  o..........o  ",
        " o.....oo.....o ",
        " o....o  o....o ",
        " o....o  o....o ",
        " o.....oo.....o ",
        "  o..........o  ",
        "  o..........o  ",
        "   oo......oo   ",
        "     oooooo     ",
        "                ",
        "                ",
        "                ",
    },
    {{'o', kInk}, {'.', kLight}});

// Tab, top edge and bottom edge take the same pixels as in kFolderOpen, so the folder keeps its
// place when one picture replaces the other.
constexpr Image kFolder = Pixmap<kSide, kSide>(
    {
        "                ",
        "                ",
        "                ",
        " ooooo          ",
        " o###ooooooooo  ",
        " o###########o  ",
        " o###########o  ",
        " o###########o  ",
        " o###########o  ",
        " o###########o  ",
        " o###########o  ",
        " ooooooooooooo  ",
        "                ",
        "                ",
        "                ",
        "                ",
    },
    {{'o', kDeep}, {'#', kYellow}});

// '+' is the folder's back, seen behind the yellow front flap. It shares its colour with the
// outline but has its own key, so either can be recoloured alone.
constexpr Image kFolderOpen = Pixmap<kSide, kSide>(
    {
        "                ",
        "                ",
        "                ",
        " ooooo          ",
        " o+++ooooooooo  ",
        " o+++++++++++o  ",
        " o++oooooooooooo",
        " o+o##########o ",
        " o+o#########o  ",
        " oo##########o  ",
        " oo#########o   ",
        " ooooooooooooo  ",
        "                ",
        "                ",
        "                ",
        "                ",
    },
    {{'o', kDeep}, {'#', kYellow}, {'+', kDeep}});

// A drive of unknown kind and one whose root is missing: the dark lamp
// under a question mark and a red cross.
constexpr Image kUnknown = Over(Drive(5, 6, kGrey), 1,
                                {
                                    "     oooo       ",
                                    "    oo  oo      ",
                                    "        oo      ",
                                    "       oo       ",
                                },
                                {{'o', kInk}});

// The cross covers rows 1 to 10 and is drawn after the box, so its lower half lies over the drive.
// The lamp is given the face's own grey and so does not stand out.
constexpr Image kNoRoot = Over(Drive(5, 6, kGrey), 1,
                               {
                                   "  xx        xx  ",
                                   "   xx      xx   ",
                                   "    xx    xx    ",
                                   "     xx  xx     ",
                                   "       xx       ",
                                   "      xxxx      ",
                                   "     xx  xx     ",
                                   "    xx    xx    ",
                                   "   xx      xx   ",
                                   "  xx        xx  ",
                               },
                               {{'x', kRed}});

// A page with a folded corner; `band` colours its middle (the document's files).
constexpr Image Page(std::uint32_t band) {
  // The band fills rows 7 to 9 between the side lines. Page(kWhite) gives a plain page, as the
  // band then matches the paper.
  return Pixmap<kSide, kSide>(
      {
          "                ",
          "  oooooooo      ",
          "  o......oo     ",
          "  o......o.o    ",
          "  o......oooo   ",
          "  o.........o   ",
          "  o.........o   ",
          "  o#########o   ",
          "  o#########o   ",
          "  o#########o   ",
          "  o.........o   ",
          "  o.........o   ",
          "  o.........o   ",
          "  o.........o   ",
          "  ooooooooooo   ",
          "                ",
      },
      {{'o', kInk}, {'.', kWhite}, {'#', band}});
}

// The position in this list is the picture's number in the strip: kFolder is number 5 and starts
// at column 80. Insert or reorder only together with whatever uses those numbers. The count must
// be spelled out because a braced list cannot supply N; too many pictures fail to compile, but too
// few leave empty ones at the end.
constexpr auto kFolderStrip = Strip<kCompareFolderImageCount>({kComputer, kRemovable, kHardDisk, kRemote, kCdRom, kFolder,
                                                     kFolderOpen, kUnknown, kNoRoot, Page(kWhite), Page(kLight),
                                                     Page(kBlue)});

constexpr Image kNotCompared = Pixmap<kSide, kSide>(
    {
        "                ",
        "                ",
        "                ",
        "                ",
        "                ",
        "                ",
        "   oooooooooo   ",
        "   oooooooooo   ",
        "   oooooooooo   ",
        "                ",
        "                ",
        "                ",
        "                ",
        "                ",
        "                ",
        "                ",
    },
    {{'o', kGrey}});

constexpr Image kEqual = Pixmap<kSide, kSide>(
    {
        "                ",
        "                ",
        "             oo ",
        "            ooo ",
        "           ooo  ",
        "          ooo   ",
        "         ooo    ",
        " oo     ooo     ",
        " ooo   ooo      ",
        "  ooo ooo       ",
        "   ooooo        ",
        "    ooo         ",
        "     o          ",
        "                ",
        "                ",
        "                ",
    },
    {{'o', kGreen}});

// The bar, the tick and this cross differ in shape as well as colour, so the results can be told
// apart without relying on colour.
constexpr Image kDifferent = Pixmap<kSide, kSide>(
    {
        "                ",
        "                ",
        "  oo        oo  ",
        "  ooo      ooo  ",
        "   ooo    ooo   ",
        "    ooo  ooo    ",
        "     oooooo     ",
        "      oooo      ",
        "      oooo      ",
        "     oooooo     ",
        "    ooo  ooo    ",
        "   ooo    ooo   ",
        "  ooo      ooo  ",
        "  oo        oo  ",
        "                ",
        "                ",
    },
    {{'o', kRed}});

// Numbers 0, 1 and 2, in this order, starting at columns 0, 16 and 32 of the strip.
constexpr auto kResultStrip = Strip<kCompareResultImageCount>({kNotCompared, kEqual, kDifferent});

}  // namespace

// These two stand outside the unnamed namespace. A constexpr variable still has internal linkage
// by default, so other source files can link to it only through an earlier extern declaration. The
// size must equal that of Strip's result, or the initialisation does not compile.
constexpr std::array<std::uint32_t, kCompareImageSide * kCompareImageSide * kCompareFolderImageCount>
    gCompareFolderImages = kFolderStrip;
constexpr std::array<std::uint32_t, kCompareImageSide * kCompareImageSide * kCompareResultImageCount>
    gCompareResultImages = kResultStrip;

}  // namespace rsc::mqd9
