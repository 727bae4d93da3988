// A few megabytes of decoded clips, looked up by the path the grammars build and checked
// against the file with one stat() each time.
#include "speech/ClipCache.h"

#include "speech/ClipPath.h"

#include <QFile>
#include <ctime>
#include <sys/stat.h>

namespace speech {

// Keeps decoded clips in a list ordered by use and bounded in bytes, with a second list for one
// clip too large for it. insert() files a clip under the stamp its caller passes; find() takes a
// fresh stamp and returns the clip only when the two match. A path is in at most one list.
std::optional<ClipCache::Stamp> ClipCache::stampOf(const QString &path)
{
    const QString file = resolveClipPath(path);
    if (file.isEmpty())
        return std::nullopt;
    struct stat st = {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return Stamp{ uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
        int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
        int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec };
}

ClipCache::ClipCache(size_t limitBytes)
    : m_limit(limitBytes)
{
}

ClipCache::Entries::iterator ClipCache::locate(const QString &path)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->path == path)
            return it;
    }
    return m_entries.end();
}

void ClipCache::erase(Entries::iterator it)
{
    // Subtracted first, since erasing the entry invalidates it.
    m_bytes -= it->bytes;
    m_entries.erase(it);
}

std::shared_ptr<const DecodedClip> ClipCache::find(const QString &path)
{
    if (!m_aside.empty() && m_aside.front().path == path) {
        if (stampOf(path) == m_aside.front().stamp)
            return m_aside.front().clip;
        m_aside.clear();
        return nullptr;
    }
    const auto it = locate(path);
    if (it == m_entries.end())
        return nullptr;
    // An absent file gives nullopt, which equals no stamp, so its clip is dropped too.
    if (stampOf(path) != it->stamp) {
        erase(it);
        return nullptr;
    }
    // splice() relinks the node without copying it, so the iterator stays valid for the return.
    m_entries.splice(m_entries.begin(), m_entries, it);
    return it->clip;
}

void ClipCache::insert(
    const QString &path, const Stamp &stamp, std::shared_ptr<const DecodedClip> clip)
{
    // The old clip goes before any early return, so a null or unsettled clip still removes it.
    if (const auto old = locate(path); old != m_entries.end())
        erase(old);
    if (!m_aside.empty() && m_aside.front().path == path)
        m_aside.clear();
    if (!clip)
        return;
    const size_t bytes = clip->samples.size() * sizeof(float);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t nowNs = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    // A modification time in the future gives a negative age and is refused as well.
    if (nowNs - stamp.modifiedNs < SettledNs)
        return;
    if (bytes > m_limit) {
        m_aside.clear();
        m_aside.push_front(Entry{ path, stamp, std::move(clip), bytes });
        return;
    }
    // With a limit of 8 MiB, a 3 MiB clip evicts from the back until at most 5 MiB remain.
    while (!m_entries.empty() && m_bytes + bytes > m_limit)
        erase(std::prev(m_entries.end()));
    m_entries.push_front(Entry{ path, stamp, std::move(clip), bytes });
    m_bytes += bytes;
}

} // namespace speech
