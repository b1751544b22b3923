#pragma once
// The status codes of the link, the command functions and the data services:
// one catalogue, one type.
//
// OncStatus is the 16-bit result every service hands back. It is unsigned;
// the negative codes are compared as signed 16-bit numbers (OncSigned), so
// callers may write `OncSigned(s) == -18`. Inside the link every status is an
// OncStatus and every code is named here. A service exported with a signed
// 16-bit result converts once, where it returns (OncSigned); a code stored in
// a record's signed cell (a parameter's or a point's Error, the cancel
// request) is stored as OncSigned(code).
#include <cstdint>

using OncStatus = std::uint16_t;

constexpr OncStatus OncNeg(int value) { return static_cast<OncStatus>(value); }
constexpr std::int16_t OncSigned(OncStatus status) { return static_cast<std::int16_t>(status); }
// The status of a service exported with a signed 16-bit result.
constexpr OncStatus OncOf(std::int16_t value) { return static_cast<OncStatus>(value); }

// ---- Success and the link ---------------------------------------------------------

constexpr OncStatus kOncSuccess = 0;
// The request could not be started: command mutex not obtained, an argument
// out of range, or the library or the serial port refused the connection.
constexpr OncStatus kOncNotStarted = 1;
// No answer: the library reported 107 on the last try.
constexpr OncStatus kOncNoAnswer = 2;
// Communication error: any other library failure, a refused end code after the
// last try, a failed busy re-ask, or an answer whose length does not fit.
constexpr OncStatus kOncCommError = 6;
// The answer does not echo the request.
constexpr OncStatus kOncEchoMismatch = 12;
// The own serial port's exchange: an answer whose last two bytes are not its
// CRC (nothing received is kOncNoAnswer).
constexpr OncStatus kOncBadCrc = 1;
// Refused end code; used inside the transaction, returned to callers as 6.
constexpr OncStatus kOncRefused = 106;
// The communication lock, or the port interlock, is held by another request.
constexpr OncStatus kOncLockBusy = OncNeg(-18);
// Route mismatch: the answer's route byte is zero where the request's is not, or the reverse.
constexpr OncStatus kOncRouteMismatch = OncNeg(-46);
// The USB driver is older than "2, 0, 0, 1".
constexpr OncStatus kOncUsbDriverOld = OncNeg(-47);
// End code 0xA0 on a link with a unit number.
constexpr OncStatus kOncUnitRefused = OncNeg(-70);

// ---- The answer's STR1 error bits ----------------------------------------------------

// Bit 6, bit 5, bit 3, bit 7 without and with bit 2.
constexpr OncStatus kOncStr1Bit6 = OncNeg(-27);
constexpr OncStatus kOncStr1Bit5 = OncNeg(-28);
constexpr OncStatus kOncStr1Bit3 = OncNeg(-29);
constexpr OncStatus kOncStr1Bit7 = OncNeg(-33);
constexpr OncStatus kOncStr1Bit7Bit2 = OncNeg(-35);

// ---- Arguments, files and values -------------------------------------------------------

// A file identifier, argument, index, row or kind is not valid; no definition table.
constexpr OncStatus kOncInvalid = OncNeg(-1);
// A write to a file failed.
constexpr OncStatus kOncWriteFailed = OncNeg(-2);
// A file cannot be opened or created.
constexpr OncStatus kOncFileError = OncNeg(-3);
// Not a file of the expected kind, or a damaged one.
constexpr OncStatus kOncWrongKind = OncNeg(-5);
// No parameter at that number.
constexpr OncStatus kOncNoParameter = OncNeg(-6);
// No path to write to.
constexpr OncStatus kOncNoPath = OncNeg(-7);
// Source and target of a file copy are the same path.
constexpr OncStatus kOncSamePath = OncNeg(-8);
// A value, a point or a station number outside its range; a BCD width whose
// integer part exceeds 10 digits, or a value that does not fit it.
constexpr OncStatus kOncOutOfRange = OncNeg(-15);
// Station number already used by another row of the connection file.
constexpr OncStatus kOncStationUsed = OncNeg(-17);
// The station row is unused (station 999).
constexpr OncStatus kOncRowUnused = OncNeg(-19);
// A file cannot be created.
constexpr OncStatus kOncCreateFailed = OncNeg(-24);
// The amplifier reports the value or the point as not set.
constexpr OncStatus kOncNotSet = OncNeg(-25);
// A BCD value's decimal places exceed its width, or a digit is above 9.
constexpr OncStatus kOncBadBcd = OncNeg(-26);
// Cancelled by the user.
constexpr OncStatus kOncCancelled = OncNeg(-31);
// A file of a copy cannot be opened.
constexpr OncStatus kOncCopyOpenFailed = 253;
// An identity line of a record without a station number.
constexpr OncStatus kOncNoStationNumber = 237;
// An identity-line kind that names none.
constexpr OncStatus kOncUnknownItem = 255;

// ---- The connected amplifier ---------------------------------------------------------

// The connected amplifier's model is not of the served series.
constexpr OncStatus kOncModelRefused = OncNeg(-22);
// The amplifier's interface kind has no object dictionary (system condition byte 13 is not 2).
constexpr OncStatus kOncNoObjectInterface = OncNeg(-74);
// A parameter set's write: the amplifier's model kind is VEL, ROR, LIN or
// another while the set was made for another kind.
constexpr OncStatus kOncModelIsVel = OncNeg(-56);
constexpr OncStatus kOncModelIsRor = OncNeg(-57);
constexpr OncStatus kOncModelIsLin = OncNeg(-58);
constexpr OncStatus kOncModelIsOther = OncNeg(-59);
// A write: the amplifier's motor (interface) type is 0, 1, 2, 3 or another
// while the data was made for another type.
constexpr OncStatus kOncMotorIs0 = OncNeg(-63);
constexpr OncStatus kOncMotorIs1 = OncNeg(-64);
constexpr OncStatus kOncMotorIs2 = OncNeg(-72);
constexpr OncStatus kOncMotorIs3 = OncNeg(-73);
constexpr OncStatus kOncMotorIsOther = OncNeg(-65);

// ---- Positioning data --------------------------------------------------------------

// The decimal-point parameters cannot be found in the definition tables.
constexpr OncStatus kOncNoDecimalParams = 1;
// A write of the first layout: the amplifier's model kind differs from the record's.
constexpr OncStatus kOncKindDiffers = OncNeg(-10);
// A write: the amplifier's decimal-point settings differ from the record's.
constexpr OncStatus kOncDecimalsDiffer = OncNeg(-21);
// The amplifier does not hold the first layout.
constexpr OncStatus kOncNotFirstLayout = OncNeg(-66);
// The amplifier does not hold the second layout, or its kind differs from the record's.
constexpr OncStatus kOncNotSecondLayout = OncNeg(-67);

// ---- Transfers -------------------------------------------------------------------------

// A write with nothing to send.
constexpr OncStatus kOncNothingToSend = OncNeg(-69);

// ---- The online command manager and the test-run modes -------------------------

// Also theirs: kOncInvalid (-1) for a link that failed to open in the
// online-state reads and for a test-run mode whose control mode the amplifier
// lacks; kOncStr1Bit7Bit2 (-35) for a refused easy mode.

// The online state is unknown: the status read failed.
constexpr OncStatus kOncStateUnknown = OncNeg(-2);
// The operation needs the amplifier offline, and it is not (or its state is unknown).
constexpr OncStatus kOncNotOffline = OncNeg(-34);
// A mode that needs the sequence check found the first sequence-mode byte non-zero.
constexpr OncStatus kOncSequenceBusy = OncNeg(-37);
// Servo on did not take effect.
constexpr OncStatus kOncServoOnFailed = OncNeg(-38);
// The connected amplifier does not offer the function or test-run mode.
constexpr OncStatus kOncNotAvailable = OncNeg(-40);
// A mode that needs offline found the amplifier offline under another owner.
constexpr OncStatus kOncOfflineElsewhere = OncNeg(-41);
// An online switch done, but the amplifier still reports offline; an offline
// switch done, but it still reports online.
constexpr OncStatus kOncStillOffline = OncNeg(-61);
constexpr OncStatus kOncStillOnline = OncNeg(-62);
// Positioning start on an amplifier of kind 1, or its system condition unreadable.
constexpr OncStatus kOncNoPositioningStart = OncNeg(-71);

// ---- The test-run dialogs --------------------------------------------------------

// A homing that ended without its completion.
constexpr OncStatus kOncHomingNotDone = 14;
// The text that follows a failed return to mode 0 when a test-run dialog
// closes: whether to close anyway.
constexpr OncStatus kOncCloseAnyway = OncNeg(-20);
