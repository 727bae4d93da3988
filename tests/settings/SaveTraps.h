// Real ways for a save to fail, for the settings tests: a tiny tmpfs that fills up, a folder
// the process cannot write to, and a file size limit that cuts a write off half-way.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace traps {

// Mounts a tmpfs of the given size (bytes) on dir; false where mounting is not permitted.
inline bool mountTmpfs(const QString &dir, int bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    return ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData())
        == 0;
}

inline bool remountReadOnly(const QString &dir)
{
    return ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
               nullptr)
        == 0;
}

inline void unmount(const QString &dir)
{
    ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
}

// Fills what is left of the filesystem holding dir.
inline void fillUp(const QString &dir)
{
    QFile filler(dir + QLatin1StringView("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) { }
}

// While alive, no file of this process may grow beyond the limit: a write crossing it is
// cut short and the next one fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// A folder holding one file, which this process then cannot write to: by its mode for an
// ordinary user; for root, whom modes do not stop, as a tmpfs remounted read-only.
class ReadOnlyFolder
{
public:
    // False when the folder cannot be made read-only here (root without mount rights).
    bool make(const QString &dir, const QString &fileName, const QByteArray &contents)
    {
        m_dir = dir;
        const bool root = ::geteuid() == 0;
        if (root) {
            if (!mountTmpfs(dir, 1 << 20))
                return false;
            m_mounted = true;
        }
        QFile file(dir + u'/' + fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return false;
        file.close();
        if (root)
            return remountReadOnly(dir);
        return QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            unmount(m_dir);
        else if (!m_dir.isEmpty())
            QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    QString m_dir;
    bool m_mounted = false;
};

// The files left in dir, sorted: a failed save must leave no stray temporary file.
inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace traps
