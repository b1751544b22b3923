// Bitmaps of the "mqd9" module.
//
// A bitmap is drawn as text with rsc::Pixmap: one character per pixel, and a
// palette of 0xAARRGGBB colours (characters outside the palette are
// transparent). Add one as a constexpr Pixmap, its name in ids.h and one row of
// kBitmapTable.
#include "resources/mqd9/detail/tables.h"
#include "resources/mqd9/ids.h"

namespace rsc::mqd9 {
namespace {

using namespace ::mqd9;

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

constexpr win::ResBitmap kBitmapTable[] = {
    {IDB_APP_ICON, 32, 32, kAppIcon.data()},
    {IDB_GRID_SPIN, 15, 15, kSpinMark.data()},
    {IDB_GRID_UNCHECKED, 13, 13, kBoxEmpty.data()},
    {IDB_GRID_CHECKED, 13, 13, kBoxTicked.data()},
};

}  // namespace

const win::ResBitmap* const kBitmaps = kBitmapTable;
const std::int32_t kBitmapCount = Count(kBitmapTable);
}  // namespace rsc::mqd9
