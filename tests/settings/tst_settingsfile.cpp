// The settings file without a window: the record reader, the text decoding, the record keys,
// the writer and the whole-file save.
#include "SaveTraps.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsReader.h"
#include "settings/SettingsWriter.h"
#include "settings/TextDecoding.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using settings::Record;

namespace {

using Records = QList<Record>;

QByteArray example()
{
    QFile f(QStringLiteral(TAVI_TEST_DATA "/settings/example.ini"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(f.fileName()));
    return f.readAll();
}

// text in UTF-16 as a Windows editor saves "Unicode": the byte order mark, then the units.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out = littleEndian ? "\xFF\xFE"_ba : "\xFE\xFF"_ba;
    // Goes by UTF-16 units, so a character outside the basic plane becomes its two surrogates in
    // order, each with its own byte order. For '*', 0x002A, little-endian gives 2A 00 and
    // big-endian 00 2A.
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

// The settings the example file holds.
settings::Snapshot exampleSnapshot()
{
    // Must agree with example.ini byte for byte once written, as writesTheExampleFile compares the
    // two. A change to the data file or to the slot defaults has to be matched here.
    settings::Snapshot s;
    s.clockType = u"Digital"_s;
    // The blanks belong to the value and must survive both writing and reading.
    s.timeSchedule = u"  Start  End"_s;
    s.timeStart = u"6"_s;
    s.timeEnd = u"18"_s;
    s.timeInterval = u"1hour"_s;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        s.rows[i].available = i < 3;
        s.rows[i].type = QString::fromLatin1(voices::Slots[i].defaultType);
        s.rows[i].folder = QString::fromLatin1(voices::Slots[i].defaultFolder);
    }
    s.language = u"Japanese"_s;
    s.alarmOn = false;
    s.alarmTime = u"07:30"_s;
    return s;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker keeps a missing or unreadable file from passing for an empty one in a comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure. The file is flushed and closed when f goes out of scope, so
    // the bytes are in place for whoever calls saveWhole next.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Gives its data, then fails as a disk would.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(QByteArray data)
        : m_data(std::move(data))
    {
    }

protected:
    qint64 readData(char *to, qint64 max) override
    {
        // Returns -1, an error, and not 0 once the data is used up. That lets a test tell a failed
        // read from an ordinary end of file.
        if (m_pos >= m_data.size())
            return -1;
        // Hands out no more than asked for, so the data may arrive over several calls; m_pos
        // remembers how far it has got.
        const qint64 n = qMin<qint64>(max, m_data.size() - m_pos);
        memcpy(to, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// The ways in which failedSaveKeepsThePreviousFile makes a save fail, one per data row.
enum class Trap { WriteStepFails, FileSizeLimit, FullFilesystem, ReadOnlyFolder, FolderOfThatName };

} // namespace

// Needed to pass these types through the data columns of QTest. The macro has to stand outside any
// namespace and before the first use of the type as a metatype.
Q_DECLARE_METATYPE(Record)
Q_DECLARE_METATYPE(Trap)

namespace QTest {
// Lets a failed QCOMPARE print the differing records. The parts come in the order of the members:
// key, value, tail. QTest frees the returned text.
template <> char *toString(const Record &r)
{
    return toString(u"{%1 | %2 | %3}"_s.arg(r.key, r.value, r.tail));
}
} // namespace QTest

class tst_SettingsFile : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs init() and cleanup() around each test function and each data row, so every row
    // starts with an empty folder of its own.
    void init();
    void cleanup();

    void readsRecords_data();
    void readsRecords();
    void linesOverTheBound_data();
    void linesOverTheBound();
    void fullSizeLineReadsBack();
    void chunksGiveTheSameRecords();
    void stopsAtTheMostRecords();
    void readErrorKeepsRecordsReadSoFar();
    void decodesText_data();
    void decodesText();
    void groupsKeys_data();
    void groupsKeys();
    void mapsValues();
    void writesTheExampleFile();
    void writtenRecordsReadBack();
    void lineFeedInsideATextIsWrittenAsABlank();
    void saveReplacesTheFileWhole();
    void failedSaveKeepsThePreviousFile_data();
    void failedSaveKeepsThePreviousFile();

private:
    // Owned from init() to cleanup(); deleting it removes the folder and what is in it.
    QTemporaryDir *m_dir = nullptr;
    // Path of a mounted filesystem that cleanup() has to take down, empty when there is none.
    QString m_mounted;
};

void tst_SettingsFile::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void tst_SettingsFile::cleanup()
{
    // The unmount comes before the delete, because a folder with a filesystem mounted in it cannot
    // be removed. cleanup() also runs after a failed or skipped test, so the mount does not
    // outlive it.
    if (!m_mounted.isEmpty())
        traps::unmount(m_mounted);
    m_mounted.clear();
    delete m_dir;
    m_dir = nullptr;
}

// A line beginning with * is a key line and the line after it is its value. The record holds the
// first seven characters of the key line, the value, and the last two characters of the key line
// as the tail.
void tst_SettingsFile::readsRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("expected");
    const auto r = [](const QString &k, const QString &v, const QString &t) {
        return Record{ k, v, t };
    };
    QTest::newRow("empty file") << QByteArray() << Records{};
    QTest::newRow("only line ends") << "\r\n\n\r\n"_ba << Records{};
    QTest::newRow("CR LF, long key cut to seven")
        << "*ClockType\r\nAnalog\r\n"_ba << Records{ r(u"*ClockT"_s, u"Analog"_s, u"pe"_s) };
    QTest::newRow("LF alone") << "*ClockType\nAnalog\n"_ba
                              << Records{ r(u"*ClockT"_s, u"Analog"_s, u"pe"_s) };
    QTest::newRow("last value without line end")
        << "*ClockType\r\nAnalog"_ba << Records{ r(u"*ClockT"_s, u"Analog"_s, u"pe"_s) };
    // The CR is dropped although its LF is missing, so a file cut between the two gives the same
    // value as a whole one.
    QTest::newRow("last value cut after its CR")
        << "*ClockType\r\nAnalog\r"_ba << Records{ r(u"*ClockT"_s, u"Analog"_s, u"pe"_s) };
    // A key line still waiting for its value at the end of the file is given up, with no record
    // and no empty value.
    QTest::newRow("key line as the last line gives nothing")
        << "*AlrmoN\r\noN\r\n*AlmTim\r\n"_ba << Records{ r(u"*AlrmoN"_s, u"oN"_s, u"oN"_s) };
    QTest::newRow("key line as the last line, no line end") << "*AlmTim"_ba << Records{};
    // The blanks before *ClockType make it an ordinary line: the star has to be the very first
    // character. Its value line is not there to be taken, so the *AlrmoN after it is read as a
    // key.
    QTest::newRow("blank and other lines skipped")
        << "\r\nDigital\r\n  *ClockType\r\n*AlrmoN\r\nON\r\nstray\r\n"_ba
        << Records{ r(u"*AlrmoN"_s, u"ON"_s, u"oN"_s) };
    // Whatever follows a key line is its value, even when it looks like a key. The oN after it is
    // then a stray line and is skipped.
    QTest::newRow("value beginning with *")
        << "*Language\r\n*AlrmoN\r\noN\r\n"_ba << Records{ r(u"*Langua"_s, u"*AlrmoN"_s, u"ge"_s) };
    // A blank line is skipped between records but counts as an empty value right after a key line.
    // Skipping it there would make *AlmTim the value.
    QTest::newRow("empty value line")
        << "*Us01oFF\r\n\r\n*AlmTim\r\n07:30\r\n"_ba
        << Records{ r(u"*Us01oF"_s, QString(), u"FF"_s), r(u"*AlmTim"_s, u"07:30"_s, u"im"_s) };
    // Key and tail may overlap: the last two of these seven characters are the oN that also ends
    // the key. One further letter shifts the tail to "NJ", and three leave "pn".
    QTest::newRow("seven-character key")
        << "*ProgoN\r\nProgramer\r\n"_ba << Records{ r(u"*ProgoN"_s, u"Programer"_s, u"oN"_s) };
    QTest::newRow("one-character type")
        << "*ProgoNJ\r\nx\r\n"_ba << Records{ r(u"*ProgoN"_s, u"x"_s, u"NJ"_s) };
    QTest::newRow("three-letter type loses its first letter")
        << "*ProgoNJpn\r\nx\r\n"_ba << Records{ r(u"*ProgoN"_s, u"x"_s, u"pn"_s) };
    // A line shorter than two characters gives all it has, so "*" is both key and tail.
    QTest::newRow("key lines shorter than the tail")
        << "*\r\na\r\n*b\r\nc\r\n"_ba
        << Records{ r(u"*"_s, u"a"_s, u"*"_s), r(u"*b"_s, u"c"_s, u"*b"_s) };
    QTest::newRow("spaces of a value kept")
        << "*TimeSchedule\r\n  Start  End\r\n*TimeAStart\r\n 6 \r\n"_ba
        << Records{ r(u"*TimeSc"_s, u"  Start  End"_s, u"le"_s),
               r(u"*TimeAS"_s, u" 6 "_s, u"rt"_s) };
    QTest::newRow("CR alone is text, so the file is one key line")
        << "*ClockType\rAnalog\r*AlrmoN\roN\r"_ba << Records{};
    // Just the one CR directly before the LF belongs to the line end; the one before that and the
    // one in the middle are text.
    QTest::newRow("CR inside a value kept")
        << "*Language\r\nJapa\rnese\r\r\n"_ba
        << Records{ r(u"*Langua"_s, u"Japa\rnese\r"_s, u"ge"_s) };
    QTest::newRow("byte order mark at the start skipped")
        << "\xEF\xBB\xBF*ClockType\r\nAnalog\r\n"_ba
        << Records{ r(u"*ClockT"_s, u"Analog"_s, u"pe"_s) };
    // The mark before *AlrmoN means that the line does not begin with a star, so neither it nor
    // its oN gives a record.
    QTest::newRow("byte order mark elsewhere is text")
        << "*Language\r\n\xEF\xBB\xBFJapanese\r\n\xEF\xBB\xBF*AlrmoN\r\noN\r\n"_ba
        << Records{ r(u"*Langua"_s, u"\uFEFFJapanese"_s, u"ge"_s) };
    QTest::newRow("lower-case keys are read as they are")
        << "*clocktype\r\nanalog\r\n"_ba << Records{ r(u"*clockt"_s, u"analog"_s, u"pe"_s) };
    // The _ba and _s literals carry their length, so the NULs do not end them. A NUL counts
    // towards the seven characters of the key, and one before the star stops a line from being a
    // key line.
    QTest::newRow("NUL bytes kept") << "*Lang\0uage\r\nJa\0pa\r\n\0*AlrmoN\r\noN\r\n"_ba
                                    << Records{ r(u"*Lang\0u"_s, u"Ja\0pa"_s, u"ge"_s) };
    QTest::newRow("UTF-8 text") << "*Us01oNJa\r\n日本語\r\n"_ba
                                << Records{ r(u"*Us01oN"_s, u"日本語"_s, u"Ja"_s) };
    QTest::newRow("code page 932 text") << "*Us01oNJa\r\n\x93\xfa\x96\x7b\x8c\xea\r\n"_ba
                                        << Records{ r(u"*Us01oN"_s, u"日本語"_s, u"Ja"_s) };
    // The emoji takes two UTF-16 units; cutting the tail by units would lose the N.
    QTest::newRow("a character outside the basic plane is one character of the tail")
        << "*ProgoN😀\r\nx\r\n"_ba << Records{ r(u"*ProgoN"_s, u"x"_s, u"N😀"_s) };
    QTest::newRow("UTF-16 little-endian")
        << utf16(u"*Us01oNJa\r\n日本語😀\r\n*AlrmoN\r\noN\r\n"_s, true)
        << Records{ r(u"*Us01oN"_s, u"日本語😀"_s, u"Ja"_s), r(u"*AlrmoN"_s, u"oN"_s, u"oN"_s) };
    QTest::newRow("UTF-16 big-endian, LF alone") << utf16(
        u"*Us01oNJa\n日本語\n"_s, false) << Records{ r(u"*Us01oN"_s, u"日本語"_s, u"Ja"_s) };
    QTest::newRow("UTF-16 mark alone is an empty file") << "\xFF\xFE"_ba << Records{};
    QTest::newRow("UTF-16 big-endian mark alone") << "\xFE\xFF"_ba << Records{};
    // The single byte left over is half a unit. It becomes one U+FFFD at the end of the value and
    // the characters before it are kept.
    QTest::newRow("UTF-16 odd byte count: the cut character is U+FFFD")
        << utf16(u"*AlrmoN\r\noN\r\n*AlmTim\r\n07:30"_s, true) + "\x31"_ba
        << Records{ r(u"*AlrmoN"_s, u"oN"_s, u"oN"_s), r(u"*AlmTim"_s, u"07:30\uFFFD"_s, u"im"_s) };
    QTest::newRow("UTF-16 mark and one byte") << "\xFF\xFE*"_ba << Records{};
    QTest::newRow("UTF-16 surrogate without partner is U+FFFD")
        << utf16(u"*AlmTim\r\n"_s + QChar(0xD800) + u"x\r\n"_s, true)
        << Records{ r(u"*AlmTim"_s, u"\uFFFDx"_s, u"im"_s) };
    QTest::newRow("UTF-16 mark inside the text is a character")
        << utf16(u"*Langua\r\n\uFEFFEnglish\r\n"_s, true)
        << Records{ r(u"*Langua"_s, u"\uFEFFEnglish"_s, u"ua"_s) };
    QTest::newRow("one byte") << "*"_ba << Records{};
    // Compares the two encodings with each other; the next row checks the records of the file
    // itself.
    QTest::newRow("the example file in UTF-16")
        << utf16(QString::fromLatin1(example()), true) << settings::readRecords(example());
    // Works out the expected records without the reader: lines are split at LF, chopped(1) takes
    // off the CR, and each pair gives key, value and tail. The example is ASCII, so units and
    // characters are the same here.
    QTest::newRow("the example file") << example() << [] {
        Records all;
        const QList<QByteArray> lines = example().split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
            const QString key = QString::fromLatin1(lines[i].chopped(1));
            all.append(
                Record{ key.left(7), QString::fromLatin1(lines[i + 1].chopped(1)), key.right(2) });
        }
        return all;
    }();
}

void tst_SettingsFile::readsRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Records, expected);
    QCOMPARE(settings::readRecords(bytes), expected);
}

void tst_SettingsFile::linesOverTheBound_data()
{
    // With a bound of 8 bytes a line.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("expected");
    // The bound counts the bytes of the line without its CR LF: eight digits fit and nine do not.
    QTest::newRow("value at the bound read whole")
        << "*AlmTim\r\n12345678\r\n"_ba << Records{ { u"*AlmTim"_s, u"12345678"_s, u"im"_s } };
    QTest::newRow("value over the bound drops its record only")
        << "*AlmTim\r\n123456789\r\n*AlrmoN\r\noN\r\n"_ba
        << Records{ { u"*AlrmoN"_s, u"oN"_s, u"oN"_s } };
    // "*ClockType" has ten bytes and is dropped, but the line after it is still used up as its
    // value. Otherwise that *AlrmoN would count as a key and take the second *AlrmoN for its
    // value.
    QTest::newRow("key over the bound still takes its value line")
        << "*ClockType\r\n*AlrmoN\r\n*AlrmoN\r\noN\r\n"_ba
        << Records{ { u"*AlrmoN"_s, u"oN"_s, u"oN"_s } };
    QTest::newRow("other line over the bound skipped")
        << "xxxxxxxxxxxxxxxxxxxxxxxx\r\n*AlrmoN\r\noN"_ba
        << Records{ { u"*AlrmoN"_s, u"oN"_s, u"oN"_s } };
    // Mark and key line together are ten bytes, over the bound of 8; the line alone has seven and
    // is read.
    QTest::newRow("byte order mark not counted")
        << "\xEF\xBB\xBF*AlmTim\r\n1\r\n"_ba << Records{ { u"*AlmTim"_s, u"1"_s, u"im"_s } };
    QTest::newRow("overlong last value without line end dropped")
        << "*AlmTim\r\n123456789"_ba << Records{};
}

void tst_SettingsFile::linesOverTheBound()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Records, expected);
    Records got;
    settings::RecordReader reader([&got](const Record &r) { got.append(r); }, 8);
    reader.feed(bytes);
    reader.finish();
    QCOMPARE(got, expected);
}

void tst_SettingsFile::fullSizeLineReadsBack()
{
    // The longest text a text box holds, all in three-byte characters, behind a key.
    const QString longest(32767, QChar(u'日'));
    settings::Snapshot s = exampleSnapshot();
    s.rows[0].type = longest;
    s.rows[3].folder = longest;
    const Records records = settings::readRecords(settings::writeSettings(s));
    QCOMPARE(records.size(), 37);
    // Row 0 is on, so its type ends the key line and supplies the tail. Row 3 is off, yet its
    // folder is written all the same and comes back as record 5 + 3.
    QCOMPARE(records[5].tail, u"日日"_s);
    QCOMPARE(records[8].value, longest);

    // One byte more than the bound drops the record and nothing else.
    const QByteArray over = "*AlmTim\r\n" + QByteArray(settings::MaxLineBytes + 1, 'x')
        + "\r\n*AlrmoN\r\noN\r\n*TimeAStart\r\n" + QByteArray(settings::MaxLineBytes, 'y');
    // The last value is exactly at the bound and has no line end, and is kept. The outer
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(settings::readRecords(over),
        (Records{ { u"*AlrmoN"_s, u"oN"_s, u"oN"_s },
            { u"*TimeAS"_s, QString(settings::MaxLineBytes, u'y'), u"rt"_s } }));
}

void tst_SettingsFile::chunksGiveTheSameRecords()
{
    const QByteArray bytes = "\xEF\xBB\xBF" + example() + "*Us01oNJa\r\n\x93\xfa\r\nend\r";
    const Records whole = settings::readRecords(bytes);
    // The 37 records of the example and the one added; "end" is a stray line and gives none.
    QCOMPARE(whole.size(), 38);
    // The same records from UTF-16, cut between the bytes of a unit and of a surrogate pair.
    const QByteArray wide = utf16(QString::fromLatin1(example()) + u"*Us01oNJa\r\n😀日\r\n"_s, true);
    const Records wideWhole = settings::readRecords(wide);
    QCOMPARE(wideWhole.size(), 38);
    QCOMPARE(wideWhole.last().value, u"😀日"_s);
    // Size 1 divides even the two-byte mark, and odd sizes divide units. Size 2 keeps units whole
    // but separates the surrogates of the emoji, so the reader has to carry unfinished input from
    // one feed() to the next.
    for (const qsizetype size : { 1, 2, 3, 7, 64 }) {
        Records got;
        settings::RecordReader reader([&got](const Record &r) { got.append(r); });
        for (qsizetype at = 0; at < wide.size(); at += size)
            reader.feed(QByteArrayView(wide).sliced(at, qMin(size, wide.size() - at)));
        reader.finish();
        QCOMPARE(got, wideWhole);
    }
    // The same for the byte text: small chunks divide the three-byte mark, a CR from its LF, and
    // the two bytes of the code page 932 character.
    for (const qsizetype size : { 1, 2, 3, 7, 64 }) {
        Records got;
        settings::RecordReader reader([&got](const Record &r) { got.append(r); });
        // The last chunk may be shorter; qMin keeps sliced() within the array.
        for (qsizetype at = 0; at < bytes.size(); at += size)
            reader.feed(QByteArrayView(bytes).sliced(at, qMin(size, bytes.size() - at)));
        reader.finish();
        QCOMPARE(got, whole);
    }
}

void tst_SettingsFile::stopsAtTheMostRecords()
{
    QByteArray bytes;
    // Runs to MaxRecords inclusive, so there is one record more than the reader may give. The
    // numbered values show which one was left out.
    for (int i = 0; i <= settings::MaxRecords; ++i)
        bytes += "*Us01oNJa\r\nv" + QByteArray::number(i) + "\r\n";
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    Records got;
    settings::readRecords(device, [&got](const Record &r) { got.append(r); });
    QCOMPARE(got.size(), settings::MaxRecords);
    // Numbering starts at 0, so the last record within the cap is MaxRecords - 1: the first ones
    // are kept and the surplus at the end is dropped.
    QCOMPARE(got.last().value, u"v%1"_s.arg(settings::MaxRecords - 1));
}

void tst_SettingsFile::readErrorKeepsRecordsReadSoFar()
{
    FailingDevice device("*AlrmoN\r\noN\r\n*AlmTim\r\n07:3");
    // Unbuffered, so that reads go straight to readData() and its error is not hidden behind a
    // buffer of QIODevice.
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    Records got;
    // At an ordinary end of file a value without line end is taken. After a read error it may be a
    // mere piece, so finishing the reader as usual would be wrong here.
    settings::readRecords(device, [&got](const Record &r) { got.append(r); });
    // The cut "07:3" is not taken for a value.
    QCOMPARE(got, (Records{ { u"*AlrmoN"_s, u"oN"_s, u"oN"_s } }));
}

void tst_SettingsFile::decodesText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ASCII") << "Japanese"_ba << u"Japanese"_s;
    QTest::newRow("UTF-8") << "日本語\\声"_ba << u"日本語\\声"_s;
    // These bytes are not valid UTF-8, which is what makes the decoder turn to code page 932.
    QTest::newRow("code page 932") << "\x93\xfa\x96\x7b\x8c\xea"_ba << u"日本語"_s;
    // The second byte, 0x5C, is a backslash when it stands alone. It has to be consumed together
    // with 0x95, or the text would gain a false path separator.
    QTest::newRow("code page 932, a trail byte like a backslash")
        << "\x95\x5c\x8e\xa6"_ba << u"表示"_s;
    QTest::newRow("code page 932 keeps the backslash, not the yen sign")
        << "voices\\\x93\xfa"_ba << u"voices\\日"_s;
    QTest::newRow("code page 932 half-width katakana") << "\xb1\xb2"_ba << u"ｱｲ"_s;
    // C0 AF is refused as UTF-8, and code page 932 then reads each byte as a half-width katakana.
    QTest::newRow("overlong UTF-8 is not UTF-8") << "\xc0\xaf"_ba << u"ﾀｯ"_s;
    QTest::newRow("byte of neither") << "a\x80z"_ba << u"a\uFFFDz"_s;
    // A blank cannot be a trail byte, so just the lead byte becomes U+FFFD and the blank is kept
    // as text.
    QTest::newRow("lead byte without its trail byte") << "\x81 x"_ba << u"\uFFFD x"_s;
    QTest::newRow("lead byte cut off by the end") << "ab\x93"_ba << u"ab\uFFFD"_s;
    QTest::newRow("user-defined area") << "\xf0\x40\xff"_ba << u"\uE000\uFFFD"_s;
    QTest::newRow("NUL") << "a\0b"_ba << u"a\0b"_s;
    // Removing a mark at the start of a file is the reader's work; decodeText keeps each one as
    // U+FEFF.
    QTest::newRow("byte order marks are characters")
        << "\xEF\xBB\xBF\xEF\xBB\xBFx"_ba << u"\uFEFF\uFEFFx"_s;
    QTest::newRow("empty") << QByteArray() << QString();
}

void tst_SettingsFile::decodesText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(settings::decodeText(bytes), expected);
}

void tst_SettingsFile::groupsKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("slot");
    using G = settings::Group;
    // Keys outside the slots give -1 as their slot. The group goes through the table as an int,
    // which needs no metatype of its own.
    QTest::newRow("clock type") << u"*ClockT"_s << int(G::ClockType) << -1;
    QTest::newRow("interval") << u"*TimeIn"_s << int(G::TimeInterval) << -1;
    QTest::newRow("schedule") << u"*TimeSc"_s << int(G::TimeSchedule) << -1;
    QTest::newRow("start hour") << u"*TimeAS"_s << int(G::TimeStart) << -1;
    QTest::newRow("end hour") << u"*TimeAE"_s << int(G::TimeEnd) << -1;
    QTest::newRow("language") << u"*Langua"_s << int(G::Language) << -1;
    QTest::newRow("alarm on") << u"*AlrmoN"_s << int(G::AlarmOn) << -1;
    QTest::newRow("alarm time") << u"*AlmTim"_s << int(G::AlarmTime) << -1;
    QTest::newRow("first slot on") << u"*ProgoN"_s << int(G::SlotOn) << 0;
    // Nine slots, 0 to 8, come before the user slots, so Us01 is 9, Us11 is 19 and Us20 is 28.
    QTest::newRow("last slot off") << u"*Us20oF"_s << int(G::SlotOff) << 28;
    QTest::newRow("a user slot on") << u"*Us11oN"_s << int(G::SlotOn) << 19;
    QTest::newRow("lower case") << u"*clockt"_s << int(G::None) << -1;
    QTest::newRow("slot in lower case") << u"*progon"_s << int(G::None) << -1;
    QTest::newRow("no such stem") << u"*Us21oN"_s << int(G::None) << -1;
    QTest::newRow("slot key cut short") << u"*Progo"_s << int(G::None) << -1;
    QTest::newRow("other state letter") << u"*ProgoX"_s << int(G::None) << -1;
    // groupOf expects the seven characters a record holds, so callers must pass the key and not
    // the key line.
    QTest::newRow("the full key line is not a key") << u"*ClockType"_s << int(G::None) << -1;
    QTest::newRow("bare star") << u"*"_s << int(G::None) << -1;
    QTest::newRow("empty") << QString() << int(G::None) << -1;
}

void tst_SettingsFile::groupsKeys()
{
    QFETCH(QString, key);
    QFETCH(int, group);
    QFETCH(int, slot);
    const settings::KeyGroup k = settings::groupOf(key);
    QCOMPARE(int(k.group), group);
    QCOMPARE(k.slot, slot);
}

void tst_SettingsFile::mapsValues()
{
    QCOMPARE(settings::intervalEntryFor(u"1hour"), 1);
    QCOMPARE(settings::intervalEntryFor(u"1min"), 2);
    QCOMPARE(settings::intervalEntryFor(u"30min"), 7);
    // Entry 0 also stands for text that is not recognised. Matching is exact: a capital letter or
    // a leading blank is enough to miss.
    QCOMPARE(settings::intervalEntryFor(u"Nothing"), 0);
    QCOMPARE(settings::intervalEntryFor(u"1Hour"), 0);
    QCOMPARE(settings::intervalEntryFor(u" 5min"), 0);

    QCOMPARE(settings::languageEntryFor(u"Programer"), 0);
    QCOMPARE(settings::languageEntryFor(u"Italian"), 8);
    // User01 to User20 map to 8 plus their number, 9 to 28. User00 does not follow that rule and
    // means the random entry, while the word Random is unknown and gives 0.
    QCOMPARE(settings::languageEntryFor(u"User01"), 9);
    QCOMPARE(settings::languageEntryFor(u"User20"), 28);
    QCOMPARE(settings::languageEntryFor(u"User00"), voices::RandomEntry);
    QCOMPARE(settings::languageEntryFor(u"Random"), 0);
    QCOMPARE(settings::languageEntryFor(u"japanese"), 0);
    QCOMPARE(settings::languageEntryFor(u"User21"), 0);
    // Each entry's identifier must lead back to the same entry, so a saved language choice is
    // found again. A new entry has to be added to both functions.
    for (int entry = 0; entry <= voices::RandomEntry; ++entry)
        QCOMPARE(settings::languageEntryFor(settings::languageIdentifier(entry)), entry);

    // Upper and lower case do not matter, but the text must be just these two letters: blanks
    // around them, or words such as yes, leave the alarm off.
    for (const auto on : { u"oN", u"on", u"On", u"ON" })
        QVERIFY(settings::turnsAlarmOn(on));
    for (const auto off : { u"oFF", u"", u"oN ", u" on", u"yes", u"1", u"o" })
        QVERIFY(!settings::turnsAlarmOn(off));
}

void tst_SettingsFile::writesTheExampleFile()
{
    // Compares bytes, so the order of records, the spelling of the keys and the line ends are all
    // fixed by this.
    QCOMPARE(settings::writeSettings(exampleSnapshot()), example());
}

void tst_SettingsFile::writtenRecordsReadBack()
{
    settings::Snapshot s = exampleSnapshot();
    s.clockType = u"Analog"_s;
    s.timeSchedule = u" All Day"_s;
    s.timeStart = u" 7.5 "_s;
    s.timeEnd = QString();
    s.rows[0].type = QString(); // reads back as "oN"
    s.rows[1].type = u"Jpn"_s; // reads back as "pn"
    s.rows[2].folder = u"*AlrmoN"_s; // still a value
    // The value's own last CR stands before the CR LF of the line; the reader takes off one CR and
    // this one stays.
    s.rows[3].folder = u"Ger\rman\r"_s;
    // Slot 9 has the stem Us01 and comes back as record 5 + 9 = 14. Its key line is "*Us01oNJ",
    // hence the tail "NJ".
    s.rows[9].available = true;
    s.rows[9].type = u"J"_s;
    s.rows[9].folder = u"日本語\0声"_s;
    s.rows[10].folder = u"  spaced  "_s;
    s.language = u"User00"_s;
    s.alarmOn = true;

    const Records records = settings::readRecords(settings::writeSettings(s));
    QCOMPARE(records.size(), 37);
    QCOMPARE(records[0], (Record{ u"*ClockT"_s, u"Analog"_s, u"pe"_s }));
    QCOMPARE(records[1], (Record{ u"*TimeSc"_s, u" All Day"_s, u"le"_s }));
    QCOMPARE(records[2], (Record{ u"*TimeAS"_s, u" 7.5 "_s, u"rt"_s }));
    QCOMPARE(records[3], (Record{ u"*TimeAE"_s, QString(), u"nd"_s }));
    QCOMPARE(records[4], (Record{ u"*TimeIn"_s, u"1hour"_s, u"al"_s }));
    QCOMPARE(records[5], (Record{ u"*ProgoN"_s, u"Programer"_s, u"oN"_s }));
    QCOMPARE(records[6], (Record{ u"*JapaoN"_s, u"Japanese"_s, u"pn"_s }));
    QCOMPARE(records[7], (Record{ u"*EngloN"_s, u"*AlrmoN"_s, u"En"_s }));
    QCOMPARE(records[8], (Record{ u"*GermoF"_s, u"Ger\rman\r"_s, u"FF"_s }));
    QCOMPARE(records[14], (Record{ u"*Us01oN"_s, u"日本語\0声"_s, u"NJ"_s }));
    QCOMPARE(records[15], (Record{ u"*Us02oF"_s, u"  spaced  "_s, u"FF"_s }));
    QCOMPARE(records[34], (Record{ u"*Langua"_s, u"User00"_s, u"ge"_s }));
    QCOMPARE(records[35], (Record{ u"*AlrmoN"_s, u"oN"_s, u"oN"_s }));
    QCOMPARE(records[36], (Record{ u"*AlmTim"_s, u"07:30"_s, u"im"_s }));
    // The slot rows start at record 5 in the order of voices::Slots, and each key must lead back
    // to its own slot.
    for (int i = 0; i < voices::SlotCount; ++i)
        QCOMPARE(settings::groupOf(records[5 + i].key).slot, i);
}

void tst_SettingsFile::lineFeedInsideATextIsWrittenAsABlank()
{
    // Written as it is, the text would end its line and the rest would read as a record
    // that switches the alarm on.
    settings::Snapshot s = exampleSnapshot();
    s.rows[3].folder = u"German\n*AlrmoN\noN"_s;
    s.rows[0].type = u"Ja\n*ClockT\nAnalog"_s;
    const Records records = settings::readRecords(settings::writeSettings(s));
    QCOMPARE(records.size(), 37);
    QCOMPARE(records[8].value, u"German *AlrmoN oN"_s);
    // The key line is "*ProgoNJa *ClockT Analog", with a blank for each line feed, so its last two
    // characters are "og".
    QCOMPARE(records[5].tail, u"og"_s);
    QCOMPARE(records[35].value, u"oFF"_s);
}

void tst_SettingsFile::saveReplacesTheFileWhole()
{
    const QString path = m_dir->filePath(u"tavi01.ini"_s);
    // Old content unlike any settings, so that a piece of it left behind would show in the
    // comparison below.
    QVERIFY(writeFile(path, QByteArray(4000, 'o')));
    const settings::SaveResult r = settings::saveWhole(path, example());
    QVERIFY(r.ok);
    QVERIFY(r.error.isEmpty());
    QCOMPARE(readAll(path), example());
    // Nothing but the saved file may be in the folder, which also rules out a temporary file left
    // behind.
    QCOMPARE(traps::entries(m_dir->path()), QStringList{ u"tavi01.ini"_s });

    // A new file where there was none.
    QVERIFY(QFile::remove(path));
    QVERIFY(settings::saveWhole(path, "x\r\n").ok);
    QCOMPARE(readAll(path), "x\r\n"_ba);
}

void tst_SettingsFile::failedSaveKeepsThePreviousFile_data()
{
    QTest::addColumn<Trap>("trap");
    QTest::newRow("the write stops half-way") << Trap::WriteStepFails;
    QTest::newRow("a size limit cuts the write off") << Trap::FileSizeLimit;
    QTest::newRow("the filesystem is full") << Trap::FullFilesystem;
    QTest::newRow("the folder is read-only") << Trap::ReadOnlyFolder;
    QTest::newRow("a folder named like the file") << Trap::FolderOfThatName;
}

void tst_SettingsFile::failedSaveKeepsThePreviousFile()
{
    QFETCH(Trap, trap);
    // A folder inside the temporary one, so that mounting over it or making it read-only does not
    // touch the folder init() made.
    const QString dir = m_dir->filePath(u"home"_s);
    QVERIFY(QDir().mkdir(dir));
    const QString path = dir + u"/tavi01.ini"_s;
    const QByteArray old = "*ClockType\r\nAnalog\r\n";
    // The names the folder must hold after the failed save; one trap adds its own file.
    QStringList left{ u"tavi01.ini"_s };

    settings::WriteStep step;
    // Declared ahead of the switch so that it lives through the save and the checks, not just its
    // case.
    traps::ReadOnlyFolder readOnly;
    switch (trap) {
    case Trap::WriteStepFails:
        QVERIFY(writeFile(path, old));
        step = [](QIODevice &device, QByteArrayView bytes) {
            // Writes half and returns that smaller count without reporting an error itself;
            // saveWhole has to notice the short write.
            return device.write(bytes.first(bytes.size() / 2).toByteArray());
        };
        break;
    case Trap::FileSizeLimit:
        QVERIFY(writeFile(path, old));
        break;
    case Trap::FullFilesystem:
        if (!traps::mountTmpfs(dir, 16 * 1024))
            QSKIP("mounting a tmpfs is not permitted here");
        // Noted at once, so that cleanup() unmounts even if a check after this one ends the test.
        m_mounted = dir;
        // Written after the mount, which would hide an earlier file, and before fillUp takes the
        // remaining space.
        QVERIFY(writeFile(path, old));
        traps::fillUp(dir);
        left.prepend(u"filler"_s);
        break;
    case Trap::ReadOnlyFolder:
        // The old file must exist before the folder refuses new ones, so make() is given its name
        // and content.
        if (!readOnly.make(dir, u"tavi01.ini"_s, old))
            QSKIP("a folder cannot be made read-only here");
        break;
    case Trap::FolderOfThatName:
        QVERIFY(QDir().mkdir(path));
        // The file inside shows whether the save removed or emptied the folder that stands in its
        // way.
        QVERIFY(writeFile(path + u"/inside"_s, old));
        break;
    }

    settings::SaveResult r;
    if (trap == Trap::FileSizeLimit) {
        // The block limits the lifetime of this object to the save. The 20 bytes of the old file
        // fit within 100, while the example is longer and gets cut off.
        const traps::FileSizeLimit limit(100);
        r = settings::saveWhole(path, example());
    } else {
        r = settings::saveWhole(path, example(), step);
    }
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    if (trap == Trap::FolderOfThatName) {
        // The path is a folder here and readAll would give its marker, so the folder and the file
        // inside are checked instead.
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(readAll(path + u"/inside"_s), old);
    } else {
        QCOMPARE(readAll(path), old);
    }
    QCOMPARE(traps::entries(dir), left); // no stray temporary file
}

QTEST_GUILESS_MAIN(tst_SettingsFile)
#include "tst_settingsfile.moc"
