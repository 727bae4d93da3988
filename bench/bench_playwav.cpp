// Figures for a three-clip announcement through the real sound output and the private sound
// server, its clips of three formats (11025 Hz mono 16-bit, 22050 Hz and 44100 Hz) and checked
// first as an announcement does: the gap between clips, processor time, the time from the call
// to the first sample reaching the server, and what an idle output costs.
#include "MonitorRecorder.h"
#include "ToneVoice.h"
#include "speech/PulseEngine.h"
#include "speech/PulseOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Rounds = 8;
constexpr int ClipMs = 300;

// User plus system time of this process, all its threads together. The sound server and the
// recording program are processes of their own and are not counted, so a difference of two
// readings is the cost on the program's side alone.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Context switches of every thread of this process: each one is a wake-up.
long long contextSwitches()
{
    long long total = 0;
    // A thread that has ended is no longer listed and its switches leave the total, so a
    // difference of two readings describes the threads that live through both.
    for (const QString &task :
        QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(u"/proc/self/task/%1/status"_s.arg(task));
        // A thread can end between the listing and this open; it is then skipped.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:")
                || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

// Waits by running an event loop rather than sleeping, so timers and posted events of this thread
// are still handled during the wait.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Round
{
    double gapMs[2];
    double cpuPercent;
    double onsetMs;
    double durationErrorMs;
};

// Takes a copy because sorting reorders it. With an even count this is the upper of the two middle
// values: the fifth smallest of 8. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!MonitorRecorder::available()) {
        std::fprintf(stderr,
            "bench_playwav: needs the private sound server (TAVI_TEST_SINK) "
            "and parecord\n");
        return 1;
    }
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QStringList names{ u"07h.wav"_s, u"40.wav"_s, u"05m.wav"_s };
    const int rates[] = { 11025, 22050, 44100 };
    QStringList paths;
    // One folder for each sample rate, from which one clip is played: V0\07h.wav at 11025 Hz,
    // V1\40.wav at 22050 Hz, V2\05m.wav at 44100 Hz. The paths are relative and depend on the
    // current directory set above.
    for (int i = 0; i < 3; ++i) {
        const QString folder = u"V%1"_s.arg(i);
        ToneVoice voice(dir.filePath(folder), names, ClipMs, rates[i]);
        if (!voice.write())
            return 1;
        paths.append(folder + u"\\"_s + names[i]);
    }
    // Never written to disk: it only serves clipSequence() below to put names to the recorded
    // segments, whichever folder a clip came from.
    const ToneVoice voice(dir.filePath(u"V0"_s), names, ClipMs);
    speech::PulseOutput sound;

    // Both passes share one output, so clips decoded in the first pass can still be held in the
    // second. Without prepare(), the onset also contains whatever play() needs to get a stream
    // going.
    for (const bool prepared : { true, false }) {
        std::vector<double> gaps, cpu, cpuMs, decodeMs, onset, error;
        for (int r = 0; r < Rounds; ++r) {
            MonitorRecorder recorder;
            if (!recorder.start()) {
                std::fprintf(stderr, "recording failed: %s\n", qPrintable(recorder.error()));
                return 1;
            }
            // Let a stream left from the last round close, as after a quiet spell.
            spin(speech::PulseEngine::CloseWhenIdleMs + 200);
            if (prepared) {
                sound.prepare();
                // Leaves time for the preparation to finish before the clock starts, so that it is
                // not counted.
                spin(500);
            }
            // Both readings come before check(), so the onset and the processor time include the
            // checking.
            const double cpu0 = cpuSeconds();
            const Clock::time_point t0 = Clock::now();
            for (const QString &path : paths)
                sound.check(path);
            // Stored before the recording is judged, so a round rejected below still counts here,
            // though in none of the other lists.
            decodeMs.push_back(1000.0 * (cpuSeconds() - cpu0));
            for (const QString &path : paths)
                sound.play(path);
            // The recording stops right after this, so the figures rely on play() returning only
            // when its clip has been heard. 9 ms of processor time in 900 ms of wall time gives 1
            // %.
            const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
            const double cpu1 = cpuSeconds();
            const auto segments = recorder.stop();
            // The indexing of segments below relies on this match; a round that fails it is
            // dropped, and cpu.size() then reports fewer rounds.
            if (MonitorRecorder::clipSequence(segments, voice) != names) {
                std::fprintf(stderr, "round %d: heard %lld segments, not the three clips\n", r,
                    qlonglong(segments.size()));
                continue;
            }
            // Two gaps a round, each from the end of one clip to the start of the next: an end at
            // 400 ms and a start at 400.5 ms give 0.5. An overlap would come out negative.
            for (int i = 1; i < 3; ++i)
                gaps.push_back(segments[i].startMs - segments[i - 1].endMs());
            for (const auto &s : segments)
                error.push_back(std::abs(s.durationMs - ClipMs));
            cpu.push_back(100.0 * (cpu1 - cpu0) / wall);
            cpuMs.push_back(1000.0 * (cpu1 - cpu0));
            // Segment times count from the recorder's origin, which has to be on the same steady
            // clock as t0. They are converted in whole microseconds to keep the fraction: 12.345
            // ms becomes 12345.
            const auto heard
                = recorder.origin() + std::chrono::microseconds(qint64(segments[0].startMs * 1000));
            onset.push_back(std::chrono::duration<double, std::milli>(heard - t0).count());
        }
        std::printf("%s stream, %zu rounds of three %d ms clips of three formats:\n",
            prepared ? "prepared" : "closed", cpu.size(), ClipMs);
        // If every round was dropped the lists are empty, and the maximum must not be read through
        // an end iterator; 0 is printed instead.
        std::printf("  gap between clips: median %.2f ms, max %.2f ms (target <= 1 ms)\n",
            median(gaps), gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()));
        std::printf("  processor time per announcement: median %.2f ms, max %.2f ms "
                    "(target < 10 ms)\n",
            median(cpuMs), cpuMs.empty() ? 0 : *std::max_element(cpuMs.begin(), cpuMs.end()));
        std::printf("    of which checking (decoded in the first round, kept for the next): median "
                    "%.2f ms\n",
            median(decodeMs));
        std::printf("  processor time while playing: median %.2f %%, max %.2f %% of one core\n",
            median(cpu), cpu.empty() ? 0 : *std::max_element(cpu.begin(), cpu.end()));
        std::printf("  call to first sample at the server: median %.1f ms, min %.1f, max %.1f\n",
            median(onset), onset.empty() ? 0 : *std::min_element(onset.begin(), onset.end()),
            onset.empty() ? 0 : *std::max_element(onset.begin(), onset.end()));
        std::printf("  clip length heard vs file: median error %.2f ms, max %.2f ms\n",
            median(error), error.empty() ? 0 : *std::max_element(error.begin(), error.end()));
    }

    // Nothing playing, stream closed: what the output costs while the clock is quiet.
    spin(speech::PulseEngine::CloseWhenIdleMs + 200);
    const double cpu0 = cpuSeconds();
    const long long switches0 = contextSwitches();
    const Clock::time_point t0 = Clock::now();
    spin(5000);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    // Both figures are divided by the measured time, not the nominal 5 s: 5 ms of processor time
    // in 5 s is 0.1 %, and 50 switches are 10 a second.
    std::printf("idle (stream closed), %.1f s: %.3f %% of one core, %.1f wake-ups/s "
                "(whole process, this measuring loop included)\n",
        wall, 100.0 * (cpuSeconds() - cpu0) / wall, double(contextSwitches() - switches0) / wall);
    return 0;
}
