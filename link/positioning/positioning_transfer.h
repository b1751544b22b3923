#pragma once
// Positioning data between the editor and the amplifier.
//
// The whole-flow services take (path, station text, record): with a station
// they talk to the amplifier, without one they use the files of
// link/positioning/positioning_file.h (a file, or the installed initial data
// without a path).
// Before any point moves they check with three online commands that the
// connected amplifier holds this layout and that its decimal-point settings
// (the parameters classed "SS" and "S2") are known, and for a write that they
// match the record. Points travel two per request in the amplifier's BCD point
// image; a write that the amplifier answers with an error is repeated point by
// point so that every point ends with its own error code.
//
// Progress: the record's ProgressTotal and ProgressDone are written as the
// flow goes, and a CancelRequest of -31 stops it after the request in flight
// (the progress dialog polls and sets them from another thread).
//
// Statuses besides those of the link, the commands, the STR1 check and the BCD
// conversions: 1 the decimal-point parameters cannot be found in the
// definition tables; -10 (first layout) / -67 (second) the amplifier's model
// kind differs from the record's on a write; -15 a point to be sent is out of
// range; -18 port interlock busy; -19 the current station row has no
// amplifier; -21 the amplifier's decimal-point settings differ from the
// record's; -22 the amplifier is not of the served series; -31 cancelled;
// -63, -64, -72, -73, -65 (first layout) the amplifier's interface type (0,
// 1, 2, 3, other) differs from the record's AmpCode13; -66 / -67 the amplifier
// does not hold this layout; -69 a write with nothing to send.
//
// Each point keeps Edit nonzero until a write has confirmed it, so a failed
// or cancelled write can be repeated and sends only what is still pending.
#include <cstddef>
#include <cstdint>

#include "link/core/status.h"
#include "link/positioning/positioning_data.h"

// Size of one point image of the first and of the second layout.
constexpr std::size_t kPrdPldImageSize = 16;
constexpr std::size_t kPrdPldTqImageSize = 24;
// Status byte of a point image.
constexpr std::uint8_t kPrdPldImageNotSet = 0x80;

// ---- Whole flows --------------------------------------------------------------------

// Reads the record from the amplifier (station given: the flow passes "0", the
// direct row, to the point read on a USB medium), else from the file or the
// initial data. A read that fails or is cancelled gives the record back as it
// was (all but its progress cells), so no half-read set passes for the
// amplifier's.
OncStatus srvPrd_ItiDat_ComRd(const char* path, const char* station, SPrdPld_Data& rec);
OncStatus srvPrd_ItiTqDat_ComRd(const char* path, const char* station, SPrdPldTq_Data& rec);
// Writes the record to the amplifier, every point (sendAll 1) or those with
// Edit nonzero, else to the file (or to its FilePath without a path).
OncStatus srvPrd_ItiDat_ComWt(const char* path, const char* station, int sendAll, SPrdPld_Data& rec);
OncStatus srvPrd_ItiTqDat_ComWt(const char* path, const char* station, int sendAll, SPrdPldTq_Data& rec);

// ---- The point transfers proper (on an open link, after the checks) -----------------

// Reads every point, two per request; the station comes from the connection
// file's row numbered by the station text. On success AmpName is the date and
// time of the read and Station the station ("000" through a bus unit).
OncStatus srvPrd_ItiDat_AmpRd(const char* station, SPrdPld_Data& rec);
OncStatus srvPrd_ItiTqDat_AmpRd(const char* station, SPrdPldTq_Data& rec);
// Writes the points (all with sendAll, else those with Edit nonzero) in blocks
// of one or two consecutive points, to the current row's station. A point
// whose image cannot be made is not sent: it keeps its Edit and gets the
// conversion's status in Error. Returns the first failure of any block (the
// points of every failed block carry their own codes in Error), else 0.
OncStatus srvPrd_ItiDat_AmpWt(const char* station, int sendAll, SPrdPld_Data& rec);
OncStatus srvPrd_ItiTqDat_AmpWt(const char* station, int sendAll, SPrdPldTq_Data& rec);

// The amplifier's decimal-point settings only (for the property dialog):
// stop-position decimals 0..5 and stop-timer decimals 0..1, set only when
// both reads succeed.
OncStatus srvPrd_ItiAtt_AmpRd(const char* station, std::uint16_t& posDecimals, std::uint16_t& timerDecimals);

// ---- Pieces shared with the editors and the tests -----------------------------------

// The range check that a point passes before it is sent: 0, or -15 for a
// value outside its range (NaN included). Ranges, inclusive: CmdMethod 0..1,
// StepMode 0..3, StopPos +-2,000,000,000 / 10^StopPosDecimals, Speed
// +-7999.99, StopTimer 0..655.35 (0..65.535 with one extra decimal), MCode
// -128..255 (one byte in the amplifier), MEnable and MOutTiming 0..1, and in
// the second layout AccelTime and DecelTime 0..99999.9.
std::int16_t PrdPld_Range_Chk(const SPrdPld_Data& rec, const SPrdPldPoint_Data& point);
std::int16_t PrdPldTq_Range_Chk(const SPrdPldTq_Data& rec, const SPrdPldTqPoint_Data& point);

// A point as its amplifier image (16 / 24 bytes) with the record's decimals:
// 0, or the status of the first conversion that failed (the image is then
// incomplete and must not be sent).
std::int16_t PrdPld_Image_Make(const SPrdPld_Data& rec, const SPrdPldPoint_Data& point, std::uint8_t* image);
std::int16_t PrdPldTq_Image_Make(const SPrdPldTq_Data& rec, const SPrdPldTqPoint_Data& point, std::uint8_t* image);
// An amplifier image into point n's values (No := n, Edit := 0): a point the
// amplifier reports as not set gets the defaults and Error -25; a value whose
// conversion fails is 0 with the conversion's status in Error.
void PrdPld_Image_Take(const SPrdPld_Data& rec, const std::uint8_t* image, int n, SPrdPldPoint_Data& point);
void PrdPldTq_Image_Take(const SPrdPldTq_Data& rec, const std::uint8_t* image, int n, SPrdPldTqPoint_Data& point);
