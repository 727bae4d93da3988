// The random voice draw.
#include "speech/RandomVoice.h"

#include <cmath>

namespace speech {

double UniformRandom::next()
{
    m_state += 0x9E3779B97F4A7C15u;
    uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    return double(z >> 11) * 0x1.0p-53; // 53 bits: exactly representable, always below 1
}

int RandomVoiceIndex(double r, int n)
{
    if (n <= 0)
        return -1;
    const double x = r * (n - 1.5);
    // Halves to even, done here rather than through the floating-point rounding mode.
    const double below = std::floor(x);
    const double fraction = x - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1;
    // r outside [0, 1) is no draw of the generator; the index stays on a voice all the same.
    const int i = int(rounded);
    const int last = n >= 2 ? n - 2 : 0;
    return i < 0 ? 0 : (i > last ? last : i);
}

} // namespace speech
