// One QAudioSink in push mode fed from the clip queue: a clip is written the moment it is
// queued (a sink that pulls waits a period before its first read), clips of one format follow
// each other in the same stream with no gap, and a stream is closed only after it has played out.
#include "speech/SinkWorker.h"

#include "speech/AudioPlatform.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QEventLoop>
#include <QMediaDevices>

namespace speech {

namespace {

constexpr int IdleCheckMs = 100;
// Playing out before a change of format waits at most this beyond the buffer's length.
constexpr int PlayOutSlackMs = 500;
constexpr int PlayOutPollMs = 5;
// How long the sound server may take to answer before it counts as absent, and how long it
// then counts so before it is asked again.
constexpr int ProbeTimeoutMs = 1000;
constexpr int ProbeAgainMs = 5000;

} // namespace

SinkWorker::SinkWorker(QObject *parent)
    : QObject(parent)
    , m_queue(this)
    , m_feed(this)
    , m_idleCheck(this)
{
    // Until a clip has been played, prepare() guesses the synthesizer's usual format.
    m_lastFormat.setSampleRate(22050);
    m_lastFormat.setChannelCount(1);
    m_lastFormat.setSampleFormat(QAudioFormat::Float);
    m_feed.setInterval(FeedMs);
    m_feed.setTimerType(Qt::PreciseTimer); // a coarse timer may fire late enough to run dry
    connect(&m_feed, &QTimer::timeout, this, &SinkWorker::feed);
    m_idleCheck.setInterval(IdleCheckMs);
    connect(&m_idleCheck, &QTimer::timeout, this, &SinkWorker::checkIdle);
    connect(&m_queue, &ClipQueue::handedOver, this, [this](quint64 id) {
        if (m_queue.bytesAvailable() == 0)
            startIdleWatch();
        emit done(id);
    });
    connect(&m_queue, &ClipQueue::dropped, this, &SinkWorker::done);
}

SinkWorker::~SinkWorker()
{
    closeSink();
}

void SinkWorker::enqueue(quint64 id, const WavClip &clip)
{
    m_idleCheck.stop();
    m_lastFormat = clip.format;
    if (m_sink && m_sink->format() != clip.format) {
        playOutAndClose();
    } else if (m_sink && m_given > 0 && playedOut()) {
        // A stream that ran dry waits again for most of a buffer before it plays: a new one
        // starts afresh (see feed).
        closeSink();
    }
    m_queue.append(id, clip.samples);
    if (!m_sink && !openSink(clip.format)) {
        m_queue.clear(); // reports the clip as done: it cannot be played
        return;
    }
    feed();
}

void SinkWorker::prepare()
{
    if (m_queue.bytesAvailable() > 0 || (m_sink && m_given > 0 && !playedOut()))
        return; // playing: the stream is ready as it is
    if (m_sink && m_given > 0)
        closeSink(); // played out: of no more use (see enqueue)
    if (!m_sink && !openSink(m_lastFormat))
        return;
    startIdleWatch();
}

void SinkWorker::shutdown()
{
    m_idleCheck.stop();
    if (m_sink)
        playOutAndClose();
    m_queue.clear();
}

void SinkWorker::finish()
{
    shutdown();
    emit finished();
}

bool SinkWorker::backendUsable()
{
    if (m_backendReady)
        return true;
    if (!m_nextProbe.hasExpired())
        return false;
    m_backendReady = soundServerAnswers(ProbeTimeoutMs);
    if (!m_backendReady)
        m_nextProbe.setRemainingTime(ProbeAgainMs);
    return m_backendReady;
}

bool SinkWorker::openSink(const QAudioFormat &format)
{
    if (!backendUsable())
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_sink->setBufferSize(format.bytesForDuration(BufferUs));
    connect(m_sink.get(), &QAudioSink::stateChanged, this, &SinkWorker::sinkStateChanged);
    m_given = 0;
    m_io = m_sink->start();
    // A failing start may already have closed the stream through sinkStateChanged.
    if (!m_sink || !m_io || m_sink->state() == QAudio::StoppedState
        || m_sink->error() != QAudio::NoError) {
        closeSink();
        return false;
    }
    return true;
}

void SinkWorker::closeSink()
{
    m_feed.stop();
    m_idleCheck.stop();
    m_io = nullptr;
    if (!m_sink)
        return;
    QAudioSink *sink = m_sink.release();
    disconnect(sink, nullptr, this, nullptr);
    sink->stop();
    // Not deleted here: this may run inside one of the sink's own signals.
    sink->deleteLater();
}

void SinkWorker::feed()
{
    if (!m_io || m_queue.bytesAvailable() == 0) {
        m_feed.stop();
        return;
    }
    // Whole frames only: the server refuses a part of one.
    const qint64 frame = std::max(1, m_sink->format().bytesPerFrame());
    const qint64 room = m_sink->bytesFree() / frame * frame;
    const qint64 written = room > 0 ? m_queue.writeTo(m_io, room) : 0;
    m_given += written;
    // Writing may have closed the stream (sinkStateChanged) or emptied the queue.
    if (m_io && m_queue.bytesAvailable() > 0) {
        if (!m_feed.isActive())
            m_feed.start();
        return;
    }
    m_feed.stop();
    // A new stream starts only once it holds most of a buffer, so what is shorter would wait
    // for ever: resuming it asks the server to start at once.
    if (m_io && written > 0 && m_given < m_sink->bufferSize()) {
        m_sink->suspend();
        if (m_sink)
            m_sink->resume();
    }
}

bool SinkWorker::playedOut() const
{
    if (!m_sink)
        return true;
    const qint64 givenUs = m_sink->format().durationForBytes(qint32(m_given));
    return m_sink->processedUSecs() >= givenUs;
}

void SinkWorker::playOutAndClose()
{
    // Waits for the server to play the rest of the buffer: closing at once would cut it.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(PlayOutPollMs);
    QElapsedTimer waited;
    waited.start();
    const qint64 limitMs = BufferUs / 1000 + PlayOutSlackMs;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!m_sink || playedOut() || waited.elapsed() > limitMs)
            loop.quit();
    });
    poll.start();
    if (m_sink && !playedOut())
        loop.exec();
    closeSink();
}

void SinkWorker::sinkStateChanged(QAudio::State state)
{
    if (state != QAudio::StoppedState || !m_sink || m_sink->error() == QAudio::NoError)
        return;
    // The stream broke (the sound server went away): what is queued cannot be played.
    closeSink();
    m_queue.clear();
}

void SinkWorker::startIdleWatch()
{
    m_idleSince.start();
    m_idleCheck.start();
}

void SinkWorker::checkIdle()
{
    if (!m_sink || m_queue.bytesAvailable() > 0) {
        m_idleCheck.stop();
        return;
    }
    const qint64 idle = m_idleSince.elapsed();
    if (m_given == 0 ? idle >= PreparedKeepMs
                     : (idle >= CloseWhenIdleMs && playedOut()) || idle >= CloseAtLatestMs)
        closeSink();
}

} // namespace speech
