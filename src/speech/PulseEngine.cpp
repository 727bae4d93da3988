// One playback stream on libpulse's threaded main loop. Clips are written into it back to back,
// so they join with no gap whatever their files' formats; each is reported heard once the
// server's timing says its last sample has been played. The connection is made again by
// itself, with a growing delay, whenever the server goes away.
#include "speech/PulseEngine.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <pulse/pulseaudio.h>

namespace speech {

namespace {

constexpr size_t FrameBytes = sizeof(float) * size_t(PulseEngine::Format.channels);
// What the stream asks of the server: its buffer (the latency of a clip written to a stream
// that is playing), how much must have been played before the server asks for more, and the
// least it must hold before it plays, one frame, so that a clip starts the moment it is written
// and a stream that ran dry waits for the next one. PulseAudio, and PipeWire's service alike,
// give a stream that adjusts its latency a sink latency of (buffer - 2 x request) / 2, 10 ms
// here. Each request wakes the program: one every 30 ms instead of the default quarter of the
// buffer costs a third, and leaves 50 ms to answer it.
constexpr int TargetLatencyMs = 80;
constexpr int RequestMs = 30;
// Silence after the last clip written: a server that plays in whole cycles (PipeWire) holds
// back a part cycle until more comes, and the clip's end must not wait for the next one.
// It is written a little after the queue ran empty, so that a clip handed over right behind
// the last one joins it without the silence between.
constexpr int64_t PadFrames = PulseEngine::Format.rate / 20;
constexpr int64_t PadAfterUs = 10'000;
constexpr std::array<float, 2048> Silence{};
// A server that hands its sink a whole cycle at once and counts none of it as latency
// (PipeWire's PulseAudio service with a null sink): a frame it has taken plays up to one such
// step later. Steps longer than this are gaps between timing updates, not cycles.
constexpr int64_t LongestStepFrames = PulseEngine::Format.rate / 10;
// Such a server moves the read index as it takes a cycle; the sink renders the cycle before it
// (and its monitor hands that block on) at about the same moment. Measured at the monitor, a
// clip counted heard as soon as the step covering it was seen came as little as 0.2 ms after
// its block: it is counted heard this long after that step was first seen. A margin in frames
// instead would miss the step whenever a clip ended that close to a cycle's end, and make
// PlayWav a whole cycle late.
constexpr int64_t RenderedAfterUs = 1000;
// The timing is asked for this long after the step covering a clip's end is due.
constexpr int64_t StepSlackUs = 500;
// How often the timing is asked for on such a server until its step has been seen: well
// within one cycle, so that two answers show one step.
constexpr int64_t StepWatchUs = 5000;
// Checking whether a clip has been heard again sooner than this would only spin.
constexpr int64_t LeastCheckUs = 2000;

int64_t nowUs()
{
    return int64_t(pa_rtclock_now());
}

// The user's own PULSE_PROP ("key='value' ..."): it wins over what the program says.
void applyUserProperties(pa_proplist *p)
{
    const QByteArray own = qgetenv("PULSE_PROP");
    if (own.isEmpty())
        return;
    if (pa_proplist *user = pa_proplist_from_string(own.constData())) {
        pa_proplist_update(p, PA_UPDATE_REPLACE, user);
        pa_proplist_free(user);
    }
}

pa_proplist *contextProperties()
{
    pa_proplist *p = pa_proplist_new();
    pa_proplist_sets(p, PA_PROP_APPLICATION_NAME, "TAVI");
    pa_proplist_sets(p, PA_PROP_APPLICATION_ID, "tavi");
    pa_proplist_sets(p, PA_PROP_APPLICATION_ICON_NAME, "tavi");
    pa_proplist_sets(p, PA_PROP_APPLICATION_VERSION, TAVI_VERSION);
    applyUserProperties(p);
    return p;
}

pa_proplist *streamProperties(const QString &mediaName)
{
    pa_proplist *p = pa_proplist_new();
    // "event": a short sound that announces something; sound policies and mixers treat it so.
    pa_proplist_sets(p, PA_PROP_MEDIA_ROLE, "event");
    pa_proplist_sets(p, PA_PROP_MEDIA_NAME, mediaName.toUtf8().constData());
    pa_proplist_sets(p, PA_PROP_APPLICATION_ICON_NAME, "tavi");
    applyUserProperties(p);
    return p;
}

pa_cvolume volumeOf(double level)
{
    pa_cvolume v;
    // The level as mixers show it: 0.5 is 50 %.
    const auto raw = pa_volume_t(std::clamp(level, 0.0, 1.0) * double(PA_VOLUME_NORM) + 0.5);
    pa_cvolume_set(&v, uint8_t(PulseEngine::Format.channels), raw);
    return v;
}

void forget(pa_operation *op)
{
    if (op)
        pa_operation_unref(op);
}

} // namespace

// A time event on the engine's loop that calls one member function when it fires.
struct PulseEngine::Timer
{
    PulseEngine *engine = nullptr;
    void (PulseEngine::*handler)() = nullptr;
    pa_time_event *event = nullptr;
    bool armed = false;

    static void fired(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *data)
    {
        auto *t = static_cast<Timer *>(data);
        t->armed = false;
        (t->engine->*(t->handler))();
    }
};

PulseEngine::PulseEngine(std::function<void(uint64_t)> heard)
    : m_heard(std::move(heard))
    , m_connectWait(std::make_unique<Timer>())
    , m_idle(std::make_unique<Timer>())
    , m_heardTimer(std::make_unique<Timer>())
    , m_retry(std::make_unique<Timer>())
    , m_pad(std::make_unique<Timer>())
{
    m_loop = pa_threaded_mainloop_new();
    m_api = pa_threaded_mainloop_get_api(m_loop);
    pa_threaded_mainloop_set_name(m_loop, "sound output");
    // Never connected: only the clock of the loop's timers, which must work with no server.
    m_clock = pa_context_new(m_api, "TAVI");
    m_connectWait->handler = &PulseEngine::connectWaitExpired;
    m_idle->handler = &PulseEngine::idleExpired;
    m_heardTimer->handler = &PulseEngine::checkHeard;
    m_retry->handler = &PulseEngine::retryFired;
    m_pad->handler = &PulseEngine::padFired;
    for (Timer *t :
        { m_connectWait.get(), m_idle.get(), m_heardTimer.get(), m_retry.get(), m_pad.get() })
        t->engine = this;
    pa_threaded_mainloop_start(m_loop);
    Lock lock(m_loop);
    connectNow();
}

PulseEngine::~PulseEngine()
{
    {
        Lock lock(m_loop);
        giveUpAll();
        // Closes the socket without a word to the server: a frozen server cannot hold this.
        dropContext();
        for (Timer *t :
            { m_connectWait.get(), m_idle.get(), m_heardTimer.get(), m_retry.get(), m_pad.get() }) {
            if (t->event)
                m_api->time_free(t->event);
            t->event = nullptr;
        }
        pa_context_unref(m_clock);
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

PulseEngine::Lock::Lock(pa_threaded_mainloop *loop)
    : m_loop(loop)
{
    pa_threaded_mainloop_lock(m_loop);
}

PulseEngine::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseEngine::play(uint64_t id, std::shared_ptr<const DecodedClip> clip, const QString &name)
{
    Lock lock(m_loop);
    if (!clip || clip->format != Format) {
        m_heard(id);
        return;
    }
    if (streamIdle())
        placeStream(); // the output asked for may have changed since the stream was opened
    m_queue.push_back(Item{ id, std::move(clip), name, 0, 0 });
    cancelTimer(*m_idle);
    cancelTimer(*m_pad);
    switch (m_link) {
    case Link::Ready:
        if (!m_stream)
            openStream();
        else if (streamReady())
            writeQueued(pa_stream_writable_size(m_stream));
        break;
    case Link::Connecting: {
        const int64_t waitedUs = nowUs() - m_connectingSinceUs;
        if (waitedUs >= int64_t(ConnectWaitMs) * 1000)
            giveUpAll(); // the server takes the connection and says nothing: it is frozen
        else
            armTimer(*m_connectWait, int64_t(ConnectWaitMs) * 1000 - waitedUs);
        break;
    }
    case Link::Down:
        if (m_tryOnPlay) {
            // The last try was refused at once: one more costs as little and finds a server
            // that came back before the next retry is due.
            connectNow();
            if (m_link == Link::Connecting)
                armTimer(*m_connectWait, int64_t(ConnectWaitMs) * 1000);
        } else {
            giveUpAll();
        }
        break;
    }
}

void PulseEngine::cancel(uint64_t id)
{
    Lock lock(m_loop);
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->id != id)
            continue;
        if (it->written == 0) {
            m_queue.erase(it);
            m_heard(id);
            return;
        }
        // Begun: it ends where writing stopped (only the front of the queue is ever begun).
        it->endFrame = m_streamFrames;
        m_written.push_back(std::move(*it));
        m_queue.erase(it);
        checkHeard();
        return;
    }
}

void PulseEngine::cut()
{
    Lock lock(m_loop);
    if (streamIdle())
        return;
    closeStream();
    giveUpAll();
}

void PulseEngine::prepare()
{
    Lock lock(m_loop);
    m_prepared = true;
    if (m_link == Link::Ready && !m_stream)
        openStream();
    else if (m_link == Link::Down && m_tryOnPlay)
        connectNow();
    else if (m_stream && streamIdle())
        startIdleWatch(); // kept open a while longer for the announcement that is due
}

void PulseEngine::abandon()
{
    Lock lock(m_loop);
    giveUpAll();
    // A frozen server keeps this new attempt waiting; it goes on as soon as the server does.
    // Meanwhile clips are given up at once, as after a long wait for the connection.
    connectNow();
    m_connectingSinceUs -= int64_t(ConnectWaitMs) * 1000;
}

void PulseEngine::setVolume(double level)
{
    Lock lock(m_loop);
    m_volume = std::clamp(level, 0.0, 1.0);
    if (!streamReady())
        return;
    const pa_cvolume v = volumeOf(m_volume);
    forget(pa_context_set_sink_input_volume(
        m_context, pa_stream_get_index(m_stream), &v, nullptr, nullptr));
}

void PulseEngine::setOutput(const QString &name)
{
    Lock lock(m_loop);
    m_chosen = name;
    placeStream();
}

QList<PulseEngine::Output> PulseEngine::outputs() const
{
    Lock lock(m_loop);
    QList<Output> out;
    if (m_link != Link::Ready)
        return out;
    for (const Sink &s : m_sinks)
        out.append(Output{ s.name, s.description });
    return out;
}

bool PulseEngine::connected() const
{
    Lock lock(m_loop);
    return m_link == Link::Ready;
}

void PulseEngine::connectNow()
{
    dropContext();
    cancelTimer(*m_retry);
    pa_proplist *props = contextProperties();
    m_context = pa_context_new_with_proplist(m_api, "TAVI", props);
    pa_proplist_free(props);
    if (!m_context) {
        scheduleRetry();
        return;
    }
    pa_context_set_state_callback(
        m_context,
        [](pa_context *c, void *self) {
            auto *e = static_cast<PulseEngine *>(self);
            if (c == e->m_context)
                e->contextStateChanged();
        },
        this);
    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context *c, pa_subscription_event_type_t, uint32_t, void *self) {
            auto *e = static_cast<PulseEngine *>(self);
            if (c == e->m_context)
                e->refreshSinks();
        },
        this);
    m_link = Link::Connecting;
    m_connectingSinceUs = nowUs();
    // No autospawn: a clock must not start a sound server of its own.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        && m_link == Link::Connecting) {
        m_tryOnPlay = true;
        dropContext();
        giveUpAll();
        scheduleRetry();
    }
}

void PulseEngine::dropContext()
{
    closeStream();
    m_link = Link::Down;
    m_sinks.clear();
    m_listing.clear();
    m_listingRunning = m_listAgain = false;
    if (!m_context)
        return;
    pa_context *c = std::exchange(m_context, nullptr);
    pa_context_set_state_callback(c, nullptr, nullptr);
    pa_context_set_subscribe_callback(c, nullptr, nullptr);
    pa_context_disconnect(c);
    pa_context_unref(c);
}

void PulseEngine::scheduleRetry()
{
    armTimer(*m_retry, int64_t(m_retryMs) * 1000);
    m_retryMs = std::min(2 * m_retryMs, RetryLastMs);
}

void PulseEngine::retryFired()
{
    if (m_link == Link::Down)
        connectNow();
}

void PulseEngine::contextStateChanged()
{
    switch (pa_context_get_state(m_context)) {
    case PA_CONTEXT_READY:
        m_link = Link::Ready;
        m_retryMs = RetryFirstMs;
        m_tryOnPlay = true;
        cancelTimer(*m_connectWait);
        forget(pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr));
        refreshSinks();
        if (!m_queue.empty() || m_prepared)
            openStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // A server that timed out is there but does not answer: trying again on every clip
        // would make each wait; the retries find it when it answers again.
        m_tryOnPlay = pa_context_errno(m_context) != PA_ERR_TIMEOUT;
        dropContext();
        giveUpAll();
        scheduleRetry();
        break;
    default:
        break;
    }
}

void PulseEngine::openStream()
{
    const pa_sample_spec sampleFormat{ PA_SAMPLE_FLOAT32NE, uint32_t(Format.rate),
        uint8_t(Format.channels) };
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    const QString name
        = m_queue.empty() ? QStringLiteral("Time announcement") : m_queue.front().mediaName;
    pa_proplist *props = streamProperties(name);
    m_stream = pa_stream_new_with_proplist(
        m_context, name.toUtf8().constData(), &sampleFormat, &map, props);
    pa_proplist_free(props);
    if (!m_stream) {
        giveUpAll();
        return;
    }
    m_streamName = name;
    m_streamFrames = 0;
    m_lastRead = -1;
    m_readStep = 0;
    m_rendered = m_renderedBefore = 0;
    m_stepOriginUs = NoStepOrigin;
    m_streamSink = PA_INVALID_INDEX;
    pa_stream_set_state_callback(
        m_stream,
        [](pa_stream *s, void *self) {
            auto *e = static_cast<PulseEngine *>(self);
            if (s == e->m_stream)
                e->streamStateChanged();
        },
        this);
    pa_stream_set_write_callback(
        m_stream,
        [](pa_stream *s, size_t bytes, void *self) {
            auto *e = static_cast<PulseEngine *>(self);
            if (s == e->m_stream)
                e->writeQueued(bytes);
        },
        this);
    pa_stream_set_moved_callback(
        m_stream,
        [](pa_stream *s, void *self) {
            auto *e = static_cast<PulseEngine *>(self);
            if (s == e->m_stream)
                e->m_streamSink = pa_stream_get_device_index(s);
        },
        this);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(TargetLatencyMs) * 1000, &sampleFormat));
    attr.prebuf = uint32_t(FrameBytes);
    attr.minreq = uint32_t(pa_usec_to_bytes(pa_usec_t(RequestMs) * 1000, &sampleFormat));
    attr.fragsize = uint32_t(-1);
    const pa_cvolume volume = volumeOf(m_volume);
    m_streamDevice = targetSink();
    const QByteArray device = m_streamDevice.toUtf8();
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(m_stream, device.isEmpty() ? nullptr : device.constData(), &attr,
            flags, &volume, nullptr)
        < 0) {
        closeStream();
        giveUpAll();
    }
}

void PulseEngine::closeStream()
{
    cancelTimer(*m_pad);
    cancelTimer(*m_heardTimer);
    cancelTimer(*m_idle);
    m_timingPending = false;
    m_prepared = false;
    if (!m_stream)
        return;
    pa_stream *s = std::exchange(m_stream, nullptr);
    pa_stream_set_state_callback(s, nullptr, nullptr);
    pa_stream_set_write_callback(s, nullptr, nullptr);
    pa_stream_set_moved_callback(s, nullptr, nullptr);
    pa_stream_disconnect(s);
    pa_stream_unref(s);
}

bool PulseEngine::streamReady() const
{
    return m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

bool PulseEngine::streamIdle() const
{
    return m_queue.empty() && m_written.empty();
}

void PulseEngine::streamStateChanged()
{
    switch (pa_stream_get_state(m_stream)) {
    case PA_STREAM_READY: {
        m_streamSink = pa_stream_get_device_index(m_stream);
        // Set again: PipeWire's service takes no volume with the stream, and its session
        // manager gives a new stream the one it kept.
        const pa_cvolume volume = volumeOf(m_volume);
        forget(pa_context_set_sink_input_volume(
            m_context, pa_stream_get_index(m_stream), &volume, nullptr, nullptr));
        writeQueued(pa_stream_writable_size(m_stream));
        if (streamIdle())
            startIdleWatch();
        placeStream();
        break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // The stream broke (its sink went away, say) while the connection stays: what it
        // held is lost, and the next clip opens a new one.
        closeStream();
        giveUpAll();
        break;
    default:
        break;
    }
}

void PulseEngine::writeQueued(size_t bytes)
{
    // Never more than the server asks for: PipeWire's service plays a stream that holds more
    // than its latency faster, to bring it back, and so changes its pitch.
    bool wrote = false;
    while (bytes >= FrameBytes && !m_queue.empty()) {
        Item &item = m_queue.front();
        if (item.written == 0 && item.mediaName != m_streamName) {
            // Says what plays now.
            pa_proplist *p = pa_proplist_new();
            pa_proplist_sets(p, PA_PROP_MEDIA_NAME, item.mediaName.toUtf8().constData());
            forget(pa_stream_proplist_update(m_stream, PA_UPDATE_REPLACE, p, nullptr, nullptr));
            pa_proplist_free(p);
            m_streamName = item.mediaName;
        }
        const std::vector<float> &samples = item.clip->samples;
        const size_t left = (samples.size() - item.written) * sizeof(float);
        const size_t n = std::min(left, bytes) / FrameBytes * FrameBytes;
        if (n > 0) {
            if (pa_stream_write(
                    m_stream, samples.data() + item.written, n, nullptr, 0, PA_SEEK_RELATIVE)
                < 0)
                break; // the stream is breaking; its state callback follows
            item.written += n / sizeof(float);
            m_streamFrames += int64_t(n / FrameBytes);
            bytes -= n;
            wrote = true;
        }
        if (item.written < samples.size())
            break;
        item.endFrame = m_streamFrames;
        m_written.push_back(std::move(item));
        m_queue.pop_front();
    }
    if (wrote && m_queue.empty())
        armTimer(*m_pad, PadAfterUs); // unless the next clip comes first
    // The server's timing is asked for when the first clip written whole is due to have been
    // heard (the heard timer), not at every write: each question is a round trip.
    if (!m_written.empty() && !m_heardTimer->armed)
        checkHeard();
}

void PulseEngine::padFired()
{
    if (!m_queue.empty() || !streamReady())
        return;
    for (int64_t padded = 0; padded < PadFrames;) {
        const int64_t n = std::min<int64_t>(
            PadFrames - padded, int64_t(Silence.size()) / PulseEngine::Format.channels);
        if (pa_stream_write(
                m_stream, Silence.data(), size_t(n) * FrameBytes, nullptr, 0, PA_SEEK_RELATIVE)
            < 0)
            return;
        padded += n;
        m_streamFrames += n;
    }
    forget(pa_stream_trigger(m_stream, nullptr, nullptr)); // nothing more to wait for
    checkHeard();
}

void PulseEngine::checkHeard()
{
    if (m_written.empty() || !streamReady() || m_timingPending)
        return;
    pa_operation *op = pa_stream_update_timing_info(
        m_stream,
        [](pa_stream *s, int, void *self) {
            auto *e = static_cast<PulseEngine *>(self);
            if (s == e->m_stream)
                e->timingUpdated();
        },
        this);
    if (!op)
        return;
    m_timingPending = true;
    pa_operation_unref(op);
}

void PulseEngine::timingUpdated()
{
    m_timingPending = false;
    if (!streamReady())
        return;
    const int64_t now = nowUs();
    int64_t heardFrame = 0;
    pa_usec_t time = 0;
    if (pa_stream_get_time(m_stream, &time) == 0)
        heardFrame = int64_t(time) * Format.rate / 1'000'000;
    int64_t step = 0; // > 0 on a server that plays in steps and counts no latency (above)
    const pa_timing_info *info = pa_stream_get_timing_info(m_stream);
    if (info && !info->read_index_corrupt) {
        const int64_t read = info->read_index / int64_t(FrameBytes);
        if (m_lastRead >= 0 && read > m_lastRead && read - m_lastRead <= LongestStepFrames)
            m_readStep
                = m_readStep > 0 ? std::min(m_readStep, read - m_lastRead) : read - m_lastRead;
        m_lastRead = read;
        if (!info->playing
            && pa_bytes_to_usec(uint64_t(std::max<int64_t>(0, info->since_underrun)),
                   pa_stream_get_sample_spec(m_stream))
                >= info->sink_usec) {
            heardFrame = read; // ran dry: all it took has been played
            m_stepOriginUs = NoStepOrigin; // and its steps start afresh
        } else if (info->sink_usec == 0) {
            // Until a step has been seen, the latency the sink was set to stands for it, and
            // the timing is asked for often enough to see one.
            step = m_readStep > 0
                ? m_readStep
                : std::min(
                    PadFrames, int64_t(info->configured_sink_usec) * Format.rate / 1'000'000);
            if (read - step > m_rendered) {
                m_renderedBefore = m_rendered;
                m_rendered = read - step;
                m_renderedSinceUs = now;
            }
            const bool settled = now - m_renderedSinceUs >= RenderedAfterUs;
            heardFrame = std::min(heardFrame, settled ? m_rendered : m_renderedBefore);
            // The steps come once a cycle, on the server's clock: the earliest of the times
            // seen, less the frames read by then, is when a step to read index 0 would have
            // come, and tells when any later step is due.
            m_stepOriginUs = std::min(m_stepOriginUs, now - read * 1'000'000 / Format.rate);
        }
    }
    while (!m_written.empty() && m_written.front().endFrame <= heardFrame) {
        const uint64_t id = m_written.front().id;
        m_written.pop_front();
        m_heard(id);
    }
    if (m_written.empty()) {
        if (m_queue.empty())
            startIdleWatch();
        return;
    }
    // When to ask again: when the first clip is due to have been heard.
    const int64_t end = m_written.front().endFrame;
    int64_t waitUs = std::max((end - heardFrame) * 1'000'000 / Format.rate, LeastCheckUs);
    if (step > 0 && end <= m_rendered) {
        waitUs = RenderedAfterUs - (now - m_renderedSinceUs); // only its step's settling is left
    } else if (step > 0 && m_readStep > 0) {
        // The step that covers it: the first that takes the read index to end + step or past.
        const int64_t due = m_lastRead + (end + step - m_lastRead + step - 1) / step * step;
        waitUs = std::max(
            m_stepOriginUs + due * 1'000'000 / Format.rate + StepSlackUs - now, LeastCheckUs);
    } else if (step > 0) {
        waitUs = std::min(waitUs, StepWatchUs);
    }
    armTimer(*m_heardTimer, waitUs);
}

void PulseEngine::giveUpAll()
{
    cancelTimer(*m_connectWait);
    cancelTimer(*m_heardTimer);
    std::deque<Item> gone;
    gone.swap(m_written);
    for (Item &item : m_queue)
        gone.push_back(std::move(item));
    m_queue.clear();
    m_prepared = false;
    for (const Item &item : gone)
        m_heard(item.id);
}

void PulseEngine::connectWaitExpired()
{
    if (m_link != Link::Ready)
        giveUpAll();
}

void PulseEngine::startIdleWatch()
{
    armTimer(*m_idle, int64_t(CloseWhenIdleMs) * 1000);
}

void PulseEngine::idleExpired()
{
    if (m_stream && streamIdle())
        closeStream();
}

void PulseEngine::armTimer(Timer &timer, int64_t us)
{
    const auto when = pa_usec_t(nowUs() + std::max<int64_t>(0, us));
    timer.armed = true;
    if (timer.event)
        pa_context_rttime_restart(m_clock, timer.event, when);
    else
        timer.event = pa_context_rttime_new(m_clock, when, &Timer::fired, &timer);
}

void PulseEngine::cancelTimer(Timer &timer)
{
    timer.armed = false;
    if (timer.event)
        pa_context_rttime_restart(m_clock, timer.event, PA_USEC_INVALID);
}

void PulseEngine::refreshSinks()
{
    if (m_link != Link::Ready)
        return;
    if (m_listingRunning) {
        m_listAgain = true;
        return;
    }
    pa_operation *op = pa_context_get_sink_info_list(
        m_context,
        [](pa_context *c, const pa_sink_info *info, int eol, void *self) {
            auto *e = static_cast<PulseEngine *>(self);
            if (c == e->m_context)
                e->sinkListed(info, eol);
        },
        this);
    if (!op)
        return;
    m_listingRunning = true;
    m_listing.clear();
    pa_operation_unref(op);
}

void PulseEngine::sinkListed(const pa_sink_info *info, int eol)
{
    if (eol == 0 && info) {
        m_listing.append(Sink{ info->index, QString::fromUtf8(info->name),
            QString::fromUtf8(info->description ? info->description : info->name) });
        return;
    }
    m_listingRunning = false;
    if (eol > 0)
        m_sinks = m_listing;
    m_listing.clear();
    if (std::exchange(m_listAgain, false)) {
        refreshSinks();
        return;
    }
    placeStream();
}

QString PulseEngine::targetSink() const
{
    if (m_chosen.isEmpty())
        return {};
    for (const Sink &s : m_sinks) {
        if (s.name == m_chosen)
            return m_chosen;
    }
    return {}; // gone: the default plays until it returns
}

void PulseEngine::placeStream()
{
    if (!streamReady() || m_listingRunning)
        return;
    const QString target = targetSink();
    if (target.isEmpty()) {
        // The default is wanted: right when the stream follows it, or when the chosen output
        // is gone and the server has put the stream where it plays now.
        if (m_streamDevice.isEmpty() || !m_chosen.isEmpty())
            return;
    } else {
        for (const Sink &s : m_sinks) {
            if (s.index == m_streamSink && s.name == target)
                return;
        }
    }
    if (streamIdle()) {
        // Nothing plays: the next clip opens a stream where it belongs (the default followed
        // as the server's own choice, not pinned to the sink that is default now).
        closeStream();
        return;
    }
    if (target.isEmpty())
        return; // moved back to the default once it has played out
    forget(pa_context_move_sink_input_by_name(
        m_context, pa_stream_get_index(m_stream), target.toUtf8().constData(), nullptr, nullptr));
    m_streamDevice = target;
}

} // namespace speech
