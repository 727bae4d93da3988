// Decoding a clip file into the one format of the output stream, for the player and the voice
// checker alike: a clip is playable exactly when decodeClip() returns it whole.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace speech {

// The format of the output stream: interleaved 32-bit float frames.
struct StreamFormat
{
    int rate = 48000;
    int channels = 2;
    friend bool operator==(const StreamFormat &, const StreamFormat &) = default;
};

struct DecodedClip
{
    StreamFormat format;
    std::vector<float> samples; // interleaved frames in format
    int64_t frames() const
    {
        return format.channels > 0 ? int64_t(samples.size()) / format.channels : 0;
    }
    int64_t durationUs() const
    {
        return format.rate > 0 ? frames() * 1'000'000 / format.rate : 0;
    }
};

struct DecodeResult
{
    DecodedClip clip;
    // Empty when the clip decoded whole; otherwise what is wrong, in a few words
    // ("missing", "not a regular file", "damaged: ends before its declared length", ...).
    QString problem;
    bool ok() const { return problem.isEmpty(); }
};

// path is as the grammars build it (folder, backslash, clip name) or a plain file path; it is
// resolved by resolveClipPath(). Safe to call from any thread. Never blocks on a FIFO or a
// device, and is bounded in time and memory whatever the file claims.
DecodeResult decodeClip(const QString &path, const StreamFormat &format);

} // namespace speech
