/*
 * Turns samples in memory into a sound file: open, set options, write once, close.
 */
#include "ClipFile.h"

#include <QFile>

#include <sndfile.h>

bool writeFloatClip(const QString &path, int format, int channels, int rate,
    const std::vector<float> &samples, const std::vector<int> &map)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    if (!map.empty())
        sf_command(f, SFC_SET_CHANNEL_MAP_INFO, const_cast<int *>(map.data()),
            int(map.size() * sizeof(int)));
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    // Counts whole frames only: 7 samples in 2 channels give 3, leaving the last sample out.
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const bool ok = sf_writef_float(f, samples.data(), frames) == frames;
    // sf_close comes before ok so that a short write still closes the file.
    return sf_close(f) == 0 && ok;
}
