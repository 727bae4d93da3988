// Whole-program figures of the real clock program with the private sound server: start-up to
// the first painted window and resident memory, processor time and wake-ups while idle in
// digital and analog mode, and for interval announcements the onset from the due second,
// the gaps between clips and the processor time while speaking. Runs under an X server
// (DISPLAY) with PULSE_SERVER and TAVI_TEST_SINK set, as bench/run arranges.
#include "MonitorRecorder.h"
#include "ToneVoice.h"
#include "clock/ClockTime.h"
#include "speech/grammars/Grammar.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <pulse/simple.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using Steady = std::chrono::steady_clock;
using System = std::chrono::system_clock;
using namespace std::chrono_literals;

namespace {

constexpr int ClipMs = 300;
constexpr int ClipRate = 22050; // the built-in voices' rate, the format the output prepares

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

double ms(Steady::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time and context switches of every thread of a process.
struct Usage
{
    double cpuNs = 0; // time on a processor, to the nanosecond (schedstat)
    double statSeconds = 0; // utime + stime of the process, exited threads included
    long long switches = 0; // voluntary and involuntary: each one is a wake-up or a preemption
};

QByteArray readProc(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Usage usageOf(qint64 pid)
{
    Usage u;
    const QString base = u"/proc/%1"_s.arg(pid);
    const QByteArray stat = readProc(base + u"/stat"_s);
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12) // utime and stime are fields 14 and 15, 12 and 13 after the name
        u.statSeconds = double(fields[11].toLongLong() + fields[12].toLongLong())
            / double(sysconf(_SC_CLK_TCK));
    for (const QString &task :
        QDir(base + u"/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString t = base + u"/task/"_s + task;
        u.cpuNs += readProc(t + u"/schedstat"_s).split(' ').value(0).toDouble();
        for (const QByteArray &line : readProc(t + u"/status"_s).split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:")
                || line.startsWith("nonvoluntary_ctxt_switches:"))
                u.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return u;
}

double residentMb(qint64 pid)
{
    for (const QByteArray &line : readProc(u"/proc/%1/status"_s.arg(pid)).split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

struct Figure
{
    const char *name;
    const char *unit;
    const char *target;
    std::vector<double> values;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A folder the clock runs in: a tone voice for the Japanese slot and a tavi01.ini.
class ClockFolder
{
public:
    ClockFolder(const char *clockType, const char *interval)
        : m_voice(m_dir.filePath(u"Tones"_s), speech::ClipSet(u"Ja"), ClipMs, ClipRate)
    {
        m_ok = m_dir.isValid() && m_voice.write();
        QFile ini(m_dir.filePath(u"tavi01.ini"_s));
        m_ok = m_ok && ini.open(QIODevice::WriteOnly);
        ini.write(QByteArray("*ClockType\r\n") + clockType
            + "\r\n*TimeSchedule\r\n All Day\r\n*TimeInterval\r\n" + interval
            + "\r\n*JapaoNJa\r\nTones\r\n*Language\r\nJapanese\r\n");
    }
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    const ToneVoice &voice() const { return m_voice; }

private:
    QTemporaryDir m_dir;
    ToneVoice m_voice;
    bool m_ok = false;
};

// The clock program running in a folder of its own.
class Tavi
{
public:
    Tavi(const QString &binary, const QString &folder, bool offscreen = false)
    {
        if (offscreen) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
            m_process.setProcessEnvironment(env);
        }
        m_process.setWorkingDirectory(folder);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(binary, {});
    }
    ~Tavi()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    bool started()
    {
        if (m_process.waitForStarted(5000))
            return true;
        std::fprintf(stderr, "%s: %s\n", qPrintable(m_process.program()),
            qPrintable(m_process.errorString()));
        return false;
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

QImage grabScreen()
{
    // Where the clock's window opens (it places itself at 1605 x 2475 twips) and a margin.
    return QGuiApplication::primaryScreen()->grabWindow(0, 64, 128, 320, 240).toImage();
}

// From exec to the first change the window makes on the screen, and VmRSS a second later.
bool measureStartUp(const QString &binary, int runs, Figure &startUp, Figure &memory)
{
    for (int r = 0; r < runs; ++r) {
        ClockFolder folder("Digital", "Nothing");
        if (!folder.ok())
            return false;
        const QImage before = grabScreen();
        const Steady::time_point t0 = Steady::now();
        Tavi tavi(binary, folder.path());
        if (!tavi.started())
            return false;
        bool painted = false;
        while (!painted && Steady::now() - t0 < 10s) {
            // A pause between grabs: grabbing without one starves the X server's other clients.
            std::this_thread::sleep_for(1ms);
            painted = grabScreen() != before;
        }
        const Steady::time_point t1 = Steady::now();
        if (!painted) {
            std::fprintf(stderr, "start-up: no window appeared within 10 s\n");
            return false;
        }
        startUp.values.push_back(ms(t1 - t0));
        std::this_thread::sleep_for(1s);
        memory.values.push_back(residentMb(tavi.pid()));
    }
    return true;
}

// One idle clock: its display mode, whether it paints to the X server or off screen, and
// where its figures go.
struct IdleClock
{
    const char *clockType;
    bool offscreen;
    Figure *cpu;
    Figure *wake;
    double wholeCpu = 0; // utime + stime over the whole time, % of one core
};

// Processor time and wake-ups of idle clocks, in slices of ten seconds. The clocks run at the
// same time: they share nothing, and the machine has cores to spare.
bool measureIdle(const QString &binary, int seconds, std::vector<IdleClock> &clocks)
{
    std::vector<std::unique_ptr<ClockFolder>> folders;
    std::vector<std::unique_ptr<Tavi>> running;
    for (const IdleClock &c : clocks) {
        folders.push_back(std::make_unique<ClockFolder>(c.clockType, "Nothing"));
        if (!folders.back()->ok())
            return false;
        running.push_back(std::make_unique<Tavi>(binary, folders.back()->path(), c.offscreen));
        if (!running.back()->started())
            return false;
    }
    std::this_thread::sleep_for(3s); // past start-up
    std::vector<Usage> first, last;
    for (const auto &tavi : running)
        first.push_back(usageOf(tavi->pid()));
    last = first;
    Steady::time_point t = Steady::now();
    const Steady::time_point start = t;
    const int slice = std::min(10, seconds);
    for (int done = 0; done < seconds; done += slice) {
        std::this_thread::sleep_until(t + std::chrono::seconds(slice));
        const Steady::time_point now = Steady::now();
        const double wall = std::chrono::duration<double>(now - t).count();
        for (size_t i = 0; i < clocks.size(); ++i) {
            const Usage u = usageOf(running[i]->pid());
            clocks[i].cpu->values.push_back(100.0 * (u.cpuNs - last[i].cpuNs) / 1e9 / wall);
            clocks[i].wake->values.push_back(double(u.switches - last[i].switches) / wall);
            last[i] = u;
        }
        t = now;
    }
    const double wall = std::chrono::duration<double>(t - start).count();
    for (size_t i = 0; i < clocks.size(); ++i)
        clocks[i].wholeCpu = 100.0 * (last[i].statSeconds - first[i].statSeconds) / wall;
    return true;
}

// The system clock's reading at a steady-clock instant, taken where the two reads are closest.
System::duration systemMinusSteady()
{
    System::duration best{};
    Steady::duration tightest = Steady::duration::max();
    for (int i = 0; i < 20; ++i) {
        const Steady::time_point a = Steady::now();
        const System::time_point s = System::now();
        const Steady::time_point b = Steady::now();
        if (b - a < tightest) {
            tightest = b - a;
            best = s.time_since_epoch()
                - std::chrono::duration_cast<System::duration>(
                    (a + (b - a) / 2).time_since_epoch());
        }
    }
    return best;
}

QStringList expectedAt(System::time_point t)
{
    const qint64 msSinceEpoch
        = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const QString s = app::FormatClockTime(
        app::TimeOfDayText(QDateTime::fromMSecsSinceEpoch(msSinceEpoch).time()))
                          .text;
    QStringList clips;
    for (const speech::ClipStep &step :
        speech::ClipsFor(u"Ja", { s.mid(3, 2), s.mid(6, 1), s.mid(7, 1), s.left(2) }))
        clips.append(step.name);
    return clips;
}

// A plain client's stream, open and idle as the clock's is at a due second, written at a
// second boundary: the floor of the onset, what any client takes from the boundary to its
// first sample heard. Its buffer is the clock's (80 ms asked for 30 ms at a time, playing from
// the first frame).
class FloorStream
{
public:
    static constexpr double ToneHz = 250; // below every clip of the tone voice

    FloorStream()
    {
        const pa_sample_spec sampleFormat{ PA_SAMPLE_FLOAT32NE, 48000, 2 };
        pa_buffer_attr attr{};
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(48 * 80 * 8);
        attr.prebuf = 8;
        attr.minreq = uint32_t(48 * 30 * 8);
        attr.fragsize = uint32_t(-1);
        int error = 0;
        m_stream = pa_simple_new(nullptr, "tavi bench floor", PA_STREAM_PLAYBACK, nullptr, "floor",
            &sampleFormat, nullptr, &attr, &error);
        m_tone.resize(48 * 100 * 2);
        for (size_t i = 0; i < m_tone.size() / 2; ++i)
            m_tone[2 * i] = m_tone[2 * i + 1]
                = float(0.5 * std::sin(2 * std::numbers::pi * ToneHz * double(i) / 48000));
    }
    ~FloorStream()
    {
        if (m_stream)
            pa_simple_free(m_stream);
    }
    bool ok() const { return m_stream != nullptr; }
    void writeAt(Steady::time_point t)
    {
        std::this_thread::sleep_until(t);
        int error = 0;
        pa_simple_write(m_stream, m_tone.data(), m_tone.size() * sizeof(float), &error);
    }

private:
    pa_simple *m_stream = nullptr;
    std::vector<float> m_tone;
};

// The pitch analysis now and then cuts the first 2-3 ms of a stream's first clip off as a
// segment of its own, at no clip's pitch: joined to the tone it touches, the clip is whole.
QList<MonitorRecorder::Segment> joinSlivers(QList<MonitorRecorder::Segment> segments)
{
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        MonitorRecorder::Segment &s = segments[i];
        const MonitorRecorder::Segment &next = segments[i + 1];
        if (s.durationMs < 5 && next.startMs - s.endMs() < 0.5) {
            s.durationMs = next.endMs() - s.startMs;
            s.frequency = next.frequency;
            segments.removeAt(i + 1);
        }
    }
    return segments;
}

// The clock with a one-minute interval all day: each round records the announcement made at
// a minute's boundary and the processor time around it.
bool measureAnnouncements(const QString &binary, int rounds, Figure &onset, Figure &floor,
    Figure &gap, Figure &cpu, Figure &cpuTime, int &heardRounds, int &twiceRounds)
{
    FloorStream floorStream;
    if (!floorStream.ok()) {
        std::fprintf(stderr, "the floor's stream could not be opened\n");
        return false;
    }
    ClockFolder folder("Digital", "1min");
    if (!folder.ok())
        return false;
    Tavi tavi(binary, folder.path());
    if (!tavi.started())
        return false;
    heardRounds = twiceRounds = 0;
    for (int r = 0; r < rounds; ++r) {
        // The next minute boundary at least 12 s away.
        const System::time_point now = System::now();
        System::time_point due = std::chrono::ceil<std::chrono::minutes>(now);
        if (due - now < 12s)
            due += 1min;
        const System::duration offset = systemMinusSteady();
        const Steady::time_point dueSteady = Steady::time_point(
            std::chrono::duration_cast<Steady::duration>(due.time_since_epoch() - offset));
        const QStringList expected = expectedAt(due);
        std::this_thread::sleep_until(dueSteady - 10s);
        MonitorRecorder recorder;
        if (!recorder.start()) {
            std::fprintf(stderr, "recording failed: %s\n", qPrintable(recorder.error()));
            return false;
        }
        // Processor time every 10 ms from just before the second ahead of the due one (when the
        // clock decodes the clips it is about to play) to past the last clip.
        struct Sample
        {
            Steady::time_point at;
            double cpuNs;
        };
        std::vector<Sample> samples;
        const Steady::time_point floorDue = dueSteady - 5s;
        floorStream.writeAt(floorDue);
        const Steady::time_point ahead = dueSteady - 1050ms;
        std::this_thread::sleep_until(ahead - 100ms);
        const Steady::time_point until
            = dueSteady + std::chrono::milliseconds(2 * ClipMs * expected.size() + 1600);
        while (Steady::now() < until) {
            samples.push_back({ Steady::now(), usageOf(tavi.pid()).cpuNs });
            std::this_thread::sleep_for(10ms);
        }
        QList<MonitorRecorder::Segment> segments = joinSlivers(recorder.stop());
        const auto at = [&](double startMs) {
            return recorder.origin() + std::chrono::microseconds(qint64(startMs * 1000));
        };
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (std::abs(segments[i].frequency - FloorStream::ToneHz) < 5) {
                floor.values.push_back(ms(at(segments[i].startMs) - floorDue));
                segments.removeAt(i);
                break;
            }
        }
        const QStringList heard = MonitorRecorder::clipSequence(segments, folder.voice());
        // A short announcement made at second 00 is made again by the tick that sees second
        // 01 of the same minute, as the interval test says.
        if (heard != expected && heard != expected + expected) {
            std::fprintf(stderr, "round %d: heard %s, expected %s\n", r,
                qPrintable(heard.join(u' ')), qPrintable(expected.join(u' ')));
            for (const MonitorRecorder::Segment &seg : segments)
                std::fprintf(stderr, "  %.1f ms after the due second: %.1f ms at %.1f Hz\n",
                    ms(at(seg.startMs) - dueSteady), seg.durationMs, seg.frequency);
            continue;
        }
        ++heardRounds;
        if (heard.size() > expected.size())
            ++twiceRounds;
        onset.values.push_back(ms(at(segments[0].startMs) - dueSteady));
        for (qsizetype i = 1; i < segments.size(); ++i) {
            if (i % expected.size() != 0) // not the seam of the two announcements
                gap.values.push_back(segments[i].startMs - segments[i - 1].endMs());
        }
        // The share of a processor from the last sample before the due second, the time per
        // announcement from the last before the second ahead, to the first after the last clip.
        const Steady::time_point end = at(segments.last().endMs());
        const auto lastBefore = [&](Steady::time_point t) {
            return std::find_if(
                samples.rbegin(), samples.rend(), [&](const Sample &s) { return s.at <= t; });
        };
        const auto from = lastBefore(dueSteady);
        const auto fromAhead = lastBefore(ahead);
        const auto to = std::find_if(
            samples.begin(), samples.end(), [&](const Sample &s) { return s.at >= end; });
        if (from != samples.rend() && fromAhead != samples.rend() && to != samples.end()) {
            const double wall = std::chrono::duration<double>(to->at - from->at).count();
            cpu.values.push_back(100.0 * (to->cpuNs - from->cpuNs) / 1e9 / wall);
            cpuTime.values.push_back((to->cpuNs - fromAhead->cpuNs) / 1e6
                / double(heard.size() / std::max<qsizetype>(1, expected.size())));
        }
    }
    return true;
}

void printRow(const Figure &f)
{
    if (f.values.empty()) {
        std::printf("| %-46s | %12s | %12s | %-14s | %4d |\n", f.name, "-", "-", f.target, 0);
        return;
    }
    const double worst = *std::max_element(f.values.begin(), f.values.end());
    std::printf("| %-46s | %9.3f %-2s | %9.3f %-2s | %-14s | %4zu |\n", f.name, median(f.values),
        f.unit, worst, f.unit, f.target, f.values.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Absolute: the clock starts in a folder of its own.
    const QString binary
        = QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString::fromUtf8(TAVI_BINARY))
              .absoluteFilePath();
    if (!MonitorRecorder::available() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
            "bench_tavi: needs an X server (DISPLAY), the private sound server "
            "(TAVI_TEST_SINK) and parecord; run it through bench/run\n");
        return 1;
    }
    const int idleSeconds = envInt("BENCH_IDLE_SECONDS", 60);
    const int rounds = envInt("BENCH_ROUNDS", 5);
    const int startRuns = envInt("BENCH_STARTUP_RUNS", 7);
    // BENCH_ONLY: a comma-separated choice of "startup", "idle" and "speak"; empty: all three.
    const QStringList only
        = QString::fromLocal8Bit(qgetenv("BENCH_ONLY")).split(u',', Qt::SkipEmptyParts);
    const auto runs
        = [&only](const QString &part) { return only.isEmpty() || only.contains(part); };

    Figure startUp{ "start-up: exec to first painted window", "ms", "< 300 ms", {} };
    Figure memory{ "resident memory 1 s after start-up (VmRSS)", "MB", "< 60 MB", {} };
    // Idle clocks painting to the X server, and off screen (no display server).
    Figure digitalCpu{ "idle processor time, digital, X server", "%", "< 0.05 %", {} };
    Figure analogCpu{ "idle processor time, analog, X server", "%", "< 0.05 %", {} };
    Figure digitalCpuOff{ "idle processor time, digital, off screen", "%", "< 0.05 %", {} };
    Figure analogCpuOff{ "idle processor time, analog, off screen", "%", "< 0.05 %", {} };
    Figure digitalWake{ "idle wake-ups per second, digital, X server", "/s", "<= 5 /s", {} };
    Figure analogWake{ "idle wake-ups per second, analog, X server", "/s", "<= 5 /s", {} };
    Figure digitalWakeOff{ "idle wake-ups per second, digital, off screen", "/s", "<= 5 /s", {} };
    Figure analogWakeOff{ "idle wake-ups per second, analog, off screen", "/s", "<= 5 /s", {} };
    Figure onset{ "onset: due second to first sample heard", "ms", "<= floor + 2", {} };
    Figure floor{ "onset floor: open stream written at the second", "ms", "-", {} };
    Figure gap{ "gap between clips of one announcement", "ms", "<= 1 ms", {} };
    Figure speaking{ "processor time during an announcement", "%", "< 2 %", {} };
    Figure speakingTime{ "processor time per announcement", "ms", "< 10 ms", {} };

    if (runs(u"startup"_s)) {
        std::fprintf(stderr, "bench_tavi: start-up, %d runs\n", startRuns);
        if (!measureStartUp(binary, startRuns, startUp, memory))
            return 1;
    }
    std::vector<IdleClock> idle{ { "Digital", false, &digitalCpu, &digitalWake },
        { "Analog", false, &analogCpu, &analogWake },
        { "Digital", true, &digitalCpuOff, &digitalWakeOff },
        { "Analog", true, &analogCpuOff, &analogWakeOff } };
    if (runs(u"idle"_s)) {
        std::fprintf(stderr, "bench_tavi: idle, %d s\n", idleSeconds);
        if (!measureIdle(binary, idleSeconds, idle))
            return 1;
    }
    int heard = 0, twice = 0;
    if (runs(u"speak"_s)) {
        std::fprintf(stderr, "bench_tavi: %d interval announcements, one a minute\n", rounds);
        if (!measureAnnouncements(
                binary, rounds, onset, floor, gap, speaking, speakingTime, heard, twice))
            return 1;
    }

    std::printf("\nThe clock program (%s) with the private sound server; %d ms tone clips\n\n",
        qPrintable(binary), ClipMs);
    std::printf(
        "| %-46s | %12s | %12s | %-14s | %4s |\n", "figure", "median", "worst", "target", "runs");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(14, '-').c_str(),
        std::string(14, '-').c_str(), std::string(16, '-').c_str(), std::string(6, '-').c_str());
    for (const Figure *f : { &onset, &floor, &gap, &speaking, &speakingTime, &digitalCpu,
             &analogCpu, &digitalCpuOff, &analogCpuOff, &digitalWake, &analogWake, &digitalWakeOff,
             &analogWakeOff, &startUp, &memory })
        printRow(*f);
    std::printf(
        "\nidle over the whole %d s (utime+stime), X server: digital %.3f %%, analog %.3f %% of "
        "one core\nannouncements heard as expected: %d of %d (%d of them made again at second "
        "01)\n",
        idleSeconds, idle[0].wholeCpu, idle[1].wholeCpu, heard, rounds, twice);
    return heard > 0 || !runs(u"speak"_s) ? 0 : 1;
}
