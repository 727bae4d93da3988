// Reading a regular file checked on its own descriptor, and replacing one atomically.
#include "settings/SafeFile.h"

#include "settings/Descriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace settings {

namespace {

const auto SavingInfix = ".saving-"_L1;
constexpr int SavingLetters = 6;

bool privateGroup(gid_t gid);

FileResult failed(FileStatus status, const QString &why)
{
    return { status, why };
}

FileResult systemError(int error)
{
    return { FileStatus::Failed, qt_error_string(error) };
}

QString notRegular(const QString &path)
{
    return u"%1 is not a plain file of your own"_s.arg(QFileInfo(path).fileName());
}

QString tooLarge(qint64 maxBytes)
{
    return u"the file is larger than %1 bytes"_s.arg(maxBytes);
}

// Opens the file behind an O_PATH descriptor for reading: through its entry under /proc,
// which names that very file whatever happened to the path since; without /proc, by the
// path again (the caller checks what it got).
int reopenForReading(int pathFd, const QByteArray &path)
{
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", pathFd);
    const int fd = ::open(self, flags);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    return ::open(path.constData(), flags);
}

} // namespace

FileResult readRegularFile(const QString &path, qint64 maxBytes, const ChunkSink &sink)
{
    const QByteArray native = QFile::encodeName(path);
    // O_PATH finds the file without opening it: a device's driver is not called, a pipe not
    // waited on.
    Descriptor probe(::open(native.constData(), O_PATH | O_CLOEXEC));
    if (!probe.valid())
        return errno == ENOENT || errno == ENOTDIR ? failed(FileStatus::Absent, {})
                                                   : systemError(errno);
    struct stat st;
    if (::fstat(probe.get(), &st) != 0)
        return systemError(errno);
    if (!S_ISREG(st.st_mode))
        return failed(FileStatus::NotRegular, notRegular(path));
    if (st.st_size > maxBytes)
        return failed(FileStatus::TooLarge, tooLarge(maxBytes));

    Descriptor fd(reopenForReading(probe.get(), native));
    if (!fd.valid())
        return systemError(errno);
    // Checked again on the descriptor that is read: without /proc the path was opened anew,
    // and it may have become a pipe meanwhile (opened without blocking, so not waited on).
    if (::fstat(fd.get(), &st) != 0)
        return systemError(errno);
    if (!S_ISREG(st.st_mode))
        return failed(FileStatus::NotRegular, notRegular(path));

    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // One byte beyond the bound is asked for, to tell a file that grew past it.
        const qint64 want = qMin<qint64>(chunk.size(), maxBytes - total + 1);
        const ssize_t n = ::read(fd.get(), chunk.data(), size_t(want));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN: a file of the kernel's that would wait for data (a log under /proc);
            // the descriptor stays non-blocking, which files on disk do not heed.
            return systemError(errno);
        }
        if (n == 0)
            return { FileStatus::Done, {} };
        total += n;
        if (total > maxBytes) {
            sink(QByteArrayView(chunk.constData(), n - (total - maxBytes)));
            return failed(FileStatus::TooLarge, tooLarge(maxBytes));
        }
        if (!sink(QByteArrayView(chunk.constData(), n)))
            return { FileStatus::Done, {} };
    }
}

FileResult readRegularFile(const QString &path, qint64 maxBytes, QByteArray &contents)
{
    contents.clear();
    const FileResult r = readRegularFile(path, maxBytes, [&contents](QByteArrayView bytes) {
        contents.append(bytes);
        return true;
    });
    if (!r.ok())
        contents.clear();
    return r;
}

QString folderDistrust(const QString &folder)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder.isEmpty() ? u"."_s : folder).constData(), &st) != 0)
        return {}; // nothing there to save in, nor to be misled by
    if (st.st_uid != ::geteuid())
        return u"the folder %1 belongs to another user"_s.arg(QFileInfo(folder).absoluteFilePath());
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !privateGroup(st.st_gid)))
        return u"other users can write in the folder %1"_s.arg(
            QFileInfo(folder).absoluteFilePath());
    return {};
}

bool isSavingFileName(QStringView fileName, QStringView target)
{
    const qsizetype prefix = target.size() + SavingInfix.size();
    if (fileName.size() != prefix + SavingLetters || !fileName.startsWith(target)
        || !fileName.sliced(target.size()).startsWith(SavingInfix))
        return false;
    for (const QChar c : fileName.sliced(prefix)) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

namespace {

// Removes the new files of saves that were killed before they were done: regular files of
// the user's own with our name pattern that no running save holds (a save holds a lock on
// its new file until it is renamed or removed, and the lock goes when its process does).
void removeLeftovers(int dirFd, const QString &target)
{
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return;
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (!isSavingFileName(QFile::decodeName(entry->d_name), target))
            continue;
        Descriptor fd(::openat(
            dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat st;
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

QByteArray savingName(const QString &target)
{
    static constexpr char Letters[]
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name
        = QFile::encodeName(target) + QByteArray(SavingInfix.data(), SavingInfix.size());
    for (int i = 0; i < SavingLetters; ++i)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return name;
}

// Where a save to path really goes: path itself, or, in a folder that can be trusted, the
// regular file of the user's own that a link leads to. Empty when the link leads anywhere else
// or nowhere, and for every link in a folder that cannot be trusted: another user may have put
// it there to have the save write over a file of the user's.
QString saveTarget(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    if (!folderDistrust(QFileInfo(path).path()).isEmpty())
        return {};
    char *resolved = ::realpath(native.constData(), nullptr);
    if (!resolved)
        return {};
    const QString target = QFile::decodeName(resolved);
    std::free(resolved);
    if (::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || st.st_uid != ::geteuid())
        return {};
    return target;
}

// Whether the group of a folder is the user's own alone: the group of the user's name that
// holds no one else (Debian makes one for each user, and folders writable by it).
bool privateGroup(gid_t gid)
{
    const passwd *user = ::getpwuid(::geteuid());
    const group *g = ::getgrgid(gid);
    return user && g && gid == user->pw_gid && std::strcmp(g->gr_name, user->pw_name) == 0
        && (!g->gr_mem || !g->gr_mem[0]);
}

} // namespace

void removeSaveLeftovers(const QString &path)
{
    const QFileInfo info(path);
    Descriptor dir(
        ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        removeLeftovers(dir.get(), info.fileName());
}

FileResult replaceFile(const QString &path, QByteArrayView bytes, const WriteStep &write)
{
    const QString target = saveTarget(path);
    if (target.isEmpty())
        return failed(FileStatus::NotRegular, notRegular(path));
    const QFileInfo info(target);
    const QString name = info.fileName();
    const QByteArray nativeName = QFile::encodeName(name);

    // Everything below goes through the folder's descriptor, so that the folder checked is
    // the folder written to. Reading it is needed only to clear leftovers.
    const QByteArray folder = QFile::encodeName(info.path());
    Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const bool listable = dir.valid();
    if (!listable)
        dir.reset(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return systemError(errno);

    struct stat st;
    bool exists = true;
    if (::fstatat(dir.get(), nativeName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return systemError(errno);
        exists = false;
    } else if (!S_ISREG(st.st_mode)) {
        // A folder, pipe or device; or a link again, put there since the link was followed.
        return failed(FileStatus::NotRegular, notRegular(path));
    }

    if (listable)
        removeLeftovers(dir.get(), name);

    QByteArray saving;
    Descriptor fd;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        saving = savingName(name);
        fd.reset(::openat(dir.get(), saving.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd.valid() && errno != EEXIST)
            return systemError(errno);
    }
    if (!fd.valid())
        return systemError(EEXIST);
    ::flock(fd.get(), LOCK_EX | LOCK_NB); // tells a concurrent save's clean-up to keep off

    const auto discardAs = [&](FileStatus status, const QString &why) {
        fd.reset();
        ::unlinkat(dir.get(), saving.constData(), 0);
        return failed(status, why);
    };
    const auto discard
        = [&](int error) { return discardAs(FileStatus::Failed, qt_error_string(error)); };
    if (exists && ::fchmod(fd.get(), st.st_mode & 0777) != 0)
        return discard(errno);

    {
        QFile out;
        if (!out.open(fd.get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return discard(EBADF);
        const qint64 written = write ? write(out, bytes) : out.write(bytes.data(), bytes.size());
        // A short or failed write, or buffered bytes that do not reach the file, keep the old
        // file: on a full disk the data may fail only when flushed.
        if (written != bytes.size() || !out.flush() || out.error() != QFileDevice::NoError) {
            const QString why = out.error() != QFileDevice::NoError
                ? out.errorString()
                : u"only %1 of %2 bytes could be written"_s.arg(qMax<qint64>(written, 0))
                      .arg(bytes.size());
            fd.reset();
            ::unlinkat(dir.get(), saving.constData(), 0);
            return failed(FileStatus::Failed, why);
        }
    }
    // Some filesystems report a full disk only here. The lock is held through the rename.
    if (::fsync(fd.get()) != 0)
        return discard(errno);
    // The new file takes the place of exactly the file checked above: the two are exchanged,
    // and what comes out is checked. Anything else put there meanwhile (a pipe, a device, a
    // link) is put back as it was, and the save fails; a name that was free must still be.
    const auto rename2 = [&](unsigned flags) {
        return ::renameat2(dir.get(), saving.constData(), dir.get(), nativeName.constData(), flags)
                == 0
            ? 0
            : errno;
    };
    int error = rename2(exists ? RENAME_EXCHANGE : RENAME_NOREPLACE);
    bool exchanged = exists && error == 0;
    if (error == EINVAL) {
        // A filesystem that exchanges nothing: renamed over what the check above found.
        error = ::renameat(dir.get(), saving.constData(), dir.get(), nativeName.constData()) == 0
            ? 0
            : errno;
    }
    if (error == EEXIST && !exists)
        return discardAs(FileStatus::NotRegular, notRegular(path));
    if (error != 0)
        return discard(error);
    if (exchanged) {
        struct stat out;
        const bool same = ::fstatat(dir.get(), saving.constData(), &out, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(out.st_mode) && out.st_dev == st.st_dev && out.st_ino == st.st_ino;
        if (!same) {
            rename2(RENAME_EXCHANGE); // put back
            return discardAs(FileStatus::NotRegular, notRegular(path));
        }
        ::unlinkat(dir.get(), saving.constData(), 0); // the file that was replaced
    }
    fd.reset();
    if (listable)
        ::fsync(dir.get()); // the rename itself reaches the disk
    return { FileStatus::Done, {} };
}

QString whyNotRead(const FileResult &read, qint64 maxBytes)
{
    switch (read.status) {
    case FileStatus::Done:
        return QString();
    case FileStatus::Absent:
        return u"is not there"_s;
    case FileStatus::NotRegular:
        return u"is no plain file"_s;
    case FileStatus::TooLarge:
        return u"is longer than %1 bytes"_s.arg(maxBytes);
    case FileStatus::Failed:
        break;
    }
    return u"cannot be read (%1)"_s.arg(read.error);
}

} // namespace settings
