// Things a file name can stand for besides a file of one's own, made in a test's scratch
// folder: a pipe, a character device, a file of another user; and a record of such a thing
// to show that it was left as it was.
#pragma once

#include "SkipOrFail.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Keeps turning regular files into pipes and back, from a thread of its own, as fast as
// renames go: all of them pipes, then all of them files again, and so on. Each file is kept
// as a link in the helper folder (on the same filesystem) beside a pipe made once, and the
// two are linked and renamed over the name in turn. The files are as before when it stops.
class PipeSwapper
{
public:
    PipeSwapper(const QStringList &files, const QString &helperFolder)
    {
        m_ok = true;
        m_link = QFile::encodeName(helperFolder + QLatin1StringView("/swap-link"));
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString n = QString::number(i);
            Node node{ QFile::encodeName(files[i]),
                QFile::encodeName(helperFolder + QLatin1StringView("/swap-file-") + n),
                QFile::encodeName(helperFolder + QLatin1StringView("/swap-pipe-") + n) };
            m_ok = m_ok && ::link(node.name.constData(), node.file.constData()) == 0
                && ::mkfifo(node.pipe.constData(), 0600) == 0;
            m_nodes.push_back(node);
        }
        if (m_ok)
            m_thread = std::thread([this] { run(); });
    }
    ~PipeSwapper()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const Node &node : m_nodes) {
            swapIn(node.file, node.name);
            ::unlink(node.file.constData());
            ::unlink(node.pipe.constData());
        }
    }
    PipeSwapper(const PipeSwapper &) = delete;
    PipeSwapper &operator=(const PipeSwapper &) = delete;

    bool ok() const { return m_ok; }
    // Times every file has been a pipe and come back.
    int swaps() const { return m_swaps; }

private:
    struct Node
    {
        QByteArray name, file, pipe;
    };
    void swapIn(const QByteArray &from, const QByteArray &name)
    {
        ::unlink(m_link.constData());
        if (::link(from.constData(), m_link.constData()) == 0)
            ::rename(m_link.constData(), name.constData());
    }
    void run()
    {
        while (!m_stop) {
            for (const Node &node : m_nodes)
                swapIn(node.pipe, node.name);
            for (const Node &node : m_nodes)
                swapIn(node.file, node.name);
            ++m_swaps;
        }
    }

    std::vector<Node> m_nodes;
    QByteArray m_link;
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
