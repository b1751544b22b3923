// Dialog templates of the "mqd9" module (the plug-in's user interface).
//
// Each template lists its controls as {id, kind, text, style, x, y, width,
// height} in dialog units; the dialog has its caption, style, size and font.
// Id -1 is a static without id. Add a template as a constexpr item array and
// one row of kDialogTable.
#include "mqd9/tables.h"

namespace rsc::mqd9 {
namespace {

constexpr const char* kPageFont = "ＭＳ Ｐゴシック";

constexpr std::uint32_t kPush = st::kTabStop;
constexpr std::uint32_t kRadioFirst = st::kTabStop | st::kGroup | st::kButtonAuto;
constexpr std::uint32_t kRadio = st::kButtonAuto;
constexpr std::uint32_t kEdit = st::kTabStop | st::kBorder | st::kEditAutoHScroll;
constexpr std::uint32_t kSpin = st::kSpinArrowKeys;
constexpr std::uint32_t kLabel = st::kVCenter;

// About box.
constexpr win::ResDialogItem kAbout[] = {
    {1085, K::kStatic, "Servobench for Vantor Servo System", st::kStaticNoPrefix, 12, 10, 226, 10},
    {1086, K::kStatic, "Version ", st::kStaticNoPrefix, 12, 24, 226, 10},
    {1817, K::kStatic, "Copyright (C) Vantor Verirevu. All rights reserved.", st::kStaticNoPrefix, 12, 38, 226, 10},
    {-1, K::kStatic, nullptr, st::kStaticFrame, 12, 53, 226, 1},
    {1418, K::kStatic, nullptr, st::kStaticNoPrefix, 12, 60, 226, 10},
    {1419, K::kStatic, nullptr, st::kStaticNoPrefix, 12, 74, 226, 10},
    {1, K::kDefPushButton, "OK", st::kTabStop | st::kGroup, 100, 92, 50, 14},
};

// Positioning data edit page, first layout: grid, block buttons, detail area.
constexpr win::ResDialogItem kPldEdit[] = {
    {1029, K::kOutside, "Grid", st::kTabStop, 4, 4, 318, 153},
    {1019, K::kPushButton, "コピー(&P)", kPush, 331, 4, 50, 14},
    {1020, K::kPushButton, "貼り付け(&Q)", kPush, 331, 22, 50, 14},
    {1021, K::kPushButton, "挿入(&S)", kPush, 331, 40, 50, 14},
    {1027, K::kPushButton, "切り取り(&T)", kPush, 331, 58, 50, 14},
    {1022, K::kPushButton, "削除(&U)", kPush, 331, 76, 50, 14},
    {1023, K::kPushButton, "初期値(&V)", kPush, 331, 94, 50, 14},
    {1025, K::kPushButton, "小数点位置(&X)", kPush, 331, 112, 50, 14},
    {1084, K::kDefPushButton, "update", st::kHidden, 340, 132, 29, 9},
    {1434, K::kGroupBox, "指令方式 ", 0, 4, 168, 44, 69},
    {1003, K::kRadioButton, "ABS(&Z)", kRadioFirst, 8, 179, 36, 12},
    {1004, K::kRadioButton, "INC(&B)", kRadio, 8, 197, 36, 12},
    {1453, K::kGroupBox, "ステップモード", 0, 52, 168, 66, 69},
    {1005, K::kRadioButton, "無指定(&D)", kRadioFirst, 59, 182, 55, 10},
    {1006, K::kRadioButton, "継続(&E)\n(CO)", kRadio, 59, 195, 55, 16},
    {1007, K::kRadioButton, "ｻｲｸﾙｴﾝﾄﾞ(&F)\n(CEND)", kRadio, 59, 212, 55, 16},
    {1430, K::kStatic, "停止位置[UNIT] (&G)", kLabel, 122, 172, 60, 12},
    {1011, K::kEdit, nullptr, kEdit, 184, 172, 47, 12},
    {1012, K::kSpin, nullptr, kSpin, 233, 172, 10, 12},
    {1431, K::kStatic, "回転速度[r/min] (&H)", kLabel, 122, 188, 60, 12},
    {1013, K::kEdit, nullptr, kEdit, 184, 189, 47, 12},
    {1014, K::kSpin, nullptr, kSpin, 233, 189, 10, 12},
    {1432, K::kStatic, "停止ﾀｲﾏ[s] (&I)", kLabel, 122, 204, 60, 12},
    {1015, K::kEdit, nullptr, kEdit, 184, 204, 47, 12},
    {1016, K::kSpin, nullptr, kSpin, 233, 204, 10, 12},
    {1433, K::kStatic, "Ｍコード(&J)", kLabel, 122, 220, 60, 12},
    {1017, K::kEdit, nullptr, kEdit, 184, 221, 47, 12},
    {1018, K::kSpin, nullptr, kSpin, 233, 221, 10, 12},
    {1905, K::kGroupBox, "Mｺｰﾄﾞ有効/無効", 0, 248, 168, 60, 69},
    {2000, K::kRadioButton, "有効(&K)", kRadioFirst, 257, 184, 46, 12},
    {2001, K::kRadioButton, "無効(&M)", kRadio, 257, 201, 46, 12},
    {1908, K::kGroupBox, "Mｺｰﾄﾞ出力ﾀｲﾐﾝｸﾞ", 0, 313, 168, 65, 69},
    {2002, K::kRadioButton, "起動中出力(&N)\n(MW)", kRadioFirst, 317, 182, 58, 18},
    {2003, K::kRadioButton, "終了後出力(&O)\n(MA)", kRadio, 318, 207, 58, 18},
};

// Positioning data edit page, second layout: acceleration and deceleration added.
constexpr win::ResDialogItem kPldTqEdit[] = {
    {1029, K::kOutside, "Grid", st::kTabStop, 4, 4, 380, 164},
    {1019, K::kPushButton, "コピー(&P)", kPush, 388, 4, 50, 16},
    {1020, K::kPushButton, "貼り付け(&Q)", kPush, 388, 24, 50, 16},
    {1021, K::kPushButton, "挿入(&S)", kPush, 388, 44, 50, 16},
    {1027, K::kPushButton, "切り取り(&T)", kPush, 388, 64, 50, 16},
    {1022, K::kPushButton, "削除(&U)", kPush, 388, 84, 50, 16},
    {1023, K::kPushButton, "初期値(&V)", kPush, 388, 104, 50, 16},
    {1025, K::kPushButton, "小数点位置(&X)", kPush, 388, 124, 50, 16},
    {1084, K::kDefPushButton, "update", st::kHidden, 400, 148, 29, 9},
    {1434, K::kGroupBox, "指令方式 ", 0, 4, 176, 44, 92},
    {1003, K::kRadioButton, "ABS(&Z)", kRadioFirst, 8, 188, 36, 12},
    {1004, K::kRadioButton, "INC(&B)", kRadio, 8, 212, 36, 12},
    {1453, K::kGroupBox, "ステップモード", 0, 52, 176, 60, 92},
    {1005, K::kRadioButton, "無指定(&D)", kRadioFirst, 56, 188, 54, 12},
    {1006, K::kRadioButton, "継続(&E)\n(CO)", kRadio, 56, 212, 54, 16},
    {1007, K::kRadioButton, "ｻｲｸﾙｴﾝﾄﾞ(&F)\n(CEND)", kRadio, 56, 232, 54, 16},
    {1430, K::kStatic, "停止位置[UNIT] (&G)", 0, 117, 178, 69, 8},
    {1011, K::kEdit, nullptr, kEdit, 188, 176, 52, 12},
    {1012, K::kSpin, nullptr, kSpin, 240, 176, 10, 12},
    {1431, K::kStatic, "回転速度[r/min] (&H)", 0, 117, 194, 69, 8},
    {1013, K::kEdit, nullptr, kEdit, 188, 192, 52, 12},
    {1014, K::kSpin, nullptr, kSpin, 240, 192, 10, 12},
    {1435, K::kStatic, "加速時間[ms] (&I)", 0, 117, 210, 69, 8},
    {1024, K::kEdit, nullptr, kEdit, 188, 208, 52, 12},
    {1026, K::kSpin, nullptr, kSpin, 240, 208, 10, 12},
    {1436, K::kStatic, "減速時間[ms] (&J)", 0, 117, 226, 69, 8},
    {1028, K::kEdit, nullptr, kEdit, 188, 224, 52, 12},
    {1030, K::kSpin, nullptr, kSpin, 240, 224, 10, 12},
    {1432, K::kStatic, "停止ﾀｲﾏ[s] (&K)", 0, 117, 242, 69, 8},
    {1015, K::kEdit, nullptr, kEdit, 188, 240, 52, 12},
    {1016, K::kSpin, nullptr, kSpin, 240, 240, 10, 12},
    {1433, K::kStatic, "Ｍコード(&L)", 0, 117, 258, 69, 8},
    {1017, K::kEdit, nullptr, kEdit, 188, 256, 52, 12},
    {1018, K::kSpin, nullptr, kSpin, 240, 256, 10, 12},
    {1905, K::kGroupBox, "Mｺｰﾄﾞ有効/無効", 0, 256, 176, 60, 92},
    {2000, K::kRadioButton, "有効(&M)", kRadioFirst, 264, 188, 46, 12},
    {2001, K::kRadioButton, "無効(&N)", kRadio, 264, 212, 46, 12},
    {1908, K::kGroupBox, "Mｺｰﾄﾞ出力ﾀｲﾐﾝｸﾞ", 0, 320, 176, 76, 92},
    {2002, K::kRadioButton, "起動中出力(&O)\n(MW)", kRadioFirst, 326, 188, 66, 18},
    {2003, K::kRadioButton, "終了後出力(&R)\n(MA)", kRadio, 326, 212, 66, 18},
};

constexpr std::uint32_t kPage = st::kDialogChild;
constexpr std::uint32_t kModal = st::kDialogModalFrame | st::kDialogSysMenu;

constexpr win::ResDialog kDialogTable[] = {
    {100, "バージョン情報", kModal, 0, 0, 250, 114, kPageFont, 9, kAbout, Count(kAbout)},
    {107, "編集", kPage, 0, 0, 386, 247, kPageFont, 9, kPldEdit, Count(kPldEdit)},
    {470, "編集", kPage, 0, 0, 442, 271, kPageFont, 9, kPldTqEdit, Count(kPldTqEdit)},
};

}  // namespace

const win::ResDialog* const kDialogs = kDialogTable;
const std::int32_t kDialogCount = Count(kDialogTable);
}  // namespace rsc::mqd9
