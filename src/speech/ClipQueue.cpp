// The queue of clips the audio sink pulls its samples from.
#include "speech/ClipQueue.h"

#include <cstring>

namespace speech {

ClipQueue::ClipQueue(QObject *parent)
    : QIODevice(parent)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void ClipQueue::append(quint64 id, const QByteArray &bytes)
{
    m_entries.push_back({ id, bytes });
    m_available += bytes.size();
    m_queued += bytes.size();
    emit readyRead();
}

void ClipQueue::clear()
{
    auto entries = std::exchange(m_entries, {});
    m_available = 0;
    for (const Entry &e : entries)
        emit dropped(e.id);
}

qint64 ClipQueue::bytesAvailable() const
{
    return m_available + QIODevice::bytesAvailable();
}

qint64 ClipQueue::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize && !m_entries.empty()) {
        Entry &e = m_entries.front();
        const qint64 n = std::min<qint64>(maxSize - done, e.bytes.size() - e.offset);
        std::memcpy(data + done, e.bytes.constData() + e.offset, size_t(n));
        e.offset += qsizetype(n);
        done += n;
        m_available -= n;
        if (e.offset == e.bytes.size()) {
            const quint64 id = e.id;
            m_entries.pop_front();
            emit handedOver(id);
        }
    }
    return done;
}

} // namespace speech
