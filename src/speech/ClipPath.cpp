// Clip paths: backslash as separator, names read as Windows reads them, matched ignoring letter
// case when not exact, from a listing of each folder kept until the folder changes.
#include "speech/ClipPath.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace speech {

namespace {

// A listing made this soon after its folder's last change of entries is provisional: a file
// added within the same tick of the file system's clock leaves the folder's modification time
// as it was (FAT counts in 2 s).
constexpr time_t RacySeconds = 3;
// Folders whose listings are kept; the voice slots and the working folder fit.
constexpr int MaxFolders = 64;

bool exists(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// base is empty for the working directory, or a folder path, which may end in '/' (a root).
QString join(const QString &base, const QString &name)
{
    if (base.isEmpty())
        return name;
    return base.endsWith(u'/') ? base + name : base + u'/' + name;
}

// What identifies a folder's contents: any file added, removed or renamed in it changes its
// modification and change times; another folder put in its place has another inode.
struct FolderStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FolderStamp &o) const
    {
        return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
            && changed.tv_nsec == o.changed.tv_nsec;
    }
};

bool stampOf(const QString &folder, FolderStamp *stamp)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    *stamp = { st.st_dev, st.st_ino, st.st_mtim, st.st_ctim };
    return true;
}

// The key a name is looked up by: as Windows reads it, ignoring letter case.
QString lookupKey(const QString &name)
{
    return windowsName(name).toCaseFolded();
}

struct FolderListing
{
    FolderStamp stamp;
    QHash<QString, QString> byKey; // lookupKey(name) -> the first such name in sorted order
    // Read while the folder changed or just after: a change in the same tick of the file
    // system's clock would not show in its times, so a name it lacks is looked for again.
    bool provisional = false;
};

class FolderCache
{
public:
    // The entry of folder that matches name ignoring case; empty when none does.
    QString find(const QString &folder, const QString &name)
    {
        FolderStamp stamp;
        if (!stampOf(folder, &stamp))
            return {};
        const QString key = lookupKey(name);
        const std::lock_guard lock(m_mutex);
        auto it = m_listings.find(folder);
        if (it != m_listings.end() && it->stamp == stamp) {
            // A name found is still checked, so a listing that missed a change is read again.
            const QString found = it->byKey.value(key);
            if (found.isEmpty() ? !it->provisional : exists(join(folder, found)))
                return found;
        }
        FolderListing listing;
        listing.stamp = stamp;
        if (!read(folder, &listing.byKey))
            return {};
        FolderStamp after;
        listing.provisional = !stampOf(folder, &after) || !(after == stamp) || isRecent(stamp);
        if (m_listings.size() >= MaxFolders)
            m_listings.clear();
        return m_listings.insert(folder, std::move(listing))->byKey.value(key);
    }

private:
    static bool isRecent(const FolderStamp &stamp)
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // A time in the future (a clock set wrong) is as good as an old one: any change of
        // entries sets it to now.
        const time_t age = now.tv_sec - stamp.modified.tv_sec;
        return age > -RacySeconds && age < RacySeconds;
    }

    static bool read(const QString &folder, QHash<QString, QString> *byKey)
    {
        DIR *dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir)
            return false;
        std::vector<QString> names;
        while (const dirent *entry = ::readdir(dir)) {
            const char *raw = entry->d_name;
            if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
                continue;
            const size_t length = std::strlen(raw);
            // Names in plain ASCII, nearly all of them, skip the general decoding.
            const bool ascii = std::all_of(
                raw, raw + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            names.push_back(
                ascii ? QString::fromLatin1(raw, qsizetype(length)) : QFile::decodeName(raw));
        }
        ::closedir(dir);

        byKey->reserve(qsizetype(names.size()));
        for (const QString &name : names) {
            QString key = lookupKey(name);
            QString &kept = (*byKey)[key];
            if (kept.isEmpty() || name < kept)
                kept = key == name ? key : name; // a name that is its own key is stored once
        }
        return true;
    }

    std::mutex m_mutex;
    QHash<QString, FolderListing> m_listings;
};

FolderCache &folderCache()
{
    static FolderCache cache;
    return cache;
}

} // namespace

QString windowsName(const QString &name)
{
    if (name == u"." || name == u"..")
        return name;
    qsizetype end = name.size();
    while (end > 0 && (name[end - 1] == u' ' || name[end - 1] == u'.'))
        --end;
    return name.left(end);
}

QString resolveClipPath(const QString &path)
{
    const QString p = QString(path).replace(u'\\', u'/');
    if (p.isEmpty())
        return {};
    const QString root = p.startsWith(u'/') ? u"/"_s : QString();
    // Each name as written and as Windows reads it; a name of blanks and dots alone is no name.
    QStringList written;
    QStringList names;
    for (const QString &name : p.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
        if (windowsName(name).isEmpty())
            continue;
        written.append(name);
        names.append(windowsName(name));
    }
    if (names.isEmpty())
        return {};
    const QString asWindows = root + names.join(u'/');
    if (exists(asWindows))
        return asWindows;

    // Walk the path one name at a time so that a folder in another case is found too.
    QString resolved = root;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString exact = join(resolved, names[i]);
        if (names[i] == u"." || names[i] == u".." || exists(exact)) {
            resolved = exact;
            continue;
        }
        // A name with trailing blanks or dots that exists as written (made on this system).
        const QString asWritten = join(resolved, written[i]);
        if (written[i] != names[i] && exists(asWritten)) {
            resolved = asWritten;
            continue;
        }
        const QString found = folderCache().find(resolved.isEmpty() ? u"."_s : resolved, names[i]);
        if (found.isEmpty())
            return {};
        resolved = join(resolved, found);
    }
    return resolved;
}

} // namespace speech
