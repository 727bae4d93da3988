// Decoded clips kept for the next announcement that plays them, each for as long as its file
// is the one that was decoded.
#pragma once

#include "speech/ClipDecoder.h"

#include <QString>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>

namespace speech {

class ClipCache
{
public:
    // What tells a file's contents apart without reading it: which file it is (device and
    // inode, so a file put in its place is another), its size and its modification and change
    // times to the nanosecond (so one written over in place is another too).
    struct Stamp
    {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedNs = 0;
        int64_t changedNs = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    // The stamp of the regular file path names, found as resolveClipPath() finds it; none when
    // there is no such file. Safe to call from any thread.
    static std::optional<Stamp> stampOf(const QString &path);

    // About 22 s of the stream's format: the clips of several announcements and their chime.
    static constexpr size_t DefaultLimitBytes = size_t(8) << 20;
    static constexpr int64_t SettledNs = 1'000'000'000;

    explicit ClipCache(size_t limitBytes = DefaultLimitBytes);

    // The clip decoded from path, when it was kept and path names the same unchanged file now;
    // otherwise null (and a kept clip of a changed file is dropped).
    std::shared_ptr<const DecodedClip> find(const QString &path);
    // Keeps clip, decoded from path while its file had stamp, in place of an older one of path.
    // The clips used least recently are dropped while the kept samples exceed the limit. A clip
    // larger than the whole limit (a minute of sound in many channels, say) is kept aside, the
    // last such one alone, so that it is not decoded again at every announcement and nothing
    // else is dropped for it; it is at most ClipLimitSeconds of the stream's format. Neither is one
    // whose file was modified less than SettledNs ago: a file's times advance in steps of a few
    // milliseconds, so a write that follows soon after may leave its stamp as it was.
    void insert(const QString &path, const Stamp &stamp, std::shared_ptr<const DecodedClip> clip);

    // What the clips within the limit hold (the one kept aside not counted).
    size_t bytes() const { return m_bytes; }

private:
    struct Entry
    {
        QString path;
        Stamp stamp;
        std::shared_ptr<const DecodedClip> clip;
        size_t bytes = 0;
    };
    using Entries = std::list<Entry>;

    Entries::iterator locate(const QString &path);
    void erase(Entries::iterator it);

    Entries m_entries; // the most recently used first
    Entries m_aside; // the last clip larger than the limit, if any
    size_t m_bytes = 0;
    size_t m_limit;
};

} // namespace speech
