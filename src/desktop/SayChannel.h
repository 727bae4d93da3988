// "tavi --say": a local socket through which another process asks the clock running in the
// same working folder to speak the time now. Only the same user can reach it or answer it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class MessageBoxes;
class QLocalServer;
class QLocalSocket;

namespace app {

// Where the clock of a working folder listens, or why there is no place that can be trusted.
struct SayAddress
{
    QString socket; // a path; empty when there is a problem
    QString problem; // for the user
};

// The socket lives in a folder of the user's own: "tavi" in $XDG_RUNTIME_DIR when that is the
// user's private runtime folder, else "tavi-<uid>" in the temporary folder; its name comes
// from the working folder's canonical path. With create, a missing folder is made (mode
// 0700). A folder is used only when it is a real folder (not a link) that the user owns and
// no one else may enter; one another user made is refused, never used or changed.
SayAddress sayAddress(const QString &workingFolder, bool create);

enum class AskResult {
    Acknowledged, // the clock speaks the time
    NotSpoken, // the clock took the request and could not speak (why says why)
    NoClock, // nothing listens there, or it did not answer in time
    Refused, // what listens there is not the user's own, or it answered wrongly
};

// The whole exchange with a running clock takes at most this long (ms), whatever the other end
// sends: the clock answers once it knows whether it speaks, which may take the time it gives a
// clip to be read.
inline constexpr int SayDeadlineMs = 8000;

// Asks the clock behind the socket to speak; why says what was refused or not spoken.
AskResult askRunningClockToSay(
    const QString &socket, int timeoutMs = SayDeadlineMs, QString *why = nullptr);
// Asks the clock behind the socket to show its window and bring it to the front.
AskResult askRunningClockToShow(
    const QString &socket, int timeoutMs = SayDeadlineMs, QString *why = nullptr);

// "tavi --say": asks the clock of the working folder to speak, without making anything.
// Acknowledged or NotSpoken: the clock there answered (why says why it did not speak).
// Otherwise the caller speaks by itself, and what was refused on the way (a folder or socket
// not of the user's own) has been told on standard error.
AskResult askClockOf(const QString &workingFolder, QString *why = nullptr);

class SayServer : public QObject
{
    Q_OBJECT
public:
    enum class Listen {
        Listening,
        AlreadyRunning, // a clock of the user's answers there: left alone
        Refused, // the socket there belongs to someone else: left alone
        Failed, // the system refused (error says why)
    };

    struct Limits
    {
        // Connections open at once; a new one beyond this closes the oldest, so idle
        // connections can never keep a request out or use up the descriptors.
        int connections = 32;
        // A connection must deliver its request within this long (ms), or it is closed.
        int timeoutMs = 2000;
    };

    explicit SayServer(QObject *parent = nullptr)
        : SayServer(Limits{}, parent)
    {
    }
    explicit SayServer(Limits limits, QObject *parent = nullptr);
    // The socket it made goes with it (unless another has taken its place).
    ~SayServer() override;
    enum class Start {
        Listening, // this clock runs (with the channel, or told why without it)
        ShownRunning, // a clock of the user's runs there and has been asked to show its window
        AlreadyRunning, // one runs there that could not be asked: the user has been told
    };
    // The clock's start: listens for the working folder. When a clock of the user's already
    // answers there, that one is asked to show its window, and this one is to end (a second
    // one would speak every announcement twice and save the same settings file). When the
    // channel cannot be had, the clock runs without it and the user is told once the event
    // loop runs, in a box as well as on standard error.
    Start start(const QString &workingFolder, MessageBoxes &boxes);
    // What a second start asks for: shows the window and brings it to the front. Without it
    // such a request is answered that the window cannot be shown.
    void setShower(std::function<void()> shower) { m_shower = std::move(shower); }
    // Who speaks for a request: called from the event loop with a reply to call once it is
    // known whether the time is spoken (an empty why) or not (why not). Without a speaker a
    // request is acknowledged as soon as it is read.
    using Reply = std::function<void(const QString &whyNot)>;
    void setSpeaker(std::function<void(Reply reply)> speaker) { m_speaker = std::move(speaker); }
    // Listens on the socket path. A socket left there by a clock that is gone is replaced;
    // one that answers is left alone. Clocks starting at the same moment take turns.
    Listen listen(const QString &socket);
    QString error() const { return m_error; }
    QString serverName() const;

signals:
    void sayRequested();

private:
    void onConnection();
    void forget(QLocalSocket *socket);

    void answer(QLocalSocket *socket, const QString &whyNot);

    Limits m_limits;
    std::function<void(Reply)> m_speaker;
    std::function<void()> m_shower;
    QLocalServer *m_server;
    QByteArray m_socketPath; // the socket made by listen(), and which file it is
    quint64 m_socketInode = 0;
    QList<QLocalSocket *> m_open; // oldest first
    QString m_error;
};

} // namespace app
