// Writes the tone clips of a ToneVoice with libsndfile and maps tones back to clip names.
#include "ToneVoice.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <numbers>
#include <sndfile.h>
#include <vector>

// A name's position in clipNames decides its tone, so reordering the list changes what each
// written clip sounds like.
ToneVoice::ToneVoice(QString folder, QStringList clipNames, int clipMs, int sampleRate)
    : m_folder(std::move(folder))
    , m_clipNames(std::move(clipNames))
    , m_clipMs(clipMs)
    , m_sampleRate(sampleRate)
{
}

QString ToneVoice::pathOf(const QString &clipName) const
{
    return QDir(m_folder).filePath(clipName);
}

double ToneVoice::frequencyOf(const QString &clipName) const
{
    const qsizetype index = m_clipNames.indexOf(clipName);
    if (index < 0)
        return 0;
    // The first clip gets 300 Hz, the second 310.5 Hz, the third about 321.4 Hz.
    return LowestHz * std::pow(Spacing, double(index));
}

QString ToneVoice::clipNear(double frequency) const
{
    if (frequency <= 0 || m_clipNames.isEmpty())
        return {};
    // Undoes frequencyOf(): the logarithm turns the ratio to the lowest tone back into a count of
    // steps. 315 Hz is about 1.42 steps up and names the second clip; 290 Hz is about one step
    // below and names none.
    const double steps = std::log(frequency / LowestHz) / std::log(Spacing);
    const long index = std::lround(steps);
    if (index < 0 || index >= m_clipNames.size() || std::abs(steps - double(index)) > 0.5)
        return {};
    return m_clipNames.at(index);
}

bool ToneVoice::write() const
{
    if (!QDir().mkpath(m_folder))
        return false;
    // 120 ms at 44100 Hz make 5292 frames; all clips share this length, so one buffer serves them
    // in turn.
    const auto frames = sf_count_t(std::llround(double(m_clipMs) * m_sampleRate / 1000.0));
    std::vector<short> samples(static_cast<size_t>(frames));
    for (const QString &name : m_clipNames) {
        const double step = 2 * std::numbers::pi * frequencyOf(name) / m_sampleRate;
        for (sf_count_t i = 0; i < frames; ++i)
            samples[size_t(i)] = short(std::lround(Amplitude * 32767 * std::sin(step * double(i))));
        SF_INFO info{};
        info.samplerate = m_sampleRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const QByteArray path = QFile::encodeName(pathOf(name));
        SNDFILE *file = sf_open(path.constData(), SFM_WRITE, &info);
        if (!file)
            return false;
        // A short write is only noted here, so that the file is closed before write() gives up.
        const bool whole = sf_write_short(file, samples.data(), frames) == frames;
        if (sf_close(file) != 0 || !whole)
            return false;
    }
    return true;
}
