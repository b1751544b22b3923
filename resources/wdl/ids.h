#pragma once
// The resource ids of the "WDL" module, the safety loader's user interface:
// each number written once; the module's tables and the code use these names.
// The framework's own texts keep the framework's names (platform/fw/resources.h).

namespace wdl {

// Services of Plug-in shell, online command manager and UI kit
constexpr int IDS_PROGRESS_CLOSE = 416;
constexpr int IDS_PROGRESS_DONE = 417;
constexpr int IDD_PROGRESS = 248;  // its controls are numbered as the plug-in's progress dialog

// Safety loader start-up, file check, log and shutdown
constexpr int IDP_OLE_INIT_FAILED = 100;
constexpr int IDS_PROGRAM_DAMAGED = 433;
constexpr int IDS_CHECKSUM_TABLE_FILE = 481;
constexpr int IDS_LOG_FOLDER = 482;
constexpr int IDS_LOG_FILE = 483;

// Pipe client and CRC-16
constexpr int IDS_PIPE_LINK_FAULT = 436;
constexpr int IDS_PIPE_CRC_ERROR = 439;
constexpr int IDS_PIPE_RUNNING_ERROR = 440;
constexpr int IDS_PIPE_AMP_FAILED = 466;

// Safety-parameter files (SFD and CSV)
constexpr int IDS_SFD_FILE_PREFIX = 406;
constexpr int IDS_SFD_CSV_HEADER = 410;
constexpr int IDS_SFD_IMPORT_FAILED = 443;
constexpr int IDS_SFD_EXPORT_FAILED = 444;

// Basic-settings dialog
constexpr int IDD_BASIC_SETTINGS = 312;
constexpr int IDC_BASIC_INITIALISE = 1011;  // radio, first of its group
constexpr int IDC_BASIC_PASSWORD = 1012;    // radio
constexpr int IDC_BASIC_INIT_VALUE = 1013;  // drop-down list "0", "1", "2"
constexpr int IDC_BASIC_NEW_PASSWORD = 1014;
constexpr int IDS_BASIC_PASSWORD_FORMAT = 464;
constexpr int IDS_BASIC_INIT_DONE = 469;
constexpr int IDS_BASIC_PASSWORD_CHANGED = 470;

// Safety parameter entries and definition table
constexpr int IDS_PARAM_TABLE_FILE = 480;

// Safety-parameter document and validation
constexpr int IDS_DOC_DISCARD_ASK = 445;
constexpr int IDS_DOC_EXIT_ASK = 446;
constexpr int IDS_RULE_OUT_OF_RANGE = 500;
constexpr int IDS_RULE_SBC_ASSIGNMENT = 501;
constexpr int IDS_RULE_SLS_ENCODER = 502;
constexpr int IDS_RULE_SS1_ENCODER = 503;
constexpr int IDS_RULE_SSM_ENCODER = 504;
constexpr int IDS_RULE_TERMINAL_TWICE = 505;
constexpr int IDS_RULE_SLS_WAIT_TIME = 506;

// Safety loader form
constexpr int IDD_FORM = 101;
constexpr int IDC_FORM_IMPORT = 1000;
constexpr int IDC_FORM_EXPORT = 1001;
constexpr int IDC_FORM_PASSWORD = 1002;
constexpr int IDC_FORM_SETTINGS_GRID = 1003;
constexpr int IDC_FORM_CONFIRM1_GRID = 1004;
constexpr int IDC_FORM_CONFIRM2_GRID = 1005;
constexpr int IDC_FORM_READ = 1006;
constexpr int IDC_FORM_CHANGE = 1007;
constexpr int IDC_FORM_SAVE = 1008;
constexpr int IDC_FORM_EXIT = 1009;
constexpr int IDC_FORM_CELL_EDITOR = 1010;
constexpr int IDC_FORM_BASIC_SETTINGS = 1015;
constexpr int IDC_FORM_SETTINGS_LABEL = 1016;
constexpr int IDC_FORM_CONFIRM1_LABEL = 1017;
constexpr int IDC_FORM_CONFIRM2_LABEL = 1018;
constexpr int IDS_FORM_PARAM_INFO = 400;
constexpr int IDS_FORM_COLUMN_ITEM = 401;
constexpr int IDS_FORM_COLUMN_INITIAL = 402;
constexpr int IDS_FORM_COLUMN_CURRENT = 403;
constexpr int IDS_FORM_COLUMN_UNIT = 404;
constexpr int IDS_FORM_COLUMN_VALUE = 405;
constexpr int IDS_FORM_FILTER_SFD = 408;
constexpr int IDS_FORM_FILTER_CSV = 409;
constexpr int IDS_FORM_PROGRAM_FAULT = 435;
constexpr int IDS_FORM_PICTURE_FOLDER = 484;

// Safety loader amplifier operations
constexpr int IDS_AMP_WRONG_PASSWORD = 434;
constexpr int IDS_AMP_SAVED = 437;
constexpr int IDS_AMP_WRITE_MISMATCH = 438;
constexpr int IDS_AMP_EXPORT_ERROR = 441;
constexpr int IDS_AMP_SAVE_ERROR = 442;
// After a failed Save: what the amplifier holds.
constexpr int IDS_AMP_SAVE_HELD = 447;
constexpr int IDS_AMP_SAVE_NOT_HELD = 448;
constexpr int IDS_AMP_SAVE_UNKNOWN = 449;
constexpr int IDS_AMP_SAVED_UNREAD = 450;

// Document templates
constexpr int IDR_MAINFRAME = 128;

}  // namespace wdl
