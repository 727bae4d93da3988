// Figures for the clip decoder and the clip path rules: what hostile and huge clips cost (time
// and peak memory), what an announcement's three clips cost to decode, and what a voice folder
// of 300 000 files costs per announcement once its listing is kept.
#include "speech/ClipDecoder.h"
#include "speech/ClipPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Rounds = 9;
constexpr int FolderFiles = 300000;
const speech::StreamFormat Stream{ 48000, 2 };

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// kB of the process's resident set: now ("VmRSS") or at its peak since the last reset ("VmHWM").
long statusKb(const char *field)
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Starts a new peak of the resident set at what is resident now.
void resetPeak()
{
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Cost
{
    double wallMs = 0; // median
    double cpuMs = 0; // median
    double peakMb = 0; // the most the resident set grew in one run
};

Cost measure(const std::function<void()> &work)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    double peak = 0;
    for (int i = 0; i < Rounds; ++i) {
        resetPeak();
        const long before = statusKb("VmRSS:");
        const double c0 = cpuMs();
        const auto t0 = Clock::now();
        work();
        wall.push_back(ms(Clock::now() - t0));
        cpu.push_back(cpuMs() - c0);
        peak = std::max(peak, double(statusKb("VmHWM:") - before) / 1024.0);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return { wall[wall.size() / 2], cpu[cpu.size() / 2], peak };
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le64(quint64 v)
{
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray fmt(quint16 channels, quint32 rate)
{
    const quint16 align = quint16(channels * 2);
    return "fmt " + le32(16) + le16(1) + le16(channels) + le32(rate) + le32(rate * align)
        + le16(align) + le16(16);
}

// A file of size bytes of which only the header is written: the rest is a hole that reads as
// zeros and takes no disk space.
bool writeSparse(const QString &path, const QByteArray &header, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(header) == header.size()
        && f.resize(size);
}

// RIFF WAVE claiming dataBytes of 16-bit sound.
QByteArray waveHeader(quint16 channels, quint32 rate, quint32 dataBytes)
{
    return "RIFF" + le32(0xFFFFFFFFu) + "WAVE" + fmt(channels, rate) + "data" + le32(dataBytes);
}

// RF64 whose ds64 chunk claims dataBytes.
QByteArray rf64Header(quint16 channels, quint32 rate, quint64 dataBytes)
{
    return "RF64" + le32(0xFFFFFFFFu) + "WAVE" + "ds64" + le32(28) + le64(dataBytes + 80)
        + le64(dataBytes) + le64(dataBytes / (2 * channels)) + le32(0) + fmt(channels, rate)
        + "data" + le32(0xFFFFFFFFu);
}

bool writeTone(const QString &path, int rate, double seconds)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * float(std::sin(double(i) * 0.07));
    sf_writef_float(f, samples.data(), sf_count_t(samples.size()));
    return sf_close(f) == 0;
}

void row(const char *what, const Cost &c, const QString &outcome)
{
    std::printf(
        "%-62s %9.2f %9.2f %8.1f  %s\n", what, c.wallMs, c.cpuMs, c.peakMb, qPrintable(outcome));
}

QString outcome(const speech::DecodeResult &r)
{
    if (!r.ok())
        return r.problem;
    return u"plays %1 s%2"_s.arg(double(r.clip.frames()) / r.clip.format.rate, 0, 'f', 1)
        .arg(r.cutOff ? u" (cut off)"_s : QString());
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QDir::setCurrent(dir.path());
    QDir().mkpath(u"Voice"_s);

    std::printf("%-62s %9s %9s %8s  %s\n", "clip (decoded into 48 kHz stereo float)", "wall ms",
        "cpu ms", "peak MB", "outcome");
    struct Case
    {
        const char *what;
        QString file;
        QByteArray header;
        qint64 size;
    };
    const quint64 hours = quint64(3 * 3600) * 384000 * 2 * 255; // 3 h, 255 channels, 384 kHz
    const std::vector<Case> cases{
        { "sparse 4 GiB WAVE, 255 ch 384 kHz, 4 GB claimed", u"Voice/sparse4g.wav"_s,
            waveHeader(255, 384000, 0xFFFFFFF0u), qint64(4) << 30 },
        { "sparse 120 GB RF64, 255 ch 384 kHz, 3 h claimed", u"Voice/sparse120g.wav"_s,
            rf64Header(255, 384000, hours), qint64(120) << 30 },
        { "sparse 64 MiB RF64, 255 ch 384 kHz, 3 h claimed", u"Voice/sparse64m.wav"_s,
            rf64Header(255, 384000, hours), speech::ClipLimitBytes },
        { "sparse 64 MiB WAVE, 2 ch 384 kHz, 4 GB claimed", u"Voice/claim4g.wav"_s,
            waveHeader(2, 384000, 0xFFFFFFF0u), speech::ClipLimitBytes },
        { "sparse 4 KiB WAVE, 255 ch 384 kHz, 4 GB claimed", u"Voice/small4k.wav"_s,
            waveHeader(255, 384000, 0xFFFFFFF0u), 4096 },
    };
    for (const Case &c : cases) {
        if (!writeSparse(c.file, c.header, c.size)) {
            std::printf("%-62s cannot be written here\n", c.what);
            continue;
        }
        speech::DecodeResult r;
        const Cost cost = measure([&] { r = speech::decodeClip(c.file, Stream); });
        row(c.what, cost, outcome(r));
        QFile::remove(c.file);
    }

    // The most a clip within the limits can cost: a whole 64 MiB of 384 kHz 16-bit stereo that
    // declares what it holds (44 s), and 60 s of 8-bit 8 kHz mono stretched to the stream.
    const qint64 honestBytes = (speech::ClipLimitBytes - 64) / 4 * 4;
    if (writeSparse(
            u"Voice/honest.wav"_s, waveHeader(2, 384000, quint32(honestBytes)), honestBytes + 44)) {
        speech::DecodeResult r;
        const Cost cost = measure([&] { r = speech::decodeClip(u"Voice/honest.wav"_s, Stream); });
        row("64 MiB WAVE, 2 ch 384 kHz, declaring what it holds", cost, outcome(r));
        QFile::remove(u"Voice/honest.wav"_s);
    }
    if (writeTone(u"Voice/long.wav"_s, 8000, 75)) {
        speech::DecodeResult r;
        const Cost cost = measure([&] { r = speech::decodeClip(u"Voice/long.wav"_s, Stream); });
        row("75 s of 16-bit 8 kHz mono", cost, outcome(r));
    }

    // An announcement: three clips of 0.5 s at 22 050 Hz, the usual recorded pack.
    for (const QString &clip : { u"Voice/07h.wav"_s, u"Voice/40.wav"_s, u"Voice/05m.wav"_s })
        writeTone(clip, 22050, 0.5);
    {
        const Cost cost = measure([] {
            for (const QString &clip :
                { u"Voice\\07h.wav"_s, u"Voice\\40.wav"_s, u"Voice\\05m.wav"_s })
                speech::decodeClip(clip, Stream);
        });
        row("announcement: three 0.5 s clips at 22050 Hz", cost, u"decoded"_s);
    }

    // A voice folder of 300 000 files whose clips are asked for in another letter case.
    std::printf("\n%-62s %9s\n", "voice folder of 300 000 files, clips in another case", "wall ms");
    QDir().mkpath(u"Big"_s);
    for (int i = 0; i < FolderFiles - 3; ++i) {
        const QByteArray name = "Big/clip" + QByteArray::number(i) + ".wav";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::printf("cannot make the folder here\n");
            return 0;
        }
        ::close(fd);
    }
    for (const QString &clip : { u"Big/07h.wav"_s, u"Big/40.wav"_s, u"Big/05m.wav"_s })
        writeTone(clip, 22050, 0.5);
    // Its listing is kept only once the folder's last change is a few seconds old.
    timespec old[2];
    clock_gettime(CLOCK_REALTIME, &old[0]);
    old[0].tv_sec -= 60;
    old[1] = old[0];
    ::utimensat(AT_FDCWD, "Big", old, 0);
    const auto announce = [] {
        for (const QString &clip : { u"BIG\\07H.WAV"_s, u"big\\40.WAV"_s, u"Big\\05M.wav"_s })
            speech::decodeClip(clip, Stream);
    };
    auto t0 = Clock::now();
    announce();
    std::printf("%-62s %9.2f\n", "first announcement (the folder is read)", ms(Clock::now() - t0));
    std::vector<double> later;
    for (int i = 0; i < 20; ++i) {
        t0 = Clock::now();
        announce();
        later.push_back(ms(Clock::now() - t0));
    }
    std::sort(later.begin(), later.end());
    std::printf("%-62s %9.2f\n", "each later announcement, median", later[later.size() / 2]);
    std::printf("%-62s %9.2f\n", "each later announcement, slowest of 20", later.back());
    t0 = Clock::now();
    QFile(u"Big/new.wav"_s).open(QIODevice::WriteOnly);
    announce();
    std::printf("%-62s %9.2f\n", "after a file was added (read again)", ms(Clock::now() - t0));
    return 0;
}
