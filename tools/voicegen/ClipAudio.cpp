// Turning synthesized speech into a clip (silence trimmed, level evened) and writing it.
#include "ClipAudio.h"

#include <QCoreApplication>
#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace voicegen {

namespace {

// Below 1 % of the clip's peak (-40 dB) a sample counts as silence.
constexpr double SilenceRatio = 0.01;
constexpr double LeadSeconds = 0.01;
constexpr double TailSeconds = 0.04; // room for the decay of the last sound
constexpr double FadeSeconds = 0.005; // no click where the cut falls

} // namespace

// Works in two passes: the raw samples give the peak and the cut points, then the cut range is
// scaled, faded and padded as doubles. Empty or all-zero input, or a sample rate of zero or less,
// returns a clip with no samples but with the rate copied.
Speech shapeClip(const Speech &speech)
{
    Speech clip;
    clip.sampleRate = speech.sampleRate;
    const std::vector<int16_t> &in = speech.samples;
    if (in.empty() || speech.sampleRate <= 0)
        return clip;

    int peak = 0;
    // Widening to int first matters: the magnitude of -32768 is 32768, which does not fit in
    // int16_t.
    for (const int16_t s : in)
        peak = std::max(peak, std::abs(int(s)));
    if (peak == 0)
        return clip;
    // With a peak of 20000 the threshold is 200, and a sample of exactly 200 is still silence. A
    // nonzero peak always exceeds its own threshold, so both searches below find a sample.
    const double threshold = peak * SilenceRatio;
    auto loud = [threshold](int16_t s) { return std::abs(int(s)) > threshold; };
    const auto first = std::find_if(in.begin(), in.end(), loud);
    // base() of the reverse iterator points one past the last loud sample, so the range stays
    // half-open.
    const auto last = std::find_if(in.rbegin(), in.rend(), loud).base();

    const qsizetype rate = speech.sampleRate;
    // The arithmetic is signed, so a voice starting within the lead gives a negative number that
    // is clamped to 0 instead of wrapping.
    const qsizetype begin
        = std::max<qsizetype>(0, (first - in.begin()) - qsizetype(LeadSeconds * rate));
    const qsizetype end = std::min<qsizetype>(
        qsizetype(in.size()), (last - in.begin()) + qsizetype(TailSeconds * rate));

    std::vector<double> voice(in.begin() + begin, in.begin() + end);
    double sumSquares = 0;
    for (double &v : voice) {
        v /= 32768.0;
        sumSquares += v * v;
    }
    const double rms = std::sqrt(sumSquares / double(voice.size()));
    // The smaller gain wins. With an RMS of 0.05 and a peak of 0.5, loudness asks for 2.0 but the
    // peak allows 1.78, so the clip ends up quieter than TargetRms.
    const double gain = std::min(TargetRms / rms, PeakLimit / (peak / 32768.0));

    // Half the length at most, so the two fades never overlap; a single sample gives 0 and the
    // loop, with its division, is skipped.
    const qsizetype fade
        = std::min<qsizetype>(qsizetype(FadeSeconds * rate), qsizetype(voice.size()) / 2);
    for (qsizetype i = 0; i < fade; ++i) {
        const double f = double(i) / double(fade);
        voice[size_t(i)] *= f;
        voice[voice.size() - 1 - size_t(i)] *= f;
    }

    const size_t length = std::max(voice.size(), size_t(MinClipSeconds * double(rate)));
    clip.samples.assign(length, 0);
    for (size_t i = 0; i < voice.size(); ++i) {
        const double v = std::clamp(voice[i] * gain * 32767.0, -32768.0, 32767.0);
        clip.samples[i] = int16_t(std::lround(v));
    }
    return clip;
}

QString writeWav(const QString &path, const Speech &clip)
{
    // One name per process, so that two runs filling the same folder never share a half-written
    // file.
    const QString temporary = u"%1.part%2"_s.arg(path).arg(QCoreApplication::applicationPid());
    SF_INFO info{};
    info.samplerate = clip.sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const QByteArray tempName = QFile::encodeName(temporary);
    SNDFILE *file = sf_open(tempName.constData(), SFM_WRITE, &info);
    if (!file)
        return QString::fromUtf8(sf_strerror(nullptr));
    const sf_count_t frames = sf_count_t(clip.samples.size());
    const sf_count_t written = sf_write_short(file, clip.samples.data(), frames);
    QString problem;
    // Must be read before sf_close, which frees the handle.
    if (written != frames)
        problem = QString::fromUtf8(sf_strerror(file));
    if (sf_close(file) != 0 && problem.isEmpty())
        problem = u"the file could not be completed"_s;
    if (problem.isEmpty()
        && std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    if (!problem.isEmpty())
        QFile::remove(temporary);
    return problem;
}

} // namespace voicegen
