// The random voice draw: a pseudo-random generator with a fixed starting state, and the rule
// that turns one of its numbers into an entry of the language list.
#pragma once

#include <cstdint>

namespace speech {

// Uniform numbers in [0, 1). Never seeded: every generator starts in the same state, so every
// run of the program draws the same sequence (SplitMix64, top 53 bits).
class UniformRandom
{
public:
    static constexpr uint64_t StartState = 0x5441564931303700u;
    double next();

private:
    uint64_t m_state = StartState;
};

// The list index drawn for r in [0, 1) from a list of n items whose last item is the Random
// entry: r * (n - 1.5) rounded to the nearest integer, halves to the even one. So the first
// voice has half the share of each other voice and the Random entry is never drawn; with the
// Random entry alone the result is 0. An empty list gives -1 (nothing to draw).
int RandomVoiceIndex(double r, int n);

} // namespace speech
