// The interval entries' mapping, the interval test with its window table, and the hour-text
// reader of the schedule window.
#include "schedule/HourText.h"
#include "schedule/Interval.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the schedule code that needs no window: the mapping from entry texts to intervals, the
// test whether a tick is due, the filter that lets a due minute through once, and the reading of
// hour texts. Qt Test first runs each function ending in _data to fill a table, then calls the
// function of the same name without that ending once per row. QFETCH finds columns by name and
// type, so a renamed or retyped column has to change in both functions. Nothing is carried from
// one row to the next, and the program runs without an application object.
class tst_Interval : public QObject
{
    Q_OBJECT
private slots:
    void entryForText_data();
    void entryForText();
    void intervalDue_data();
    void intervalDue();
    void malformedTimeStringNeverDue_data();
    void malformedTimeStringNeverDue();
    void dueMinuteOnce_data();
    void dueMinuteOnce();
    void hourText_data();
    void hourText();
};

// A text that names no entry gives entry 0 with -1 minutes, the same result as "Nothing". The
// names are compared as whole strings: "60min" has the length of "1hour" but finds nothing, and a
// blank or another letter case is enough to miss.
void tst_Interval::entryForText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("minutes");
    QTest::newRow("Nothing") << u"Nothing"_s << 0 << -1;
    QTest::newRow("1hour") << u"1hour"_s << 1 << 60;
    QTest::newRow("1min") << u"1min"_s << 2 << 1;
    QTest::newRow("2min") << u"2min"_s << 3 << 2;
    QTest::newRow("5min") << u"5min"_s << 4 << 5;
    QTest::newRow("10min") << u"10min"_s << 5 << 10;
    QTest::newRow("15min") << u"15min"_s << 6 << 15;
    QTest::newRow("30min") << u"30min"_s << 7 << 30;
    QTest::newRow("design text") << u"Combo1"_s << 0 << -1;
    QTest::newRow("case counts") << u"1Min"_s << 0 << -1;
    QTest::newRow("blanks count") << u" 5min"_s << 0 << -1;
    QTest::newRow("trailing blank") << u"5min "_s << 0 << -1;
    QTest::newRow("prefix of a name") << u"1"_s << 0 << -1;
    QTest::newRow("empty") << QString() << 0 << -1;
    QTest::newRow("60min is no entry") << u"60min"_s << 0 << -1;
}

// The index found goes straight into the table, so the lookup has to return a valid one even when
// nothing matches. Comparing it first keeps a wrong index out of the subscript, since a failed
// QCOMPARE leaves the function.
void tst_Interval::entryForText()
{
    QFETCH(QString, text);
    QFETCH(int, entry);
    QFETCH(int, minutes);
    const int found = schedule::IntervalEntryForText(text);
    QCOMPARE(found, entry);
    QCOMPARE(schedule::IntervalEntries[size_t(found)].minutes, int16_t(minutes));
}

// The hour is a separate argument and is not taken from the string here, so each row has to keep
// the two in step by hand: "PM 05:45:00" goes with 17, "AM 12:00:00" with 0 and "PM 12:00:00" with
// 12.
void tst_Interval::intervalDue_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("time"); // the tick's string
    QTest::addColumn<int>("hour24");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("due");
    const bool window = false, allDay = true;

    // The due minute.
    QTest::newRow("no interval") << -1 << u"AM 07:00:00"_s << 7 << allDay << 6 << 18 << false;
    // Seconds 00 and 01 both count, so a tick that comes a second late still finds the minute due.
    // Second 02 is too late.
    QTest::newRow("second 00") << 60 << u"AM 07:00:00"_s << 7 << window << 6 << 18 << true;
    QTest::newRow("second 01") << 60 << u"AM 07:00:01"_s << 7 << window << 6 << 18 << true;
    QTest::newRow("second 02") << 60 << u"AM 07:00:02"_s << 7 << window << 6 << 18 << false;
    // Both digits of the seconds matter: a test of the last digit alone would take 10 for 00.
    QTest::newRow("second 10") << 60 << u"AM 07:00:10"_s << 7 << window << 6 << 18 << false;
    // The minute has to be a multiple of the interval. 7 is one of 1 but leaves a remainder with 2
    // and 5; 30 is one of 2, 5, 10, 15 and 30 but not of 60; 45 leaves 15 with 30.
    QTest::newRow("hh:07 with 1min") << 1 << u"AM 07:07:00"_s << 7 << window << 6 << 18 << true;
    QTest::newRow("hh:07 with 2min") << 2 << u"AM 07:07:00"_s << 7 << window << 6 << 18 << false;
    QTest::newRow("hh:07 with 5min") << 5 << u"AM 07:07:00"_s << 7 << window << 6 << 18 << false;
    QTest::newRow("hh:30 with 2min") << 2 << u"AM 07:30:00"_s << 7 << window << 6 << 18 << true;
    QTest::newRow("hh:30 with 5min") << 5 << u"AM 07:30:00"_s << 7 << window << 6 << 18 << true;
    QTest::newRow("hh:30 with 10min") << 10 << u"AM 07:30:00"_s << 7 << window << 6 << 18 << true;
    QTest::newRow("hh:30 with 15min") << 15 << u"AM 07:30:00"_s << 7 << window << 6 << 18 << true;
    QTest::newRow("hh:30 with 30min") << 30 << u"AM 07:30:00"_s << 7 << window << 6 << 18 << true;
    QTest::newRow("hh:30 hourly") << 60 << u"AM 07:30:00"_s << 7 << window << 6 << 18 << false;
    QTest::newRow("hh:45 with 30min") << 30 << u"AM 07:45:00"_s << 7 << window << 6 << 18 << false;

    // Row 1: all day.
    QTest::newRow("all day, 3 am") << 60 << u"AM 03:00:00"_s << 3 << allDay << 6 << 18 << true;
    // 23:59:01 is the last due second of the day, and hour 23 lies outside 6-18, so the row also
    // shows that the hours are ignored all day.
    QTest::newRow("all day, hh:59") << 1 << u"PM 11:59:01"_s << 23 << allDay << 6 << 18 << true;
    // Row 2: inside one day.
    QTest::newRow("start hour") << 60 << u"AM 06:00:00"_s << 6 << window << 6 << 18 << true;
    QTest::newRow("before start") << 1 << u"AM 05:59:00"_s << 5 << window << 6 << 18 << false;
    // The end hour itself is not part of the full hours: 17:45 belongs to a 6-18 window because
    // hour 17 is below 18.
    QTest::newRow("last hour") << 15 << u"PM 05:45:00"_s << 17 << window << 6 << 18 << true;
    // Row 3: across midnight.
    QTest::newRow("22-5 at 22") << 60 << u"PM 10:00:00"_s << 22 << window << 22 << 5 << true;
    // With the start above the end, the window holds the hours from 22 up and those below 5. A
    // plain "start <= hour < end" would hold for no hour at all here.
    QTest::newRow("22-5 at 0") << 60 << u"AM 12:00:00"_s << 0 << window << 22 << 5 << true;
    QTest::newRow("22-5 at 4:30") << 30 << u"AM 04:30:00"_s << 4 << window << 22 << 5 << true;
    QTest::newRow("22-5 at 5:30") << 30 << u"AM 05:30:00"_s << 5 << window << 22 << 5 << false;
    QTest::newRow("22-5 at 21") << 60 << u"PM 09:00:00"_s << 21 << window << 22 << 5 << false;
    QTest::newRow("22-5 at noon") << 60 << u"PM 12:00:00"_s << 12 << window << 22 << 5 << false;
    // Row 4: the top of the end hour.
    QTest::newRow("end hour :00") << 60 << u"PM 06:00:00"_s << 18 << window << 6 << 18 << true;
    // In the end hour only minute 00 counts, in either of its two seconds, so a 6-18 window still
    // announces 18:00 but not 18:30.
    QTest::newRow("end hour :00:01") << 60 << u"PM 06:00:01"_s << 18 << window << 6 << 18 << true;
    QTest::newRow("end hour :30") << 30 << u"PM 06:30:00"_s << 18 << window << 6 << 18 << false;
    QTest::newRow("22-5 at 5:00") << 60 << u"AM 05:00:00"_s << 5 << window << 22 << 5 << true;
    // Equal hours leave no full hour in between, so just the top of that hour remains: 7:00 is
    // due, 7:01 and 8:00 are not.
    QTest::newRow("equal, at 7") << 60 << u"AM 07:00:00"_s << 7 << window << 7 << 7 << true;
    QTest::newRow("equal, 7:01") << 1 << u"AM 07:01:00"_s << 7 << window << 7 << 7 << false;
    QTest::newRow("equal, at 8") << 60 << u"AM 08:00:00"_s << 8 << window << 7 << 7 << false;
    // An end of 0 closes the window at midnight: all of hour 23 is due, then 0:00, and 0:01 no
    // longer.
    QTest::newRow("23-0 at 23:59") << 1 << u"PM 11:59:00"_s << 23 << window << 23 << 0 << true;
    QTest::newRow("23-0 at 0:00") << 1 << u"AM 12:00:00"_s << 0 << window << 23 << 0 << true;
    QTest::newRow("23-0 at 0:01") << 1 << u"AM 12:01:00"_s << 0 << window << 23 << 0 << false;
    // Row 5: otherwise.
    QTest::newRow("after the end") << 60 << u"PM 07:00:00"_s << 19 << window << 6 << 18 << false;
}

void tst_Interval::intervalDue()
{
    QFETCH(int, interval);
    QFETCH(QString, time);
    QFETCH(int, hour24);
    QFETCH(bool, allDay);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, due);
    // The function under test learns the mode from the label's caption. Passing the schedule's own
    // constants keeps the rows independent of how the captions are spelt.
    const QStringView caption = allDay ? schedule::AllDayCaption : schedule::WindowCaption;
    QCOMPARE(schedule::IntervalDue(
                 int16_t(interval), time, int16_t(hour24), caption, int16_t(start), int16_t(end)),
        due);
}

// Each row spoils either the string or the interval and leaves the other usable, so a false result
// can be put down to one of them.
void tst_Interval::malformedTimeStringNeverDue_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("interval");
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("short") << u"AM 07:00"_s << 1;
    QTest::newRow("letters for minutes") << u"AM 07:ab:00"_s << 1;
    // The first eleven characters alone would be a due time, so the row fails if the length is not
    // checked exactly.
    QTest::newRow("one character too many") << u"AM 07:00:000"_s << 1;
    // Zero must be turned away before it is used as a divisor, since an integer remainder by zero
    // is undefined.
    QTest::newRow("interval 0") << u"AM 07:00:00"_s << 0;
    // Minute 0 leaves no remainder with -7 either, so a test of the remainder alone would call
    // this due.
    QTest::newRow("interval -7") << u"AM 07:00:00"_s << -7;
}

void tst_Interval::malformedTimeStringNeverDue()
{
    QFETCH(QString, time);
    QFETCH(int, interval);
    // All day and minute 00 in the usable strings rule out the window and the minute as reasons
    // for the refusal.
    QVERIFY(!schedule::IntervalDue(int16_t(interval), time, 7, schedule::AllDayCaption, 6, 18));
}

// The three lists of a row run in parallel and need the same length, because the test uses the
// position of a tick to read its due flag.
void tst_Interval::dueMinuteOnce_data()
{
    // The ticks in turn, each with whether IntervalDue held, and which of them announce.
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<QList<bool>>("due");
    QTest::addColumn<QList<bool>>("announce");
    QTest::newRow("00 then 01: once, at 00")
        << QStringList{ u"AM 06:59:59"_s, u"AM 07:00:00"_s, u"AM 07:00:01"_s, u"AM 07:00:02"_s }
        << QList<bool>{ false, true, true, false } << QList<bool>{ false, true, false, false };
    QTest::newRow("00 missed: at 01")
        << QStringList{ u"AM 06:59:59"_s, u"AM 07:00:01"_s, u"AM 07:00:02"_s }
        << QList<bool>{ false, true, false } << QList<bool>{ false, true, false };
    QTest::newRow("announcement ran past 01: 00 only")
        << QStringList{ u"AM 07:00:00"_s, u"AM 07:00:03"_s } << QList<bool>{ true, false }
        << QList<bool>{ true, false };
    QTest::newRow("the next due minute again at 00")
        << QStringList{ u"AM 07:00:00"_s, u"AM 07:00:01"_s, u"AM 07:01:00"_s, u"AM 07:01:01"_s }
        << QList<bool>{ true, true, true, true } << QList<bool>{ true, false, true, false };
    // The second 01 is dropped only after the 00 of its own minute. Here 07:05 was not announced
    // yet, so its 01 counts.
    QTest::newRow("01 of another minute after 00")
        << QStringList{ u"AM 07:00:00"_s, u"AM 07:05:01"_s } << QList<bool>{ true, true }
        << QList<bool>{ true, true };
    QTest::newRow("same minute, other half of the day") << QStringList{ u"AM 07:00:00"_s,
        u"PM 07:00:01"_s } << QList<bool>{ true, true } << QList<bool>{ true, true };
    // The clock set back an hour (autumn): the hour comes again and is announced again.
    QTest::newRow("an hour that comes twice") << QStringList{ u"AM 02:00:00"_s, u"AM 02:00:01"_s,
        u"AM 02:59:59"_s, u"AM 02:00:00"_s, u"AM 02:00:01"_s }
                                              << QList<bool>{ true, true, false, true, true }
                                              << QList<bool>{ true, false, false, true, false };
    // A filter that simply remembered the last announced minute would drop the second tick. The
    // row expects it to be announced, as no 00 came before it.
    QTest::newRow("01 seen twice without 00 between")
        << QStringList{ u"AM 07:00:01"_s, u"AM 07:00:01"_s } << QList<bool>{ true, true }
        << QList<bool>{ true, true };
}

void tst_Interval::dueMinuteOnce()
{
    QFETCH(QStringList, ticks);
    QFETCH(QList<bool>, due);
    QFETCH(QList<bool>, announce);
    // One object serves all ticks of a row, since its answer depends on the ticks before. Ticks
    // that are not due are passed in as well, in their order.
    schedule::DueMinute once;
    QList<bool> announced;
    for (qsizetype i = 0; i < ticks.size(); ++i)
        announced.append(once.announce(ticks[i], due[i]));
    QCOMPARE(announced, announce);
}

// The hour column is what is read after any replacement. A null replacement and an empty one mean
// different things: null leaves the text alone.
void tst_Interval::hourText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replacement"); // null: the text stays
    QTest::addColumn<int>("hour");
    QTest::newRow("design start") << u"6"_s << QString() << 6;
    QTest::newRow("design end") << u"18"_s << QString() << 18;
    QTest::newRow("empty") << u""_s << QString() << 0;
    QTest::newRow("letters stay, hour 0") << u"abc"_s << QString() << 0;
    QTest::newRow("below 0") << u"-5"_s << u"0"_s << 0;
    QTest::newRow("above 23") << u"30"_s << u"23"_s << 23;
    // The limits apply to the value before rounding: 23.2 would round to a valid 23, yet the text
    // is replaced.
    QTest::newRow("just above 23") << u"23.2"_s << u"23"_s << 23;
    QTest::newRow("just below 0") << u"-0.2"_s << u"0"_s << 0;
    // A half goes to the even neighbour, so 6.5 gives 6 but 7.5 gives 8. Rounding halves up would
    // fail this row and those for 0.5 and 22.5.
    QTest::newRow("6.5 halves to even") << u"6.5"_s << QString() << 6;
    QTest::newRow("7.5 halves to even") << u"7.5"_s << QString() << 8;
    QTest::newRow("0.5 halves to even") << u"0.5"_s << QString() << 0;
    QTest::newRow("22.5 halves to even") << u"22.5"_s << QString() << 22;
    QTest::newRow("6.51 rounds up") << u"6.51"_s << QString() << 7;
    QTest::newRow("6.49 rounds down") << u"6.49"_s << QString() << 6;
    QTest::newRow("leading fraction") << u".9"_s << QString() << 1;
    QTest::newRow("exponent") << u"1e1"_s << QString() << 10;
    QTest::newRow("exponent above 23") << u"3e1"_s << u"23"_s << 23;
    // An exponent without digits is left out and the number before it still counts.
    QTest::newRow("exponent without digits") << u"2e"_s << QString() << 2;
    QTest::newRow("leading blank") << u" 12"_s << QString() << 12;
    QTest::newRow("leading tab") << u"\t9"_s << QString() << 9;
    QTest::newRow("number then letters") << u"12h"_s << QString() << 12;
    QTest::newRow("plus sign") << u"+8"_s << QString() << 8;
    QTest::newRow("sign alone") << u"-"_s << QString() << 0;
    QTest::newRow("dot alone") << u"."_s << QString() << 0;
    QTest::newRow("blank inside the sign") << u"- 5"_s << QString() << 0;
    // 400 nines exceed the range of a double, so the overflow has to end at the upper limit and
    // not as a failed reading with hour 0.
    QTest::newRow("very long number") << QString(400, u'9') << u"23"_s << 23;
    QTest::newRow("very long negative") << u"-"_s + QString(400, u'9') << u"0"_s << 0;
    QTest::newRow("huge exponent") << u"1e99999"_s << u"23"_s << 23;
    // Length alone must not count as a large value: 300 zeros before a 7 are still 7.
    QTest::newRow("long zeros then 7") << QString(300, u'0') + u"7"_s << QString() << 7;
    // C's strtod would read this as infinity, and the next row's text as 16. Here reading stops at
    // the first letter, which leaves 0 in both.
    QTest::newRow("inf is letters") << u"inf"_s << QString() << 0;
    QTest::newRow("hex is letters") << u"0x10"_s << QString() << 0;
    QTest::newRow("full-width digit") << u"\uFF17"_s << QString() << 0;
}

void tst_Interval::hourText()
{
    QFETCH(QString, text);
    QFETCH(QString, replacement);
    QFETCH(int, hour);
    const QString clamped = schedule::ClampedHourText(text);
    QCOMPARE(clamped, replacement);
    // QString calls a null and an empty string equal, so the comparison above could not tell "keep
    // the text" from "replace it with nothing".
    QCOMPARE(clamped.isNull(), replacement.isNull());
    // The hour is read from the text the list ends with.
    QCOMPARE(schedule::HourFromText(clamped.isNull() ? text : clamped), int16_t(hour));
}

QTEST_APPLESS_MAIN(tst_Interval)
#include "tst_interval.moc"
