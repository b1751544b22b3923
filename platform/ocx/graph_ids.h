#pragma once
// The graph control's interface by number: the names it is registered under,
// the dispatch ids of the properties, methods and events the windows use, and
// the kind of value each id holds (graph_ids.cpp). Callers (the graph wrapper
// CGrpMtq1, printing) and the control use these names; every number is
// written here once.
//
// Per-channel ids come in tables indexed by channel - 1 (rows 1..10, or
// analogue channels 1..5, or digital lines 1..8), because the numbers of one
// kind are not consecutive.
#include <array>
#include <cstdint>

#include "platform/fw/types.h"
#include "platform/ocx/mouse_events.h"

namespace ocx::graph {

// The names a template or a program creates the control by.
constexpr const char* kClassName = "Graph";
constexpr const char* kClassId = "{5E7A0C31-9B4D-4F62-8A17-3C0D2E9B6F41}";

// ---- Kinds of value
enum class Kind : std::uint8_t {
  kNone,     // no such property
  kInt,      // 32-bit signed
  kFloat,    // 32-bit float
  kDouble,   // 64-bit float
  kString,   // CP932 text
  kBool,     // TRUE / FALSE
  kColor,    // 0x00BBGGRR, passed as a 32-bit integer
  kAddress,  // the address of caller memory: pointer-wide (a 64-bit value), 0 = none
};
// The kind of a property id (kNone for an id that is no property).
Kind KindOf(fw::DISPID id);
// Properties the control computes: a write is taken and forgotten, a read computes.
bool IsComputed(fw::DISPID id);

// ---- Geometry and axes
constexpr fw::DISPID kHeight = 6, kLeft = 7, kWidth = 8, kTop = 9;  // int, pixels in the parent
constexpr fw::DISPID kBackColor = -501;                               // colour
constexpr fw::DISPID kFrameColor = 28;                                // colour of the plot's frame
constexpr fw::DISPID kSampleDistance = 27;   // float: X units between two samples (ms on the time axis)
constexpr fw::DISPID kGridStepX = 67;        // float: X units between two X grid lines
constexpr fw::DISPID kShownWidth = 83;       // float: X width of the shown range, less one sample distance
constexpr fw::DISPID kShownLeft = 84;        // float: X position of the shown range's left edge
constexpr fw::DISPID kDisplayMode = 202;     // int: kModeHistorical..kModeBode
constexpr fw::DISPID kChannelCount = 32;     // int: channels in all
constexpr fw::DISPID kAnalogCount = 33;      // int
constexpr fw::DISPID kDigitalCount = 35;     // int
constexpr fw::DISPID kDigitalPresent = 41;   // bool

constexpr int kModeHistorical = 0, kModeRealTime = 1, kModeFrequency = 2, kModeBode = 3;

// ---- Analogue channels 1..5
constexpr std::array<fw::DISPID, 5> kIsAnalog = {36, 37, 38, 39, 470};      // bool
constexpr std::array<fw::DISPID, 5> kDataSlot = {43, 44, 45, 46, 471};      // int: the channel's number or 0
constexpr std::array<fw::DISPID, 5> kSamples = {265, 266, 267, 268, 516};   // address of the samples
constexpr std::array<fw::DISPID, 5> kSampleType = {204, 205, 206, 207, 518};  // int: kType...
constexpr std::array<fw::DISPID, 5> kScaleText = {198, 199, 200, 201, 494};   // string "num/den:decimals" or "0"
constexpr std::array<fw::DISPID, 5> kDiv = {418, 419, 420, 421, 515};         // int
// The two ends of a channel's range, in either order (raw units of its samples).
constexpr std::array<fw::DISPID, 5> kRangeA = {142, 144, 143, 145, 146};  // float
constexpr std::array<fw::DISPID, 5> kRangeB = {150, 151, 152, 153, 154};  // float
constexpr int kTypeInt16 = 0, kTypeUInt16 = 3, kTypeDouble = 7;

// ---- Rows 1..10 (analogue channels first, then the digital lines)
constexpr std::array<fw::DISPID, 10> kLineColor = {119, 121, 120, 122, 290, 123, 124, 125, 482, 483};
constexpr std::array<fw::DISPID, 10> kLineKind = {104, 105, 106, 107, 108, 109, 110, 111, 478, 479};
constexpr std::array<fw::DISPID, 10> kLineThickness = {289, 112, 113, 114, 115, 116, 117, 118, 480, 481};
constexpr std::array<fw::DISPID, 10> kUnitIndex = {86, 87, 88, 89, 90, 91, 92, 93, 474, 475};  // 1-based, 0 none
constexpr std::array<fw::DISPID, 10> kPosition = {71, 72, 73, 74, 75, 76, 77, 78, 472, 473};   // int
constexpr std::array<fw::DISPID, 10> kDrawn = {134, 135, 136, 137, 138, 139, 140, 141, 486, 487};  // bool
constexpr std::array<fw::DISPID, 10> kAmplitude = {310, 311, 312, 313, 314, 315, 316, 317, 499, 500};  // int

// ---- Digital lines 1..8: one byte (0 or 1) per sample
constexpr std::array<fw::DISPID, 8> kDigitalRow = {55, 56, 57, 58, 59, 60, 61, 62};  // int: display row, 0 none
constexpr std::array<fw::DISPID, 8> kDigitalData = {269, 270, 271, 272, 273, 274, 275, 276};      // address
constexpr std::array<fw::DISPID, 8> kDigitalGlitch = {277, 278, 279, 280, 281, 282, 283, 284};    // address

// ---- Counts and gaps
constexpr fw::DISPID kBankFlags = 285;          // address: one 16-bit gap flag per sample
constexpr fw::DISPID kRefBankFlags = 428;       // address: the same for the reference
constexpr fw::DISPID kHistoricalCount = 286;    // address of a 32-bit sample count (mode 0)
constexpr fw::DISPID kRealTimeCount = 287;      // address of a 32-bit sample count (mode 1)
constexpr fw::DISPID kPointCount = 430;         // address of a 32-bit point count (modes 2, 3)
constexpr fw::DISPID kRunningCount = 208;       // int: the samples of a running trace the caller has seen

// ---- Text, grid and cursors
constexpr fw::DISPID kFontName = 299, kFontSize = 300, kTextColor = 301;  // string, int (tenths of a point), colour
constexpr fw::DISPID kOuterColor = 309;         // colour of the areas around the plot
constexpr fw::DISPID kGridKindX = 64, kGridThicknessX = 65, kGridColorX = 66;
constexpr fw::DISPID kGridKindY = 440, kGridThicknessY = 438, kGridColorY = 439;
constexpr fw::DISPID kGridSwitchX = 308;        // int: 0 no X grid
constexpr fw::DISPID kCurrentDrawn = 427;       // bool: the current trace is drawn
constexpr fw::DISPID kPrintCopy = 445;          // bool: set first on a print copy
constexpr fw::DISPID kVCursorShownA = 247, kVCursorColorA = 248, kVCursorKindA = 443, kVCursorThicknessA = 441;
constexpr fw::DISPID kVCursorShownB = 322, kVCursorColorB = 341, kVCursorKindB = 444, kVCursorThicknessB = 442;
constexpr fw::DISPID kVCursorXA = 249, kVCursorXB = 323;  // float: X units (modes 2, 3: the point index)
constexpr fw::DISPID kHCursorShownA = 342, kHCursorColorA = 344, kHCursorShownB = 343, kHCursorColorB = 345;
constexpr fw::DISPID kHCursorPosA = 346, kHCursorPosB = 347;  // int 0 (top) .. 500 (bottom)
constexpr int kHCursorMax = 500;
constexpr fw::DISPID kTriggerPosition = 232;    // int: sample index, -1 none
constexpr fw::DISPID kTriggerChannel = 235;     // int: row, 0 none

// ---- Values the control computes
constexpr std::array<fw::DISPID, 5> kValueAtHCursorA = {348, 349, 350, 351, 505};  // float, physical
constexpr std::array<fw::DISPID, 5> kValueAtHCursorB = {352, 353, 354, 355, 506};
constexpr std::array<fw::DISPID, 5> kCursorTimeA = {250, 251, 252, 253, 254};      // int
constexpr std::array<fw::DISPID, 5> kCursorTimeB = {324, 326, 328, 330, 332};
constexpr std::array<fw::DISPID, 10> kRawAtCursorA = {258, 259, 260, 261, 292, 262, 263, 407, 497, 498};  // int
constexpr std::array<fw::DISPID, 10> kRawAtCursorB = {325, 327, 329, 331, 333, 335, 337, 339, 502, 504};
// The reference's cursor times of channels 1..5 (the fourth also serves the digital lines).
constexpr std::array<fw::DISPID, 5> kRefCursorTimeA = {360, 362, 364, 366, 368};  // int
constexpr std::array<fw::DISPID, 5> kRefCursorTimeB = {377, 379, 381, 383, 385};

// ---- The frequency axis (modes 2, 3)
constexpr fw::DISPID kFrequencyStep = 429;      // float: Hz between two points
constexpr fw::DISPID kLogBase = 431;            // float: 10
constexpr fw::DISPID kDecadesShown = 432;       // float: decades one screen shows
constexpr fw::DISPID kAxisStart = 433;          // float: written: the axis' first frequency; read: the window's left end
constexpr fw::DISPID kCursorFrequency = 434;    // float: the cursor's frequency
constexpr fw::DISPID kWindowRight = 435;        // float, read: the window's right end
constexpr fw::DISPID kValueAtCursor1 = 436, kValueAtCursor2 = 437;  // double

// ---- The plot's geometry and the label area left of it
constexpr fw::DISPID kPlotLeft = 464;           // int: the plot's left edge in the control's pixels
constexpr fw::DISPID kLabelDragging = 465;      // bool: the user drags the label area's edge
constexpr fw::DISPID kLabelScrollPos = 466;     // int, pixels
constexpr fw::DISPID kLabelScrollPage = 467;    // int
constexpr fw::DISPID kLabelScrollMax = 468;     // int
constexpr fw::DISPID kLabelScrollMin = 469;     // int

// ---- Reference traces: 16 slots; each id holds the address of 16 pointers (one per slot)
constexpr int kRefSlots = 16;
constexpr fw::DISPID kRefShownCount = 356;      // int: slots 0..count-1 may be shown
constexpr fw::DISPID kRefShowFlags = 357;       // address: -> 32-bit flag per slot
constexpr fw::DISPID kRefColors = 358;          // address: -> eight colours per slot
constexpr fw::DISPID kRefUnused = 359;          // int
constexpr fw::DISPID kRefOffsets = 394;         // address: -> 32-bit X offset in samples per slot
constexpr fw::DISPID kRefCounts = 417;          // address: -> 16-bit point count per slot
constexpr std::array<fw::DISPID, 5> kRefSamples = {395, 396, 397, 398, 517};
constexpr std::array<fw::DISPID, 10> kRefDigitalData = {399, 400, 401, 402, 403, 404, 405, 406, 520, 521};
constexpr std::array<fw::DISPID, 10> kRefDigitalGlitch = {408, 409, 410, 411, 412, 413, 414, 415, 522, 523};

// ---- Fixed settings: ids the views write one constant to at their set-up.
// The control keeps them as appearance state of its own and draws nothing
// differently for them, so they are named by the set-up that writes them
// (the same id may stand in more than one set).
constexpr fw::DISPID kXUnit = 85;              // int: 1 on the time axis (ms), 5 on the frequency axis
constexpr fw::DISPID kSubMode = 203;           // int: 0
constexpr fw::DISPID kRestartMark = 416;       // int: 0 at set-up and at every restart
constexpr fw::DISPID kChannelsSetUp = 10;      // bool: TRUE by a channel set-up, FALSE by a trace view's colour set-up
constexpr fw::DISPID kFrameStyle = 29;         // int: 1
constexpr fw::DISPID kRealTimeStyle = 30;      // bool: TRUE in the real-time view, FALSE in the historical one
constexpr std::array<fw::DISPID, 2> kRealTimeSetUp = {231, 31};  // int: 10 by the real-time view's channel set-up
constexpr fw::DISPID kTriggerMarkStyle = 234;  // int: 1
// int: 2 when a tenth of the shown X width spans 10 samples or more, else 1 (real time: always 2).
constexpr fw::DISPID kXLabelStep = 318;
constexpr std::array<fw::DISPID, 2> kScaleStyle = {80, 81};  // int: 1 in every view
// bool: what a trace view's channel set-up writes TRUE and FALSE.
constexpr std::array<fw::DISPID, 3> kChannelSetUpOn = {42, 69, 70};
constexpr std::array<fw::DISPID, 3> kChannelSetUpOff = {34, 40, 165};
constexpr std::array<fw::DISPID, 8> kDigitalStyle = {47, 48, 49, 50, 51, 52, 53, 54};  // int: 0 by the channel set-up
// bool: what a trace view's colour set-up writes TRUE and FALSE.
constexpr std::array<fw::DISPID, 1> kColourSetUpOn = {320};
constexpr std::array<fw::DISPID, 2> kColourSetUpOff = {246, 319};
// bool: what a frequency-axis view's set-up writes TRUE and FALSE.
constexpr std::array<fw::DISPID, 3> kFrequencySetUpOn = {63, 69, 70};
constexpr std::array<fw::DISPID, 2> kFrequencySetUpOff = {40, 246};

// ---- Methods (each returns a 32-bit integer)
constexpr fw::DISPID kRefresh = 450;            // (int) modes 0, 1
constexpr fw::DISPID kDrawNew = 451;            // () the samples that arrived since the last drawing
constexpr fw::DISPID kResetDisplay = 453;       // (int)
constexpr fw::DISPID kScrollBy = 454;           // (steps, 1) -> kScrollEnd at either end
constexpr fw::DISPID kPlaceHCursorA = 456, kPlaceHCursorB = 457;  // (position or -1, 0)
constexpr fw::DISPID kFitChannels = 459;        // () modes 0, 1
constexpr fw::DISPID kRefreshFrequency = 461;   // (int) modes 2, 3
constexpr fw::DISPID kFitY = 462;               // () modes 2, 3
constexpr fw::DISPID kScrollFrequency = 463;    // (window position, 1)
constexpr fw::DISPID kSetUnitLabels = 530;      // (string-array object)
constexpr std::int32_t kScrollEnd = 2;

// ---- Events: the stock mouse events of mouse_events.h
using namespace ocx::mouse;

}  // namespace ocx::graph
