#pragma once
// Requests whose bytes the caller chooses (the online command manager and the
// test-run windows build about twenty kinds this way), and the check of an
// answer's STR1 error bits. The bytes have their names in
// platform/qli/qli_requests.h and the answers' layouts in
// platform/qli/qli_records.h, which come with this header: the emulator
// answers by the same names.
#include <cstdint>

#include "link/core/status.h"
#include "platform/qli/qli_records.h"
#include "platform/qli/qli_requests.h"

// One request with the given command, mode, memory kind and address. Request
// data: with n = 0 one 16-bit value, m when m > 2, else 0; with n > 0 and m > 2
// the 16-bit m, then the n data bytes; with n > 0 and m of 2 or less the 16-bit
// n, then the data. Output: m bytes of the answer from STR1 on, or, with m = 0,
// the STR word (2 bytes). A failed exchange gives zeros.
// Refuses with -1, sending nothing, the two requests that need their own
// command functions (command 0x52 mode 0 kind 0x0E address high 0; command
// 0x53 mode 0 kind 0x0B address high 0 or 1), and counts the frame or the
// answer record cannot hold (n or m above 4071). 1 when the command mutex
// cannot be had. Runs as row 1, whose per-command log it writes.
OncStatus srvPrd_Onc_General_Acs(int station, std::uint8_t command, std::uint8_t mode, std::uint8_t mem_kind,
                                 std::uint8_t adr_low, std::uint8_t adr_mid, std::uint8_t adr_high, int n,
                                 const std::uint8_t* data, int m, std::uint8_t* out);

// The same frame; request data: block a, then, when b > 0, the 16-bit b and
// block b, else the 16-bit m. On status 0 the output receives m bytes of the
// answer from STR1 on (else it is left as it was). -1 for counts the frame or
// the answer record cannot hold; 1 without the command mutex. No per-command log.
OncStatus srvPrd_Onc_General_Acs2(int station, std::uint8_t command, std::uint8_t mode, std::uint8_t mem_kind,
                                  std::uint8_t adr_low, std::uint8_t adr_mid, std::uint8_t adr_high, int a_len,
                                  const std::uint8_t* a, int b_len, const std::uint8_t* b, int m,
                                  std::uint8_t* out);

// The status of an answer's STR1 (the first of the bytes): bit 7 gives -35 when
// bit 2 is also set, else -33; otherwise bit 6 -27, bit 5 -28, bit 3 -29; else 0.
OncStatus srvPrd_Onc_STR_ERR_Chk(const std::uint8_t* answer);
