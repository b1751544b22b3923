#pragma once
// Menu command ids shared by the shell's command table, the plug-in's menu
// resources and the plug-in itself. The shell forwards each of these commands
// (and its update request) to the plug-in's frame or application interface.
#include <cstdint>

namespace motiq {

// ---- Setup menu (its first command anchors the language menu)
constexpr std::uint32_t ID_SETUP_COMM = 32772;
constexpr std::uint32_t ID_SETUP_AMPTYPE = 32773;
constexpr std::uint32_t ID_SETUP_CONNECTION = 32774;
constexpr std::uint32_t ID_SETUP_AMPID = 32775;
constexpr std::uint32_t ID_SETUP_AMPSEARCH = 32776;
constexpr std::uint32_t ID_SETUP_AMPNAME = 32777;
constexpr std::uint32_t ID_SETUP_CONCHK = 32778;
constexpr std::uint32_t ID_SETUP_COMMCHECK = 32779;
constexpr std::uint32_t ID_MENU_DEBUG = 32780;
constexpr std::uint32_t ID_MENU_PARALOADFAST = 32781;

// ---- Editor windows
constexpr std::uint32_t ID_CREATE_SDP = 32782;  // parameters (.V9P)
constexpr std::uint32_t ID_CREATE_SYP = 32783;  // system parameters (.SYP)
constexpr std::uint32_t ID_CREATE_SCP = 32784;  // further parameters (.V9S)
constexpr std::uint32_t ID_CREATE_PLD = 32785;  // positioning data (.V9L)
constexpr std::uint32_t ID_CREATE_PVD = 32786;  // positioning data, second layout (.V9V)

// ---- Test run: mode m (1 to 18) is 32788 + m
constexpr std::uint32_t ID_TRIAL_BASE = 32788;
constexpr std::uint32_t ID_TRIAL_FIRST = 32789;
constexpr std::uint32_t ID_TRIAL_LAST = 32806;
constexpr std::uint32_t ID_TRIAL_FINETUNE = 32807;
constexpr std::uint32_t ID_OBJECT_MONITOR = 32808;

// ---- Monitors and views
constexpr std::uint32_t ID_MON1_REALTIME = 32809;
constexpr std::uint32_t ID_MON1_HISTORICAL = 32810;
constexpr std::uint32_t ID_MON1_DETAIL = 32811;
constexpr std::uint32_t ID_MENU_MON2 = 32812;
constexpr std::uint32_t ID_VIEW_TOOLBAR_MAIN = 32813;
constexpr std::uint32_t ID_VIEW_TOOLBAR_TRIAL = 32814;
constexpr std::uint32_t ID_VIEW_INFO = 32869;

// ---- Tools menu (its first command anchors the fast-load and debug entries)
constexpr std::uint32_t ID_TOOL_CAPACITY = 32815;
constexpr std::uint32_t ID_TOOL_SHINDAN = 32816;
constexpr std::uint32_t ID_RUN_WDL = 32817;
constexpr std::uint32_t ID_TOOL_VIZAROZI = 32858;
constexpr std::uint32_t ID_TOOL_DRAVIK = 32874;
constexpr std::uint32_t ID_CREATE_DGN_NOMOVE = 32927;

// ---- The amplifier and motor sub-menu the plug-in removes at start
constexpr std::uint32_t ID_SERVO_AMP = 32950;
constexpr std::uint32_t ID_SERVO_MOTOR = 32951;
constexpr std::uint32_t ID_SERVO_ENCODER = 32952;

// ---- Languages: user language i is 32961 + i
constexpr std::uint32_t ID_LANG_FIRST = 32961;
constexpr std::uint32_t ID_LANG_LAST = 32961 + 511;

// ---- The shell's own menus
constexpr std::uint32_t ID_WINDOW_CASCADE = 0xE130;
constexpr std::uint32_t ID_WINDOW_TILE_HORZ = 0xE133;
constexpr std::uint32_t ID_WINDOW_ARRANGE = 0xE131;
constexpr std::uint32_t ID_HELP_INDEX = 0xE142;
constexpr std::uint32_t ID_VIEW_STATUS_BAR = 0xE801;

// The plug-in's menu bar in its language module: the popups the shell shows
// between its own File menu and its Window and Help menus.
constexpr int IDR_PLUGIN_MENU = 128;

// The programming tool's request to the shell's frame (posted to the frame's
// window): forwarded to ProsessMessage.
constexpr std::uint32_t WM_MOTIQ_TOOL_REQUEST = 0x8000 + 0x0830;

}  // namespace motiq
