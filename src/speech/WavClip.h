// A clip decoded from its file: the samples as the output stream takes them.
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

namespace speech {

struct WavClip
{
    QAudioFormat format; // 32-bit float, the file's rate, one or two channels
    QByteArray samples; // interleaved frames in format

    bool isEmpty() const { return samples.isEmpty(); }
    qint64 durationUs() const
    {
        return format.isValid() ? format.durationForBytes(qint32(samples.size())) : 0;
    }
};

// Longest stretch of a clip that is played; what follows is dropped (10 minutes).
inline constexpr qint64 MaxClipSeconds = 600;

// Decodes any sound file libsndfile reads (every WAV encoding: 8/16/24/32-bit PCM, float,
// u-law, A-law, IMA and MS ADPCM) at its own rate. Mono and stereo stay as they are; more
// channels are mixed down to mono. Returns an empty clip for a file that cannot be read, holds
// no samples, or claims a rate outside 1 kHz to 384 kHz; a file cut short gives the samples
// that are there.
WavClip decodeWavClip(const QString &file);

} // namespace speech
