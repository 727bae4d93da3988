// Turning synthesized speech into a clip (silence trimmed, level evened) and writing it.
#pragma once

#include "Synthesizer.h"

#include <QString>

namespace voicegen {

// Every clip is brought to this loudness, so that the clips of one time sound alike.
inline constexpr double TargetRms = 0.1; // -20 dBFS
inline constexpr double PeakLimit = 0.89; // -1 dBFS: the gain never clips
inline constexpr double MinClipSeconds = 0.15; // shorter clips are padded with silence

// Trims leading and trailing silence (keeping a few milliseconds around the voice), evens the
// level and pads very short words. Empty when the speech holds no voice at all.
Speech shapeClip(const Speech &speech);

// Writes 16-bit PCM mono WAV under a temporary name and renames it into place, so that an
// interrupted run never leaves a half-written clip. An empty result means success.
QString writeWav(const QString &path, const Speech &clip);

} // namespace voicegen
