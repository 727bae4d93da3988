// The built-in chime played before interval announcements: a short, soft two-tone.
#pragma once

#include "Synthesizer.h"

namespace voicegen {

inline constexpr int ChimeRate = 44100; // Hz
inline constexpr double ChimeHighHz = 880.0; // the first tone
inline constexpr double ChimeLowHz = 659.255; // the second, a fourth below
inline constexpr double ChimePeak = 0.25; // of full scale (-12 dBFS): softer than the voices

// Two sine tones one after the other, each rising in 10 ms and dying away; 0.7 s in all.
Speech makeChime();

} // namespace voicegen
