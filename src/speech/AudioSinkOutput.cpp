// PlayWav's sound output: finds and decodes the clip here, plays it on the stream's thread,
// and waits for it in a local event loop that lets the window repaint but takes no input.
#include "speech/AudioSinkOutput.h"

#include "speech/AudioPlatform.h"
#include "speech/ClipPath.h"
#include "speech/SinkWorker.h"
#include "speech/WavClip.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace speech {

namespace {

// How long play() waits beyond the clip's length for the stream to take it.
constexpr qint64 GraceMs = 1000;
// How long finish() waits for the stream to play out.
constexpr int FinishWaitMs = int(SinkWorker::BufferUs / 1000) + 1500;
// How long the destructor lets the last clip play out.
constexpr unsigned long ShutdownWaitMs = 2000;

} // namespace

AudioSinkOutput::AudioSinkOutput()
    : m_thread(new QThread)
{
    nameAudioStreams();
    m_thread->setObjectName(QStringLiteral("sound output"));
    m_worker = new SinkWorker;
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    QObject::connect(m_worker, &SinkWorker::done, &m_context,
        [this](quint64 id) { m_answered = std::max(m_answered, id); });
    m_thread->start();
}

AudioSinkOutput::~AudioSinkOutput()
{
    QMetaObject::invokeMethod(m_worker, &SinkWorker::shutdown, Qt::QueuedConnection);
    m_thread->quit();
    if (m_thread->wait(ShutdownWaitMs)) {
        delete m_thread;
        return;
    }
    // The sound server holds the stream's thread and does not answer: leave the thread to
    // the end of the process rather than block or destroy a running thread.
    QObject::disconnect(m_worker, nullptr, &m_context, nullptr);
}

void AudioSinkOutput::play(const QString &path)
{
    // A stream thread that never answered the last clip is stuck in the sound server:
    // every clip then returns at once, as without a server.
    if (m_answered < m_lastId)
        return;
    QElapsedTimer called;
    called.start();
    const QString file = resolveClipPath(path);
    if (file.isEmpty())
        return;
    const WavClip clip = decodeWavClip(file);
    if (clip.isEmpty())
        return;

    const quint64 id = ++m_lastId;
    QEventLoop loop;
    QObject::connect(m_worker, &SinkWorker::done, &loop, [&loop, id](quint64 done) {
        if (done >= id)
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % late
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(int(std::max<qint64>(0, clip.durationUs() / 1000 + GraceMs - called.elapsed())));
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, id, clip] { worker->enqueue(id, clip); },
        Qt::QueuedConnection);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The answer may have come just now; the permanent connection has not seen it yet.
    if (!deadline.isActive())
        return;
    m_answered = std::max(m_answered, id);
}

void AudioSinkOutput::finish()
{
    if (m_answered < m_lastId)
        return;
    QEventLoop loop;
    QObject::connect(m_worker, &SinkWorker::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(FinishWaitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    QMetaObject::invokeMethod(m_worker, &SinkWorker::finish, Qt::QueuedConnection);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void AudioSinkOutput::prepare()
{
    if (m_answered < m_lastId)
        return;
    QMetaObject::invokeMethod(m_worker, &SinkWorker::prepare, Qt::QueuedConnection);
}

} // namespace speech
