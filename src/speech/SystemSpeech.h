// The desktop's own speech: Speech Dispatcher (through libspeechd), with the synthesizer, voice
// and rate the user chose for their screen reader, asked to say a sentence.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>

class QEventLoop;

namespace speech {

class SystemSpeech final : public QObject
{
    Q_OBJECT
public:
    // One per program: the library's notifications name no connection.
    explicit SystemSpeech(QObject *parent = nullptr);
    ~SystemSpeech() override;
    SystemSpeech(const SystemSpeech &) = delete;
    SystemSpeech &operator=(const SystemSpeech &) = delete;

    // Whether Speech Dispatcher answers now: connected (started as the desktop starts it, where
    // it is not running), or connected again after it went away.
    bool answers();
    // Whether a Speech Dispatcher runs for this user and answers; none is started to find out.
    static bool running();
    // Says text in language ("en") and returns once it has been said or cut, events being
    // handled meanwhile; false when it could not be said (the server does not answer, or says
    // nothing of it within a bound of its own).
    bool say(const QString &text, const QString &language);
    // Cuts what is being said.
    void cut();
    // How loud what is said from now on is, 0.0 to 1.0 of the loudness the user set for the
    // desktop's speech (never louder than that).
    void setVolume(double level) { m_volume = level; }

signals:
    void ended(qulonglong message); // from the library's thread, queued

private:
    void disconnectNow();

    void *m_connection = nullptr; // the library's SPDConnection
    QEventLoop *m_waiting = nullptr; // while say() waits
    int m_speaking = -1; // the message being said
    bool m_cut = false;
    double m_volume = 1.0;
};

} // namespace speech
