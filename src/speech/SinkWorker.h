// The audio stream and its queue of clips, on a thread of their own, so that a sound server
// that hangs can never hold up the window.
#pragma once

#include "speech/ClipQueue.h"
#include "speech/WavClip.h"

#include <QAudio>
#include <QAudioFormat>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

class QAudioSink;

namespace speech {

class SinkWorker final : public QObject
{
    Q_OBJECT
public:
    explicit SinkWorker(QObject *parent = nullptr);
    ~SinkWorker() override;

    // The stream's buffer (80 ms): buffers much shorter than this are never read by the
    // server. It is topped up every FeedMs while clips wait to be written.
    static constexpr qint64 BufferUs = 80'000;
    static constexpr int FeedMs = 20;
    // A stream is closed once it has played out what it was given (checked from 200 ms after
    // the last clip was handed over), or CloseAtLatestMs after that in any case: a stream that
    // has played out is not used again (see enqueue). A prepared stream that has been given
    // nothing waits PreparedKeepMs for its announcement.
    static constexpr int CloseWhenIdleMs = 200;
    static constexpr int CloseAtLatestMs = 4000;
    static constexpr int PreparedKeepMs = 3000;

public slots:
    // Queues clip behind what is playing and writes what the stream has room for at once;
    // done(id) follows once its last sample has been handed to the sound server, or at once
    // when it cannot be played.
    void enqueue(quint64 id, const speech::WavClip &clip);
    // Opens a stream in the format of the last clip, ready for an announcement that is due.
    void prepare();
    // Lets what was queued play out (bounded), then closes the stream.
    void shutdown();
    // As shutdown(), then says so through finished().
    void finish();

signals:
    void done(quint64 id);
    void finished();

private:
    bool backendUsable();
    bool openSink(const QAudioFormat &format);
    void closeSink();
    void playOutAndClose();
    // Whether the server has played all that the current stream was given.
    bool playedOut() const;
    void sinkStateChanged(QAudio::State state);
    void checkIdle();
    void startIdleWatch();
    // Writes as much of the queue as the stream has room for; keeps the feed timer running
    // only while something is left to write.
    void feed();

    ClipQueue m_queue;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice *m_io = nullptr; // the sink's own device, written to in push mode
    QAudioFormat m_lastFormat;
    qint64 m_given = 0; // bytes written to the current stream
    bool m_backendReady = false;
    QDeadlineTimer m_nextProbe{ 0 };
    QTimer m_feed;
    QTimer m_idleCheck;
    QElapsedTimer m_idleSince;
};

} // namespace speech
