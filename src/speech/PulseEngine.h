// The connection to the desktop's sound server (PulseAudio, or PipeWire's PulseAudio service)
// and the one playback stream the clips are written to, on the client library's threaded main
// loop. Every call returns at once: nothing here waits for the server.
#pragma once

#include "speech/ClipDecoder.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

struct pa_threaded_mainloop;
struct pa_mainloop_api;
struct pa_context;
struct pa_stream;
struct pa_sink_info;

namespace speech {

class PulseEngine
{
public:
    // The stream's format; every clip is decoded into it.
    static constexpr StreamFormat Format{ 48000, 2 };
    // A clip waiting for the connection or the stream is given up after this long (ms), so
    // that clips return at once while the server is away.
    static constexpr int ConnectWaitMs = 400;
    // Delays before connecting again after the server went away (ms), growing to the last.
    static constexpr int RetryFirstMs = 500;
    static constexpr int RetryLastMs = 5000;
    // The stream is closed once everything has been heard and nothing followed for this long;
    // a prepared stream that was given nothing waits as long for its announcement (ms).
    static constexpr int CloseWhenIdleMs = 3000;

    struct Output
    {
        QString name;
        QString description;
    };

    // heard(id) is called on the engine's thread when the clip handed over with id has been
    // played by the server to its last sample, or has been given up (server gone, stream
    // broken). It must not call back into the engine.
    explicit PulseEngine(std::function<void(uint64_t id)> heard);
    ~PulseEngine();
    PulseEngine(const PulseEngine &) = delete;
    PulseEngine &operator=(const PulseEngine &) = delete;

    // Queues clip behind what was handed over before, to follow it without a gap.
    void play(uint64_t id, std::shared_ptr<const DecodedClip> clip, const QString &mediaName);
    // Plays no more of clip id than has been written to the server already.
    void cancel(uint64_t id);
    // Stops at once: what the server holds of the stream is dropped with it, and every clip is
    // given up (heard() for each). The next clip opens a new stream.
    void cut();
    // Opens the stream (and the connection) now, so that the next clip starts on time.
    void prepare();
    // The server did not play what it was given in time: gives up every clip (heard() for each)
    // and connects afresh, so that later clips return at once while the server does not answer.
    void abandon();

    void setVolume(double level);
    void setOutput(const QString &name);
    QList<Output> outputs() const;

    // Whether a connection to the server is ready (for tests and figures).
    bool connected() const;

private:
    struct Item
    {
        uint64_t id = 0;
        std::shared_ptr<const DecodedClip> clip;
        QString mediaName;
        size_t written = 0; // samples of clip written so far
        int64_t endFrame = 0; // stream frame just after its last sample, once all is written
    };
    struct Sink
    {
        uint32_t index;
        QString name;
        QString description;
    };
    struct Timer;
    class Lock
    {
    public:
        explicit Lock(pa_threaded_mainloop *loop);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };
    enum class Link { Down, Connecting, Ready };

    // All below run on the engine's thread, or with its lock held.
    void connectNow();
    void dropContext();
    void scheduleRetry();
    void retryFired();
    void contextStateChanged();
    void openStream();
    void closeStream();
    void streamStateChanged();
    bool streamReady() const;
    bool streamIdle() const;
    void writeQueued(size_t bytes);
    void padFired();
    void checkHeard();
    void timingUpdated();
    void giveUpAll();
    void connectWaitExpired();
    void startIdleWatch();
    void idleExpired();
    void armTimer(Timer &timer, int64_t us);
    void cancelTimer(Timer &timer);
    void refreshSinks();
    void sinkListed(const pa_sink_info *info, int eol);
    QString targetSink() const;
    // Moves the stream to the output asked for, or closes it when idle so that the next
    // clip opens one there.
    void placeStream();

    std::function<void(uint64_t)> m_heard;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_mainloop_api *m_api = nullptr;
    pa_context *m_clock = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    Link m_link = Link::Down;
    int64_t m_connectingSinceUs = 0;
    bool m_tryOnPlay = true; // the last attempt was refused at once: trying again costs nothing
    int m_retryMs = RetryFirstMs;

    std::deque<Item> m_queue; // not yet written whole
    std::deque<Item> m_written; // written whole, not yet heard
    int64_t m_streamFrames = 0; // frames written to the current stream
    int64_t m_lastRead = -1; // the server's read index at the last timing update, in frames
    int64_t m_readStep = 0; // the least step of it seen, in frames
    // On a server that counts no latency: frames rendered by the last step seen, since when
    // (rtclock, µs), and what the step before had rendered.
    int64_t m_rendered = 0;
    int64_t m_renderedSinceUs = 0;
    int64_t m_renderedBefore = 0;
    static constexpr int64_t NoStepOrigin = INT64_MAX;
    int64_t m_stepOriginUs = NoStepOrigin; // when a step to read index 0 would have come
    bool m_timingPending = false;
    bool m_prepared = false;
    QString m_streamName; // media name the stream shows now
    QString m_streamDevice; // the sink the stream was opened on or moved to; empty: default
    uint32_t m_streamSink = 0xffffffffu; // index of the sink it plays to now

    std::unique_ptr<Timer> m_connectWait;
    std::unique_ptr<Timer> m_idle;
    std::unique_ptr<Timer> m_heardTimer;
    std::unique_ptr<Timer> m_retry;
    std::unique_ptr<Timer> m_pad;

    double m_volume = 1.0;
    QString m_chosen; // output asked for; empty: the default
    QList<Sink> m_sinks;
    QList<Sink> m_listing; // being filled by a sink listing
    bool m_listingRunning = false;
    bool m_listAgain = false;
};

} // namespace speech
