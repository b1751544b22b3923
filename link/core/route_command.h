#pragma once
// The route command with the length of its answer, for the readers that look
// into the answer at an offset the answer itself gives.
#include <cstdint>

#include "link/core/status.h"

// Onc_Keiro_Snd (link/core/commands.h), and `answered` receives how many of
// the m output bytes the answer holds (its L less one, within the record; 0
// on a failure).
OncStatus Onc_Keiro_Snd_Answered(int station, int mode_flag, int a_len, const std::uint8_t* a, int b_len,
                                 const std::uint8_t* b, int m, std::uint8_t* out, int* answered);
