// The real sound output: clips decoded into the stream's format on a thread of their own and
// played through the sound server's client library (PulseEngine). Every wait happens in a
// local event loop that goes on handling the program's events, input included (so that Stop
// can cut a clip), and every wait has a bound.
#pragma once

#include "speech/ClipCache.h"
#include "speech/ClipDecoder.h"
#include "speech/SoundOutput.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QThread;

namespace speech {

class PulseEngine;

// Carries the answers of the decoding and sound threads to the window's thread.
class OutputRelay final : public QObject
{
    Q_OBJECT
signals:
    void heard(quint64 id);
    void decoded(quint64 job);
    void cut();
};

// What decodes a clip: decodeClip() but in tests.
using ClipDecodeFunction = std::function<DecodeResult(const QString &, const StreamFormat &)>;

class PulseOutput final : public SoundOutput
{
public:
    // A clip not decoded within this long (ms) is taken as one that cannot be played: its file
    // lies on a mount that does not answer, say. A 64 MiB file decodes in well under a second.
    static constexpr int DecodeWaitMs = 5000;
    // The decoding threads left stuck in a read, beyond which no new one is started.
    static constexpr int MostStuckDecoders = 8;

    explicit PulseOutput(int decodeWaitMs = DecodeWaitMs, ClipDecodeFunction decode = {});
    // Waits a bounded time for the threads; one stuck in a read is left behind.
    ~PulseOutput() override;
    PulseOutput(const PulseOutput &) = delete;
    PulseOutput &operator=(const PulseOutput &) = delete;

    // Returns once the server has played the clip's last sample. The clips checked since the
    // last play are taken as the ones that follow, in order: they are queued behind this
    // clip at once, so that they join with no gap. (So a caller that checks clips and then
    // plays others than the first may have part of the next checked one heard.)
    void play(const QString &path) override;
    // Decodes the clip (waiting as play() does) and keeps it for the play() that follows. A clip
    // decoded before, whose file has not changed since, is not decoded again.
    bool check(const QString &path, QString *why = nullptr) override;
    // Opens the stream, and decodes clips on the decoding thread while the window goes on, so
    // that checking them when the announcement comes takes no time.
    void prepare(const QStringList &clips = {}) override;
    // Waits until everything handed over has been heard: at most its length plus one second.
    void finish() override;
    void cut() override;
    void setVolume(double level) override;
    QList<Output> outputs() override;
    void setOutput(const QString &name) override;

    // Whether the connection to the sound server is ready now (for tests and figures).
    bool connected() const;

private:
    struct Checked
    {
        QString path;
        std::shared_ptr<const DecodedClip> clip;
    };
    struct Ahead
    {
        QString path;
        quint64 id;
    };
    // What decoding a clip gave: the clip (null when it could not be decoded) and, as in
    // DecodeResult, whether it was cut off and what is wrong.
    struct Decoded
    {
        std::shared_ptr<const DecodedClip> clip;
        bool cutOff = false;
        QString problem;
        bool whole() const { return clip && !cutOff; }
    };

    // The clip as kept from before, or decoded now (waiting in a local event loop).
    Decoded obtain(const QString &path);
    // Hands path to the decoding thread; returns the job's number.
    quint64 startDecode(const QString &path);
    // The decoding thread did not answer in time: later clips go to a new one.
    void replaceStuckDecoder();
    void startDecoder();
    void decodeFinished(quint64 job, const QString &path, std::optional<ClipCache::Stamp> stamp,
        DecodeResult result);
    Decoded waitDecoded(quint64 job);
    quint64 submit(const QString &path, std::shared_ptr<const DecodedClip> clip);
    std::shared_ptr<const DecodedClip> takeChecked(const QString &path);
    void cancelAhead();
    // Waits until id has been heard or waitMs have passed; false when the time ran out.
    bool waitFor(quint64 id, qint64 waitMs);
    // What is still to be heard up to and including id, in ms.
    qint64 pendingMsUpTo(quint64 id) const;

    // Where the decoding threads hand their results; they outlive this output when stuck, and
    // find it gone then.
    struct Mailbox
    {
        std::mutex mutex;
        OutputRelay *relay = nullptr;
    };

    OutputRelay m_relay;
    std::shared_ptr<Mailbox> m_mailbox;
    int m_decodeWaitMs;
    ClipDecodeFunction m_decode;
    QThread *m_decodeThread = nullptr;
    QObject *m_decodeWorker = nullptr;
    QList<QThread *> m_stuck; // decoding threads given up on, still in a read
    quint64 m_cuts = 0; // cut() calls so far
    std::unique_ptr<PulseEngine> m_engine;
    QElapsedTimer m_clock;
    quint64 m_lastId = 0;
    quint64 m_lastJob = 0;
    std::map<quint64, qint64> m_pending; // handed over, not yet heard: id -> length in ms
    ClipCache m_cache;
    QHash<QString, quint64> m_prefetching; // decoding for prepare(): path -> job
    std::map<quint64, int> m_awaited; // jobs waited for: job -> how many wait (loops nest)
    std::map<quint64, Decoded> m_results; // decoded, not yet taken by all its waiters
    QList<Checked> m_checked; // checked for the announcement, not yet played, in order
    QList<Ahead> m_ahead; // handed over before their play() was called, in order
    bool m_playedSinceCheck = false;
    qint64 m_lastCheckMs = -1'000'000; // when the last check ended, on m_clock
    bool m_listFailed = false; // a clip of the announcement being checked failed
};

} // namespace speech
