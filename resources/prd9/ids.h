#pragma once
// The resource ids of the "prd9" module, the texts of the data services:
// each number written once; the module's tables and the code use these names.
//
// A name ending in _BASE starts a list that the code indexes (the comment
// gives what it is indexed by).

namespace prd9 {

// Status texts of the link and the data services
constexpr int IDS_STATUS_NEG_BASE = 3000;  // + |status| for 0 and the negative statuses
constexpr int IDS_STATUS_POS_BASE = 4000;  // + status for the positive ones

// Words of the positioning print's items
constexpr int IDS_CMD_METHOD_BASE = 3500;    // + CmdMethod 0..9
constexpr int IDS_STEP_MODE_BASE = 3510;     // + StepMode 0..9
constexpr int IDS_MCODE_ENABLE_BASE = 3520;  // + MEnable 0..9
constexpr int IDS_MCODE_TIMING_BASE = 3530;  // + MOutTiming 0..9

// Model and motor words: comma-separated, the first (and second) words build the model names
constexpr int IDS_MODEL_KIND_BASE = 3640;             // + ModelKind 0..5
constexpr int IDS_INTERFACE_BASE = 3690;              // + AmpCode13 0..4
constexpr int IDS_INTERFACE_POSITIONING_BASE = 3695;  // + AmpCode13 0..4, positioning built in
constexpr int IDS_INITIAL_DATA_BASE = 3700;           // + InitCode 0..3
constexpr int IDS_EXTENSION_BASE = 3710;              // + AmpFlags14 0..5
constexpr int IDS_SERIES_BASE = 5000;                 // + AmpCode5
constexpr int IDS_MOTOR_SERIES_BASE = 5500;           // + MotorCode9
constexpr int IDS_CAPACITY_BASE = 6000;               // + capacity code
constexpr int IDS_CAPACITY_400V_BASE = 6500;          // + capacity code, 400 V
constexpr int IDS_ENCODER_BASE = 7000;                // + MotorCode12
constexpr int IDS_VOLTAGE_BASE = 7500;                // + AmpCode6 or MotorCode10: code letter, input voltage
constexpr int IDS_RATED_SPEED_BASE = 8000;            // + MotorCode9: the rated speed
constexpr int IDS_MOTOR_400W_LOW_INERTIA = 16004;

// Labels, captions and line formats of the data files, print blocks and identity lines
constexpr int IDS_PARA_FILE_CAPTION = 10000;   // line 2 of a parameter file
constexpr int IDS_SETUP_FILE_CAPTION = 10001;  // line 2 of the setup file
constexpr int IDS_V9L_FILE_CAPTION = 10002;    // line 2 of a ".V9L" file
constexpr int IDS_MODEL_LABEL = 10004;
constexpr int IDS_KIND_SDP = 10005;
constexpr int IDS_KIND_SYP = 10006;
constexpr int IDS_KIND_PLD = 10007;
constexpr int IDS_STATUS_POS_LABEL = 10008;  // a positive status without a text
constexpr int IDS_STATUS_NEG_LABEL = 10009;  // 0 or a negative status without a text
constexpr int IDS_NO_PARAMETER = 10010;      // name of a record the model does not have
constexpr int IDS_PAGE = 10011;
constexpr int IDS_PARA_PRINT_LINE = 10012;  // group, number, name, value
constexpr int IDS_PLD_PRINT_CAPTION = 10013;
constexpr int IDS_PLD_PRINT_LINE = 10014;  // No, method, step, position, speed, timer, M code, valid, timing
constexpr int IDS_NO_FILE = 10015;
constexpr int IDS_DECIMAL_POINT = 10016;
constexpr int IDS_CAPTION_NUMBER = 10017;
constexpr int IDS_CAPTION_VALUE = 10018;
constexpr int IDS_PLD_CSV_CAPTION = 10019;
constexpr int IDS_PLD_CSV_LINE = 10020;
constexpr int IDS_AMP_MODEL_LABEL = 10021;
constexpr int IDS_MODEL_WORD_BASE = 10022;  // + 0 VEL, 1 ROR, 2 LIN, 3 others
constexpr int IDS_INTERFACE_LABEL = 10026;
constexpr int IDS_INITIAL_DATA_LABEL = 10027;
constexpr int IDS_EXTENSION_LABEL = 10028;
constexpr int IDS_MOTOR_LABEL = 10029;
constexpr int IDS_STATION_NAME_LABEL = 10030;
constexpr int IDS_COMMENT_LABEL = 10031;
constexpr int IDS_FILE_LABEL = 10032;
constexpr int IDS_KIND_SCP = 10036;
constexpr int IDS_PLD_PRINT_UNITS = 10039;
constexpr int IDS_STATION_LABEL = 10040;
constexpr int IDS_VERSION_LABEL = 10041;
constexpr int IDS_V9V_FILE_CAPTION = 10043;  // line 2 of a ".V9V" file
constexpr int IDS_V9V_PRINT_LINE = 10044;
constexpr int IDS_V9V_CSV_LINE = 10045;
constexpr int IDS_V9V_PRINT_CAPTION = 10046;
constexpr int IDS_V9V_CSV_CAPTION = 10047;
constexpr int IDS_V9V_PRINT_UNITS = 10048;
constexpr int IDS_CAPTION_ITEM = 10051;
constexpr int IDS_CAPTION_RANGE = 10052;

}  // namespace prd9
