// The options file: what each line gives, bad values and broken files giving the defaults with
// a word, the round trip, and a save that cannot be made leaving the file as it was.
#include "../settings/SaveTraps.h"
#include "OptionsSupport.h"
#include "ScratchDir.h"
#include "options/OptionsFile.h"

#include <QDir>
#include <QTest>

#include <ctime>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using options::Chime;
using options::Options;

// Checks the options code on two levels: parse and the round trips work on bytes in memory, while
// the other tests put a file, pipe, device or folder into a ScratchDir and go through
// readOptionsFile or saveOptionsFile. Qt Test fills a table from each slot ending in _data, then
// runs the slot without that ending once per row. Options is declared a metatype here so that it
// can be a column of such a table. The time zone is fixed before the first test, because the
// quiet-until times in the tables are local times.
Q_DECLARE_METATYPE(Options)

class tst_OptionsFile : public QObject
{
    Q_OBJECT
private slots:
    // Central European time, so that the hour that comes twice is there.
    void initTestCase()
    {
        // A QDateTime built from a date and a time alone is local time, so the zone of the machine
        // would otherwise leak into the expected values. tzset makes the C library take up the
        // changed variable.
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
    }
    void parse_data();
    void parse();
    void brokenFileGivesDefaults_data();
    void brokenFileGivesDefaults();
    void notAPlainFile();
    void tooLong();
    void roundTrip_data();
    void roundTrip();
    void quietUntilKeepsItsOffset();
    void readOnlyFolderKeepsTheFile();
};

// A row holds the text, the Options it should give and how many problems should be reported. A
// rejected value costs one problem and leaves its field at the default; the rest of the text still
// counts.
void tst_OptionsFile::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Options>("expected");
    QTest::addColumn<int>("problems");

    const Options defaults;
    Options full;
    full.announcementVolume = 40;
    full.alarmVolume = 90;
    full.output = u"headphones"_s;
    full.chime = Chime::BuiltIn;
    // Days are numbered as QDate::dayOfWeek does it, 1 for Monday to 7 for Sunday, so this is the
    // weekend.
    full.quietDays = options::dayBit(6) | options::dayBit(7);
    full.startInTray = true;
    full.quietUntil = QDateTime(QDate(2024, 3, 5), QTime(13, 0));
    full.quietWhenDoNotDisturb = false;
    full.pauseMedia = true;
    QTest::newRow("every option") << QByteArray(
        "[Options]\nAnnouncementVolume=40\nAlarmVolume=90\n"
        "Output=headphones\nChime=BuiltIn\nQuietDays=Sat,Sun\n"
        "StartInTray=true\nQuietUntil=2024-03-05T13:00:00\n"
        "QuietWhenDoNotDisturb=false\nPauseMedia=true\n")
                                  << full << 0;
    // The same result as the row above from a looser spelling: blanks round keys and values, full
    // day names, and yes, OFF and 1 as truth values. None of it may be reported as a problem.
    QTest::newRow("CR LF, spaces, any case") << QByteArray(
        "[Options]\r\n AnnouncementVolume = 40 \r\nAlarmVolume=90\r\nOutput=headphones\r\n"
        "Chime=builtin\r\nQuietDays= saturday , SUN\r\nStartInTray=yes\r\n"
        "QuietUntil=2024-03-05T13:00:00\r\nQuietWhenDoNotDisturb=OFF\r\nPauseMedia=1\r\n")
                                             << full << 0;
    QTest::newRow("empty file") << QByteArray() << defaults << 0;
    // The mark has to be dropped before the first key is read, or it would stick to "Output" and
    // make the key unknown. The text also has no [Options] line, so keys ahead of any section are
    // read.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFOutput=x\n") << [] {
        Options o;
        o.output = u"x"_s;
        return o;
    }() << 0;

    Options volume = defaults;
    QTest::newRow("volume 250") << QByteArray("AnnouncementVolume=250\n") << volume << 1;
    QTest::newRow("volume -1") << QByteArray("AlarmVolume=-1\n") << volume << 1;
    QTest::newRow("volume not a number") << QByteArray("AlarmVolume=loud\n") << volume << 1;
    // An empty volume is a bad value and is reported, unlike the empty list of days further down,
    // which is a valid way to say none.
    QTest::newRow("volume empty") << QByteArray("AnnouncementVolume=\n") << volume << 1;
    // Zero is the lower end of the range and must not be mistaken for a value that is missing or
    // failed to convert.
    Options zero;
    zero.announcementVolume = 0;
    QTest::newRow("volume 0 is a volume") << QByteArray("AnnouncementVolume=0\n") << zero << 0;

    // A bad name in the list costs one problem but only itself: Mon, day 1, still gets its bit.
    Options funday;
    funday.quietDays = options::dayBit(1);
    QTest::newRow("day Funday skipped, Monday kept")
        << QByteArray("QuietDays=Funday,Mon\n") << funday << 1;
    QTest::newRow("no days") << QByteArray("QuietDays=\n") << defaults << 0;
    QTest::newRow("chime unknown") << QByteArray("Chime=Gong\n") << defaults << 1;
    QTest::newRow("tray neither") << QByteArray("StartInTray=maybe\n") << defaults << 1;
    // Neither true nor false: the defaults, quiet while the desktop says so, players left alone.
    QTest::newRow("do not disturb neither")
        << QByteArray("QuietWhenDoNotDisturb=sometimes\n") << defaults << 1;
    QTest::newRow("pause media neither") << QByteArray("PauseMedia=please\n") << defaults << 1;
    QTest::newRow("quiet until no time") << QByteArray("QuietUntil=teatime\n") << defaults << 1;
    // The hex escape ends at the z because z is no hex digit; a letter from a to f there would
    // become part of the escape.
    QTest::newRow("output with a control character")
        << QByteArray("Output=a\x01z\n") << defaults << 1;
    QTest::newRow("unknown key") << QByteArray("Colour=red\n") << defaults << 1;
    // Two lines are reported, "loud" for having no equals sign and "=5" for having no key. The
    // section line is not counted.
    QTest::newRow("no key=value") << QByteArray("[Options]\nloud\n=5\n") << defaults << 2;
    // A section of someone else's is not read, with one word (also [options] in lower case).
    QTest::newRow("other section left alone")
        << QByteArray("[Other]\nAnnouncementVolume=5\nWhatever=1\n") << defaults << 1;
    // Section names are matched by exact case, although values such as "builtin" are not.
    QTest::newRow("section in lower case")
        << QByteArray("[options]\nAnnouncementVolume=5\n") << defaults << 1;
    Options forty;
    forty.announcementVolume = 40;
    const QString utf16 = u"[Options]\r\nAnnouncementVolume=40\r\n"_s;
    // The lengths are given so that exactly the two bytes of each byte order mark are taken.
    QByteArray little("\xFF\xFE", 2), big("\xFE\xFF", 2);
    // Each character becomes two bytes, the low one first in little and the high one first in big:
    // "[" is U+005B, so 5B 00 and 00 5B. Every second byte is therefore zero, and these rows make
    // sure that this does not get the text refused as binary.
    for (const QChar c : utf16) {
        little += char(c.unicode() & 0xff);
        little += char(c.unicode() >> 8);
        big += char(c.unicode() >> 8);
        big += char(c.unicode() & 0xff);
    }
    QTest::newRow("UTF-16, little-endian") << little << forty << 0;
    QTest::newRow("UTF-16, big-endian") << big << forty << 0;
    QTest::newRow("comments") << QByteArray("; a note\n# another\n\n") << defaults << 0;
    // A repeated key is no problem; the later line replaces the earlier one, so 20 wins over 50.
    Options last;
    last.alarmVolume = 20;
    QTest::newRow("the last of a key twice")
        << QByteArray("AlarmVolume=50\nAlarmVolume=20\n") << last << 0;
    // The bad second line does not leave the earlier 50 standing: the key goes back to its
    // default.
    QTest::newRow("a bad value later resets the key")
        << QByteArray("AlarmVolume=50\nAlarmVolume=500\n") << defaults << 1;
}

// Compares field by field, so that a failure shows which option differs and both its values. The
// chime is compared as a number, which QCOMPARE can print.
void tst_OptionsFile::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(Options, expected);
    QFETCH(int, problems);
    const options::ReadResult r = options::parseOptions(text);
    QCOMPARE(r.options.announcementVolume, expected.announcementVolume);
    QCOMPARE(r.options.alarmVolume, expected.alarmVolume);
    QCOMPARE(r.options.output, expected.output);
    QCOMPARE(int(r.options.chime), int(expected.chime));
    QCOMPARE(r.options.quietDays, expected.quietDays);
    QCOMPARE(r.options.startInTray, expected.startInTray);
    QCOMPARE(r.options.quietUntil, expected.quietUntil);
    QCOMPARE(r.problems.size(), problems);
    // Each word names the file and the line, and says what is used instead.
    for (const QString &p : r.problems)
        QVERIFY2(p.startsWith(u"tavi-options.ini:"_s), qPrintable(p));
}

void tst_OptionsFile::brokenFileGivesDefaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The length is needed because the constructor would otherwise stop at the NUL. The first line
    // takes 18 + 3 + 1 = 22 bytes, and the NUL and the last line end make 24.
    QTest::newRow("a NUL") << QByteArray("AnnouncementVolume=40\n\0\n", 24);
    // The bytes FF FE are a byte order mark only at the very start; here, in the middle, they make
    // the text invalid UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("AnnouncementVolume=40\nOutput=\xff\xfe\n");
    QTest::newRow("binary") << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
}

// The first two rows begin with a good volume line, yet the defaults are expected: a broken file
// is dropped whole and not used up to the point where it breaks. One problem stands for the whole
// file.
void tst_OptionsFile::brokenFileGivesDefaults()
{
    QFETCH(QByteArray, bytes);
    ScratchDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(u"tavi-options.ini"_s), bytes));
    const options::ReadResult r = options::readOptionsFile(dir.filePath(u"tavi-options.ini"_s));
    QVERIFY(r.options == Options());
    QCOMPARE(r.problems.size(), 1);
    QVERIFY2(r.problems[0].contains(u"default"), qPrintable(r.problems[0]));
}

// Puts one kind of node after another under the same name, so each has to be removed before the
// next can be made.
void tst_OptionsFile::notAPlainFile()
{
    ScratchDir dir;
    QVERIFY(dir.isValid());
    // Missing: the defaults, and a word.
    options::ReadResult r = options::readOptionsFile(dir.filePath(u"tavi-options.ini"_s));
    QVERIFY(r.options == Options());
    QCOMPARE(r.problems,
        QStringList{ u"tavi-options.ini is not there; the default options are used"_s });

    // A pipe of that name: never opened, so reading cannot block.
    QVERIFY(
        ::mkfifo(QFile::encodeName(dir.filePath(u"tavi-options.ini"_s)).constData(), 0600) == 0);
    r = options::readOptionsFile(dir.filePath(u"tavi-options.ini"_s));
    QVERIFY(r.options == Options());
    QCOMPARE(r.problems.size(), 1);
    QVERIFY(r.problems[0].contains(u"no plain file"));

    // Saving over the pipe is refused; the pipe stays a pipe, and nothing waits on it.
    const oddfiles::NodeState pipe = oddfiles::stateOf(dir.filePath(u"tavi-options.ini"_s));
    QVERIFY(!options::saveOptionsFile(dir.filePath(u"tavi-options.ini"_s), Options()).ok);
    // A save that wrote a new file and renamed it over the name would replace the pipe without
    // ever opening it. Comparing the node before and after shows that this did not happen.
    QCOMPARE(oddfiles::stateOf(dir.filePath(u"tavi-options.ini"_s)), pipe);

    QVERIFY(QFile::remove(dir.filePath(u"tavi-options.ini"_s)));
    // Making a device may not be possible for this user; the test then goes straight on to the
    // folder.
    if (oddfiles::makeDevice(dir.filePath(u"tavi-options.ini"_s))) {
        r = options::readOptionsFile(dir.filePath(u"tavi-options.ini"_s));
        QVERIFY(r.options == Options());
        QVERIFY(r.problems[0].contains(u"no plain file"));
        QVERIFY(QFile::remove(dir.filePath(u"tavi-options.ini"_s)));
    }

    QVERIFY(QDir(dir.path()).mkdir(u"tavi-options.ini"_s));
    r = options::readOptionsFile(dir.filePath(u"tavi-options.ini"_s));
    QVERIFY(r.options == Options());
    QVERIFY(r.problems[0].contains(u"no plain file"));
}

void tst_OptionsFile::tooLong()
{
    ScratchDir dir;
    QVERIFY(dir.isValid());
    QByteArray bytes = "AnnouncementVolume=40\n";
    // The good line of 22 bytes comes first and the padding is one long comment, so nothing but
    // the length, 22 bytes over the limit, can be the reason for refusing the file.
    bytes += QByteArray(options::MaxFileBytes, ';');
    QVERIFY(writeFile(dir.filePath(u"tavi-options.ini"_s), bytes));
    const options::ReadResult r = options::readOptionsFile(dir.filePath(u"tavi-options.ini"_s));
    // 100 is the default; 40 would mean that the start of the file had been used.
    QCOMPARE(r.options.announcementVolume, 100);
    QVERIFY(r.problems[0].contains(u"longer than"));
}

void tst_OptionsFile::roundTrip_data()
{
    QTest::addColumn<Options>("o");
    QTest::newRow("defaults") << Options();
    Options all;
    // Both volumes sit at the ends of their range, 0 and 100, which must survive as they are.
    all.announcementVolume = 0;
    all.alarmVolume = 100;
    all.output = u"alsa_output.usb-Headset-00.analog-stereo"_s;
    all.chime = Chime::Voice;
    // Seven bits, one for each day of the week.
    all.quietDays = 0x7f;
    all.startInTray = true;
    all.quietUntil = QDateTime(QDate(2024, 12, 31), QTime(23, 30));
    all.quietWhenDoNotDisturb = false;
    all.pauseMedia = true;
    QTest::newRow("everything set") << all;
    Options odd;
    // The reader must split at the first equals sign only and must not take a semicolon inside a
    // value for a comment. The last word checks that text outside ASCII comes back unchanged.
    odd.output = u"name with = and ; and ünïcode"_s;
    odd.quietDays = options::dayBit(3);
    QTest::newRow("odd output name") << odd;
}

// Whatever writeOptions produces must be read back without a single problem. The two fields
// compared on their own print their values on failure, which the comparison of the whole cannot
// do.
void tst_OptionsFile::roundTrip()
{
    QFETCH(Options, o);
    const options::ReadResult r = options::parseOptions(options::writeOptions(o));
    QVERIFY(r.problems.isEmpty());
    QCOMPARE(r.options.output, o.output);
    QCOMPARE(r.options.quietUntil, o.quietUntil);
    QVERIFY(r.options == o);
}

void tst_OptionsFile::quietUntilKeepsItsOffset()
{
    // 02:30 on the day the clocks go back comes twice in central Europe; the written offset
    // says which one was meant.
    const QDateTime second = QDateTime::fromString(u"2024-10-27T02:30:00+01:00"_s, Qt::ISODate);
    const QDateTime first = QDateTime::fromString(u"2024-10-27T02:30:00+02:00"_s, Qt::ISODate);
    // Makes sure that the set-up holds: the two moments, 00:30 and 01:30 UTC, both read 02:30 on
    // the local clock.
    QCOMPARE(second.toLocalTime().time(), first.toLocalTime().time());
    Options o;
    o.quietUntil = second.toLocalTime();
    const QByteArray text = options::writeOptions(o);
    // A local QDateTime prints no offset in ISO form, so it is first turned into one with a fixed
    // offset. The expected text ends in +01:00.
    QVERIFY(text.contains("QuietUntil="
        + o.quietUntil.toOffsetFromUtc(o.quietUntil.offsetFromUtc())
              .toString(Qt::ISODate)
              .toUtf8()));
    // Compared in UTC, where the two moments are an hour apart; their local times look the same.
    QCOMPARE(options::parseOptions(text).options.quietUntil.toUTC(), second.toUTC());
}

void tst_OptionsFile::readOnlyFolderKeepsTheFile()
{
    ScratchDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"ro"_s);
    QVERIFY(QDir().mkpath(folder));
    Options before;
    before.alarmVolume = 30;
    traps::ReadOnlyFolder ro;
    // Without a read-only folder the save below would simply succeed, so the test ends here.
    if (!ro.make(folder, u"tavi-options.ini"_s, options::writeOptions(before)))
        TAVI_SKIP_OR_FAIL("a folder cannot be made read-only here");
    Options after;
    after.alarmVolume = 70;
    const settings::SaveResult saved
        = options::saveOptionsFile(folder + u"/tavi-options.ini"_s, after);
    QVERIFY(!saved.ok);
    QVERIFY(!saved.error.isEmpty());
    // The bytes must be the old ones: a save that emptied the file before finding out that it
    // cannot write would be caught here. Reading the file again then gives 30 and not 70.
    QCOMPARE(readFile(folder + u"/tavi-options.ini"_s), options::writeOptions(before));
    QCOMPARE(options::readOptionsFile(folder + u"/tavi-options.ini"_s).options.alarmVolume, 30);
}

QTEST_GUILESS_MAIN(tst_OptionsFile)
#include "tst_optionsfile.moc"
