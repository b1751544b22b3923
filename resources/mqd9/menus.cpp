// Menus of the "mqd9" module.
//
// A menu is flattened: each item has its depth (0 = the menu bar) and a popup
// opens the items after it at depth + 1. To add one:
//   constexpr win::ResMenuItem kMenu131[] = {
//       {0, "ファイル(&F)", win::kMenuPopup, 0},
//       {ID_FILE_NEW, "新規作成(&N)\tCtrl+N", 0, 1},
//       {0, nullptr, win::kMenuSeparator, 1},
//   };
// name it in ids.h (IDR_...) and add a row {IDR_..., kMenu131,
// rsc::Count(kMenu131)} to kMenuTable.
#include "resources/mqd9/detail/tables.h"
#include "platform/loader/commands.h"
#include "resources/mqd9/ids.h"

namespace rsc::mqd9 {
namespace {

using namespace motiq;

// The framework's copy and paste commands.
namespace fw_ids {
constexpr std::uint32_t kEditCopy = 0xE122, kEditCut = 0xE123, kEditPaste = 0xE125;
}
constexpr std::uint32_t kPopup = win::kMenuPopup;
constexpr std::uint32_t kSep = win::kMenuSeparator;

// The plug-in's menu bar: the shell shows these popups between its File menu
// and its Window and Help menus. The setup menu's first command anchors the
// language menu; the tools menu's first command anchors the fast-load and
// debug entries. The amplifier and motor sub-menu is removed at start.
constexpr win::ResMenuItem kPluginMenu[] = {
    {0, "設定(&S)", kPopup, 0},
    {ID_SETUP_COMM, "通信設定(&C)...", 0, 1},
    {ID_SETUP_AMPTYPE, "機種設定(&T)...", 0, 1},
    {0, "サーボアンプ／サーボモータ(&M)", kPopup, 1},
    {ID_SERVO_AMP, "サーボアンプ(&A)", 0, 2},
    {ID_SERVO_MOTOR, "サーボモータ(&M)", 0, 2},
    {ID_SERVO_ENCODER, "エンコーダ(&E)", 0, 2},
    {0, nullptr, kSep, 1},
    {ID_SETUP_CONNECTION, "局番設定(&K)...", 0, 1},
    {ID_SETUP_AMPID, "局番選択(&I)", 0, 1},
    {ID_SETUP_AMPSEARCH, "局番サーチ(&R)", 0, 1},
    {ID_SETUP_AMPNAME, "局名設定(&N)", 0, 1},
    {0, nullptr, kSep, 1},
    {ID_SETUP_CONCHK, "接続チェック(&H)", 0, 1},
    {ID_SETUP_COMMCHECK, "通信チェック(&O)...", 0, 1},
    {0, nullptr, kSep, 1},

    {0, "編集(&E)", kPopup, 0},
    {ID_CREATE_SDP, "パラメータ(&P)...", 0, 1},
    {ID_CREATE_PLD, "位置決めデータ(&L)...", 0, 1},
    {ID_CREATE_SCP, "SCPパラメータ(&S)...", 0, 1},

    {0, "モニタ(&M)", kPopup, 0},
    {ID_MON1_REALTIME, "リアルタイムトレース(&R)", 0, 1},
    {ID_MON1_HISTORICAL, "ヒストリカルトレース(&H)", 0, 1},
    {ID_MENU_MON2, "モニタ２(&2)", 0, 1},
    {ID_OBJECT_MONITOR, "Objectモニタ(&O)", 0, 1},
    {0, nullptr, kSep, 1},
    {ID_CREATE_DGN_NOMOVE, "動かない診断(&D)", 0, 1},

    {0, "試運転(&R)", kPopup, 0},
    {ID_TRIAL_BASE + 1, "手動運転(&M)", 0, 1},
    {ID_TRIAL_BASE + 3, "原点復帰(&H)", 0, 1},
    {ID_TRIAL_BASE + 5, "位置決め起動(&L)", 0, 1},
    {ID_TRIAL_BASE + 18, "ティーチング(&T)", 0, 1},
    {0, nullptr, kSep, 1},
    {ID_TRIAL_BASE + 4, "自動ｵﾌｾｯﾄ調整(&O)", 0, 1},
    {ID_TRIAL_BASE + 6, "位置ﾌﾟﾘｾｯﾄ(&R)", 0, 1},
    {ID_TRIAL_BASE + 8, "Ｚ相位置ｾｯﾄ(&Z)", 0, 1},
    {ID_TRIAL_BASE + 9, "帰還積算ﾊﾟﾙｽｸﾘｱ(&F)", 0, 1},
    {ID_TRIAL_BASE + 10, "指令積算ﾊﾟﾙｽｸﾘｱ(&C)", 0, 1},
    {0, nullptr, kSep, 1},
    {ID_TRIAL_BASE + 13, "ｲｰｼﾞｰﾁｭｰﾆﾝｸﾞ(&E)", 0, 1},
    {ID_TRIAL_BASE + 14, "ﾊﾟﾀｰﾝ運転(&D)", 0, 1},
    {ID_TRIAL_FINETUNE, "ファインチューニング(&U)", 0, 1},
    {0, nullptr, kSep, 1},
    {ID_TRIAL_BASE + 15, "強制OUT信号出力(&S)", 0, 1},
    {ID_TRIAL_BASE + 16, "強制ﾊﾟﾙｽ出力(&P)", 0, 1},
    {ID_TRIAL_BASE + 17, "ｼｰｹﾝｽﾃｽﾄﾓｰﾄﾞ(&N)", 0, 1},

    {0, "ツール(&T)", kPopup, 0},
    {ID_TOOL_CAPACITY, "サーボアナライズ(&A)", 0, 1},
    {ID_TOOL_VIZAROZI, "容量選定(&S)...", 0, 1},
    {ID_TOOL_DRAVIK, "診断プログラム(&P)...", 0, 1},
    {ID_TOOL_SHINDAN, "診断(&G)", 0, 1},
    {0, nullptr, kSep, 1},
    {ID_RUN_WDL, "安全ローダ(&W)...", 0, 1},

    {0, "表示(&V)", kPopup, 0},
    {ID_VIEW_TOOLBAR_MAIN, "ツールバー(&T)", 0, 1},
    {ID_VIEW_INFO, "ﾊﾟﾗﾒｰﾀ情報(&P)", 0, 1},
};

// The parameter window's commands: its child frame shows these popups in the
// menu bar while it is the active window.
constexpr win::ResMenuItem kParameterMenu[] = {
    {0, "パラメータ(&P)", kPopup, 0},
    {::mqd9::ID_PRM_VIEW_SEND_CHANGED, "変更送信(&W)", 0, 1},
    {::mqd9::ID_PRM_VIEW_SEND_ALL, "全て送信(&L)", 0, 1},
    {::mqd9::ID_PRM_VIEW_READ_ALL, "再読出(&R)", 0, 1},
    {0, nullptr, kSep, 1},
    {::mqd9::ID_PRM_VIEW_COMPARE, "比較(&A)...", 0, 1},
    {::mqd9::ID_PRM_VIEW_INITIALISE, "初期化(&B)...", 0, 1},
    {::mqd9::ID_PRM_VIEW_FILE_INFO, "ﾌｧｲﾙ情報(&G)...", 0, 1},
    {::mqd9::ID_PRM_VIEW_PARAM_INFO, "ﾊﾟﾗﾒｰﾀ情報(&P)", 0, 1},
    {0, nullptr, kSep, 1},
    {::mqd9::ID_PRM_VIEW_INITIAL_VALUE, "初期値に戻す(&I)", 0, 1},
    {0, nullptr, kSep, 1},
    {fw_ids::kEditCopy, "ｺﾋﾟｰ(&C)\tCtrl+C", 0, 1},
    {fw_ids::kEditPaste, "貼り付け(&V)\tCtrl+V", 0, 1},
};

// The positioning windows' commands (both layouts).
constexpr win::ResMenuItem kPositioningMenu[] = {
    {0, "位置決めデータ(&L)", kPopup, 0},
    {::mqd9::ID_PRM_VIEW_SEND_CHANGED, "変更送信(&W)", 0, 1},
    {::mqd9::ID_PRM_VIEW_SEND_ALL, "全て送信(&L)", 0, 1},
    {::mqd9::ID_PRM_VIEW_READ_ALL, "再読出(&R)", 0, 1},
    {0, nullptr, kSep, 1},
    {::mqd9::ID_PRM_VIEW_COMPARE, "比較(&A)...", 0, 1},
    {::mqd9::ID_PRM_VIEW_INITIALISE, "初期化(&B)...", 0, 1},
    {::mqd9::ID_PRM_VIEW_FILE_INFO, "ﾌｧｲﾙ情報(&G)...", 0, 1},
    {0, nullptr, kSep, 1},
    {fw_ids::kEditCopy, "ｺﾋﾟｰ(&C)\tCtrl+C", 0, 1},
    {fw_ids::kEditCut, "切り取り(&T)\tCtrl+X", 0, 1},
    {fw_ids::kEditPaste, "貼り付け(&V)\tCtrl+V", 0, 1},
    {::mqd9::ID_PLD_VIEW_INSERT, "挿入(&N)\tInsert", 0, 1},
    {::mqd9::ID_PLD_VIEW_DELETE, "削除(&D)\tDelete", 0, 1},
    {::mqd9::ID_PRM_VIEW_INITIAL_VALUE, "初期値(&I)", 0, 1},
};

constexpr win::ResMenu kMenuTable[] = {
    {IDR_PLUGIN_MENU, kPluginMenu, Count(kPluginMenu)},
    {::mqd9::IDR_PRM_DOC, kParameterMenu, Count(kParameterMenu)},
    {::mqd9::IDR_PLD_DOC, kPositioningMenu, Count(kPositioningMenu)},
    {::mqd9::IDR_PLDTQ_DOC, kPositioningMenu, Count(kPositioningMenu)},
};

}  // namespace

const win::ResMenu* const kMenus = kMenuTable;
const std::int32_t kMenuCount = Count(kMenuTable);
}  // namespace rsc::mqd9
