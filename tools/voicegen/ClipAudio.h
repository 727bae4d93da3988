// Turning synthesized speech into a clip fit for joining (silence trimmed, loudness matched) and
// writing and reading clip files.
#pragma once

#include "Synthesizer.h"

#include <QString>

namespace voicegen {

// Every clip of a voice is brought to one loudness, so that the clips of a time sound alike:
// this one, unless a clip would pass PeakLimit on the way (then the voice's is lower).
inline constexpr double TargetLoudness = -20.0; // LUFS
inline constexpr double PeakLimit = 0.89; // of full scale (-1 dBFS): the gain never clips
// Speech whose peak stays below this (-40 dBFS) holds no voice: what an engine gives for text
// it cannot read is a murmur of noise.
inline constexpr double NoSoundPeak = 0.01;
// Around the voice, once trimmed: the first and last samples above 1 % of the peak count as
// its first and last sound.
inline constexpr double SilenceRatio = 0.01;
inline constexpr double LeadSeconds = 0.01;
inline constexpr double TailSeconds = 0.04; // room for the decay of the last sound
inline constexpr double FadeSeconds = 0.005; // no click where the cut falls

// Cuts the speech to its voice with LeadSeconds before the first sound and TailSeconds after the
// last (silence added where the engine gave less), the cut ends faded over FadeSeconds. Empty when
// the speech holds no voice.
Speech trimClip(const Speech &speech);

// EBU R128 integrated loudness in LUFS: K-weighted, gated over blocks of 400 ms. A clip shorter
// than one block is measured whole, as one block. -infinity for silence or no samples.
double loudness(const Speech &clip);

// The highest sample, 0..1 of full scale.
double peak(const Speech &clip);

// The loudness that all of these clips reach without passing PeakLimit: TargetLoudness, or
// lower so that the clip with the highest peak for its loudness just meets the limit.
double commonLoudness(const std::vector<Speech> &clips);

// The clip brought to target LUFS, or as near as PeakLimit allows.
Speech leveled(const Speech &clip, double target);

// Writes 16-bit PCM mono WAV under a temporary name and renames it into place, so that an
// interrupted run never leaves a half-written clip. record, when given, is kept in the file's
// software tag (see madeWith()). An empty result means success.
QString writeWav(const QString &path, const Speech &clip, const QString &record = QString());

// A clip file as libsndfile reads it, channels mixed to one.
struct ClipFile
{
    bool read = false;
    Speech speech;
    QString record; // the software tag; empty when there is none
};
ClipFile readClip(const QString &path);

} // namespace voicegen
