#pragma once
// The grid control's interface by number: the names it is registered under,
// the dispatch ids of its properties, methods and events, and the codes of
// its property values. Callers (the grid wrappers) and the control use these
// names; every number is written here once.
#include <cstdint>

#include "platform/fw/types.h"
#include "platform/ocx/mouse_events.h"

namespace ocx::grid {

// The names a template or a program creates the control by.
constexpr const char* kClassName = "Grid";
constexpr const char* kClassId = "{6262D3A0-531B-11CF-91F6-C2863C385E30}";

// ---- Properties and methods (argument types: long = 32 bits, short = 16 bits)
constexpr fw::DISPID kText = 0;              // string, of the current cell
constexpr fw::DISPID kRows = 4;              // long
constexpr fw::DISPID kCols = 5;              // long
constexpr fw::DISPID kFixedRows = 6;         // long
constexpr fw::DISPID kFixedCols = 7;         // long
constexpr fw::DISPID kTopRow = 8;            // long, the first scrolled row shown
constexpr fw::DISPID kLeftCol = 9;           // long
constexpr fw::DISPID kRow = 10;              // long, the current cell
constexpr fw::DISPID kCol = 11;              // long
constexpr fw::DISPID kRowSel = 12;           // long, the selection's other corner
constexpr fw::DISPID kColSel = 13;           // long
constexpr fw::DISPID kBackColorSel = 16;     // colour
constexpr fw::DISPID kForeColorSel = 17;     // colour
constexpr fw::DISPID kBackColorBkg = 18;     // colour of the area beyond the cells
constexpr fw::DISPID kFocusRect = 23;        // long: kFocusNone, kFocusLight, kFocusHeavy
constexpr fw::DISPID kRedraw = 25;           // BOOL
constexpr fw::DISPID kCellLeft = 29;         // long twips, in the client area, get only
constexpr fw::DISPID kCellTop = 30;          // long twips, get only
constexpr fw::DISPID kCellWidth = 31;        // long twips, get only
constexpr fw::DISPID kCellHeight = 32;       // long twips, get only
constexpr fw::DISPID kRowHeightMin = 33;     // long twips
constexpr fw::DISPID kGridColor = 36;        // colour of the lines between scrolled cells
constexpr fw::DISPID kGridColorFixed = 37;   // colour of the lines of fixed cells
constexpr fw::DISPID kCellBackColor = 38;    // colour, 0: the grid's
constexpr fw::DISPID kCellForeColor = 39;    // colour, 0: the grid's
constexpr fw::DISPID kCellAlignment = 40;    // short: kAlign...
constexpr fw::DISPID kCellPicture = 42;      // picture object, put by reference
constexpr fw::DISPID kCellPictureAlignment = 43;  // short: kAlign... and kPictureStretch, kPictureTile
constexpr fw::DISPID kSelectionMode = 47;    // long: kSelectFree, kSelectByRow, kSelectByColumn
constexpr fw::DISPID kMergeCells = 48;       // long: kMergeNever, kMergeFree, ...
constexpr fw::DISPID kColAlignment = 56;     // (long col) short
constexpr fw::DISPID kColWidth = 57;         // (long col) long twips
constexpr fw::DISPID kRowHeight = 58;        // (long row) long twips
constexpr fw::DISPID kMergeRow = 59;         // (long row) BOOL
constexpr fw::DISPID kRowData = 63;          // (long row) long
constexpr fw::DISPID kTextMatrix = 65;       // (long row, long col) string
constexpr fw::DISPID kClear = 68;            // method: texts, pictures and cell formats
constexpr fw::DISPID kCellFontBold = 79;     // BOOL
constexpr fw::DISPID kBackColor = -501;      // colour
constexpr fw::DISPID kForeColor = -513;      // colour

// ---- Events
constexpr fw::DISPID kClickEvent = -600;        // ()
constexpr fw::DISPID kKeyDownEvent = -602;      // (short& key, short shift): a handler may zero the key
constexpr fw::DISPID kKeyUpEvent = -604;        // (short& key, short shift)
// The mouse events (kMouseDownEvent, kMouseMoveEvent, kMouseUpEvent) with their
// button and shift codes: mouse_events.h.
using namespace ocx::mouse;
constexpr fw::DISPID kSelChangeEvent = 69;      // () the selection changed
constexpr fw::DISPID kRowColChangeEvent = 70;   // () the current cell moved
constexpr fw::DISPID kLeaveCellEvent = 72;      // () the current cell is about to move
constexpr fw::DISPID kScrollEvent = 73;         // () TopRow or LeftCol changed

// ---- Values
constexpr short kAlignLeftTop = 0, kAlignLeftCenter = 1, kAlignLeftBottom = 2, kAlignCenterTop = 3,
                kAlignCenterCenter = 4, kAlignCenterBottom = 5, kAlignRightTop = 6, kAlignRightCenter = 7,
                kAlignRightBottom = 8, kAlignGeneral = 9;  // general: numbers right, other texts left
constexpr short kPictureStretch = 9, kPictureTile = 10;
constexpr int kFocusNone = 0, kFocusLight = 1, kFocusHeavy = 2;
constexpr int kSelectFree = 0, kSelectByRow = 1, kSelectByColumn = 2;
constexpr int kMergeNever = 0, kMergeFree = 1, kMergeRestrictRows = 2, kMergeRestrictColumns = 3,
              kMergeRestrictAll = 4;

// A value the property cannot take (an index outside the grid is fw::DISP_E_BADINDEX).
constexpr std::int32_t kErrorInvalidValue = static_cast<std::int32_t>(0x800A017C);

}  // namespace ocx::grid
