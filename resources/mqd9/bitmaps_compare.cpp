// The compare windows' small pictures, 16 x 16 each, in strips: the folder
// tree's and file list's (drives, folders, files) and the result list's (not
// compared, equal, different).
#include <array>

#include "resources/mqd9/detail/tables.h"
#include "resources/mqd9/ids.h"

namespace rsc::mqd9 {

namespace {

constexpr int kSide = kCompareImageSide;
static_assert(::mqd9::kCmpImageCount == kCompareFolderImageCount);
using Image = std::array<std::uint32_t, kSide * kSide>;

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

constexpr std::uint32_t kInk = 0xFF303840, kGrey = 0xFFB8C0C8, kLight = 0xFFE8ECF0, kWhite = 0xFFFFFFFF,
                        kScreen = 0xFF3A78C8, kGreen = 0xFF30B050, kRed = 0xFFD03030, kYellow = 0xFFF0C850,
                        kDeep = 0xFFC89A28, kBlue = 0xFF2060C0;

// A drive box with a lamp; `mark` rows draw over it.
constexpr Image Drive(std::uint32_t lamp) {
  return Pixmap<kSide, kSide>(
      {
          "                ",
          "                ",
          "                ",
          "                ",
          "                ",
          " oooooooooooooo ",
          " o............o ",
          " o............o ",
          " o..........L.o ",
          " o............o ",
          " oooooooooooooo ",
          "  ssssssssssss  ",
          "                ",
          "                ",
          "                ",
          "                ",
      },
      {{'o', kInk}, {'.', kGrey}, {'L', lamp}, {'s', kLight}});
}

constexpr Image kComputer = Pixmap<kSide, kSide>(
    {
        "                ",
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
        "                ",
        " oooooooooooooo ",
        " o..........g.o ",
        " oooooooooooooo ",
        "                ",
    },
    {{'o', kInk}, {'#', kScreen}, {'.', kGrey}, {'g', kGreen}});

constexpr Image kRemovable = Pixmap<kSide, kSide>(
    {
        "                ",
        "                ",
        "                ",
        "                ",
        "                ",
        " oooooooooooooo ",
        " o............o ",
        " o..oooooooo..o ",
        " o..........g.o ",
        " o............o ",
        " oooooooooooooo ",
        "                ",
        "                ",
        "                ",
        "                ",
        "                ",
    },
    {{'o', kInk}, {'.', kGrey}, {'g', kGreen}});

constexpr Image kRemote = Pixmap<kSide, kSide>(
    {
        "                ",
        "                ",
        " oooooooooooooo ",
        " o............o ",
        " o............o ",
        " o..........g.o ",
        " o............o ",
        " oooooooooooooo ",
        "       oo       ",
        "       oo       ",
        "       oo       ",
        " oooooooooooooo ",
        "                ",
        "                ",
        "                ",
        "                ",
    },
    {{'o', kInk}, {'.', kGrey}, {'g', kGreen}});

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

constexpr Image kUnknown = Pixmap<kSide, kSide>(
    {
        "                ",
        "     oooo       ",
        "    oo  oo      ",
        "        oo      ",
        "       oo       ",
        " oooooooooooooo ",
        " o............o ",
        " o............o ",
        " o..........L.o ",
        " o............o ",
        " oooooooooooooo ",
        "                ",
        "                ",
        "                ",
        "                ",
        "                ",
    },
    {{'o', kInk}, {'.', kGrey}, {'L', kGrey}});

constexpr Image kNoRoot = Pixmap<kSide, kSide>(
    {
        "                ",
        "  xx        xx  ",
        "   xx      xx   ",
        "    xx    xx    ",
        "     xx  xx     ",
        " ooooooxxoooooo ",
        " o....xxxx....o ",
        " o...xx..xx...o ",
        " o..xx....xx..o ",
        " o.xx......xx.o ",
        " oxxooooooooxxo ",
        "                ",
        "                ",
        "                ",
        "                ",
        "                ",
    },
    {{'o', kInk}, {'.', kGrey}, {'x', kRed}});

// A page with a folded corner; `band` colours its middle (the document's files).
constexpr Image Page(std::uint32_t band) {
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

constexpr auto kFolderStrip = Strip<kCompareFolderImageCount>({kComputer, kRemovable, Drive(kGreen), kRemote, kCdRom, kFolder,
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

constexpr auto kResultStrip = Strip<kCompareResultImageCount>({kNotCompared, kEqual, kDifferent});

}  // namespace

constexpr std::array<std::uint32_t, kCompareImageSide * kCompareImageSide * kCompareFolderImageCount>
    gCompareFolderImages = kFolderStrip;
constexpr std::array<std::uint32_t, kCompareImageSide * kCompareImageSide * kCompareResultImageCount>
    gCompareResultImages = kResultStrip;

}  // namespace rsc::mqd9
