// The clips waiting to be played, written to the audio sink as one sequential stream.
#pragma once

#include <QByteArray>
#include <QObject>
#include <deque>

class QIODevice;

namespace speech {

class ClipQueue final : public QObject
{
    Q_OBJECT
public:
    explicit ClipQueue(QObject *parent = nullptr);

    // Appends a clip's bytes; handedOver(id) follows once the last of them went to the sink.
    void append(quint64 id, const QByteArray &bytes);
    // Drops what has not been written; each dropped clip is reported through dropped(id).
    void clear();
    // Writes at most maxSize of the queued bytes to out, in order, and returns how many out
    // took: what it did not take stays queued for the next call.
    qint64 writeTo(QIODevice *out, qint64 maxSize);

    qint64 bytesAvailable() const { return m_available; }

signals:
    void handedOver(quint64 id);
    void dropped(quint64 id);

private:
    struct Entry
    {
        quint64 id;
        QByteArray bytes;
        qsizetype offset = 0;
    };
    std::deque<Entry> m_entries;
    qint64 m_available = 0;
};

} // namespace speech
