// The reader of tavi01.ini: bytes in, records (key, value, tail) out, one line at a time.
#pragma once

#include "settings/SafeFile.h"
#include "settings/TextDecoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QIODevice;

namespace settings {

struct Record
{
    QString key; // the first 7 characters of the key line (all of it when shorter)
    QString value; // the line after the key line, without its line end, spaces kept
    QString tail; // the last 2 characters of the key line (all of it when shorter)
    friend bool operator==(const Record &, const Record &) = default;
};

// The longest line, in bytes without its line end, that is read. It holds any text a text
// box can (32767 UTF-16 units, at most 3 bytes each in UTF-8) behind the longest key, so
// whatever the writer wrote reads back. A longer line is unreadable: as a key line it still
// takes the next line as its value, and the record it starts is dropped; as a value line its
// record is dropped. Memory stays within this bound however long a line runs.
inline constexpr qsizetype MaxLineBytes = 128 * 1024;

// The most records taken from one file; the writer writes 37. The rest of a longer file is
// not read, so a runaway file cannot grow the language list (one entry per slot-on record)
// without end or keep start-up busy.
inline constexpr qsizetype MaxRecords = 1000;

// Splits bytes fed in chunks of any size into lines and pairs them into records.
// Lines end in LF, a CR right before the LF (or before the end of the file) belongs to the
// line end; a CR anywhere else is part of the text. A UTF-8 byte order mark at the start of
// the file is skipped. A line whose first byte is "*" is a key line, and the line after it
// is its value whatever it holds; a key line that is the last line of the file has no value
// and gives no record. Other lines are skipped.
class RecordReader
{
public:
    using Sink = std::function<void(const Record &)>;

    explicit RecordReader(
        Sink sink, qsizetype maxLineBytes = MaxLineBytes, qsizetype maxRecords = MaxRecords);

    void feed(QByteArrayView bytes);
    // The end of the file: a last line without line end counts as a line.
    void finish();
    // True once the most records have been delivered; further bytes are ignored.
    bool full() const { return m_records >= m_maxRecords; }

private:
    void split(QByteArrayView bytes);
    void appendToLine(QByteArrayView bytes);
    void endLine();

    FileTextTranscoder m_text;
    Sink m_sink;
    qsizetype m_maxLineBytes;
    qsizetype m_maxRecords;
    QByteArray m_line;
    bool m_lineStarted = false; // bytes have come since the last line end
    bool m_overlong = false;
    bool m_firstLine = true;
    bool m_expectValue = false; // the previous line was a key line
    bool m_keyReadable = false; // ... and not over the bound
    QString m_key;
    QString m_tail;
    qsizetype m_records = 0;
};

// The records of a whole file held in memory.
QList<Record> readRecords(QByteArrayView bytes);

// The largest settings file read at all. The writer's files stay under 4 MB (29 folder
// names as long as a text box holds); the bound leaves room for files edited by hand, and
// keeps a huge or sparse file from holding start-up for more than a moment.
inline constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;

// Reads the settings file at path (readRegularFile), handing each record to the sink. No
// record comes from a file that is missing, is no regular file or is larger than
// MaxFileBytes; a file that grows past it while it is read gives the records before.
FileResult readSettingsFile(const QString &path, const RecordReader::Sink &sink);

// Reads the device to its end (or to a read error, or to the most records), handing each
// record to the sink as soon as its value line has been read.
void readRecords(QIODevice &device, const RecordReader::Sink &sink);

} // namespace settings
