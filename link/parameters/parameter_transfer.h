#pragma once
// Parameter sets to and from the amplifier.
//
// The two flows take the same arguments in both directions and decide by what
// they are given: with a station they talk to the amplifier, else with a path
// they read or write a parameter file (link/parameters/parameter_file.h), and a read with
// neither builds the initial data of the definition table. Before a parameter
// moves, the amplifier must answer the system condition as one of the served
// series (-22 otherwise) and, for a write, be of the model kind (-56..-59) and
// motor type (-63, -64, -72, -73, -65) the set was made for.
//
// On the wire (every value a 6-byte BCD value, link/core/bcd.h):
//   read    blocks of up to 4 consecutive parameters (21 on a direct USB link
//           with the large-block flag), never across a group of 99: first the
//           values (Onc_Para_Rd2), then the attributes and limits
//           (Onc_ParaTbl_Rd2; numbers 496-693 keep the definition table's)
//   write   blocks of up to 2 (Onc_Para_Wt2); a block the amplifier refuses is
//           sent again one parameter at a time, so each refused parameter gets
//           its own code in Error and the accepted ones lose their Edited flag.
//           In a set of kind 0 the write prohibition (parameter 173, PA2 74)
//           goes alone: first when it permits writing, so that the rest can be
//           written, last when it prohibits it, so that it does not refuse the
//           rest of its own set (and only when everything else was written).
//
// Station argument: the decimal text of a row of the connection file, not a
// station number (station 999, an unused row, gives -19). On a USB medium the
// read addresses the directly connected amplifier and needs no row.
//
// How many parameters: the read takes last - first (counted from parameter 1:
// first 1 and last 99 read 1 to 98), else the set's ProgressTotal; the write
// takes ProgressTotal. When that is 0 too, 693 when [Motiq] Scp of
// "Motiq.INI" is not 0, else 396 (the groups the editor shows); never more
// than 693.
//
// Progress and cancel: the flows run on the progress dialog's worker and keep
// ProgressTotal and ProgressDone of the set up to date; -31 in CancelRequest
// stops them after the block on the line (-31). ProgressDone stays below the
// total until the flow has finished with the set: it then becomes the total
// (1 and 1 when there was none) on success, -1 on failure, so that the dialog
// always ends.
//
// Failure: a read that fails or is cancelled leaves the set as it was (only the
// progress cells move). A write leaves every parameter the amplifier took with
// Edited 0 and Error 0; every parameter it refused, or that was on the line
// when the link failed, keeps Edited and carries the code in Error
// (srvPrd_NewPara_FirstError finds the first one).
#include <cstdint>

#include "link/parameters/parameter_set.h"

constexpr int kPrdParaWriteProhibit = 173;  // PA2 74 "ﾊﾟﾗﾒｰﾀ書換禁止"

// The read flow: amplifier (station given), else file (path given), else the
// initial data of `kind`. editedOnly: the records' Edited flags stay and only
// edited records are read from the amplifier. largeBlock: larger read blocks
// on a direct USB link.
std::int16_t srvPrd_NewPara_ComRd(const char* path, const char* station, int kind, SPrdNewPara_Data* set,
                                  int first, int last, std::uint8_t editedOnly, int largeBlock);

// The write flow: amplifier (station given), else file (the path, or the set's
// FilePath). all: every parameter, else only the edited ones (-69 when none
// is). The third argument is not used.
std::int16_t srvPrd_NewPara_ComWt(const char* path, const char* station, int unused, int all,
                                  SPrdNewPara_Data* set);

// The amplifier halves of the flows, over a link that is already open.
std::int16_t srvPrd_NewPara_Amp_Rd(const char* station, SPrdNewPara_Data* set, int first, int last,
                                   std::uint8_t editedOnly, std::uint8_t largeBlock);
std::int16_t srvPrd_NewPara_Amp_Wt(const char* station, int all, SPrdNewPara_Data* set);

// Initial data for a given model kind instead of the setup file's (the
// positioning services learn parameter decimals from it): the read flow with
// neither path nor station, over the table of that model kind, the setup
// file's motor type (0 when outside 0..3), decimal points and motor limits applied.
std::int16_t srvPrd_NewPara_Create(int modelKind, int kind, SPrdNewPara_Data* set);

// Number (1..693) of the first parameter whose Error is not 0; 0 when none is.
int srvPrd_NewPara_FirstError(const SPrdNewPara_Data* set);

// The parameters a transfer without a count covers: 693 with [Motiq] Scp, else 396.
int PrdPara_DefaultCount();
