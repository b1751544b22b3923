#pragma once
// The 16-bit result of every link, command and data service.
//
// OncStatus is unsigned; the negative values are compared as signed 16-bit
// numbers (OncSigned), so callers may write `OncSigned(s) == -18`.
#include <cstdint>

using OncStatus = std::uint16_t;

constexpr OncStatus OncNeg(int value) { return static_cast<OncStatus>(value); }
constexpr std::int16_t OncSigned(OncStatus status) { return static_cast<std::int16_t>(status); }

// Success.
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
// Refused end code; used inside the transaction, returned to callers as 6.
constexpr OncStatus kOncRefused = 106;
// A file identifier, argument, index or kind is not valid.
constexpr OncStatus kOncInvalid = OncNeg(-1);
// A file cannot be opened or created.
constexpr OncStatus kOncFileError = OncNeg(-3);
// Not a file of the expected kind.
constexpr OncStatus kOncWrongKind = OncNeg(-5);
// Source and target of a file copy are the same path.
constexpr OncStatus kOncSamePath = OncNeg(-8);
// Station number not valid; a BCD width whose integer part exceeds 10 digits.
constexpr OncStatus kOncBadStation = OncNeg(-15);
// Station number already used by another row of the connection file.
constexpr OncStatus kOncStationUsed = OncNeg(-17);
// The communication lock is held by another request.
constexpr OncStatus kOncLockBusy = OncNeg(-18);
// The station row is unused (station 999).
constexpr OncStatus kOncRowUnused = OncNeg(-19);
// The connected amplifier's model is refused.
constexpr OncStatus kOncModelRefused = OncNeg(-22);
// A BCD value's decimal places exceed its width, or a digit is above 9.
constexpr OncStatus kOncBadBcd = OncNeg(-26);
// STR1 error bits: bit 6, bit 5, bit 3, bit 7 without and with bit 2.
constexpr OncStatus kOncStr1Bit6 = OncNeg(-27);
constexpr OncStatus kOncStr1Bit5 = OncNeg(-28);
constexpr OncStatus kOncStr1Bit3 = OncNeg(-29);
constexpr OncStatus kOncStr1Bit7 = OncNeg(-33);
constexpr OncStatus kOncStr1Bit7Bit2 = OncNeg(-35);
// Cancelled by the user.
constexpr OncStatus kOncCancelled = OncNeg(-31);
// Route mismatch: the answer's route byte is zero where the request's is not, or the reverse.
constexpr OncStatus kOncRouteMismatch = OncNeg(-46);
// The USB driver is older than "2, 0, 0, 1".
constexpr OncStatus kOncUsbDriverOld = OncNeg(-47);
// End code 0xA0 on a link with a unit number.
constexpr OncStatus kOncUnitRefused = OncNeg(-70);
// A file of a copy cannot be opened.
constexpr OncStatus kOncCopyOpenFailed = 253;
