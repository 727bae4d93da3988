// Records the private sound server's sink monitor with parecord and finds the tones in it.
#include "MonitorRecorder.h"

#include "ToneVoice.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

// A sample louder than this (of full scale) is sound; the tones are at half scale.
constexpr float Threshold = 0.02f;
// Quieter stretches shorter than this (1 ms) belong to the sound around them.
constexpr int BridgeFrames = MonitorRecorder::Rate / 1000;
// Two runs of half periods differing by more than this are different tones (tones are
// 3.5 % apart).
constexpr double PitchTolerance = 0.015;

// What the recording asks of the server: its blocks. PulseAudio's null sink renders as often
// as its quickest client asks, and PlayWav is measured against that; PipeWire's cycle is fixed
// (1024 frames, pipewire-env), and blocks of exactly one cycle come one per cycle, each as the
// sink has rendered it (blocks of another size would gather and come two at once now and then).
QByteArray latencyArgument()
{
    return qgetenv("TAVI_TEST_SERVER") == "pipewire"
        ? "--latency=" + QByteArray::number(1024 * qsizetype(sizeof(float)))
        : QByteArrayLiteral("--latency-msec=10");
}

double deviation(double value, double reference)
{
    return std::abs(value / reference - 1.0);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double framesToMs(double frames)
{
    return frames * 1000.0 / MonitorRecorder::Rate;
}

// Splits one non-silent stretch [first, last] of samples into tones of constant pitch.
void splitByPitch(const std::vector<float> &x, qsizetype first, qsizetype last,
    QList<MonitorRecorder::Segment> &out)
{
    // Zero crossings, placed between samples by linear interpolation.
    std::vector<double> crossings;
    for (qsizetype n = first; n < last; ++n) {
        const float a = x[size_t(n)], b = x[size_t(n + 1)];
        if ((a < 0) != (b < 0))
            crossings.push_back(double(n) + double(a) / double(a - b));
    }
    auto frequencyOf = [&](size_t from, size_t to) {
        // crossings from..to span (to - from) half periods
        return to > from + 1
            ? double(to - from) * MonitorRecorder::Rate / (2 * (crossings[to] - crossings[from]))
            : 0.0;
    };
    if (crossings.size() < 4) {
        out.append(MonitorRecorder::Segment{ framesToMs(double(first)),
            framesToMs(double(last - first + 1)),
            frequencyOf(0, crossings.empty() ? 0 : crossings.size() - 1) });
        return;
    }
    std::vector<double> half(crossings.size() - 1);
    for (size_t k = 0; k + 1 < crossings.size(); ++k)
        half[k] = crossings[k + 1] - crossings[k];

    auto referenceFrom = [&](size_t from) {
        std::vector<double> head(
            half.begin() + long(from), half.begin() + long(std::min(half.size(), from + 5)));
        return median(head);
    };
    double start = double(first);
    size_t runFirst = 0; // first crossing of the current tone
    size_t goodEnd = 0; // last crossing that ends a half period of the current tone
    double reference = referenceFrom(0);
    for (size_t k = 0; k + 3 < half.size(); ++k) {
        if (deviation(half[k], reference) <= PitchTolerance) {
            goodEnd = k + 1;
            continue;
        }
        // A change of tone only when the half periods after this one agree on another pitch;
        // odd half periods alone are the seam of two clips or a click.
        const std::vector<double> ahead(half.begin() + long(k + 1), half.begin() + long(k + 4));
        const double next = median(ahead);
        const bool steady = std::all_of(ahead.begin(), ahead.end(),
            [&](double h) { return deviation(h, next) <= PitchTolerance; });
        if (!steady || deviation(next, reference) <= PitchTolerance)
            continue;
        // The seam lies in the odd stretch between the two tones.
        const double seam = (crossings[goodEnd] + crossings[k + 1]) / 2;
        out.append(MonitorRecorder::Segment{
            framesToMs(start), framesToMs(seam - start), frequencyOf(runFirst, goodEnd) });
        start = seam;
        runFirst = goodEnd = k + 1;
        reference = next;
    }
    for (size_t k = goodEnd; k < half.size(); ++k) {
        if (deviation(half[k], reference) > PitchTolerance)
            break;
        goodEnd = k + 1;
    }
    out.append(MonitorRecorder::Segment{
        framesToMs(start), framesToMs(double(last + 1) - start), frequencyOf(runFirst, goodEnd) });
}

} // namespace

MonitorRecorder::MonitorRecorder(QString sink)
    : m_sink(sink.isEmpty() ? qEnvironmentVariable("TAVI_TEST_SINK") : std::move(sink))
{
}

MonitorRecorder::~MonitorRecorder()
{
    finish(false);
}

bool MonitorRecorder::available()
{
    return !qEnvironmentVariableIsEmpty("TAVI_TEST_SINK")
        && !QStandardPaths::findExecutable(u"parecord"_s).isEmpty();
}

qint64 MonitorRecorder::recordedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes.size() / qsizetype(sizeof(float));
}

QString MonitorRecorder::errorOutput() const
{
    QFile file(m_dir.filePath(u"parecord.err"_s));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed()
                                          : QString();
}

bool MonitorRecorder::spawn()
{
    // parecord writes into a pipe read on a thread of its own, so that each block is
    // timestamped as it comes, whatever the test's thread is doing.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = u"no pipe: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QByteArray program = QFile::encodeName(QStandardPaths::findExecutable(u"parecord"_s));
    const QList<QByteArray> args{ "parecord", "--raw",
        ("--device=" + m_sink + u".monitor"_s).toLocal8Bit(), "--rate=" + QByteArray::number(Rate),
        "--channels=1", "--format=float32le", latencyArgument() };
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    const QByteArray errPath = QFile::encodeName(m_dir.filePath(u"parecord.err"_s));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned
        = posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        m_pid = -1;
        m_error = u"parecord did not start: "_s + QString::fromLocal8Bit(std::strerror(spawned));
        return false;
    }
    m_reader = std::thread([this, fd = fds[0]] { read(fd); });
    return true;
}

void MonitorRecorder::read(int fd)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const auto at = std::chrono::steady_clock::now();
        std::lock_guard lock(m_mutex);
        m_bytes.append(buffer.data(), qsizetype(n));
        m_arrivals.push_back({ at, m_bytes.size() / qsizetype(sizeof(float)) });
    }
    ::close(fd);
}

void MonitorRecorder::finish(bool gently)
{
    if (m_pid > 0) {
        ::kill(m_pid, gently ? SIGTERM : SIGKILL);
        QDeadlineTimer deadline(gently ? 3000 : 2000);
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 && !deadline.hasExpired())
            QThread::msleep(2);
        if (done == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
    // parecord gone, the pipe's writing end is closed and the reader sees its end.
    if (m_reader.joinable())
        m_reader.join();
}

void MonitorRecorder::placeOrigin()
{
    // Samples arrive in blocks; right after a block has come, its arrival time minus the
    // recorded length is closest to the time the first sample was rendered. The earliest of
    // these over all blocks is the one least delayed by the reading thread.
    std::lock_guard lock(m_mutex);
    bool have = false;
    for (const Arrival &a : m_arrivals) {
        const auto candidate = a.at - std::chrono::microseconds(a.frames * 1000000 / Rate);
        if (!have || candidate < m_origin)
            m_origin = candidate;
        have = true;
    }
}

bool MonitorRecorder::start()
{
    finish(false);
    m_samples.clear();
    m_blockEnds.clear();
    {
        std::lock_guard lock(m_mutex);
        m_bytes.clear();
        m_arrivals.clear();
    }
    if (!available()) {
        m_error = u"TAVI_TEST_SINK is not set or parecord is missing"_s;
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder"_s;
        return false;
    }
    // A capture started right after PipeWire restarted may never be linked to the monitor by
    // its session manager: one that delivers nothing for a while is started once more.
    for (int attempt = 0;; ++attempt) {
        if (!spawn())
            return false;
        // The sink switches to low latency only after its current long block; wait for samples.
        QDeadlineTimer deadline(attempt == 0 ? 4000 : 8000);
        int status = 0;
        bool exited = false;
        while (recordedFrames() == 0 && !deadline.hasExpired()
            && !(exited = ::waitpid(m_pid, &status, WNOHANG) == m_pid))
            QThread::msleep(2);
        if (exited)
            m_pid = -1;
        if (recordedFrames() > 0)
            break;
        finish(false);
        m_error = u"the sound server's monitor delivered nothing: "_s + errorOutput();
        if (attempt > 0)
            return false;
    }
    m_error.clear();
    // Watch a few blocks arrive to place the first sample in time.
    QDeadlineTimer deadline(2000);
    const qint64 settled = recordedFrames() + Rate / 10;
    while (recordedFrames() < settled && !deadline.hasExpired())
        QThread::msleep(2);
    placeOrigin();
    return true;
}

QList<MonitorRecorder::Segment> MonitorRecorder::stop()
{
    if (m_pid <= 0 && !m_reader.joinable())
        return {};
    const qint64 wanted = recordedFrames() + Rate / 2;
    QDeadlineTimer deadline(3000);
    while (recordedFrames() < wanted && !deadline.hasExpired())
        QThread::msleep(5);
    finish(true);
    placeOrigin();
    std::vector<qint64> steps;
    {
        std::lock_guard lock(m_mutex);
        m_samples.resize(size_t(m_bytes.size()) / sizeof(float));
        std::memcpy(m_samples.data(), m_bytes.constData(), m_samples.size() * sizeof(float));
        qint64 before = 0;
        for (const Arrival &a : m_arrivals) {
            steps.push_back(a.frames - before);
            before = a.frames;
        }
    }
    // The block the sink hands over is the size most reads bring; a read that brings several
    // (the reader or parecord ran late) is split into them.
    std::map<qint64, int> counts;
    for (qint64 step : steps)
        ++counts[step];
    qint64 block = 0;
    int most = 0;
    for (const auto &[size, count] : counts)
        if (count > most) {
            block = size;
            most = count;
        }
    qint64 end = 0;
    for (qint64 step : steps) {
        const qint64 parts = block > 0 && step % block == 0 ? step / block : 1;
        for (qint64 k = 0; k < parts; ++k)
            m_blockEnds.push_back(end + step * (k + 1) / parts);
        end += step;
    }
    return analyse(m_samples);
}

std::chrono::steady_clock::time_point MonitorRecorder::deliveredAt(double ms) const
{
    // The last sample before ms is there once the block holding it is.
    const qint64 last = std::llround(ms * Rate / 1000) - 1;
    const auto block = std::upper_bound(m_blockEnds.begin(), m_blockEnds.end(), last);
    const qint64 frames = block == m_blockEnds.end() ? last + 1 : *block;
    return m_origin + std::chrono::microseconds(frames * 1000000 / Rate);
}

bool MonitorRecorder::saveWav(const QString &path) const
{
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const QByteArray name = QFile::encodeName(path);
    SNDFILE *file = sf_open(name.constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto frames = sf_count_t(m_samples.size());
    const bool whole = sf_writef_float(file, m_samples.data(), frames) == frames;
    return sf_close(file) == 0 && whole;
}

QList<MonitorRecorder::Segment> MonitorRecorder::analyse(const std::vector<float> &x)
{
    QList<Segment> segments;
    const auto count = qsizetype(x.size());
    qsizetype n = 0;
    while (n < count) {
        while (n < count && std::abs(x[size_t(n)]) <= Threshold)
            ++n;
        if (n == count)
            break;
        const qsizetype first = n;
        qsizetype last = n;
        for (qsizetype quiet = 0; n < count && quiet <= BridgeFrames; ++n) {
            if (std::abs(x[size_t(n)]) > Threshold) {
                last = n;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        // Shorter than 2 ms: a click, not a clip.
        if (last - first + 1 >= 2 * BridgeFrames)
            splitByPitch(x, first, last, segments);
    }
    QList<Segment> joined;
    for (const Segment &s : std::as_const(segments)) {
        if (!joined.isEmpty()) {
            Segment &before = joined.last();
            const double hole = s.startMs - before.endMs();
            const bool sameTone = s.frequency == 0 || before.frequency == 0
                || deviation(s.frequency, before.frequency) <= PitchTolerance;
            if (hole <= HoleMs && sameTone) {
                if (before.frequency == 0 || before.durationMs < s.durationMs)
                    before.frequency = s.frequency; // the longer part tells the pitch better
                before.durationMs += s.durationMs;
                before.holeMs += hole;
                continue;
            }
        }
        joined.append(s);
    }
    return joined;
}

QStringList MonitorRecorder::clipSequence(const QList<Segment> &segments, const ToneVoice &voice)
{
    QStringList clips;
    for (const Segment &s : segments) {
        const QString clip = voice.clipNear(s.frequency);
        clips.append(clip.isEmpty() ? u"?"_s : clip);
    }
    return clips;
}
