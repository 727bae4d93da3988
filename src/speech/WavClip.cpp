// Decoding clips with libsndfile into 32-bit float frames.
#include "speech/WavClip.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sndfile.h>
#include <vector>

namespace speech {

namespace {

constexpr int MinRate = 1000;
constexpr int MaxRate = 384000;

struct SndfileCloser
{
    void operator()(SNDFILE *f) const { sf_close(f); }
};

} // namespace

WavClip decodeWavClip(const QString &file)
{
    // libsndfile would open a folder or a device as well; only regular files are clips.
    if (!QFileInfo(file).isFile())
        return {};
    SF_INFO info{};
    const QByteArray name = QFile::encodeName(file);
    std::unique_ptr<SNDFILE, SndfileCloser> sf(sf_open(name.constData(), SFM_READ, &info));
    if (!sf || info.channels < 1 || info.samplerate < MinRate || info.samplerate > MaxRate)
        return {};
    // Integer data is scaled to [-1, 1]; float data is passed through as it is.
    sf_command(sf.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);

    const int inChannels = info.channels;
    const int outChannels = inChannels <= 2 ? inChannels : 1;
    const qint64 maxFrames = MaxClipSeconds * info.samplerate;
    constexpr sf_count_t Block = 4096; // frames read at a time
    std::vector<float> block(size_t(Block) * size_t(inChannels));
    QByteArray samples;
    qint64 frames = 0;
    // The frame count in the header is not trusted: a file cut short or a header claiming
    // absurd sizes ends where the readable data ends.
    while (frames < maxFrames) {
        const sf_count_t got = sf_readf_float(sf.get(), block.data(), Block);
        if (got <= 0)
            break;
        const qint64 take = std::min<qint64>(got, maxFrames - frames);
        // A float file may hold anything; what a speaker cannot take is silenced or limited.
        for (float &v : block) {
            if (!std::isfinite(v))
                v = 0;
            v = std::clamp(v, -1.0f, 1.0f);
        }
        if (outChannels == inChannels) {
            samples.append(reinterpret_cast<const char *>(block.data()),
                qsizetype(take) * inChannels * qsizetype(sizeof(float)));
        } else {
            std::vector<float> mono(static_cast<size_t>(take));
            for (qint64 i = 0; i < take; ++i) {
                float sum = 0;
                for (int c = 0; c < inChannels; ++c)
                    sum += block[size_t(i) * size_t(inChannels) + size_t(c)];
                mono[size_t(i)] = sum / float(inChannels);
            }
            samples.append(reinterpret_cast<const char *>(mono.data()),
                qsizetype(take) * qsizetype(sizeof(float)));
        }
        frames += take;
    }
    if (samples.isEmpty())
        return {};

    WavClip clip;
    clip.format.setSampleRate(info.samplerate);
    clip.format.setChannelCount(outChannels);
    clip.format.setSampleFormat(QAudioFormat::Float);
    clip.samples = std::move(samples);
    return clip;
}

} // namespace speech
