// The reader of tavi01.ini: splitting bytes into lines and lines into records.
#include "settings/SettingsReader.h"

#include "settings/TextDecoding.h"

#include <QIODevice>

namespace settings {

namespace {

// Room for a line's CR and for the byte order mark of the first line beyond the bound.
constexpr qsizetype LineEndSlack = 4;

qsizetype codePointLength(QStringView text, qsizetype at)
{
    return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2
                                                                                               : 1;
}

// A surrogate pair counts as one character, so a key or a tail never ends half-way into one.
QString firstCharacters(const QString &text, int count)
{
    qsizetype end = 0;
    for (int k = 0; k < count && end < text.size(); ++k)
        end += codePointLength(text, end);
    return text.left(end);
}

QString lastCharacters(const QString &text, int count)
{
    qsizetype start = text.size();
    for (int k = 0; k < count && start > 0; ++k)
        start -= start >= 2 && text[start - 1].isLowSurrogate() && text[start - 2].isHighSurrogate()
            ? 2
            : 1;
    return text.mid(start);
}

} // namespace

RecordReader::RecordReader(Sink sink, qsizetype maxLineBytes, qsizetype maxRecords)
    : m_sink(std::move(sink))
    , m_maxLineBytes(maxLineBytes)
    , m_maxRecords(maxRecords)
{
}

void RecordReader::feed(QByteArrayView bytes)
{
    if (!full())
        split(m_text.feed(bytes));
}

void RecordReader::split(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && !full()) {
        const qsizetype lf = bytes.indexOf('\n');
        if (lf < 0) {
            appendToLine(bytes);
            return;
        }
        appendToLine(bytes.first(lf));
        endLine();
        bytes = bytes.sliced(lf + 1);
    }
}

void RecordReader::finish()
{
    if (!full())
        split(m_text.finish());
    if (m_lineStarted && !full())
        endLine();
}

void RecordReader::appendToLine(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    m_lineStarted = true;
    if (m_overlong)
        return;
    const qsizetype room = m_maxLineBytes + LineEndSlack - m_line.size();
    if (bytes.size() <= room) {
        m_line.append(bytes);
        return;
    }
    // Only the first bytes are kept: they tell whether the line is a key line.
    m_overlong = true;
    if (m_line.size() < LineEndSlack)
        m_line.append(bytes.first(qMin(bytes.size(), LineEndSlack - m_line.size())));
    m_line.truncate(LineEndSlack);
}

void RecordReader::endLine()
{
    QByteArrayView line(m_line);
    if (m_firstLine && line.startsWith("\xEF\xBB\xBF"))
        line = line.sliced(3);
    m_firstLine = false;
    if (line.endsWith('\r'))
        line.chop(1);
    const bool readable = !m_overlong && line.size() <= m_maxLineBytes;

    if (m_expectValue) {
        m_expectValue = false;
        if (m_keyReadable && readable) {
            ++m_records;
            m_sink(Record{ m_key, decodeText(line), m_tail });
        }
    } else if (line.startsWith('*')) {
        m_expectValue = true;
        m_keyReadable = readable;
        if (readable) {
            const QString text = decodeText(line);
            m_key = firstCharacters(text, 7);
            m_tail = lastCharacters(text, 2);
        }
    }

    m_line.resize(0);
    m_overlong = false;
    m_lineStarted = false;
}

QList<Record> readRecords(QByteArrayView bytes)
{
    QList<Record> records;
    RecordReader reader([&records](const Record &r) { records.append(r); });
    reader.feed(bytes);
    reader.finish();
    return records;
}

FileResult readSettingsFile(const QString &path, const RecordReader::Sink &sink)
{
    RecordReader reader(sink);
    const FileResult r = readRegularFile(path, MaxFileBytes, [&reader](QByteArrayView bytes) {
        reader.feed(bytes);
        return !reader.full();
    });
    if (r.ok() || r.status == FileStatus::TooLarge)
        reader.finish();
    return r;
}

void readRecords(QIODevice &device, const RecordReader::Sink &sink)
{
    RecordReader reader(sink);
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    while (!reader.full()) {
        const qint64 n = device.read(chunk.data(), chunk.size());
        if (n < 0)
            return; // a read error: the records read so far stand, a cut line is not taken
        if (n == 0)
            break;
        reader.feed(QByteArrayView(chunk.constData(), n));
    }
    reader.finish();
}

} // namespace settings
