// Synthesizing the built-in chime.
#include "Chime.h"

#include <cmath>
#include <numbers>

namespace voicegen {

namespace {

void tone(std::vector<int16_t> &out, double hz, double seconds, double decaySeconds)
{
    const int frames = int(seconds * ChimeRate);
    const int attack = ChimeRate / 100; // 10 ms, so that the tone starts without a click
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / ChimeRate;
        double level = std::exp(-t / decaySeconds);
        if (i < attack)
            level *= 0.5 - 0.5 * std::cos(std::numbers::pi * i / attack);
        // The last 20 ms fade to nothing, so that the tone ends without a click as well.
        const int left = frames - i;
        if (left < ChimeRate / 50)
            level *= double(left) / (ChimeRate / 50);
        const double v = ChimePeak * level * std::sin(2 * std::numbers::pi * hz * t);
        out.push_back(int16_t(std::lround(v * 32767)));
    }
}

} // namespace

Speech makeChime()
{
    Speech chime;
    chime.sampleRate = ChimeRate;
    tone(chime.samples, ChimeHighHz, 0.28, 0.25);
    tone(chime.samples, ChimeLowHz, 0.42, 0.30);
    return chime;
}

} // namespace voicegen
