// Records the private sound server's sink monitor with parecord and finds the tones in it.
#include "MonitorRecorder.h"

#include "ToneVoice.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sndfile.h>

using namespace Qt::StringLiterals;

namespace {

// A sample louder than this (of full scale) is sound; the tones are at half scale.
constexpr float Threshold = 0.02f;
// Quieter stretches shorter than this (1 ms) belong to the sound around them.
constexpr int BridgeFrames = MonitorRecorder::Rate / 1000;
// Two runs of half periods differing by more than this are different tones (tones are
// 3.5 % apart).
constexpr double PitchTolerance = 0.015;

// What the recording asks of the server. PulseAudio's null sink renders as often as its
// quickest client asks, and PlayWav is measured against that; PipeWire's cycle is fixed
// (pipewire-env), and a capture that asks for less than a cycle or two loses blocks.
int latencyMs()
{
    return qgetenv("TAVI_TEST_SERVER") == "pipewire" ? 20 : 10;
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
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool MonitorRecorder::available()
{
    return !qEnvironmentVariableIsEmpty("TAVI_TEST_SINK")
        && !QStandardPaths::findExecutable(u"parecord"_s).isEmpty();
}

qint64 MonitorRecorder::recordedFrames() const
{
    return QFile(m_path).size() / qint64(sizeof(float));
}

void MonitorRecorder::noteOrigin(qint64 frames)
{
    // Samples arrive in blocks; right after a block has come, now minus the recorded length
    // is closest to the time the first sample was rendered.
    const auto candidate
        = std::chrono::steady_clock::now() - std::chrono::microseconds(frames * 1000000 / Rate);
    if (!m_haveOrigin || candidate < m_origin)
        m_origin = candidate;
    m_haveOrigin = true;
}

bool MonitorRecorder::start()
{
    m_samples.clear();
    m_haveOrigin = false;
    if (!available()) {
        m_error = u"TAVI_TEST_SINK is not set or parecord is missing"_s;
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder"_s;
        return false;
    }
    m_path = m_dir.filePath(u"monitor.f32"_s);
    // A capture started right after PipeWire restarted may never be linked to the monitor by
    // its session manager: one that delivers nothing for a while is started once more.
    for (int attempt = 0;; ++attempt) {
        QFile::remove(m_path);
        m_process.setStandardOutputFile(m_path, QIODevice::Truncate);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(u"parecord"_s,
            { u"--raw"_s, u"--device="_s + m_sink + u".monitor"_s, u"--rate=%1"_s.arg(Rate),
                u"--channels=1"_s, u"--format=float32le"_s,
                u"--latency-msec=%1"_s.arg(latencyMs()) });
        if (!m_process.waitForStarted(5000)) {
            m_error = u"parecord did not start"_s;
            return false;
        }
        // The sink switches to low latency only after its current long block; wait for samples.
        QDeadlineTimer deadline(attempt == 0 ? 4000 : 8000);
        while (recordedFrames() == 0 && !deadline.hasExpired()
            && m_process.state() != QProcess::NotRunning)
            QThread::msleep(2);
        if (recordedFrames() > 0)
            break;
        m_error = u"the sound server's monitor delivered nothing: "_s
            + QString::fromLocal8Bit(m_process.readAllStandardError());
        m_process.kill();
        m_process.waitForFinished(2000);
        if (attempt > 0)
            return false;
    }
    m_error.clear();
    QDeadlineTimer deadline(2000);
    // Watch a few blocks arrive to place the first sample in time.
    const qint64 settled = recordedFrames() + Rate / 10;
    for (qint64 frames = recordedFrames(); frames < settled && !deadline.hasExpired();
         frames = recordedFrames()) {
        noteOrigin(frames);
        QThread::msleep(1);
    }
    return true;
}

QList<MonitorRecorder::Segment> MonitorRecorder::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return {};
    const qint64 wanted = recordedFrames() + Rate / 2;
    QDeadlineTimer deadline(3000);
    while (recordedFrames() < wanted && !deadline.hasExpired())
        QThread::msleep(5);
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    m_samples.resize(size_t(bytes.size()) / sizeof(float));
    std::memcpy(m_samples.data(), bytes.constData(), m_samples.size() * sizeof(float));
    return analyse(m_samples);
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
