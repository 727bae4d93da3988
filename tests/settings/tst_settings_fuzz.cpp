// Mutation fuzzing of the settings reader and its text decoding: over a million inputs made
// from valid records by a fixed-seed generator, each checked against what must hold for any
// input; and random settings written and read back.
#include "settings/SettingsReader.h"
#include "settings/SettingsWriter.h"
#include "settings/TextDecoding.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using settings::Record;

namespace {

// splitmix64: the same sequence on every platform and library.
class Random
{
public:
    explicit Random(quint64 seed)
        : m_state(seed)
    {
    }
    quint64 next()
    {
        // Only this step changes the state; the mixing below works on the copy z. Unsigned
        // arithmetic wraps modulo 2^64, so the overflow is defined and intended.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives a number from 0 to n - 1. For n <= 0 it returns 0 without drawing, which avoids a
    // division by zero and leaves the sequence where it was.
    qsizetype below(qsizetype n) { return n <= 0 ? 0 : qsizetype(next() % quint64(n)); }

private:
    quint64 m_state;
};

// Inputs stay small so that a million of them run quickly under the sanitizers.
constexpr qsizetype MaxInput = 192;

const QList<QByteArray> &validRecords()
{
    // Built on the first call and kept, so the file is read once and not for each of the million
    // inputs.
    static const QList<QByteArray> records = [] {
        QList<QByteArray> all;
        QFile f(QStringLiteral(TAVI_TEST_DATA "/settings/example.ini"));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("missing test data %s", qPrintable(f.fileName()));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Lines go in pairs, a key line and its value line. Splitting at LF leaves the CR on each
        // line and an empty piece after a final line end; the i + 1 bound keeps that piece from
        // being taken for a key.
        for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
            all.append(lines[i] + '\n' + lines[i + 1] + '\n');
        all.append("*Us01oNJa\r\n\x93\xfa\x96\x7b\r\n"_ba); // code page 932
        all.append("*Us02oNEn\r\n日本語\r\n"_ba);
        all.append("*ProgoN\nx\n"_ba);
        return all;
    }();
    return records;
}

void seed(QByteArray &bytes, Random &rng)
{
    // resize(0) keeps the buffer for the next input, where clear() would give it up.
    bytes.resize(0);
    if (rng.below(8) == 0)
        bytes.append("\xEF\xBB\xBF");
    const qsizetype count = 1 + rng.below(4);
    for (qsizetype i = 0; i < count; ++i)
        bytes += validRecords()[rng.below(validRecords().size())];
}

void mutate(QByteArray &bytes, Random &rng)
{
    static constexpr char Specials[] = { '*', '\r', '\n', '\0' };
    // Sequences that single random bytes would seldom form: a byte order mark, characters whole
    // and cut short, overlong UTF-8, a doubled CR.
    static const QList<QByteArray> Fragments{ "\xEF\xBB\xBF"_ba, "\x93"_ba, "\xE6\x97"_ba,
        "\xF0\x9F\x98\x80"_ba, "\xED\xA0\x80"_ba, "\r\r\n"_ba, "\xC0\xAF"_ba };
    // Runs from 0 to size inclusive, so an insertion can also append. At the end, truncation and
    // removal change nothing; truncation at 0 empties the input, and the main loop then seeds it
    // again.
    const qsizetype at = rng.below(bytes.size() + 1);
    switch (rng.below(7)) {
    case 0: // bit flip
        if (!bytes.isEmpty()) {
            const qsizetype i = rng.below(bytes.size());
            bytes[i] = char(bytes[i] ^ (1 << rng.below(8)));
        }
        break;
    case 1:
        bytes.insert(at, Specials[rng.below(4)]);
        break;
    case 2: // truncation
        bytes.truncate(at);
        break;
    case 3: // splice of a valid record
        bytes.insert(at, validRecords()[rng.below(validRecords().size())]);
        break;
    case 4:
        bytes.insert(at, Fragments[rng.below(Fragments.size())]);
        break;
    case 5: // a random byte
        bytes.insert(at, char(rng.below(256)));
        break;
    case 6: // a piece cut out
        bytes.remove(at, 1 + rng.below(8));
        break;
    }
    // The cut may fall inside a character, a line or a record, which is one more kind of damaged
    // input.
    if (bytes.size() > MaxInput)
        bytes.truncate(MaxInput);
}

// Counts a surrogate pair as one character and a lone surrogate as one too: "N😀" has three UTF-16
// units but gives 2.
qsizetype characters(const QString &s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
    }
    return n;
}

// Feeds the bytes in chunks of random sizes; got is reused from input to input.
void readInChunks(
    QList<Record> &got, QByteArrayView bytes, Random &rng, qsizetype maxLine, qsizetype maxRecords)
{
    got.clear();
    settings::RecordReader reader([&got](const Record &r) { got.append(r); }, maxLine, maxRecords);
    while (!bytes.isEmpty()) {
        // At least one byte goes per round, so the loop ends. Empty input skips it and reaches
        // finish() without any feed().
        const qsizetype n = qMin(bytes.size(), 1 + rng.below(24));
        reader.feed(bytes.first(n));
        bytes = bytes.sliced(n);
    }
    // Needed for a last value without a line end, which feed() alone cannot know to be complete.
    reader.finish();
}

bool isSubsequence(const QList<Record> &part, const QList<Record> &whole)
{
    qsizetype j = 0;
    for (const Record &r : part) {
        while (j < whole.size() && !(whole[j] == r))
            ++j;
        // Reaching the end means r was not found. Otherwise j steps past the match, so one record
        // of whole cannot serve twice: {A, A} against {A, B} matches the first A, then runs off
        // the end and fails.
        if (j++ == whole.size())
            return false;
    }
    return true;
}

// Joins zero to five pieces chosen to upset the file format: line ends, NUL, stars, a byte order
// mark and a character of two UTF-16 units. The empty text is among the results.
QString randomText(Random &rng)
{
    static const QList<QString> Pieces{ u"a"_s, u"*"_s, u" "_s, u"\r"_s, u"\n"_s, u"\0"_s, u"日"_s,
        u"ｱ"_s, u"😀"_s, u"\uFEFF"_s, u"oN"_s, u"\\"_s };
    QString text;
    const qsizetype n = rng.below(6);
    for (qsizetype i = 0; i < n; ++i)
        text += Pieces[rng.below(Pieces.size())];
    return text;
}

QString lastCharacters(const QString &s, qsizetype count)
{
    // Steps back one character at a time, two units for a surrogate pair, and stops at the
    // beginning of a short text. For "*ProgoN😀" and 2, start goes 9, 7, 6 and the result is "N😀".
    qsizetype start = s.size();
    for (qsizetype k = 0; k < count && start > 0; ++k)
        start -= start >= 2 && s[start - 1].isLowSurrogate() && s[start - 2].isHighSurrogate() ? 2
                                                                                               : 1;
    return s.mid(start);
}

} // namespace

class tst_SettingsFuzz : public QObject
{
    Q_OBJECT
private slots:
    void mutatedInputs();
    void randomSettingsReadBack();
};

void tst_SettingsFuzz::mutatedInputs()
{
    constexpr int Inputs = 1'000'000;
    Random rng(20240123);
    QByteArray input;
    QList<Record> whole;
    QList<Record> chunked;
    whole.reserve(MaxInput);
    chunked.reserve(MaxInput);
    for (int n = 0; n < Inputs; ++n) {
        // Mostly fresh mutants of valid records; now and then a mutant of the last mutant.
        if (input.isEmpty() || rng.below(4) != 0)
            seed(input, rng);
        const qsizetype mutations = 1 + rng.below(4);
        for (qsizetype m = 0; m < mutations; ++m)
            mutate(input, rng);

        // Holds for UTF-8 and code page 932 alike: one to three bytes give one UTF-16 unit at
        // most, and four bytes of UTF-8 give two.
        const QString decoded = settings::decodeText(input);
        if (decoded.size() > input.size())
            QFAIL(qPrintable(u"decoding grew input %1: %2"_s.arg(n).arg(input.toHex())));

        whole.clear();
        settings::RecordReader reader([&whole](const Record &r) { whole.append(r); });
        reader.feed(input);
        reader.finish();
        // A record needs a key line and a value line, and just the last value may lack its line
        // end. Three line ends can thus give two records, which is what 3 / 2 + 1 allows.
        const qsizetype lineEnds = input.count('\n');
        if (whole.size() > lineEnds / 2 + 1)
            QFAIL(qPrintable(u"more records than lines, input %1"_s.arg(n)));
        // A CR may stand inside a key or value, but a line feed may not, since it ends the line.
        // Lengths are counted in characters, as a tail such as "N😀" has three units.
        for (const Record &r : whole) {
            if (!r.key.startsWith(u'*') || characters(r.key) > 7 || characters(r.tail) > 2
                || r.tail.isEmpty() || r.value.contains(u'\n') || r.key.contains(u'\n'))
                QFAIL(qPrintable(u"bad record from input %1: %2"_s.arg(n).arg(input.toHex())));
        }

        // However the bytes arrive, and whatever the bounds, the same lines pair up: a
        // tighter line bound only drops records, a record cap only cuts the list short.
        switch (n % 3) {
        case 0:
            readInChunks(chunked, input, rng, settings::MaxLineBytes, settings::MaxRecords);
            if (chunked != whole)
                QFAIL(qPrintable(u"chunks differ, input %1: %2"_s.arg(n).arg(input.toHex())));
            break;
        case 1:
            // Bounds of 1 to 12 fall on both sides of real key lines such as "*ClockType" with its
            // ten bytes, so some records drop out and others stay.
            readInChunks(chunked, input, rng, 1 + rng.below(12), settings::MaxRecords);
            if (!isSubsequence(chunked, whole))
                QFAIL(qPrintable(u"bound adds records, input %1: %2"_s.arg(n).arg(input.toHex())));
            break;
        case 2: {
            // A cap of 0 is included and must give an empty list. The qMin below is needed because
            // first() may not be asked for more than the list holds.
            const qsizetype cap = rng.below(4);
            readInChunks(chunked, input, rng, settings::MaxLineBytes, cap);
            if (chunked != whole.first(qMin(cap, whole.size())))
                QFAIL(qPrintable(u"cap differs, input %1: %2"_s.arg(n).arg(input.toHex())));
            break;
        }
        }
    }
}

void tst_SettingsFuzz::randomSettingsReadBack()
{
    Random rng(1107);
    // Takes its text by value, so the replacement leaves the snapshot alone. It mirrors the
    // writer, which puts a blank for each line feed.
    const auto written = [](QString text) { return text.replace(u'\n', u' '); };
    for (int n = 0; n < 5'000; ++n) {
        settings::Snapshot s;
        s.clockType = randomText(rng);
        s.timeSchedule = randomText(rng);
        s.timeStart = randomText(rng);
        s.timeEnd = randomText(rng);
        s.timeInterval = randomText(rng);
        for (settings::SlotSetting &row : s.rows) {
            row.available = rng.below(2) == 0;
            row.type = randomText(rng);
            row.folder = randomText(rng);
        }
        s.language = randomText(rng);
        s.alarmOn = rng.below(2) == 0;
        s.alarmTime = randomText(rng);

        const QList<Record> records = settings::readRecords(settings::writeSettings(s));
        // Five records of clock and time, 29 slots and three of language and alarm make 37.
        // Checked first, because a mismatch returns from the test before the indexing below could
        // run past the end.
        QCOMPARE(records.size(), 37);
        const QStringList values{ s.clockType, s.timeSchedule, s.timeStart, s.timeEnd,
            s.timeInterval };
        for (qsizetype i = 0; i < values.size(); ++i)
            QCOMPARE(records[i].value, written(values[i]));
        for (int i = 0; i < voices::SlotCount; ++i) {
            const settings::SlotSetting &row = s.rows[size_t(i)];
            const Record &r = records[5 + i];
            // The key line as the writer must form it: the type follows oN, while a slot that is
            // off gets oFF and its type is not written.
            const QString keyLine = u'*' + QString::fromLatin1(voices::Slots[size_t(i)].stem)
                + (row.available ? u"oN"_s + written(row.type) : u"oFF"_s);
            // With a four-letter stem such as Prog, the first seven units are the star, the stem
            // and oN or oF. The random type begins after them, so left(7) cannot split a surrogate
            // pair; the tail can hold one and needs lastCharacters.
            QCOMPARE(r.key, keyLine.left(7));
            QCOMPARE(r.tail, lastCharacters(keyLine, 2));
            QCOMPARE(r.value, written(row.folder));
        }
        QCOMPARE(records[34].value, written(s.language));
        QCOMPARE(records[35].value, s.alarmOn ? u"oN"_s : u"oFF"_s);
        QCOMPARE(records[36].value, written(s.alarmTime));
    }
}

QTEST_GUILESS_MAIN(tst_SettingsFuzz)
#include "tst_settings_fuzz.moc"
