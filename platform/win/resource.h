#pragma once
// The format of a resource module: string tables, dialog templates, menus and
// bitmaps by number, and bitmaps by name.
//
// A resource module is a shared object (named as the system names it, for
// example "RSC/mqd90411.DLL") that exports one function
//     extern "C" const win::ResModule* V9ResourceModule();
// returning plain constant tables. Texts are CP932. The structures below are
// that binary contract: plain data, no C++ objects, so a module is only data.
#include <cstdint>

namespace win {

constexpr std::uint32_t kResModuleMagic = 0x39565253;  // "SRV9"
// Version 2 added the bitmaps by name; a version 1 table ends before them.
constexpr std::uint32_t kResModuleVersion = 2;
constexpr std::uint32_t kResModuleVersionNoNames = 1;

// Control kinds of a dialog template.
enum class ControlKind : std::int32_t {
  kStatic = 1,       // text
  kPicture = 2,      // bitmap or icon; text names the bitmap id as decimal, or is empty
  kEdit = 3,
  kPushButton = 4,
  kDefPushButton = 5,
  kCheckBox = 6,
  kRadioButton = 7,
  kGroupBox = 8,
  kComboBox = 9,     // style picks drop-down list, drop-down or simple
  kListBox = 10,
  kListView = 11,
  kTabControl = 12,
  kSpin = 13,
  kSlider = 14,
  kProgress = 15,
  kScrollBar = 16,
  kAnimation = 17,
  kTreeView = 18,
  kOutside = 19,     // an outside control by dispatch interface; text names its class ("Grid", "Graph"),
                     // optionally followed by its initial properties ("Grid;FixedRows=3;FocusRect=2")
  kCustom = 20,      // a control the dialog class replaces with its own (owner-drawn, colour static...)
};

// Style bits. The low 16 bits are common to every kind; the high 16 bits mean
// something per kind.
namespace style {
constexpr std::uint32_t kHidden = 1u << 0;
constexpr std::uint32_t kDisabled = 1u << 1;
constexpr std::uint32_t kTabStop = 1u << 2;
constexpr std::uint32_t kGroup = 1u << 3;        // first control of a group (radio buttons)
constexpr std::uint32_t kBorder = 1u << 4;
constexpr std::uint32_t kSunken = 1u << 5;
constexpr std::uint32_t kVScroll = 1u << 6;
constexpr std::uint32_t kHScroll = 1u << 7;
constexpr std::uint32_t kAlignLeft = 0;
constexpr std::uint32_t kAlignCenter = 1u << 8;
constexpr std::uint32_t kAlignRight = 1u << 9;
constexpr std::uint32_t kAlignMask = kAlignCenter | kAlignRight;
constexpr std::uint32_t kVCenter = 1u << 10;
constexpr std::uint32_t kOwnerDraw = 1u << 11;
constexpr std::uint32_t kNotify = 1u << 12;
// Edit
constexpr std::uint32_t kEditNumber = 1u << 16;
constexpr std::uint32_t kEditPassword = 1u << 17;
constexpr std::uint32_t kEditMultiline = 1u << 18;
constexpr std::uint32_t kEditReadOnly = 1u << 19;
constexpr std::uint32_t kEditWantReturn = 1u << 20;
constexpr std::uint32_t kEditAutoHScroll = 1u << 21;
// Buttons
constexpr std::uint32_t kButtonAuto = 1u << 16;     // check box / radio toggles itself
constexpr std::uint32_t kButtonBitmap = 1u << 17;
constexpr std::uint32_t kButtonPushLike = 1u << 18;
constexpr std::uint32_t kButton3State = 1u << 19;
// Combo box
constexpr std::uint32_t kComboDropDownList = 1u << 16;
constexpr std::uint32_t kComboDropDown = 1u << 17;
constexpr std::uint32_t kComboSimple = 1u << 18;
constexpr std::uint32_t kComboSort = 1u << 19;
constexpr std::uint32_t kComboHasStrings = 1u << 20;
// List box
constexpr std::uint32_t kListSort = 1u << 16;
constexpr std::uint32_t kListMultiSel = 1u << 17;
constexpr std::uint32_t kListExtendedSel = 1u << 18;
// List view
constexpr std::uint32_t kListViewReport = 1u << 16;
constexpr std::uint32_t kListViewIcon = 1u << 17;
constexpr std::uint32_t kListViewSingleSel = 1u << 18;
// Spin
constexpr std::uint32_t kSpinAutoBuddy = 1u << 16;
constexpr std::uint32_t kSpinSetBuddyInt = 1u << 17;
constexpr std::uint32_t kSpinArrowKeys = 1u << 18;
constexpr std::uint32_t kSpinHorizontal = 1u << 19;
constexpr std::uint32_t kSpinAlignRight = 1u << 20;
constexpr std::uint32_t kSpinWrap = 1u << 21;
// Slider, scroll bar, progress
constexpr std::uint32_t kVertical = 1u << 16;
// Static
constexpr std::uint32_t kStaticFrame = 1u << 16;   // etched frame, no text
constexpr std::uint32_t kStaticNoPrefix = 1u << 17;
// Animation
constexpr std::uint32_t kAnimCenter = 1u << 16;
constexpr std::uint32_t kAnimTransparent = 1u << 17;
constexpr std::uint32_t kAnimAutoPlay = 1u << 18;
// Dialog
constexpr std::uint32_t kDialogChild = 1u << 16;    // a page or form: no caption, child of its parent
constexpr std::uint32_t kDialogSysMenu = 1u << 17;
constexpr std::uint32_t kDialogResizable = 1u << 18;
constexpr std::uint32_t kDialogModalFrame = 1u << 19;
constexpr std::uint32_t kDialogContextHelp = 1u << 20;
}  // namespace style

extern "C" {

struct ResString {
  std::int32_t id;
  const char* text;  // CP932
};

struct ResDialogItem {
  std::int32_t id;   // control id (-1 for a static without id)
  ControlKind kind;
  const char* text;  // caption, CP932; may be null
  std::uint32_t style;
  std::int16_t x, y, cx, cy;  // dialog units
};

struct ResDialog {
  std::int32_t id;
  const char* caption;  // CP932
  std::uint32_t style;
  std::int16_t x, y, cx, cy;  // dialog units
  const char* font_face;      // CP932, e.g. "ＭＳ Ｐゴシック"
  std::int16_t font_points;
  const ResDialogItem* items;
  std::int32_t item_count;
};

// Menu flags.
constexpr std::uint32_t kMenuPopup = 1u << 0;      // opens the items that follow at depth + 1
constexpr std::uint32_t kMenuSeparator = 1u << 1;
constexpr std::uint32_t kMenuChecked = 1u << 2;
constexpr std::uint32_t kMenuGrayed = 1u << 3;

// A menu is flattened: each item carries its depth (0 = the menu bar).
struct ResMenuItem {
  std::int32_t id;   // command id; 0 for a popup or separator
  const char* text;  // CP932, '&' marks the access key; may contain "\t" and the accelerator
  std::uint32_t flags;
  std::int32_t depth;
};

struct ResMenu {
  std::int32_t id;
  const ResMenuItem* items;
  std::int32_t item_count;
};

struct ResBitmap {
  std::int32_t id;
  std::int32_t width, height;
  const std::uint32_t* argb;  // width * height pixels, row by row, 0xAARRGGBB
};

// The largest width or height a bitmap by name may have.
constexpr std::int32_t kMaxBitmapSide = 16384;

// A bitmap that the system asks for by its name (a parameter's small picture).
// Names compare without regard to ASCII case, as resource names do.
struct ResNamedBitmap {
  const char* name;  // CP932
  std::int32_t width, height;
  const std::uint32_t* argb;  // width * height pixels, row by row, 0xAARRGGBB
};

// Named binary data (an animation, a picture file): kind and name as the system asks for them.
struct ResBinary {
  std::int32_t id;
  const char* kind;  // e.g. "AVI"
  const unsigned char* data;
  std::int32_t size;
};

struct ResModule {
  std::uint32_t magic;    // kResModuleMagic
  std::uint32_t version;  // kResModuleVersion
  std::uint16_t language; // language id, e.g. 0x0411
  const ResString* strings;
  std::int32_t string_count;
  const ResDialog* dialogs;
  std::int32_t dialog_count;
  const ResMenu* menus;
  std::int32_t menu_count;
  const ResBitmap* bitmaps;
  std::int32_t bitmap_count;
  const ResBinary* binaries;
  std::int32_t binary_count;
  // Version 2 on.
  const ResNamedBitmap* named_bitmaps;
  std::int32_t named_bitmap_count;
};

using ResModuleEntry = const ResModule* (*)();
constexpr const char* kResModuleEntryName = "V9ResourceModule";

}  // extern "C"

}  // namespace win
