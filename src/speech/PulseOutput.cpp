// PlayWav's sound output: decodes on a thread of its own, hands clips to the engine and waits
// for the server to have played them, in local event loops that let the program go on.
#include "speech/PulseOutput.h"

#include "speech/PulseEngine.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace speech {

namespace {

// How long play() and finish() wait beyond what is still to be heard.
constexpr qint64 GraceMs = 1000;
// Checks further apart than this belong to different announcements.
constexpr qint64 NewListMs = 250;

qint64 lengthMs(const DecodedClip &clip)
{
    return (clip.durationUs() + 999) / 1000;
}

} // namespace

PulseOutput::PulseOutput(int decodeWaitMs, ClipDecodeFunction decode)
    : m_mailbox(std::make_shared<Mailbox>())
    , m_decodeWaitMs(decodeWaitMs)
    , m_decode(decode ? std::move(decode) : ClipDecodeFunction(decodeClip))
{
    m_clock.start();
    m_mailbox->relay = &m_relay;
    QObject::connect(
        &m_relay, &OutputRelay::heard, &m_relay, [this](quint64 id) { m_pending.erase(id); });
    startDecoder();
    m_engine = std::make_unique<PulseEngine>([relay = &m_relay](uint64_t id) {
        // On the engine's thread: the window's thread takes it from its event queue.
        QMetaObject::invokeMethod(
            relay, [relay, id] { emit relay->heard(id); }, Qt::QueuedConnection);
    });
}

PulseOutput::~PulseOutput()
{
    m_engine.reset();
    {
        // A thread that is still reading finds no one to tell.
        const std::lock_guard lock(m_mailbox->mutex);
        m_mailbox->relay = nullptr;
    }
    m_stuck.append(m_decodeThread);
    for (QThread *thread : std::as_const(m_stuck)) {
        thread->quit();
        // A decode is bounded unless its file does not answer; such a thread is left to end by
        // itself with the program.
        if (thread->wait(1000))
            delete thread;
    }
}

void PulseOutput::startDecoder()
{
    m_decodeThread = new QThread;
    m_decodeWorker = new QObject;
    m_decodeThread->setObjectName(u"clip decoder"_s);
    m_decodeWorker->moveToThread(m_decodeThread);
    QObject::connect(m_decodeThread, &QThread::finished, m_decodeWorker, &QObject::deleteLater);
    m_decodeThread->start();
}

void PulseOutput::replaceStuckDecoder()
{
    if (m_stuck.size() >= MostStuckDecoders)
        return; // the clips keep being given up on in time all the same
    QThread *stuck = m_decodeThread;
    stuck->quit();
    QObject::connect(stuck, &QThread::finished, &m_relay, [this, stuck] {
        m_stuck.removeOne(stuck);
        stuck->deleteLater();
    });
    m_stuck.append(stuck);
    // What was waiting behind the stuck clip is decoded afresh when asked for.
    m_prefetching.clear();
    startDecoder();
}

quint64 PulseOutput::startDecode(const QString &path)
{
    const quint64 job = ++m_lastJob;
    QMetaObject::invokeMethod(
        m_decodeWorker,
        [this, mailbox = m_mailbox, decode = m_decode, path, job] {
            // A clip whose file changed while it was read is used once but not kept.
            const std::optional<ClipCache::Stamp> before = ClipCache::stampOf(path);
            DecodeResult result = decode(path, PulseEngine::Format);
            const std::optional<ClipCache::Stamp> stamp
                = before && ClipCache::stampOf(path) == before ? before : std::nullopt;
            const std::lock_guard lock(mailbox->mutex);
            if (OutputRelay *relay = mailbox->relay)
                QMetaObject::invokeMethod(
                    relay,
                    [this, relay, job, path, stamp, result = std::move(result)]() mutable {
                        decodeFinished(job, path, stamp, std::move(result));
                        emit relay->decoded(job);
                    },
                    Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return job;
}

void PulseOutput::decodeFinished(
    quint64 job, const QString &path, std::optional<ClipCache::Stamp> stamp, DecodeResult result)
{
    Decoded decoded;
    decoded.cutOff = result.cutOff;
    decoded.problem = result.problem;
    if (result.ok())
        decoded.clip = std::make_shared<const DecodedClip>(std::move(result.clip));
    if (stamp && decoded.whole())
        m_cache.insert(path, *stamp, decoded.clip);
    if (const auto it = m_prefetching.constFind(path); it != m_prefetching.cend() && *it == job)
        m_prefetching.erase(it);
    if (m_awaited.contains(job))
        m_results.emplace(job, std::move(decoded));
}

PulseOutput::Decoded PulseOutput::waitDecoded(quint64 job)
{
    ++m_awaited[job];
    const quint64 cuts = m_cuts;
    bool late = false;
    if (!m_results.contains(job)) {
        QEventLoop loop;
        QObject::connect(&m_relay, &OutputRelay::decoded, &loop, [this, &loop, job](quint64) {
            if (m_results.contains(job))
                loop.quit();
        });
        QObject::connect(&m_relay, &OutputRelay::cut, &loop, &QEventLoop::quit);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop, &late] {
            late = true;
            loop.quit();
        });
        deadline.start(m_decodeWaitMs);
        loop.exec();
    }
    Decoded decoded;
    if (const auto it = m_results.find(job); it != m_results.end())
        decoded = it->second;
    else if (cuts != m_cuts)
        decoded.problem = u"stopped"_s;
    else
        decoded.problem = u"not read within %1 s"_s.arg(m_decodeWaitMs / 1000.0);
    if (--m_awaited[job] == 0) {
        m_awaited.erase(job);
        m_results.erase(job);
    }
    if (late)
        replaceStuckDecoder();
    return decoded;
}

PulseOutput::Decoded PulseOutput::obtain(const QString &path)
{
    if (std::shared_ptr<const DecodedClip> kept = m_cache.find(path))
        return Decoded{ std::move(kept), false, {} };
    // Being decoded for prepare(): that decoding is waited for rather than begun again.
    const auto it = m_prefetching.constFind(path);
    return waitDecoded(it != m_prefetching.cend() ? *it : startDecode(path));
}

quint64 PulseOutput::submit(const QString &path, std::shared_ptr<const DecodedClip> clip)
{
    const quint64 id = ++m_lastId;
    m_pending.emplace(id, lengthMs(*clip));
    m_engine->play(id, std::move(clip), u"Time announcement: "_s + QFileInfo(path).fileName());
    return id;
}

std::shared_ptr<const DecodedClip> PulseOutput::takeChecked(const QString &path)
{
    for (qsizetype i = 0; i < m_checked.size(); ++i) {
        if (m_checked[i].path != path)
            continue;
        auto clip = m_checked[i].clip;
        m_checked.remove(0, i + 1); // those before it were skipped
        return clip;
    }
    return nullptr;
}

qint64 PulseOutput::pendingMsUpTo(quint64 id) const
{
    qint64 ms = 0;
    for (const auto &[pending, length] : m_pending) {
        if (pending <= id)
            ms += length;
    }
    return ms;
}

bool PulseOutput::waitFor(quint64 id, qint64 waitMs)
{
    if (!m_pending.contains(id))
        return true;
    QEventLoop loop;
    // Connected after the permanent connection, so m_pending is up to date here.
    QObject::connect(&m_relay, &OutputRelay::heard, &loop, [this, &loop, id](quint64) {
        if (!m_pending.contains(id))
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&m_relay, &OutputRelay::cut, &loop, &QEventLoop::quit);
    deadline.start(int(std::max<qint64>(0, waitMs)));
    loop.exec();
    return !m_pending.contains(id);
}

void PulseOutput::play(const QString &path)
{
    QElapsedTimer called;
    called.start();
    m_playedSinceCheck = true;
    quint64 id = 0;
    if (!m_ahead.isEmpty() && m_ahead.first().path == path) {
        id = m_ahead.takeFirst().id;
    } else {
        cancelAhead();
        std::shared_ptr<const DecodedClip> clip = takeChecked(path);
        if (!clip) {
            m_checked.clear(); // another announcement's, or none
            clip = obtain(path).clip; // a clip cut off plays as far as it goes
            if (!clip)
                return;
        }
        id = submit(path, std::move(clip));
    }
    // The rest of the announcement follows this clip in the stream.
    for (const Checked &next : std::as_const(m_checked))
        m_ahead.append(Ahead{ next.path, submit(next.path, next.clip) });
    m_checked.clear();
    const quint64 cuts = m_cuts;
    if (!waitFor(id, pendingMsUpTo(id) + GraceMs - called.elapsed()) && cuts == m_cuts) {
        // Not heard in time: the server holds the stream and plays nothing.
        m_ahead.clear();
        m_engine->abandon();
    }
}

void PulseOutput::cut()
{
    ++m_cuts;
    m_checked.clear();
    m_ahead.clear();
    m_playedSinceCheck = true; // the next check begins another announcement
    m_engine->cut();
    emit m_relay.cut();
}

void PulseOutput::cancelAhead()
{
    // Queued for play() calls that did not come: no more of them is played.
    for (const Ahead &a : std::as_const(m_ahead))
        m_engine->cancel(a.id);
    m_ahead.clear();
}

bool PulseOutput::check(const QString &path, QString *why)
{
    if (!m_ahead.isEmpty())
        cancelAhead(); // queued for an announcement that did not play it
    // An announcement checks its clips one right after the other: after a play, or after a
    // pause, the checks are another announcement's.
    if (std::exchange(m_playedSinceCheck, false) || m_clock.elapsed() - m_lastCheckMs > NewListMs) {
        m_checked.clear();
        m_listFailed = false;
    }
    Decoded decoded = obtain(path);
    m_lastCheckMs = m_clock.elapsed();
    if (!decoded.whole()) {
        if (why)
            *why = decoded.clip ? u"longer than %1 s"_s.arg(ClipLimitSeconds) : decoded.problem;
        // None of this announcement plays: none of its clips is kept for it.
        m_checked.clear();
        m_listFailed = true;
        return false;
    }
    if (!m_listFailed)
        m_checked.append(Checked{ path, std::move(decoded.clip) });
    return true;
}

void PulseOutput::prepare(const QStringList &clips)
{
    m_engine->prepare();
    for (const QString &path : clips) {
        if (!m_prefetching.contains(path) && !m_cache.find(path))
            m_prefetching.insert(path, startDecode(path));
    }
}

void PulseOutput::finish()
{
    m_checked.clear();
    if (m_pending.empty())
        return;
    const quint64 last = m_pending.rbegin()->first;
    if (!waitFor(last, pendingMsUpTo(last) + GraceMs))
        m_engine->abandon();
    m_ahead.clear();
}

void PulseOutput::setVolume(double level)
{
    m_engine->setVolume(level);
}

QList<SoundOutput::Output> PulseOutput::outputs()
{
    QList<Output> out;
    for (const PulseEngine::Output &o : m_engine->outputs())
        out.append(Output{ o.name, o.description });
    return out;
}

void PulseOutput::setOutput(const QString &name)
{
    m_engine->setOutput(name);
}

bool PulseOutput::connected() const
{
    return m_engine->connected();
}

} // namespace speech
