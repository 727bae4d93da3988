// Turning synthesized speech into a clip fit for joining (silence trimmed, loudness matched) and
// writing and reading clip files.
#include "ClipAudio.h"

#include <QCoreApplication>
#include <QFile>

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace voicegen {

namespace {

constexpr double FullScale = 32768.0;
constexpr unsigned long BlockMs = 400; // the gating block of EBU R128
constexpr int MaxReadSeconds = 60;

double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace

Speech trimClip(const Speech &speech)
{
    Speech clip;
    clip.sampleRate = speech.sampleRate;
    const std::vector<int16_t> &in = speech.samples;
    const double top = peak(speech) * FullScale;
    if (in.empty() || speech.sampleRate <= 0 || top < NoSoundPeak * FullScale)
        return clip;

    const double threshold = top * SilenceRatio;
    auto loud = [threshold](int16_t s) { return std::abs(int(s)) > threshold; };
    const auto first = std::find_if(in.begin(), in.end(), loud);
    const auto last = std::find_if(in.rbegin(), in.rend(), loud).base();

    const qsizetype rate = speech.sampleRate;
    const qsizetype lead = qsizetype(LeadSeconds * double(rate));
    const qsizetype tail = qsizetype(TailSeconds * double(rate));
    const qsizetype firstAt = first - in.begin();
    const qsizetype lastAt = last - in.begin(); // one past the last sound
    const qsizetype begin = std::max<qsizetype>(0, firstAt - lead);
    const qsizetype end = std::min<qsizetype>(qsizetype(in.size()), lastAt + tail);
    std::vector<int16_t> voice(in.begin() + begin, in.begin() + end);
    const qsizetype fade
        = std::min<qsizetype>(qsizetype(FadeSeconds * double(rate)), qsizetype(voice.size()) / 2);
    for (qsizetype i = 0; i < fade; ++i) {
        const double f = double(i) / double(fade);
        voice[size_t(i)] = int16_t(std::lround(voice[size_t(i)] * f));
        const size_t back = voice.size() - 1 - size_t(i);
        voice[back] = int16_t(std::lround(voice[back] * f));
    }
    // Where the engine gave less silence than that around the voice, silence is added, so that
    // every clip's voice starts and ends as far from its edges as the next one's.
    clip.samples.assign(size_t(lead - (firstAt - begin)), 0);
    clip.samples.insert(clip.samples.end(), voice.begin(), voice.end());
    clip.samples.insert(clip.samples.end(), size_t(tail - (end - lastAt)), 0);
    return clip;
}

double loudness(const Speech &clip)
{
    constexpr double silent = -std::numeric_limits<double>::infinity();
    if (clip.samples.empty() || clip.sampleRate <= 0)
        return silent;
    ebur128_state *state = ebur128_init(1, unsigned(clip.sampleRate), EBUR128_MODE_I);
    if (!state)
        return silent;
    double lufs = silent;
    const unsigned long ms = (unsigned long)(clip.samples.size() * 1000 / size_t(clip.sampleRate));
    if (ebur128_add_frames_short(state, clip.samples.data(), clip.samples.size())
        == EBUR128_SUCCESS) {
        // The integrated measure needs one whole block; a shorter clip is that block itself.
        if (ms >= BlockMs)
            ebur128_loudness_global(state, &lufs);
        else if (ms > 0)
            ebur128_loudness_window(state, ms, &lufs);
    }
    ebur128_destroy(&state);
    return std::isfinite(lufs) ? lufs : silent;
}

double peak(const Speech &clip)
{
    int top = 0;
    for (const int16_t s : clip.samples)
        top = std::max(top, std::abs(int(s)));
    return top / FullScale;
}

double commonLoudness(const std::vector<Speech> &clips)
{
    double target = TargetLoudness;
    for (const Speech &clip : clips) {
        const double level = loudness(clip);
        const double top = peak(clip);
        if (std::isfinite(level) && top > 0)
            target = std::min(target, level + decibels(PeakLimit / top));
    }
    return target;
}

Speech leveled(const Speech &clip, double target)
{
    Speech out = clip;
    const double level = loudness(clip);
    const double top = peak(clip);
    if (!std::isfinite(level) || top <= 0)
        return out;
    const double gain = std::min(std::pow(10.0, (target - level) / 20.0), PeakLimit / top);
    for (int16_t &s : out.samples)
        s = int16_t(std::lround(std::clamp(s * gain, -FullScale, FullScale - 1)));
    return out;
}

QString writeWav(const QString &path, const Speech &clip, const QString &record)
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
    QString problem;
    // Set before the first sample, so that the tag is written ahead of the sound.
    if (!record.isEmpty() && sf_set_string(file, SF_STR_SOFTWARE, record.toUtf8().constData()) != 0)
        problem = QString::fromUtf8(sf_strerror(file));
    const sf_count_t frames = sf_count_t(clip.samples.size());
    if (problem.isEmpty() && sf_write_short(file, clip.samples.data(), frames) != frames)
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

ClipFile readClip(const QString &path)
{
    ClipFile clip;
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return clip;
    if (const char *tag = sf_get_string(file, SF_STR_SOFTWARE))
        clip.record = QString::fromUtf8(tag);
    // A clip is a word or two; a long recording put in a voice's place is measured by its start.
    const sf_count_t wanted
        = std::clamp<sf_count_t>(info.frames, 0, sf_count_t(info.samplerate) * MaxReadSeconds);
    std::vector<double> frames(size_t(wanted) * size_t(std::max(info.channels, 0)));
    const sf_count_t got = sf_readf_double(file, frames.data(), wanted);
    sf_close(file);
    if (got <= 0 || info.channels <= 0)
        return clip;
    clip.read = true;
    clip.speech.sampleRate = info.samplerate;
    clip.speech.samples.resize(size_t(got));
    for (sf_count_t i = 0; i < got; ++i) {
        double sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += frames[size_t(i) * size_t(info.channels) + size_t(c)];
        const double v = sum / info.channels * FullScale;
        clip.speech.samples[size_t(i)]
            = int16_t(std::lround(std::clamp(v, -FullScale, FullScale - 1)));
    }
    return clip;
}

} // namespace voicegen
