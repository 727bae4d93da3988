// The clips waiting to be played, read by the audio sink as one sequential stream.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <deque>

namespace speech {

class ClipQueue final : public QIODevice
{
    Q_OBJECT
public:
    explicit ClipQueue(QObject *parent = nullptr);

    // Appends a clip's bytes; handedOver(id) follows once the sink has read the last of them.
    void append(quint64 id, const QByteArray &bytes);
    // Drops what has not been read; each dropped clip is reported through dropped(id).
    void clear();

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    // Bytes appended since the queue was opened, in total.
    qint64 bytesQueued() const { return m_queued; }

signals:
    void handedOver(quint64 id);
    void dropped(quint64 id);

protected:
    // Gives only the bytes that are queued, never silence in their place: the sink goes idle
    // when the queue runs dry and resumes at readyRead.
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct Entry
    {
        quint64 id;
        QByteArray bytes;
        qsizetype offset = 0;
    };
    std::deque<Entry> m_entries;
    qint64 m_available = 0;
    qint64 m_queued = 0;
};

} // namespace speech
