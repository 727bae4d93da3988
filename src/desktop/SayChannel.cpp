// The local socket of "tavi --say": its private folder, the check of who is at the other end
// (SO_PEERCRED), the start-up check for a clock already listening. The platform's own part.
#include "desktop/SayChannel.h"

#include "clock/MessageBoxes.h"
#include "settings/Descriptor.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace app {

namespace {

using settings::Descriptor;

const QByteArray Request = "say\n";
// A second start of the clock in the same folder asks the running one to show its window.
const QByteArray ShowRequest = "show\n";
const QByteArray Acknowledge = "ok\n";
// "no " and why the time was not spoken, on one line.
const QByteArray NotSpoken = "no ";
// A reply is one line of at most this many bytes.
constexpr qsizetype LongestReply = 512;

// A real folder (not a link) of the user's own that no one else may enter.
bool isPrivateFolder(const QByteArray &path, bool *exists = nullptr)
{
    struct stat st;
    const bool found = ::lstat(path.constData(), &st) == 0;
    if (exists)
        *exists = found;
    return found && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The user id at the other end of a connected local socket; -1 when it cannot be told.
qint64 peerUid(qintptr fd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return cred.uid;
}

bool socketAddress(const QByteArray &path, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

} // namespace

SayAddress sayAddress(const QString &workingFolder, bool create)
{
    const QString canonical = QFileInfo(workingFolder).canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash(
        (canonical.isEmpty() ? workingFolder : canonical).toUtf8(), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(20);
    // The runtime folder is the user's alone (mode 0700) when it is what it should be; the
    // temporary folder is shared, so there the folder's owner and mode are what keep others
    // out, and a folder of that name made by anyone else is refused.
    QString folder;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolder(runtime))
        folder = QFile::decodeName(runtime) + u"/tavi"_s;
    else
        folder = QDir::tempPath() + u"/tavi-"_s + QString::number(::geteuid());

    const QByteArray native = QFile::encodeName(folder);
    if (create && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return { {},
            u"the folder %1 for tavi --say cannot be made: %2"_s.arg(
                folder, qt_error_string(errno)) };
    bool exists = false;
    if (!isPrivateFolder(native, &exists) && (exists || create))
        return { {},
            u"the folder %1 for tavi --say is not a private folder of your own, so it is not used"_s
                .arg(folder) };
    return { folder + u"/say-"_s + QLatin1StringView(digest), {} };
}

namespace {

AskResult askRunningClock(
    const QString &socketPath, const QByteArray &request, int timeoutMs, QString *why)
{
    // One deadline for the whole exchange: a server that answers a byte at a time cannot hold
    // the client longer than that.
    QDeadlineTimer deadline(timeoutMs);
    const auto left = [&deadline] { return int(std::max<qint64>(0, deadline.remainingTime())); };
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(left()))
        return AskResult::NoClock;
    // The socket's folder is the user's own, but only the answering process's user id says
    // that the request reaches a clock of the user's and no one else's.
    const qint64 uid = peerUid(socket.socketDescriptor());
    if (uid != qint64(::geteuid())) {
        if (why)
            *why
                = u"%1 is held by another user (%2), so it is not asked"_s.arg(socketPath).arg(uid);
        return AskResult::Refused;
    }
    socket.write(request);
    if (!socket.waitForBytesWritten(left()))
        return AskResult::NoClock;
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() <= LongestReply) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(left())) {
            // Closed without a word: the clock was busy with more connections than it keeps.
            return AskResult::NoClock;
        }
        reply += socket.readAll();
    }
    if (reply == Acknowledge)
        return AskResult::Acknowledged;
    if (reply.startsWith(NotSpoken) && reply.endsWith('\n') && reply.count('\n') == 1) {
        if (why)
            *why = QString::fromUtf8(reply.mid(NotSpoken.size()).chopped(1));
        return AskResult::NotSpoken;
    }
    if (why)
        *why = u"%1 gave an answer that is not a clock's"_s.arg(socketPath);
    return AskResult::Refused;
}

} // namespace

AskResult askRunningClockToSay(const QString &socketPath, int timeoutMs, QString *why)
{
    return askRunningClock(socketPath, Request, timeoutMs, why);
}

AskResult askRunningClockToShow(const QString &socketPath, int timeoutMs, QString *why)
{
    return askRunningClock(socketPath, ShowRequest, timeoutMs, why);
}

AskResult askClockOf(const QString &workingFolder, QString *whyNot)
{
    const SayAddress at = sayAddress(workingFolder, false);
    QString why = at.problem;
    AskResult asked = AskResult::Refused;
    if (why.isEmpty())
        asked = askRunningClockToSay(at.socket, SayDeadlineMs, &why);
    if (asked == AskResult::Acknowledged || asked == AskResult::NotSpoken) {
        if (whyNot)
            *whyNot = why;
        return asked;
    }
    if (!why.isEmpty())
        QTextStream(stderr) << "tavi: " << why << "; speaking here instead" << Qt::endl;
    return asked;
}

SayServer::SayServer(Limits limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
    , m_server(new QLocalServer(this))
{
    // No socket options: with them the socket is made elsewhere and renamed over the path,
    // which would take a running clock's place. The private folder keeps others out.
    connect(m_server, &QLocalServer::newConnection, this, &SayServer::onConnection);
}

SayServer::Start SayServer::start(const QString &workingFolder, MessageBoxes &boxes)
{
    const SayAddress at = sayAddress(workingFolder, true);
    QString problem = at.problem;
    if (problem.isEmpty()) {
        switch (listen(at.socket)) {
        case Listen::Listening:
            return Start::Listening;
        case Listen::AlreadyRunning: {
            // As a desktop program does when it is started again: the one running comes to the
            // front, hidden in the tray or not.
            if (askRunningClockToShow(at.socket, SayDeadlineMs) == AskResult::Acknowledged) {
                QTextStream(stderr) << "tavi: the clock already running in " << workingFolder
                                    << " is shown" << Qt::endl;
                return Start::ShownRunning;
            }
            const QString text = u"A clock is already running in this folder (%1).\n"
                                 "\"tavi --say\" here asks that one to speak."_s.arg(workingFolder);
            QTextStream(stderr) << "tavi: " << text << Qt::endl;
            boxes.message(u"TAVI"_s, text, MessageBoxes::Icon::Information);
            return Start::AlreadyRunning;
        }
        case Listen::Refused:
        case Listen::Failed:
            problem = m_error;
            break;
        }
    }
    const QString text = u"tavi --say cannot reach this clock: %1."_s.arg(problem);
    QTextStream(stderr) << "tavi: " << text << Qt::endl;
    QTimer::singleShot(
        0, this, [&boxes, text] { boxes.message(u"TAVI"_s, text, MessageBoxes::Icon::Warning); });
    return Start::Listening;
}

SayServer::Listen SayServer::listen(const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address;
    if (!socketAddress(path, address)) {
        m_error = u"the socket path %1 is too long"_s.arg(socketPath);
        return Listen::Failed;
    }
    const auto failed = [this](const QString &what) {
        m_error = u"%1: %2"_s.arg(what, qt_error_string(errno));
        return Listen::Failed;
    };

    // Clocks starting at the same moment take turns, so that none removes a socket another
    // has just made; the lock goes with the folder's descriptor. A clock stopped while it
    // holds the lock is waited for two seconds at most.
    Descriptor folder(::open(QFile::encodeName(QFileInfo(socketPath).path()).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return failed(socketPath);
    for (int i = 0; i < 200 && ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0; ++i)
        ::usleep(10 * 1000);

    for (int attempt = 0; attempt < 2; ++attempt) {
        Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd.get() < 0)
            return failed(socketPath);
        if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            if (::listen(fd.get(), 64) != 0)
                return failed(socketPath);
            if (!m_server->listen(qintptr(fd.get()))) {
                m_error = m_server->errorString();
                return Listen::Failed;
            }
            fd.release();
            struct stat made;
            if (::lstat(path.constData(), &made) == 0) {
                m_socketPath = path;
                m_socketInode = made.st_ino;
            }
            return Listen::Listening;
        }
        if (errno != EADDRINUSE)
            return failed(socketPath);

        // Something is there. A clock answers (or is too busy to be reached at once); a
        // socket no one listens on was left by a clock that is gone.
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            continue; // gone meanwhile
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
            m_error = u"%1 is not a socket of yours, so it is left alone"_s.arg(socketPath);
            return Listen::Refused;
        }
        Descriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (probe.get() < 0)
            return failed(socketPath);
        if (::connect(probe.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address)
            == 0) {
            if (peerUid(probe.get()) == qint64(::geteuid()))
                return Listen::AlreadyRunning;
            m_error = u"%1 is held by another user, so it is left alone"_s.arg(socketPath);
            return Listen::Refused;
        }
        if (errno == EAGAIN)
            return Listen::AlreadyRunning; // listening, with a full queue
        if (errno != ECONNREFUSED)
            return failed(socketPath);
        ::unlink(path.constData());
    }
    m_error = u"%1 could not be taken over"_s.arg(socketPath);
    return Listen::Failed;
}

SayServer::~SayServer()
{
    m_server->close();
    struct stat st;
    if (!m_socketPath.isEmpty() && ::lstat(m_socketPath.constData(), &st) == 0
        && S_ISSOCK(st.st_mode) && st.st_ino == m_socketInode)
        ::unlink(m_socketPath.constData());
}

QString SayServer::serverName() const
{
    return m_server->fullServerName();
}

void SayServer::forget(QLocalSocket *socket)
{
    m_open.removeOne(socket);
    socket->deleteLater();
}

void SayServer::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Another user cannot enter the folder; root or a process in another user's
        // namespace could, and is not served.
        if (peerUid(socket->socketDescriptor()) != qint64(::geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_open.append(socket);
        while (m_open.size() > m_limits.connections) {
            QLocalSocket *oldest = m_open.takeFirst();
            oldest->abort();
            oldest->deleteLater();
        }
        // The request must come in time; the answer then takes as long as the clock needs to
        // know whether it speaks.
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, socket] {
            socket->abort();
            forget(socket);
        });
        deadline->start(m_limits.timeoutMs);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { forget(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, deadline] {
            // A request is one short line; anything else is not ours and is dropped.
            QByteArray line = socket->property("pending").toByteArray() + socket->readAll();
            if (socket->property("asked").toBool())
                return; // one request per connection
            if (!line.contains('\n') && line.size() < Request.size()) {
                socket->setProperty("pending", line);
                return;
            }
            if (line == ShowRequest) {
                socket->setProperty("asked", true);
                answer(socket, m_shower ? QString() : u"this clock cannot show its window"_s);
                if (m_shower)
                    QMetaObject::invokeMethod(this, m_shower, Qt::QueuedConnection);
                return;
            }
            if (line != Request) {
                socket->disconnectFromServer();
                return;
            }
            socket->setProperty("asked", true);
            if (!m_speaker) {
                answer(socket, {});
                QMetaObject::invokeMethod(this, &SayServer::sayRequested, Qt::QueuedConnection);
                return;
            }
            deadline->start(SayDeadlineMs);
            // The announcement runs from the event loop, after this handler; the socket may be
            // gone by the time it is answered.
            QMetaObject::invokeMethod(
                this,
                [this, client = QPointer<QLocalSocket>(socket)] {
                    emit sayRequested();
                    m_speaker([this, client](const QString &whyNot) {
                        if (client)
                            answer(client, whyNot);
                    });
                },
                Qt::QueuedConnection);
        });
    }
}

void SayServer::answer(QLocalSocket *socket, const QString &whyNot)
{
    if (socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    socket->write(
        whyNot.isEmpty() ? Acknowledge : NotSpoken + whyNot.simplified().toUtf8().left(400) + '\n');
    socket->flush();
    socket->disconnectFromServer();
}

} // namespace app
