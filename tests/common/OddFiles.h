// Things a file name can stand for besides a file of one's own, made in a test's scratch
// folder: a pipe, a character device, a file of another user; and a record of such a thing
// to show that it was left as it was.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

// A test that cannot get what it needs skips; under CI=true the machine is meant to allow it
// all, so there it fails.
#define TAVI_SKIP_OR_FAIL(reason)                                                                  \
    do {                                                                                           \
        if (qEnvironmentVariable("CI") == QLatin1StringView("true"))                               \
            QFAIL(reason);                                                                         \
        QSKIP(reason);                                                                             \
    } while (false)

namespace oddfiles {

// The user and group id of "nobody", or -1 when the system has no such user.
inline uid_t nobodyUid()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : uid_t(-1);
}

inline gid_t nobodyGid()
{
    const passwd *pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : gid_t(-1);
}

inline bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A character device with the numbers of /dev/null (harmless should it ever be opened);
// false where making device nodes is not permitted.
inline bool makeDevice(const QString &path)
{
    struct stat null;
    if (::stat("/dev/null", &null) != 0)
        return false;
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, null.st_rdev) == 0;
}

// A regular file that belongs to "nobody"; false where files cannot be given away.
inline bool makeOthersFile(const QString &path, const QByteArray &contents)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
        return false;
    f.close();
    const uid_t nobody = nobodyUid();
    return nobody != uid_t(-1) && nobody != ::geteuid()
        && ::chown(QFile::encodeName(path).constData(), nobody, nobodyGid()) == 0;
}

// What a name is, not following links: kind, identity, owner, times and, for a link, where it
// points and, for a regular file, its bytes.
struct NodeState
{
    bool exists = false;
    mode_t mode = 0;
    dev_t rdev = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds
    QByteArray link;
    QByteArray contents;
    friend bool operator==(const NodeState &, const NodeState &) = default;
};

inline NodeState stateOf(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    NodeState s;
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return s;
    s.exists = true;
    s.mode = st.st_mode;
    s.rdev = st.st_rdev;
    s.inode = st.st_ino;
    s.owner = st.st_uid;
    s.size = st.st_size;
    s.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(native.constData(), target, sizeof target);
        s.link = QByteArray(target, n > 0 ? n : 0);
    } else if (S_ISREG(st.st_mode)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            s.contents = f.readAll();
    }
    return s;
}

// Keeps turning a name into a pipe and back into a regular file holding contents, from a
// thread of its own, as fast as renames go: a file and a pipe made once in the helper folder
// are linked and renamed over the name in turn. The name is a regular file when it stops.
class PipeSwapper
{
public:
    PipeSwapper(const QString &name, const QByteArray &contents, const QString &helperFolder)
        : m_name(QFile::encodeName(name))
        , m_file(QFile::encodeName(helperFolder + QLatin1StringView("/swap-file")))
        , m_pipe(QFile::encodeName(helperFolder + QLatin1StringView("/swap-pipe")))
        , m_link(QFile::encodeName(helperFolder + QLatin1StringView("/swap-link")))
    {
        QFile f(QFile::decodeName(m_file));
        m_ok = f.open(QIODevice::WriteOnly) && f.write(contents) == contents.size()
            && ::mkfifo(m_pipe.constData(), 0600) == 0;
        f.close();
        if (m_ok)
            m_thread = std::thread([this] { run(); });
    }
    ~PipeSwapper()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        swapIn(m_file);
        ::unlink(m_file.constData());
        ::unlink(m_pipe.constData());
    }
    PipeSwapper(const PipeSwapper &) = delete;
    PipeSwapper &operator=(const PipeSwapper &) = delete;

    bool ok() const { return m_ok; }
    int swaps() const { return m_swaps; }

private:
    void swapIn(const QByteArray &node)
    {
        ::unlink(m_link.constData());
        if (::link(node.constData(), m_link.constData()) == 0)
            ::rename(m_link.constData(), m_name.constData());
    }
    void run()
    {
        while (!m_stop) {
            swapIn(m_pipe);
            swapIn(m_file);
            ++m_swaps;
        }
    }

    QByteArray m_name, m_file, m_pipe, m_link;
    bool m_ok = false;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_swaps = 0;
    std::thread m_thread;
};

} // namespace oddfiles

namespace QTest {
template <> inline char *toString(const oddfiles::NodeState &s)
{
    return qstrdup(QByteArray("{exists " + QByteArray::number(s.exists) + " mode "
        + QByteArray::number(s.mode, 8) + " inode " + QByteArray::number(quint64(s.inode))
        + " owner " + QByteArray::number(s.owner) + " size " + QByteArray::number(s.size) + " link "
        + s.link + "}")
                       .constData());
}
} // namespace QTest
