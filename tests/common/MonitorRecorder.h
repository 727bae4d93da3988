// Records what the private sound server plays (the monitor of its null sink) and cuts the
// recording into the tones heard, for end-to-end tests of the clip player.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

class ToneVoice;

class MonitorRecorder
{
public:
    struct Segment
    {
        double startMs; // from the recording's first sample
        double durationMs; // of sound, short holes inside not counted
        double frequency; // Hz, 0 when too short to tell
        double holeMs = 0; // silence inside the tone (see HoleMs)
        double endMs() const { return startMs + durationMs + holeMs; }
    };

    // A real server may leave a tone silent for up to one processing cycle (PipeWire plays a
    // stream that ran short a cycle late): silence this short inside one tone joins its parts.
    // A clip cut or lost still shows, as sound missing from the tone or a tone missing.
    static constexpr double HoleMs = 25;

    static constexpr int Rate = 48000; // the null sink's rate: recorded without resampling

    // True when the private sound server's sink is named (TAVI_TEST_SINK) and parecord exists.
    static bool available();

    // Records the monitor of sink, by default the private sound server's (TAVI_TEST_SINK).
    explicit MonitorRecorder(QString sink = {});
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder &) = delete;
    MonitorRecorder &operator=(const MonitorRecorder &) = delete;

    // Starts parecord on the sink's monitor and returns once samples really arrive (the null
    // sink only turns to low latency once a low-latency reader is attached). False when the
    // server or parecord is unusable; error() says why.
    bool start();
    // Lets half a second more be recorded, so that the tail of the last clip is in, stops the
    // recording and returns the non-silent stretches, consecutive tones split at each change
    // of pitch. Empty when nothing was recorded.
    QList<Segment> stop();

    // The recording's samples (mono float) after stop().
    const std::vector<float> &samples() const { return m_samples; }
    // Writes the recording as a float WAV, for looking into a failed test.
    bool saveWav(const QString &path) const;
    // When the recording's first sample was rendered by the sink, on the steady clock, placing
    // the samples evenly from there; valid after start(), best after stop(). A segment began
    // at origin() + startMs.
    std::chrono::steady_clock::time_point origin() const { return m_origin; }
    // When the monitor had delivered the recording up to ms, after stop(). A sink hands its
    // monitor a whole block at a time (PipeWire: a cycle of 1024 frames), so a sample inside a
    // block is there only once the block is: up to a block later than origin() + ms.
    std::chrono::steady_clock::time_point deliveredAt(double ms) const;
    QString error() const { return m_error; }

    // The clips the segments' tones belong to, in order; "?" for a tone of no clip.
    static QStringList clipSequence(const QList<Segment> &segments, const ToneVoice &voice);
    // The non-silent stretches of samples at Rate, split at each change of pitch, the parts of
    // one tone apart by no more than HoleMs joined.
    static QList<Segment> analyse(const std::vector<float> &samples);

private:
    // A read of the capture: when it came, and the frames recorded with it.
    struct Arrival
    {
        std::chrono::steady_clock::time_point at;
        qint64 frames;
    };

    bool spawn();
    void read(int fd);
    // Stops parecord (terminate first when gently) and the reading thread.
    void finish(bool gently);
    qint64 recordedFrames() const;
    void placeOrigin();
    QString errorOutput() const;

    QString m_sink;
    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex; // guards m_bytes and m_arrivals, which the reader fills
    QByteArray m_bytes;
    std::vector<Arrival> m_arrivals;
    std::vector<float> m_samples;
    std::vector<qint64> m_blockEnds; // frame just after each block the monitor delivered
    std::chrono::steady_clock::time_point m_origin{};
    QString m_error;
};
