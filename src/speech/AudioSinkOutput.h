// The real sound output: clips decoded with libsndfile, played through one QAudioSink that
// lives on a thread of its own.
#pragma once

#include "speech/SoundOutput.h"

#include <QObject>

class QThread;

namespace speech {

class SinkWorker;

class AudioSinkOutput final : public SoundOutput
{
public:
    AudioSinkOutput();
    ~AudioSinkOutput() override;
    AudioSinkOutput(const AudioSinkOutput &) = delete;
    AudioSinkOutput &operator=(const AudioSinkOutput &) = delete;

    // Returns once the clip's last sample has been handed to the sound server (the next clip
    // then joins it in the same stream), at once when it cannot be played, and at the latest
    // after its length plus one second. Meanwhile the window repaints but takes no input.
    void play(const QString &path) override;
    void prepare() override;
    // Waits, in the same way as play(), until the last clip has been heard; at most the
    // stream's buffer plus one and a half seconds.
    void finish() override;

private:
    QObject m_context; // receives the worker's answers on this thread
    QThread *m_thread = nullptr;
    SinkWorker *m_worker = nullptr;
    quint64 m_lastId = 0;
    quint64 m_answered = 0;
};

} // namespace speech
