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
    int64_t durationUs() const { return format.rate > 0 ? frames() * 1'000'000 / format.rate : 0; }
};

// A clip plays for at most this long; what follows is cut off.
inline constexpr int ClipLimitSeconds = 60;
// A clip file larger than this is refused unread. 60 s of 16-bit 48 kHz stereo take 11 MB;
// the limit leaves room for 60 s of 96 kHz 24-bit stereo (35 MB) or of 48 kHz 24-bit 5.1
// (52 MB), and keeps reading a whole file well under a second.
inline constexpr int64_t ClipLimitBytes = int64_t(64) << 20;
// Rates outside this range are refused: below 40 Hz a recording holds no frequency anyone
// hears (half the rate is under 20 Hz), above 768 kHz no audio interface records.
inline constexpr int ClipMinRate = 40;
inline constexpr int ClipMaxRate = 768000;

struct DecodeResult
{
    DecodedClip clip;
    // The clip is longer than ClipLimitSeconds: what decoded is its first ClipLimitSeconds, and
    // it does not play whole although it plays.
    bool cutOff = false;
    // Empty when the clip decoded (whole or cut off); otherwise what is wrong, in a few words
    // ("missing", "not a regular file", "damaged: ends before its declared length", ...), and
    // clip holds nothing.
    QString problem;
    bool ok() const { return problem.isEmpty(); }
    bool whole() const { return ok() && !cutOff; }
};

// path is as the grammars build it (folder, backslash, clip name) or a plain file path; it is
// resolved by resolveClipPath(). Safe to call from any thread. Never blocks on a FIFO or a
// device, and is bounded in time and memory whatever the file claims: it reads at most
// ClipLimitBytes and holds at most ClipLimitSeconds of format. format may be 8 kHz to 384 kHz
// with 1 to 8 channels; another is refused with a problem. A clip whose header names more sound
// than the file holds was cut short and is refused as damaged; a WAVE clip whose data chunk says
// 0xFFFFFFFF or 0 bytes (a recorder writing to a pipe cannot fill the size in) holds the sound
// to the end of the file, as many whole frames as are there, unless its RIFF size says that
// other chunks follow an empty one. Never prints, never throws.
DecodeResult decodeClip(const QString &path, const StreamFormat &format);

} // namespace speech
