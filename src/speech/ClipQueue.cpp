// The queue of clips the stream is fed from.
#include "speech/ClipQueue.h"

#include <QIODevice>
#include <utility>

namespace speech {

ClipQueue::ClipQueue(QObject *parent)
    : QObject(parent)
{
}

void ClipQueue::append(quint64 id, const QByteArray &bytes)
{
    m_entries.push_back({ id, bytes });
    m_available += bytes.size();
}

void ClipQueue::clear()
{
    auto entries = std::exchange(m_entries, {});
    m_available = 0;
    for (const Entry &e : entries)
        emit dropped(e.id);
}

qint64 ClipQueue::writeTo(QIODevice *out, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize && !m_entries.empty()) {
        Entry &e = m_entries.front();
        const qint64 want = std::min<qint64>(maxSize - done, e.bytes.size() - e.offset);
        // A sink whose stream broke takes nothing (or reports -1): the rest waits.
        const qint64 n = std::max<qint64>(0, out->write(e.bytes.constData() + e.offset, want));
        e.offset += qsizetype(n);
        done += n;
        m_available -= n;
        if (e.offset == e.bytes.size()) {
            const quint64 id = e.id;
            m_entries.pop_front();
            emit handedOver(id);
        }
        if (n < want)
            break;
    }
    return done;
}

} // namespace speech
