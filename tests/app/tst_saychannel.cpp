// The "tavi --say" channel against what may be in its way: a second clock in the same folder,
// a folder or socket another user put there first, clients of another user, connections that
// never say anything, kills during start-up, and a settings file that keeps turning into a
// pipe while clocks start. Most of it runs the real clock program in a scratch folder.
#include "OddFiles.h"
#include "desktop/SayChannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using app::AskResult;

namespace {

// The clocks here have no voice: one that answers at all says it did not speak.
bool answers(AskResult asked)
{
    return asked == AskResult::Acknowledged || asked == AskResult::NotSpoken;
}

} // namespace
using app::SayServer;

namespace {

sockaddr_un addressOf(const QString &path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(a.sun_path, native.constData(), size_t(qMin<qsizetype>(native.size(), 107)));
    return a;
}

// A connection that is made and then says nothing; -1 with errno when refused.
int connectIdle(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un a = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The process at the other end of a connection to path; 0 when none.
pid_t listenerPid(const QString &path)
{
    const int fd = connectIdle(path);
    if (fd < 0)
        return 0;
    ucred cred{};
    socklen_t size = sizeof cred;
    const bool got = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0;
    ::close(fd);
    return got ? cred.pid : 0;
}

// Waits until pid listens at path, connecting once when it does (QTRY would connect again
// to check).
bool awaitListener(const QString &path, pid_t pid)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (listenerPid(path) == pid)
            return true;
        QTest::qWait(10);
    }
    return false;
}

// Reaps the child; its exit status, -1 when it has not ended within ten seconds.
int awaitExit(pid_t child)
{
    QElapsedTimer t;
    t.start();
    int status = 0;
    while (t.elapsed() < 10000) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        QTest::qWait(10); // the test's own server answers meanwhile
    }
    return -1;
}

// True once the other end has closed the connection.
bool closedByPeer(int fd)
{
    pollfd p{ fd, POLLIN | POLLRDHUP, 0 };
    if (::poll(&p, 1, 0) <= 0)
        return false;
    char c;
    return (p.revents & (POLLHUP | POLLRDHUP)) || ::recv(fd, &c, 1, MSG_PEEK) == 0;
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Becomes "nobody" in a child process; false when that is not possible.
bool becomeNobody()
{
    const uid_t uid = oddfiles::nobodyUid();
    const gid_t gid = oddfiles::nobodyGid();
    return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0
        && ::setresuid(uid, uid, uid) == 0;
}

// Answers "ok" to every connection, as a squatter would, and writes a byte to report for
// each. Runs in a child process until killed; only system calls after the fork.
[[noreturn]] void serveAsSquatter(int listenFd, int report)
{
    for (;;) {
        const int c = ::accept(listenFd, nullptr, nullptr);
        if (c < 0)
            continue;
        [[maybe_unused]] ssize_t n = ::write(report, "c", 1);
        n = ::send(c, "ok\n", 3, MSG_NOSIGNAL); // a probe may have gone already
        ::close(c);
    }
}

int bindSocket(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = addressOf(QFile::decodeName(path));
    return ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 ? fd : -1;
}

} // namespace

class tst_SayChannel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addressIsInAFolderOfTheUsersOwn_data();
    void addressIsInAFolderOfTheUsersOwn();
    void staleSocketIsTakenOverLiveOneLeftAlone();
    void connectionsThatSayNothingAreClosed();
    void otherUsersAreNotServed();
    void squattedSocketIsNeitherAskedNorTaken();

    void secondClockLeavesTheFirstReachable();
    void sayTellsWhenTheRunningClockDidNotSpeak();
    void tricklingServerDoesNotHoldSay();
    void socketGoesWithTheClock_data();
    void socketGoesWithTheClock();
    void clocksStartingTogetherLeaveOneListening();
    void lockHeldForeverDoesNotHoldTheStart();
    void squattedFolderIsRefusedAndTheUserTold();
    void idleConnectionsLeaveTheChannelWorking();
    void killsDuringStartUpLeaveNoFolders();
    void settingsFileTurningIntoAPipeNeverHoldsTheClock();

private:
    QProcess *startClock();
    // Waits until the clock answers a request; how long it took (ms), -1 when it never did.
    qint64 waitUntilAnswering(QProcess &clock, int timeoutMs);
    QString socketPath() const { return app::sayAddress(m_work, false).socket; }

    QTemporaryDir *m_dir = nullptr;
    QString m_work; // the clocks' working folder
    QString m_run; // their XDG_RUNTIME_DIR
    QString m_tmp; // their temporary folder
    QByteArray m_oldRuntime;
    QByteArray m_oldTmp;
    QList<QProcess *> m_clocks;
    QList<pid_t> m_children;
};

void tst_SayChannel::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_work = m_dir->filePath(u"work"_s);
    m_run = m_dir->filePath(u"run"_s);
    m_tmp = m_dir->filePath(u"tmp"_s);
    QVERIFY(QDir().mkdir(m_work));
    QVERIFY(QDir().mkdir(m_run));
    QVERIFY(QDir().mkdir(m_tmp));
    QVERIFY(QFile::setPermissions(m_run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    m_oldTmp = qgetenv("TMPDIR");
    // What this process computes and what the clocks it starts compute must agree.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_run));
    qputenv("TMPDIR", QFile::encodeName(m_tmp));
}

void tst_SayChannel::cleanup()
{
    for (QProcess *clock : std::as_const(m_clocks)) {
        clock->kill();
        clock->waitForFinished(5000);
        delete clock;
    }
    m_clocks.clear();
    for (const pid_t child : std::as_const(m_children)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    m_children.clear();
    qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    qputenv("TMPDIR", m_oldTmp);
    delete m_dir;
    m_dir = nullptr;
}

QProcess *tst_SayChannel::startClock()
{
    auto *clock = new QProcess;
    m_clocks.append(clock);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    clock->setProcessEnvironment(env);
    clock->setWorkingDirectory(m_work);
    // Named, since a folder without tavi01.ini would send the clock to its home folder.
    clock->start(QStringLiteral(TAVI_BINARY), { u"--folder"_s, m_work });
    return clock;
}

qint64 tst_SayChannel::waitUntilAnswering(QProcess &clock, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs && clock.state() != QProcess::NotRunning) {
        // The socket takes connections from the moment it is made; only an answer shows
        // that the clock has started.
        if (listenerPid(socketPath()) == pid_t(clock.processId())
            && answers(app::askRunningClockToSay(socketPath(), 500)))
            return t.elapsed();
        clock.waitForFinished(10); // polls; ends early only if the clock does
    }
    return -1;
}

void tst_SayChannel::addressIsInAFolderOfTheUsersOwn_data()
{
    QTest::addColumn<QString>("runtime"); // how $XDG_RUNTIME_DIR is made: "", "private", "open"
    QTest::addColumn<QString>("existing"); // what stands where the folder goes
    QTest::addColumn<QString>("folder"); // where the socket is expected, "" refused
    QTest::newRow("runtime folder") << u"private"_s << QString() << u"run/tavi"_s;
    QTest::newRow("no runtime folder") << QString() << QString() << u"tmp/tavi-%1"_s;
    QTest::newRow("runtime folder open to others") << u"open"_s << QString() << u"tmp/tavi-%1"_s;
    QTest::newRow("own private folder there") << QString() << u"own"_s << u"tmp/tavi-%1"_s;
    QTest::newRow("own folder open to others") << QString() << u"own open"_s << QString();
    QTest::newRow("a link to a private folder") << QString() << u"link"_s << QString();
    QTest::newRow("a file of that name") << QString() << u"file"_s << QString();
    QTest::newRow("another user's folder") << QString() << u"nobody's"_s << QString();
}

void tst_SayChannel::addressIsInAFolderOfTheUsersOwn()
{
    QFETCH(QString, runtime);
    QFETCH(QString, existing);
    QFETCH(QString, folder);
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else if (runtime == u"open")
        QVERIFY(QFile::setPermissions(m_run, QFile::Permissions(0x7777)));
    const QString expected
        = m_dir->filePath(QString(folder).replace(u"%1"_s, QString::number(::geteuid())));
    const QString fallback = m_tmp + u"/tavi-"_s + QString::number(::geteuid());
    const QByteArray at = QFile::encodeName(fallback);
    if (existing == u"own")
        QCOMPARE(::mkdir(at.constData(), 0700), 0);
    else if (existing == u"own open")
        QCOMPARE(::mkdir(at.constData(), 0755) == 0 && ::chmod(at.constData(), 0755) == 0, true);
    else if (existing == u"link")
        QVERIFY(QDir().mkdir(m_dir->filePath(u"elsewhere"_s))
            && ::symlink("../elsewhere", at.constData()) == 0);
    else if (existing == u"file")
        QVERIFY(QFile(fallback).open(QIODevice::WriteOnly));
    else if (existing == u"nobody's") {
        QCOMPARE(::mkdir(at.constData(), 0700), 0);
        if (oddfiles::nobodyUid() == ::geteuid()
            || ::chown(at.constData(), oddfiles::nobodyUid(), oddfiles::nobodyGid()) != 0)
            TAVI_SKIP_OR_FAIL("a folder cannot be given to another user here");
    }
    const oddfiles::NodeState before = oddfiles::stateOf(fallback);

    const app::SayAddress made = app::sayAddress(m_work, true);
    const app::SayAddress found = app::sayAddress(m_work, false);
    QCOMPARE(found.socket, made.socket);
    if (folder.isEmpty()) {
        QVERIFY(made.socket.isEmpty());
        QVERIFY2(made.problem.contains(fallback), qPrintable(made.problem));
        QCOMPARE(oddfiles::stateOf(fallback), before); // neither used nor changed
        return;
    }
    QVERIFY2(made.problem.isEmpty(), qPrintable(made.problem));
    QCOMPARE(QFileInfo(made.socket).path(), expected);
    const oddfiles::NodeState madeFolder = oddfiles::stateOf(expected);
    QVERIFY(S_ISDIR(madeFolder.mode));
    QCOMPARE(madeFolder.mode & 0777, mode_t(0700));
    QCOMPARE(madeFolder.owner, ::geteuid());
    // A clock in another working folder has a socket of its own.
    QVERIFY(app::sayAddress(m_dir->path(), false).socket != made.socket);
}

void tst_SayChannel::staleSocketIsTakenOverLiveOneLeftAlone()
{
    const QString path = app::sayAddress(m_work, true).socket;
    // Left by a clock that was killed: a socket no one listens on.
    ::close(bindSocket(QFile::encodeName(path)));
    QVERIFY(QFileInfo::exists(path));
    SayServer first;
    QCOMPARE(first.listen(path), SayServer::Listen::Listening);
    const ino_t inode = inodeOf(path);

    SayServer second;
    QCOMPARE(second.listen(path), SayServer::Listen::AlreadyRunning);
    QCOMPARE(inodeOf(path), inode);
    QSignalSpy said(&first, &SayServer::sayRequested);
    std::atomic<AskResult> asked = AskResult::NoClock;
    std::thread client([&] { asked = app::askRunningClockToSay(path, 5000); });
    QTRY_COMPARE(said.size(), 1);
    client.join();
    QCOMPARE(asked.load(), AskResult::Acknowledged);
}

void tst_SayChannel::connectionsThatSayNothingAreClosed()
{
    const QString path = app::sayAddress(m_work, true).socket;
    SayServer server(SayServer::Limits{ 4, 300 });
    QCOMPARE(server.listen(path), SayServer::Listen::Listening);
    QSignalSpy said(&server, &SayServer::sayRequested);

    // Silent, half a request, and one line that is no request.
    QList<int> clients;
    for (const QByteArray &sent : { QByteArray(), "sa"_ba, "hello\n"_ba }) {
        const int fd = connectIdle(path);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, sent.constData(), size_t(sent.size())), ssize_t(sent.size()));
        clients.append(fd);
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.begin(), clients.end(), closedByPeer), 10000);
    for (const int fd : std::as_const(clients)) {
        char reply[8];
        QVERIFY(::read(fd, reply, sizeof reply) <= 0); // closed with no answer
        ::close(fd);
    }
    QCOMPARE(said.size(), 0);

    // More than the most at once: the oldest go first, the newest is served.
    SayServer few(SayServer::Limits{ 4, 60000 });
    const QString other = QFileInfo(path).path() + u"/few"_s;
    QCOMPARE(few.listen(other), SayServer::Listen::Listening);
    QSignalSpy fewSaid(&few, &SayServer::sayRequested);
    clients.clear();
    for (int i = 0; i < 10; ++i) {
        clients.append(connectIdle(other));
        QVERIFY(clients.last() >= 0);
    }
    QTRY_VERIFY(std::all_of(clients.begin(), clients.begin() + 6, closedByPeer));
    QVERIFY(std::none_of(clients.begin() + 6, clients.end(), closedByPeer));
    QCOMPARE(::write(clients.last(), "say\n", 4), ssize_t(4));
    QTRY_COMPARE(fewSaid.size(), 1);
    for (const int fd : std::as_const(clients))
        ::close(fd);
}

void tst_SayChannel::otherUsersAreNotServed()
{
    if (::geteuid() != 0 || oddfiles::nobodyUid() == uid_t(-1))
        TAVI_SKIP_OR_FAIL("needs root to act as another user");
    // Another user cannot reach the private folder at all; here the socket is put where
    // anyone can, to show that the clock still does not serve them.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::Permissions(0x7755)));
    const QString open = m_dir->filePath(u"open"_s);
    QVERIFY(QDir().mkdir(open));
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString path = open + u"/say"_s;
    SayServer server;
    QCOMPARE(server.listen(path), SayServer::Listen::Listening);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    QSignalSpy said(&server, &SayServer::sayRequested);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (!becomeNobody())
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un a = addressOf(path);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0)
            ::_exit(4);
        [[maybe_unused]] ssize_t n = ::write(fd, "say\n", 4);
        char reply[8];
        pollfd p{ fd, POLLIN, 0 };
        ::poll(&p, 1, 5000);
        ::_exit(::read(fd, reply, sizeof reply) > 0 ? 1 : 0);
    }
    QCOMPARE(awaitExit(child), 0); // connected, and closed without an answer
    QTest::qWait(50);
    QCOMPARE(said.size(), 0);
}

void tst_SayChannel::squattedSocketIsNeitherAskedNorTaken()
{
    if (::geteuid() != 0 || oddfiles::nobodyUid() == uid_t(-1))
        TAVI_SKIP_OR_FAIL("needs root to act as another user");
    // A socket of another user at the very place, listened on by that user.
    const QString path = app::sayAddress(m_work, true).socket;
    int report[2];
    QCOMPARE(::pipe(report), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const QByteArray native = QFile::encodeName(path);
        const int fd = bindSocket(native);
        if (fd < 0 || ::chown(native.constData(), oddfiles::nobodyUid(), oddfiles::nobodyGid())
            || !becomeNobody() || ::listen(fd, 8) != 0)
            ::_exit(3);
        serveAsSquatter(fd, report[1]);
    }
    m_children.append(child);
    ::close(report[1]);
    QVERIFY(awaitListener(path, child));
    const ino_t inode = inodeOf(path);
    char c;
    QCOMPARE(::read(report[0], &c, 1), ssize_t(1)); // the check above

    QString why;
    QCOMPARE(app::askRunningClockToSay(path, 2000, &why), AskResult::Refused);
    QVERIFY2(why.contains(u"another user"), qPrintable(why));
    SayServer server;
    QCOMPARE(server.listen(path), SayServer::Listen::Refused);
    QVERIFY2(server.error().contains(path), qPrintable(server.error()));
    QCOMPARE(inodeOf(path), inode);
    ::close(report[0]);
}

void tst_SayChannel::secondClockLeavesTheFirstReachable()
{
    QProcess *first = startClock();
    QVERIFY(waitUntilAnswering(*first, 20000) >= 0);
    const ino_t inode = inodeOf(socketPath());

    // Started again, as from the desktop's menu: the running clock is asked to show its window,
    // and the second one ends at once, with success.
    QProcess *second = startClock();
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(second->readAllStandardError().contains("already running in"));
    QCOMPARE(inodeOf(socketPath()), inode);
    QCOMPARE(listenerPid(socketPath()), pid_t(first->processId()));
    QVERIFY(answers(app::askRunningClockToSay(socketPath())));
    QCOMPARE(first->state(), QProcess::Running);
}

void tst_SayChannel::sayTellsWhenTheRunningClockDidNotSpeak()
{
    // The clock here has no voice: it answers that it did not speak, and so does tavi --say.
    QProcess *clock = startClock();
    QVERIFY(waitUntilAnswering(*clock, 20000) >= 0);
    QString why;
    QCOMPARE(
        app::askRunningClockToSay(socketPath(), app::SayDeadlineMs, &why), AskResult::NotSpoken);
    QVERIFY2(why.contains(u"cannot be played"), qPrintable(why));

    QProcess say;
    say.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    say.start(QStringLiteral(TAVI_BINARY), { u"--folder"_s, m_work, u"--say"_s });
    QVERIFY(say.waitForFinished(app::SayDeadlineMs + 5000));
    const QByteArray told = say.readAllStandardError();
    QCOMPARE(say.exitCode(), 1);
    QVERIFY2(told.contains("did not speak") && told.contains("cannot be played"), told.constData());
    QCOMPARE(clock->state(), QProcess::Running);
}

void tst_SayChannel::tricklingServerDoesNotHoldSay()
{
    // Something of the user's at the socket answers a byte at a time, never a whole line.
    const QString path = app::sayAddress(m_work, true).socket;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::listen(listener, 8), 0);
    std::atomic<bool> stop = false;
    std::thread trickle([&] {
        while (!stop) {
            pollfd ready{ listener, POLLIN, 0 };
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            while (!stop && fd >= 0 && ::write(fd, "o", 1) == 1) {
                for (int i = 0; i < 20 && !stop; ++i)
                    ::usleep(10 * 1000);
            }
            if (fd >= 0)
                ::close(fd);
        }
    });
    QElapsedTimer t;
    t.start();
    QCOMPARE(app::askRunningClockToSay(path, 1500), AskResult::NoClock);
    const qint64 asked = t.elapsed();

    // tavi --say gives up on it within its deadline, and speaks by itself (here with no voice).
    QProcess say;
    say.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    t.restart();
    say.start(QStringLiteral(TAVI_BINARY), { u"--folder"_s, m_work, u"--say"_s });
    const bool ended = say.waitForFinished(app::SayDeadlineMs + 10000);
    const qint64 said = t.elapsed();
    stop = true;
    trickle.join();
    ::close(listener);
    QVERIFY2(asked < 2500, qPrintable(u"held %1 ms"_s.arg(asked)));
    QVERIFY(ended);
    QVERIFY2(said < app::SayDeadlineMs + 5000, qPrintable(u"held tavi --say %1 ms"_s.arg(said)));
}

void tst_SayChannel::socketGoesWithTheClock_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void tst_SayChannel::socketGoesWithTheClock()
{
    QFETCH(int, signal);
    QProcess *clock = startClock();
    QVERIFY(waitUntilAnswering(*clock, 20000) >= 0);
    QVERIFY(QFileInfo::exists(socketPath()));
    QCOMPARE(::kill(pid_t(clock->processId()), signal), 0);
    QVERIFY(clock->waitForFinished(10000));
    QCOMPARE(clock->exitStatus(), QProcess::NormalExit);
    QVERIFY(!QFileInfo::exists(socketPath()));
}

void tst_SayChannel::clocksStartingTogetherLeaveOneListening()
{
    // A stale socket is there to be taken over: each clock that finds it alone would remove
    // it and make its own, so without turns one could remove another's fresh socket.
    ::close(bindSocket(QFile::encodeName(app::sayAddress(m_work, true).socket)));
    QList<QProcess *> clocks;
    for (int i = 0; i < 4; ++i)
        clocks.append(startClock());
    int ended = 0;
    QElapsedTimer t;
    t.start();
    while (ended < 3 && t.elapsed() < 30000) {
        ended = 0;
        for (QProcess *clock : std::as_const(clocks)) {
            const QByteArray err = clock->readAllStandardError();
            clock->setProperty("told", clock->property("told").toByteArray() + err);
            ended += clock->property("told").toByteArray().contains("already running") ? 1 : 0;
        }
        QTest::qWait(20);
    }
    QCOMPARE(ended, 3);
    const pid_t listener = listenerPid(socketPath());
    QProcess *running = nullptr;
    for (QProcess *clock : std::as_const(clocks)) {
        if (!clock->property("told").toByteArray().contains("already running"))
            running = clock;
    }
    QVERIFY(running);
    QCOMPARE(listener, pid_t(running->processId()));
    QVERIFY(answers(app::askRunningClockToSay(socketPath())));
}

void tst_SayChannel::lockHeldForeverDoesNotHoldTheStart()
{
    // As a clock stopped (SIGSTOP) half-way through its start would: the turn never comes.
    const QString folder = QFileInfo(app::sayAddress(m_work, true).socket).path();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    QProcess *clock = startClock();
    const qint64 started = waitUntilAnswering(*clock, 20000);
    ::close(fd);
    QVERIFY(started >= 0);
    qInfo("started in %lld ms while the lock was held", started);
}

void tst_SayChannel::squattedFolderIsRefusedAndTheUserTold()
{
    if (::geteuid() != 0 || oddfiles::nobodyUid() == uid_t(-1))
        TAVI_SKIP_OR_FAIL("needs root to act as another user");
    // No runtime folder: the socket's folder would be in the shared temporary folder, where
    // another user has made it first and listens inside, answering "ok" to anyone.
    qunsetenv("XDG_RUNTIME_DIR");
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::Permissions(0x7755)));
    QCOMPARE(::chmod(QFile::encodeName(m_tmp).constData(), 01777), 0);
    const QString folder = m_tmp + u"/tavi-"_s + QString::number(::geteuid());
    const QString path = folder + u"/say"_s;
    int report[2];
    QCOMPARE(::pipe(report), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (!becomeNobody() || ::mkdir(QFile::encodeName(folder).constData(), 0755) != 0)
            ::_exit(3);
        const int fd = bindSocket(QFile::encodeName(path));
        if (fd < 0 || ::listen(fd, 8) != 0)
            ::_exit(4);
        serveAsSquatter(fd, report[1]);
    }
    m_children.append(child);
    ::close(report[1]);
    QVERIFY(awaitListener(path, child));
    char c;
    QCOMPARE(::read(report[0], &c, 1), ssize_t(1));
    const oddfiles::NodeState before = oddfiles::stateOf(folder);

    QProcess *clock = startClock();
    QByteArray told;
    QTRY_VERIFY_WITH_TIMEOUT(
        (told += clock->readAllStandardError()).contains("not a private"), 20000);
    QVERIFY2(told.contains(QFile::encodeName(folder)), told.constData());
    QTest::qWait(200);
    QCOMPARE(clock->state(), QProcess::Running); // it runs, without the channel

    QProcess say;
    say.setWorkingDirectory(m_work);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    say.setProcessEnvironment(env);
    say.start(QStringLiteral(TAVI_BINARY), { u"--folder"_s, m_work, u"--say"_s });
    QVERIFY(say.waitForFinished(20000));
    const QByteArray sayTold = say.readAllStandardError();
    QVERIFY2(sayTold.contains("not a private"), sayTold.constData());
    // It goes on as with no clock (this folder has no voice, so there is nothing to hear).
    QVERIFY2(sayTold.contains("speaking here instead"), sayTold.constData());

    ::fcntl(report[0], F_SETFL, O_NONBLOCK);
    QCOMPARE(::read(report[0], &c, 1), ssize_t(-1)); // the squatter was never asked
    ::close(report[0]);
    QCOMPARE(oddfiles::stateOf(folder), before);
}

void tst_SayChannel::idleConnectionsLeaveTheChannelWorking()
{
    constexpr int Idle = 2000;
    rlimit limit;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit old = limit;
    if (limit.rlim_cur < Idle + 100) {
        limit.rlim_cur = qMin<rlim_t>(limit.rlim_max, Idle + 100);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur < Idle + 100)
            TAVI_SKIP_OR_FAIL("cannot open enough descriptors here");
    }
    QProcess *clock = startClock();
    QVERIFY(waitUntilAnswering(*clock, 20000) >= 0);
    const QString path = socketPath();

    QList<int> idle;
    QElapsedTimer t;
    t.start();
    while (idle.size() < Idle && t.elapsed() < 60000) {
        const int fd = connectIdle(path);
        if (fd >= 0)
            idle.append(fd);
        else if (errno == EAGAIN)
            QThread::usleep(100); // the clock's queue is full for a moment
        else
            QFAIL(qPrintable(u"connect: "_s + qt_error_string(errno)));
    }
    QCOMPARE(idle.size(), Idle);
    const qint64 connecting = t.elapsed();

    t.restart();
    QVERIFY(answers(app::askRunningClockToSay(path, 1000)));
    const qint64 answered = t.elapsed();
    QCOMPARE(clock->state(), QProcess::Running);
    int closed = 0;
    for (const int fd : std::as_const(idle))
        closed += closedByPeer(fd) ? 1 : 0;
    qInfo("%d idle connections made in %lld ms, %d of them closed by the clock; a request then "
          "answered in %lld ms",
        Idle, connecting, closed, answered);
    QVERIFY(closed >= Idle - 32);
    for (const int fd : std::as_const(idle))
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
}

void tst_SayChannel::killsDuringStartUpLeaveNoFolders()
{
    QRandomGenerator random(1220);
    for (int round = 0; round < 20; ++round) {
        QProcess *clock = startClock();
        QVERIFY(clock->waitForStarted(5000));
        QTest::qSleep(int(random.bounded(400))); // somewhere in start-up
        clock->kill();
        clock->waitForFinished(5000);
    }
    // One folder of the clock's own, holding at most the socket of the last clock killed
    // after it listened (the next clock replaces it).
    // (The sound server's client library may add a folder of its own beside it.)
    QCOMPARE(QDir(m_run).entryList(
                 { u"*tavi*"_s }, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{ u"tavi"_s });
    QVERIFY(QDir(m_run + u"/tavi"_s)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .size()
        <= 1);
    QVERIFY(QDir(m_tmp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QProcess *clock = startClock();
    QVERIFY(waitUntilAnswering(*clock, 20000) >= 0);
}

void tst_SayChannel::settingsFileTurningIntoAPipeNeverHoldsTheClock()
{
    // For ten seconds tavi01.ini keeps turning into a pipe and back, while clocks start one
    // after another (start-up reads the file). Each must start and answer; none may wait.
    const QString ini = m_work + u"/tavi01.ini"_s;
    const QString helper = m_dir->filePath(u"swap"_s);
    QVERIFY(QDir().mkdir(helper));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("*ClockType\r\nAnalog\r\n") > 0);
    file.close();
    oddfiles::PipeSwapper swapper({ ini }, helper);
    QVERIFY(swapper.ok());
    QElapsedTimer loop;
    loop.start();
    int starts = 0;
    qint64 slowestStart = 0;
    qint64 slowestAnswer = 0;
    bool allAnswered = true;
    while (loop.elapsed() < 10000 && allAnswered) {
        QProcess *clock = startClock();
        const qint64 started = waitUntilAnswering(*clock, 20000);
        allAnswered = started >= 0;
        slowestStart = qMax(slowestStart, started);
        for (int i = 0; i < 3 && allAnswered; ++i) {
            QElapsedTimer t;
            t.start();
            allAnswered = answers(app::askRunningClockToSay(socketPath(), 1000));
            slowestAnswer = qMax(slowestAnswer, t.elapsed());
        }
        allAnswered = allAnswered && clock->state() == QProcess::Running;
        clock->kill();
        clock->waitForFinished(5000);
        m_clocks.removeOne(clock);
        delete clock;
        ++starts;
    }
    qInfo("%d clocks started during %d swaps: slowest start %lld ms, slowest answer %lld ms",
        starts, swapper.swaps(), slowestStart, slowestAnswer);
    QVERIFY(allAnswered);
    QVERIFY(slowestAnswer < 1000);
}

QTEST_GUILESS_MAIN(tst_SayChannel)
#include "tst_saychannel.moc"
