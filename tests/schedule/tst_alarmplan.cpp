// The alarms beside the defined one: tavi-alarms.ini read and written (bad values get their
// defaults, sections not understood are kept), and when they ring (days, Once, snooze, two at
// one minute, late and missed minutes, a clock set back).
#include "OddFiles.h"
#include "ScratchDir.h"
#include "schedule/AlarmPlan.h"
#include "schedule/AlarmsFile.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using schedule::AlarmEntry;
using schedule::AlarmPlan;

// Tests the alarm code in two halves: text is parsed into AlarmEntry values and written back, and
// AlarmPlan decides what is due between two moments. Both moments are passed in, so a night or two
// weeks of sleep is tested without waiting. The plan is driven in the order setAlarms, check,
// rang, and then snooze where wanted. check works on a const plan and reports due alarms by index;
// rang is what records that one has rung, so the Once, snooze and set-back tests depend on calling
// it. Each test builds its own plan or file and shares nothing with the others.
Q_DECLARE_METATYPE(AlarmEntry)

namespace {

// 2024-03-04 is a Monday.
QDateTime at(int day, int h, int m, int s = 0)
{
    // Local time with no zone given. The day alone chooses the weekday, so 4 is a Monday and 9 a
    // Saturday.
    return QDateTime(QDate(2024, 3, day), QTime(h, m, s));
}

// Only the section and the time are set; the other fields keep the defaults of AlarmEntry, so
// comparing with a parsed alarm also checks the parser's defaults.
AlarmEntry alarm(const QString &section, QTime time)
{
    AlarmEntry a;
    a.section = section;
    a.time = time;
    return a;
}

// Turns the indices from check() into section names, in the order reported, and leaves out the
// missed alarms. It never calls rang(), so a test can ask about several spans without marking
// anything as rung.
QStringList ringing(const AlarmPlan &plan, const QDateTime &previous, const QDateTime &now)
{
    QStringList out;
    for (const schedule::DueAlarm &d : plan.check(previous, now).ring)
        out.append(plan.alarms()[d.index].section);
    return out;
}

// The bytes go out untranslated, because the file is not opened in text mode. A failed or short
// write gives false, since write() then returns -1 or fewer bytes than asked. The file is closed
// when f goes out of scope.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot it is named after, which then runs once for each row, so the two names must stay in
// step.
class tst_AlarmPlan : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void sectionsNotUnderstoodAreKept();
    void writtenAsRead();
    void fileThatIsNoPlainFile_data();
    void fileThatIsNoPlainFile();
    void aThousandAlarms();
    void describedForAList_data();
    void describedForAList();
    void ringsOnItsDaysOnly_data();
    void ringsOnItsDaysOnly();
    void onceSwitchesItselfOff();
    void snoozeRingsAgainAtItsLength();
    void twoAlarmsAtOneMinuteBothRing();
    void lateWithinTenMinutesMissedAfter_data();
    void lateWithinTenMinutesMissedAfter();
    void clockSetBackDoesNotRingTwice();
};

void tst_AlarmPlan::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    // A column of AlarmEntry works only because the type is declared to the meta-type system
    // above; QFETCH asks for the same type by the same column name.
    QTest::addColumn<AlarmEntry>("expected");
    QTest::addColumn<int>("problems");

    AlarmEntry work = alarm(u"Alarm1"_s, QTime(7, 30));
    // One bit for each day with Monday lowest: 0x1f is bits 0 to 4, Monday to Friday.
    work.days = 0x1f;
    work.label = u"Work"_s;
    work.snoozeMinutes = 5;
    work.rampSeconds = 30;
    work.repeats = 10;
    QTest::newRow("every key") << QByteArray("[Alarm1]\nTime=07:30\nEnabled=1\nDays=Mon,Tue,Wed,"
                                             "Thu,Fri\nLabel=Work\nVoice=\nSnooze=5\nRamp=30\n"
                                             "Repeat=10\n")
                               << work << 0;
    // Must give the same alarm as the row before: blanks around keys and values are dropped, and
    // days are accepted short or in full and in either case.
    QTest::newRow("CR LF, blanks, day names") << QByteArray(
        "[Alarm1]\r\n Time = 07:30 \r\nDays= monday, TUE ,wed,Thursday,fri\r\nLabel=Work\r\n"
        "Snooze=5\r\nRamp=30\r\nRepeat=10\r\n")
                                              << work << 0;

    // The base of the rows below: each copy changes one field, so a failing row points at the key
    // that was misread.
    AlarmEntry plain = alarm(u"Alarm7"_s, QTime(6, 0));
    QTest::newRow("defaults") << QByteArray("[Alarm7]\nTime=06:00\n") << plain << 0;
    AlarmEntry once = plain;
    once.once = true;
    QTest::newRow("once") << QByteArray("[Alarm7]\nTime=06:00\nDays=Once\n") << once << 0;
    AlarmEntry off = plain;
    off.enabled = false;
    QTest::newRow("off") << QByteArray("[Alarm7]\nTime=06:00\nEnabled=0\n") << off << 0;
    AlarmEntry sound = plain;
    sound.sound = u"/usr/share/sounds/bell.oga"_s;
    QTest::newRow("a sound") << QByteArray(
        "[Alarm7]\nTime=06:00\nSound=/usr/share/sounds/bell.oga\n")
                             << sound << 0;

    // Out of range or unreadable: the default, and one line each.
    QTest::newRow("snooze 0") << QByteArray("[Alarm7]\nTime=06:00\nSnooze=0\n") << plain << 1;
    // One past the upper limit, as 121 is for Ramp; the limits themselves, 60 and 120, are
    // accepted in writtenAsRead().
    QTest::newRow("snooze 61") << QByteArray("[Alarm7]\nTime=06:00\nSnooze=61\n") << plain << 1;
    QTest::newRow("ramp 121") << QByteArray("[Alarm7]\nTime=06:00\nRamp=121\n") << plain << 1;
    QTest::newRow("repeat words") << QByteArray("[Alarm7]\nTime=06:00\nRepeat=often\n") << plain
                                  << 1;
    QTest::newRow("enabled 2") << QByteArray("[Alarm7]\nTime=06:00\nEnabled=2\n") << plain << 1;
    // The bad name is dropped and the good one still counts: Funday,Mon leaves bit 0 alone and one
    // problem. If no name is left, as in the next row, the alarm falls back to every day instead
    // of having no day to ring on.
    AlarmEntry monday = plain;
    monday.days = 0x01;
    QTest::newRow("a day that is none")
        << QByteArray("[Alarm7]\nTime=06:00\nDays=Funday,Mon\n") << monday << 1;
    QTest::newRow("no day at all: every day")
        << QByteArray("[Alarm7]\nTime=06:00\nDays=Funday\n") << plain << 1;
    // The key costs one problem but not the alarm. parse() also expects kept to be empty, so an
    // unknown key inside an understood section is not carried over the way an unknown section is.
    QTest::newRow("unknown key") << QByteArray("[Alarm7]\nTime=06:00\nColour=red\n") << plain << 1;
    // As an editor saves "Unicode": UTF-16 with its byte order mark.
    const QString unicode = u"[Alarm7]\nTime=06:00\n"_s;
    // FF FE announces little-endian text, while utf16() gives the units in the machine's own
    // order, so the row presumes a little-endian machine. The size is doubled because size()
    // counts 16-bit units, not bytes.
    const QByteArray utf16 = QByteArray("\xFF\xFE")
        + QByteArray(reinterpret_cast<const char *>(unicode.utf16()), unicode.size() * 2);
    QTest::newRow("UTF-16") << utf16 << plain << 0;
}

void tst_AlarmPlan::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(AlarmEntry, expected);
    QFETCH(int, problems);
    const schedule::AlarmsRead r = schedule::parseAlarms(text);
    QCOMPARE(r.problems.size(), problems);
    // Has to come before the access to alarms[0]: QCOMPARE leaves the function when it fails, so
    // an empty list is never indexed.
    QCOMPARE(r.alarms.size(), 1);
    QVERIFY(r.alarms[0] == expected);
    QVERIFY(r.kept.isEmpty());
}

void tst_AlarmPlan::sectionsNotUnderstoodAreKept()
{
    // Three ways to be not understood: an alarm whose time is impossible, a section of another
    // name, and an alarm with no time. Time is the one key without a default, so lacking it costs
    // the whole alarm and not just the value.
    const QByteArray text = "[Alarm1]\nTime=07:30\n\n"
                            "[Alarm2]\nTime=25:99\nLabel=never\n\n" // no time of day
                            "[Holidays]\nFrom=2024-12-24\n"
                            "[Alarm3]\nLabel=no time\n";
    const schedule::AlarmsRead r = schedule::parseAlarms(text);
    QCOMPARE(r.alarms.size(), 1);
    QCOMPARE(r.alarms[0].section, u"Alarm1");
    QCOMPARE(r.kept.size(), 3);
    // Only the start is compared, as a blank line follows this section in the text. The next check
    // is exact and shows that a kept section holds its header but no final line break;
    // writeAlarms() has to add that.
    QVERIFY(r.kept[0].startsWith(u"[Alarm2]\nTime=25:99\nLabel=never"));
    QCOMPARE(r.kept[1], u"[Holidays]\nFrom=2024-12-24");
    QVERIFY(r.problems.size() >= 3);
    // Written back as they stood, after the alarms the clock knows.
    const QByteArray written = schedule::writeAlarms(r.alarms, r.kept);
    QVERIFY(written.contains("[Alarm2]\nTime=25:99\nLabel=never\n"));
    QVERIFY(written.contains("[Holidays]\nFrom=2024-12-24\n"));
    QVERIFY(written.contains("[Alarm3]\nLabel=no time\n"));
    // A second round must lose nothing: the alarm is equal and the three sections are kept again,
    // so saving repeatedly does not wear the file down.
    const schedule::AlarmsRead again = schedule::parseAlarms(written);
    QCOMPARE(again.alarms, r.alarms);
    QCOMPARE(again.kept.size(), 3);
}

void tst_AlarmPlan::writtenAsRead()
{
    AlarmEntry a = alarm(u"Alarm1"_s, QTime(7, 30));
    // Bits 5 and 6, Saturday and Sunday. The label then holds an equals sign, a semicolon and
    // non-ASCII letters, none of which may end the value early or be changed on the way through
    // the file.
    a.days = 0x60;
    a.label = u"Wochenende = frei; ünïcode"_s;
    a.voice = u"English"_s;
    a.snoozeMinutes = 60;
    a.rampSeconds = 120;
    a.repeats = 1;
    // Midnight is a valid time and must not be taken for a missing one; 23:59 below is the other
    // end of the day.
    AlarmEntry b = alarm(u"Alarm2"_s, QTime(0, 0));
    b.once = true;
    b.enabled = false;
    b.sound = u"bell.wav"_s;
    AlarmEntry c = alarm(u"Alarm3"_s, QTime(23, 59));
    c.label = u"a line\nbreak"_s; // written on one line
    const QList<AlarmEntry> alarms{ a, b, c };
    ScratchDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"tavi-alarms.ini"_s);
    QVERIFY(schedule::saveAlarmsFile(path, alarms, {}).ok);
    const schedule::AlarmsRead r = schedule::readAlarmsFile(path);
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.join(u'\n')));
    QCOMPARE(r.alarms.size(), 3);
    QVERIFY(r.alarms[0] == a);
    QVERIFY(r.alarms[1] == b);
    // Only the label is compared, because this alarm does not come back equal: the line break is
    // dropped. Written as it stands, it would put "break" on a line of its own, outside the label.
    QCOMPARE(r.alarms[2].label, u"a linebreak");
}

void tst_AlarmPlan::fileThatIsNoPlainFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a pipe") << u"pipe"_s;
    QTest::newRow("a folder") << u"folder"_s;
    QTest::newRow("too large") << u"large"_s;
    QTest::newRow("not UTF-8") << u"binary"_s;
}

// Each kind puts something different at the path. The large file is one byte over the limit. The
// last one holds a valid Alarm1 with a time, yet the bad bytes in its label must reject the whole
// file, not just that value.
void tst_AlarmPlan::fileThatIsNoPlainFile()
{
    QFETCH(QString, kind);
    ScratchDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"tavi-alarms.ini"_s);
    if (kind == u"pipe")
        QVERIFY(oddfiles::makePipe(path));
    else if (kind == u"folder")
        QVERIFY(QDir().mkdir(path));
    else if (kind == u"large")
        QVERIFY(writeFile(path, QByteArray(schedule::MaxAlarmsFileBytes + 1, ';')));
    else
        QVERIFY(writeFile(path, QByteArray("[Alarm1]\nTime=07:30\nLabel=\xff\xfe\x80\n")));
    // Read at once (a pipe never blocks it), no alarm from it, one line saying why, and the
    // file is marked as not to be written over.
    const schedule::AlarmsRead r = schedule::readAlarmsFile(path);
    QVERIFY(r.alarms.isEmpty());
    QCOMPARE(r.problems.size(), 1);
    // This is what tells such a file from an empty or absent list of alarms, so that a caller
    // knows not to save over it.
    QVERIFY(!r.unreadable.isEmpty());
}

void tst_AlarmPlan::aThousandAlarms()
{
    QByteArray text;
    // Hours run from 10 to 19 and minutes from 10 to 59, so both have two digits without padding.
    // For i = 51 the time is 11:11.
    for (int i = 1; i <= 1000; ++i)
        text += "[Alarm" + QByteArray::number(i) + "]\nTime=" + QByteArray::number(10 + i % 10)
            + ":" + QByteArray::number(10 + i % 50) + "\n";
    const schedule::AlarmsRead r = schedule::parseAlarms(text);
    QCOMPARE(r.alarms.size(), 1000);
    QVERIFY(r.problems.isEmpty());
    AlarmPlan plan;
    plan.setAlarms(r.alarms);
    // Those of 11:11 (i = 1, 51, 101, ... with i % 10 == 1 and i % 50 == 1): all ring together.
    QCOMPARE(plan.check(at(4, 11, 10, 59), at(4, 11, 11)).ring.size(), 20);
}

void tst_AlarmPlan::describedForAList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("workdays") << QByteArray(
        "[Alarm1]\nTime=07:30\nDays=Mon,Tue,Wed,Thu,Fri\nLabel=Work\n")
                              << u"07:30 Work, Monday to Friday, on"_s;
    QTest::newRow("weekend, off") << QByteArray("[Alarm1]\nTime=09:00\nDays=Sat,Sun\nEnabled=0\n")
                                  << u"09:00, Saturday and Sunday, off"_s;
    QTest::newRow("once") << QByteArray("[Alarm1]\nTime=05:45\nDays=Once\nLabel=Train\n")
                          << u"05:45 Train, once, on"_s;
    QTest::newRow("two days") << QByteArray("[Alarm1]\nTime=18:00\nDays=Tue,Thu\n")
                              << u"18:00, Tuesday, Thursday, on"_s;
    QTest::newRow("every day") << QByteArray("[Alarm1]\nTime=06:00\n") << u"06:00, every day, on"_s;
}

// Text is parsed first, so the rows also cover defaults: with no Enabled the alarm is "on", with
// no Days "every day". A missing label leaves no gap, the comma following the time directly.
void tst_AlarmPlan::describedForAList()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, spoken);
    const schedule::AlarmsRead r = schedule::parseAlarms(text);
    QCOMPARE(r.alarms.size(), 1);
    QCOMPARE(schedule::describeAlarm(r.alarms[0]), spoken);
}

void tst_AlarmPlan::ringsOnItsDaysOnly_data()
{
    QTest::addColumn<int>("day"); // of March 2024: 4 is a Monday
    QTest::addColumn<bool>("rings");
    QTest::newRow("Monday") << 4 << true;
    QTest::newRow("Friday") << 8 << true;
    QTest::newRow("Saturday") << 9 << false;
    QTest::newRow("Sunday") << 10 << false;
}

void tst_AlarmPlan::ringsOnItsDaysOnly()
{
    QFETCH(int, day);
    QFETCH(bool, rings);
    AlarmEntry work = alarm(u"Alarm1"_s, QTime(7, 30));
    work.days = 0x1f;
    AlarmPlan plan;
    plan.setAlarms({ work });
    QCOMPARE(ringing(plan, at(day, 7, 29, 59), at(day, 7, 30)).size(), rings ? 1 : 0);
    // Not before its minute, nor again in the seconds after.
    QVERIFY(ringing(plan, at(day, 7, 29, 58), at(day, 7, 29, 59)).isEmpty());
    // The earlier moment is excluded and the later one included. rang() has not been called here,
    // so it is this rule alone that keeps 07:30:00 from counting again in the next span.
    QVERIFY(ringing(plan, at(day, 7, 30), at(day, 7, 30, 1)).isEmpty());
}

void tst_AlarmPlan::onceSwitchesItselfOff()
{
    AlarmEntry once = alarm(u"Alarm1"_s, QTime(6, 0));
    once.once = true;
    AlarmPlan plan;
    plan.setAlarms({ once });
    // check() only reports; the alarm is still enabled until rang() is called with the index and
    // due time taken from the result.
    const schedule::AlarmCheck c = plan.check(at(4, 5, 59, 59), at(4, 6, 0));
    QCOMPARE(c.ring.size(), 1);
    QVERIFY(plan.rang(c.ring[0].index, c.ring[0].at)); // changed: to be saved
    QVERIFY(!plan.alarms()[0].enabled);
    QVERIFY(ringing(plan, at(5, 5, 59, 59), at(5, 6, 0)).isEmpty()); // not the next day
    // Written off, it stays off after a restart.
    const schedule::AlarmsRead r = schedule::parseAlarms(schedule::writeAlarms(plan.alarms(), {}));
    QVERIFY(!r.alarms[0].enabled);
    QVERIFY(r.alarms[0].once);
}

void tst_AlarmPlan::snoozeRingsAgainAtItsLength()
{
    AlarmEntry a = alarm(u"Alarm1"_s, QTime(7, 0));
    a.snoozeMinutes = 9;
    AlarmEntry once = alarm(u"Alarm2"_s, QTime(7, 0));
    once.once = true;
    AlarmPlan plan;
    plan.setAlarms({ a, once });
    const schedule::AlarmCheck c = plan.check(at(4, 6, 59, 59), at(4, 7, 0));
    QCOMPARE(c.ring.size(), 2);
    for (const schedule::DueAlarm &d : c.ring)
        plan.rang(d.index, d.at);
    // Snoozed 20 s into their ringing: both ring again 9 minutes later, the Once one too.
    plan.snooze(0, at(4, 7, 0, 20));
    plan.snooze(1, at(4, 7, 0, 20));
    QVERIFY(plan.isSnoozed(0));
    QVERIFY(ringing(plan, at(4, 7, 0, 20), at(4, 7, 9, 19)).isEmpty());
    const schedule::AlarmCheck again = plan.check(at(4, 7, 9, 19), at(4, 7, 9, 20));
    QCOMPARE(again.ring.size(), 2);
    QCOMPARE(again.ring[0].at, at(4, 7, 9, 20));
    QCOMPARE(again.ring[0].lateSecs, 0);
    // rang() ends the snooze. It is called for the first of the two only; the second stays quiet
    // in the span below because its 07:09:20 is the excluded start of that span.
    plan.rang(again.ring[0].index, again.ring[0].at);
    QVERIFY(!plan.isSnoozed(again.ring[0].index));
    QVERIFY(ringing(plan, at(4, 7, 9, 20), at(4, 7, 30)).isEmpty());
    // Snooze pressed on an alarm that has already stopped (a notification's button pressed
    // late): it rings once more, its snooze length after the press, and no more.
    plan.snooze(0, at(4, 7, 40));
    QCOMPARE(ringing(plan, at(4, 7, 40), at(4, 7, 49)), QStringList{ u"Alarm1"_s });
    plan.rang(0, at(4, 7, 49));
    QVERIFY(ringing(plan, at(4, 7, 49), at(4, 23, 0)).isEmpty());
}

void tst_AlarmPlan::twoAlarmsAtOneMinuteBothRing()
{
    AlarmEntry first = alarm(u"Alarm1"_s, QTime(6, 30));
    AlarmEntry second = alarm(u"Alarm2"_s, QTime(6, 30));
    AlarmEntry other = alarm(u"Alarm3"_s, QTime(6, 31));
    AlarmPlan plan;
    // Listed against both the time and the section names. Alarm2 therefore comes before Alarm1 by
    // its place in the list, while Alarm3, listed first, comes last because it is due a minute
    // later.
    plan.setAlarms({ other, second, first });
    // In the order they fell due, then as listed; the window rings them one after the other.
    QCOMPARE(
        ringing(plan, at(4, 6, 29, 59), at(4, 6, 30)), (QStringList{ u"Alarm2"_s, u"Alarm1"_s }));
    QCOMPARE(ringing(plan, at(4, 6, 29), at(4, 6, 31)),
        (QStringList{ u"Alarm2"_s, u"Alarm1"_s, u"Alarm3"_s }));
}

void tst_AlarmPlan::lateWithinTenMinutesMissedAfter_data()
{
    QTest::addColumn<QDateTime>("previous"); // the clock last seen (asleep since)
    QTest::addColumn<QDateTime>("now"); // the clock sees again
    QTest::addColumn<int>("rings");
    QTest::addColumn<int>("missed");
    QTest::addColumn<int>("lateSecs");
    QTest::newRow("in time") << at(4, 7, 29, 59) << at(4, 7, 30, 0) << 1 << 0 << 0;
    // Less than a minute is reported as 0 seconds late, not 59.
    QTest::newRow("59 s late is in time") << at(4, 7, 29, 59) << at(4, 7, 30, 59) << 1 << 0 << 0;
    QTest::newRow("woke 9:59 later") << at(4, 7, 0) << at(4, 7, 39, 59) << 1 << 0 << 599;
    // Ten minutes exactly, 600 seconds, still rings; one second more makes it missed.
    QTest::newRow("woke 10:00 later") << at(4, 7, 0) << at(4, 7, 40, 0) << 1 << 0 << 600;
    QTest::newRow("woke 10:01 later") << at(4, 7, 0) << at(4, 7, 40, 1) << 0 << 1 << 601;
    // From Saturday 22:00 to Monday 07:35 this daily alarm fell due twice, but only Monday's is
    // reported, 300 seconds late. Sunday's is not counted as missed as well.
    QTest::newRow("asleep over the weekend") << at(2, 22, 0) << at(4, 7, 35) << 1 << 0 << 300;
    // Fourteen mornings have passed, yet one is reported missed: the latest, on the 15th at 07:30,
    // which is 4 hours 30 minutes before noon.
    QTest::newRow("asleep two weeks") << at(1, 22, 0) << at(15, 12, 0) << 0 << 1 << 4 * 3600 + 1800;
}

void tst_AlarmPlan::lateWithinTenMinutesMissedAfter()
{
    QFETCH(QDateTime, previous);
    QFETCH(QDateTime, now);
    QFETCH(int, rings);
    QFETCH(int, missed);
    QFETCH(int, lateSecs);
    AlarmPlan plan;
    plan.setAlarms({ alarm(u"Alarm1"_s, QTime(7, 30)) });
    const schedule::AlarmCheck c = plan.check(previous, now);
    QCOMPARE(c.ring.size(), rings);
    QCOMPARE(c.missed.size(), missed);
    // Valid because each row has exactly one alarm in one of the two lists, and the sizes have
    // just been checked. Its due time must be the planned 07:30, not the moment of waking.
    const schedule::DueAlarm &d = rings ? c.ring[0] : c.missed[0];
    QCOMPARE(d.lateSecs, qint64(lateSecs));
    QCOMPARE(d.at.time(), QTime(7, 30));
}

void tst_AlarmPlan::clockSetBackDoesNotRingTwice()
{
    AlarmPlan plan;
    plan.setAlarms({ alarm(u"Alarm1"_s, QTime(7, 30)) });
    const schedule::AlarmCheck c = plan.check(at(4, 7, 29, 59), at(4, 7, 30));
    QCOMPARE(c.ring.size(), 1);
    // Without this call the plan would not know that 07:30 on the 4th is done, and the repeated
    // minute below would ring. What is remembered belongs to that day, so the 5th is not affected.
    plan.rang(c.ring[0].index, c.ring[0].at);
    // Set back 10 minutes at 07:31 (a clock correction, the end of summer time seen from a
    // morning alarm's side): nothing rings as it jumps back, nor when 07:30 comes again.
    QVERIFY(ringing(plan, at(4, 7, 31), at(4, 7, 21)).isEmpty());
    QVERIFY(ringing(plan, at(4, 7, 29, 59), at(4, 7, 30)).isEmpty());
    // The next day it rings again.
    QCOMPARE(ringing(plan, at(5, 7, 29, 59), at(5, 7, 30)).size(), 1);
}

// Starts a core application without a GUI, so the test runs with no display. The moc output is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_AlarmPlan)
#include "tst_alarmplan.moc"
