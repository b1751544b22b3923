// Dialog templates of the "wdl" module, the safety loader's: each template
// lists its controls as {id, kind, text, style, x, y, width, height} in dialog
// units (see mqd9/dialogs.cpp for the form).
#include "platform/fw/messages.h"
#include "resources/wdl/detail/tables.h"
#include "resources/mqd9/ids.h"
#include "resources/wdl/ids.h"

namespace rsc::wdl {
namespace {

using namespace ::wdl;

constexpr const char* kFont = "ＭＳ Ｐゴシック";

constexpr std::uint32_t kPush = st::kTabStop;
constexpr std::uint32_t kLabel = st::kVCenter;

// The form above the picture pane: the file and settings buttons with the
// password, the three grids under their captions, the amplifier buttons and
// the hidden editor of the setting column (its own checks take digits and the
// decimal point). The form lays the grids and the buttons below them out to
// the grids' cells.
constexpr win::ResDialogItem kForm[] = {
    {IDC_FORM_IMPORT, K::kPushButton, "ｲﾝﾎﾟｰﾄ(&I)...", kPush, 7, 7, 60, 14},
    {IDC_FORM_EXPORT, K::kPushButton, "ｴｸｽﾎﾟｰﾄ(&E)...", kPush, 71, 7, 60, 14},
    {IDC_FORM_BASIC_SETTINGS, K::kPushButton, "基本設定(&B)...", kPush, 135, 7, 60, 14},
    {fw::IDC_STATIC, K::kStatic, "ﾊﾟｽﾜｰﾄﾞ(&P):", kLabel | st::kAlignRight, 262, 7, 48, 14},
    {IDC_FORM_PASSWORD, K::kEdit, nullptr,
     st::kTabStop | st::kBorder | st::kEditAutoHScroll | st::kEditNumber | st::kEditPassword, 314, 7, 40, 14},
    {IDC_FORM_SETTINGS_LABEL, K::kStatic, "ﾊﾟﾗﾒｰﾀ設定(&A):", kLabel, 7, 28, 264, 10},
    {IDC_FORM_SETTINGS_GRID, K::kOutside, "Grid", st::kTabStop, 7, 40, 264, 270},
    {IDC_FORM_CONFIRM1_LABEL, K::kStatic, "確認1:", kLabel, 278, 28, 38, 10},
    {IDC_FORM_CONFIRM1_GRID, K::kOutside, "Grid", st::kTabStop, 278, 40, 38, 270},
    {IDC_FORM_CONFIRM2_LABEL, K::kStatic, "確認2:", kLabel, 324, 28, 38, 10},
    {IDC_FORM_CONFIRM2_GRID, K::kOutside, "Grid", st::kTabStop, 324, 40, 38, 270},
    {IDC_FORM_READ, K::kPushButton, "読み出し(&R)", kPush, 170, 318, 60, 14},
    {IDC_FORM_CHANGE, K::kPushButton, "変更(&C)", kPush, 234, 318, 60, 14},
    {IDC_FORM_SAVE, K::kPushButton, "保存(&S)", kPush, 298, 318, 60, 14},
    {IDC_FORM_EXIT, K::kPushButton, "Exit(&X)", kPush, 334, 338, 60, 14},
    {IDC_FORM_CELL_EDITOR, K::kEdit, nullptr, st::kHidden | st::kBorder | st::kEditAutoHScroll, 7, 338, 40, 12},
};

// Basic settings: the initialisation with its value, or a new password.
constexpr win::ResDialogItem kBasicSettings[] = {
    {IDC_BASIC_INITIALISE, K::kRadioButton, "パラメータ初期設定(&P)", st::kTabStop | st::kGroup | st::kButtonAuto,
     10, 10, 90, 12},
    {IDC_BASIC_INIT_VALUE, K::kComboBox, nullptr, st::kTabStop | st::kDisabled | st::kComboDropDownList | st::kComboSort,
     110, 10, 60, 60},
    {IDC_BASIC_PASSWORD, K::kRadioButton, "パスワード変更(&H)", st::kButtonAuto, 10, 32, 90, 12},
    {IDC_BASIC_NEW_PASSWORD, K::kEdit, nullptr,
     st::kTabStop | st::kDisabled | st::kBorder | st::kEditAutoHScroll | st::kEditNumber | st::kEditPassword, 110,
     31, 60, 14},
    {fw::IDOK, K::kDefPushButton, "変更(&C)", kPush, 66, 70, 50, 14},
    {fw::IDCANCEL, K::kPushButton, "Exit(&X)", kPush, 125, 70, 50, 14},
};

// The progress dialog of the transfers: the clip above the text and the bar;
// its control numbers are those of the shared progress dialog.
constexpr win::ResDialogItem kProgress[] = {
    {::mqd9::IDC_PROGRESS_CLIP, K::kAnimation, nullptr, st::kHidden | st::kAnimCenter | st::kAnimTransparent, 7, 6,
     172, 30},
    {::mqd9::IDC_PROGRESS_TEXT, K::kStatic, "しばらくお待ち下さい", st::kAlignCenter, 7, 41, 172, 9},
    {::mqd9::IDC_PROGRESS_BAR, K::kProgress, nullptr, st::kBorder, 7, 53, 172, 9},
    {fw::IDOK, K::kDefPushButton, "OK", st::kHidden, 7, 70, 50, 14},
    {fw::IDCANCEL, K::kPushButton, "ｷｬﾝｾﾙ", kPush, 68, 70, 50, 14},
};

constexpr win::ResDialog kDialogTable[] = {
    {IDD_FORM, "", st::kDialogChild, 0, 0, 400, 358, kFont, 9, kForm, Count(kForm)},
    {IDD_BASIC_SETTINGS, "基本設定", st::kDialogModalFrame | st::kDialogSysMenu, 0, 0, 185, 92, kFont, 9, kBasicSettings,
     Count(kBasicSettings)},
    {IDD_PROGRESS, "通信中", st::kDialogModalFrame | st::kDialogSysMenu, 0, 0, 186, 91, kFont, 9, kProgress,
     Count(kProgress)},
};

}  // namespace

const win::ResDialog* const kDialogs = kDialogTable;
const std::int32_t kDialogCount = Count(kDialogTable);
}  // namespace rsc::wdl
