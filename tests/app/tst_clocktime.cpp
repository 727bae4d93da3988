// The time string, the date caption and the tick's phase, as pure functions.
#include "clock/Clock.h"
#include "clock/ClockTime.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test runs each test that has a _data partner once per row of that table, and QFETCH reads the
// row's columns by name. Only the waiting test uses real time; the others pass fixed input to
// functions and compare what comes back.
class tst_ClockTime : public QObject
{
    Q_OBJECT
private slots:
    // The captions are expected with English names, so the default locale is fixed before the
    // first test, whatever the machine's own is.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void formatClockTime_data();
    void formatClockTime();
    void everyHourOfTheDay();
    void notATimeOfDay_data();
    void notATimeOfDay();
    void dateCaption_data();
    void dateCaption();
    void tickDelayLandsJustAfterEachSecond_data();
    void tickDelayLandsJustAfterEachSecond();
    void systemClockWaitsForTheMomentAndNoLonger_data();
    void systemClockWaitsForTheMomentAndNoLonger();
};

// The text shows 12 at midnight and noon, but hour12 is the hour modulo 12 and so 0 there:
// 12:30:00 gives "PM 12:30:00", hour24 12 and hour12 0, while 13:05:07 gives hour12 1.
void tst_ClockTime::formatClockTime_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("hour24");
    QTest::addColumn<int>("hour12");
    QTest::newRow("midnight") << u"0:00:00"_s << u"AM 12:00:00"_s << 0 << 0;
    QTest::newRow("just after midnight") << u"0:05:07"_s << u"AM 12:05:07"_s << 0 << 0;
    QTest::newRow("midnight, two-digit hour") << u"00:05:07"_s << u"AM 12:05:07"_s << 0 << 0;
    QTest::newRow("one-digit hour") << u"9:05:07"_s << u"AM 09:05:07"_s << 9 << 9;
    QTest::newRow("leading zero") << u"07:30:00"_s << u"AM 07:30:00"_s << 7 << 7;
    QTest::newRow("no leading zero") << u"7:30:00"_s << u"AM 07:30:00"_s << 7 << 7;
    QTest::newRow("last second of the morning") << u"11:59:59"_s << u"AM 11:59:59"_s << 11 << 11;
    QTest::newRow("noon") << u"12:00:00"_s << u"PM 12:00:00"_s << 12 << 0;
    QTest::newRow("half past noon") << u"12:30:00"_s << u"PM 12:30:00"_s << 12 << 0;
    QTest::newRow("one in the afternoon") << u"13:05:07"_s << u"PM 01:05:07"_s << 13 << 1;
    QTest::newRow("nine in the evening") << u"21:00:00"_s << u"PM 09:00:00"_s << 21 << 9;
    QTest::newRow("ten in the evening") << u"22:00:00"_s << u"PM 10:00:00"_s << 22 << 10;
    QTest::newRow("last second of the day") << u"23:59:59"_s << u"PM 11:59:59"_s << 23 << 11;
}

void tst_ClockTime::formatClockTime()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(int, hour24);
    QFETCH(int, hour12);
    const app::ClockTime t = app::FormatClockTime(input);
    QVERIFY(t.valid);
    QCOMPARE(t.text, expected);
    QCOMPARE(t.hour24, hour24);
    QCOMPARE(t.hour12, hour12);
}

// Works the expected text out by rule instead of from a table, so that no hour is left out.
void tst_ClockTime::everyHourOfTheDay()
{
    for (int h = 0; h < 24; ++h) {
        // Hours 0 and 12 read 12 on the dial, the others their remainder: 0 gives "AM 12:34:56",
        // 13 gives "PM 01:34:56".
        const int dial = h % 12 == 0 ? 12 : h % 12;
        const QString expected
            = (h < 12 ? u"AM "_s : u"PM "_s) + u"%1:34:56"_s.arg(dial, 2, 10, QLatin1Char('0'));
        // Each hour is given plain and padded to two digits, and both must give the same result.
        // From 10 on the two inputs are the same string.
        for (const QString &input :
            { u"%1:34:56"_s.arg(h), u"%1:34:56"_s.arg(h, 2, 10, QLatin1Char('0')) }) {
            const app::ClockTime t = app::FormatClockTime(input);
            QCOMPARE(t.text, expected);
            // The length is fixed: two letters, a space and eight characters of time, the hour
            // always padded.
            QCOMPARE(t.text.size(), 11);
            QCOMPARE(t.hour24, h);
            QCOMPARE(t.hour12, h % 12);
        }
    }
}

// Each row breaks one rule of the form h:mm:ss or hh:mm:ss, or one range, so a failure points to
// the check that let it through.
void tst_ClockTime::notATimeOfDay_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("empty") << QString();
    // As long as "07:30:00" and with a proper ":00" at its end, so only a look at the other
    // characters refuses it.
    QTest::newRow("design text") << u"Text1:00"_s;
    QTest::newRow("one-digit minute") << u"7:3:00"_s;
    QTest::newRow("hour above 23") << u"25:00:00"_s;
    QTest::newRow("hour 24") << u"24:00:00"_s;
    QTest::newRow("minute 60") << u"7:60:00"_s;
    QTest::newRow("second 60") << u"7:30:60"_s;
    QTest::newRow("letters") << u"ab:cd:00"_s;
    // As long as "7:30:00", so length alone does not refuse it.
    QTest::newRow("no colons") << u"0730000"_s;
    QTest::newRow("three-digit hour") << u"007:30:00"_s;
    QTest::newRow("very long") << QString(100000, u'9');
    QTest::newRow("short") << u":00"_s;
    // Unicode counts these as decimal digits, so a test such as QChar::isDigit would accept them;
    // only 0 to 9 may pass.
    QTest::newRow("non-ASCII digits") << u"٧:٣٠:٠٠"_s;
}

void tst_ClockTime::notATimeOfDay()
{
    QFETCH(QString, input);
    const app::ClockTime t = app::FormatClockTime(input);
    QVERIFY(!t.valid);
    // A refused input leaves no partly built text behind either.
    QVERIFY(t.text.isEmpty());
}

void tst_ClockTime::dateCaption_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Sunday") << QDate(2024, 3, 3) << u"March 03(Sun)"_s;
    QTest::newRow("Monday") << QDate(2024, 3, 4) << u"March 04(Mon)"_s;
    QTest::newRow("Tuesday") << QDate(2024, 3, 5) << u"March 05(Tue)"_s;
    QTest::newRow("Wednesday") << QDate(2024, 3, 6) << u"March 06(Wed)"_s;
    // The one day whose short form is not the usual English one, so it cannot come straight from
    // the locale's "Thu".
    QTest::newRow("Thursday is Thr") << QDate(2023, 1, 5) << u"January 05(Thr)"_s;
    QTest::newRow("Friday") << QDate(2024, 3, 8) << u"March 08(Fri)"_s;
    QTest::newRow("Saturday") << QDate(2024, 3, 9) << u"March 09(Sat)"_s;
    QTest::newRow("two-digit day, long month") << QDate(2024, 9, 30) << u"September 30(Mon)"_s;
}

void tst_ClockTime::dateCaption()
{
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    QCOMPARE(app::DateCaption(date), expected);
}

// Both ends of the second are here: 0 must wait a full 1000 ms and 999 only 1 ms.
void tst_ClockTime::tickDelayLandsJustAfterEachSecond_data()
{
    QTest::addColumn<int>("msec");
    for (int ms : { 0, 1, 2, 3, 4, 50, 97, 99, 100, 503, 996, 997, 999 })
        QTest::addRow("%d ms", ms) << ms;
}

void tst_ClockTime::tickDelayLandsJustAfterEachSecond()
{
    QFETCH(int, msec);
    const int delay = app::NextTickDelay(msec);
    // Zero is ruled out: a timer started with it would fire again within the same second. At 503
    // ms into the second the delay is 497.
    QVERIFY(delay >= 1 && delay <= 1000);
    QCOMPARE(msec + delay, 1000); // at the next second, past it by what the reading cut off
}

void tst_ClockTime::systemClockWaitsForTheMomentAndNoLonger_data()
{
    QTest::addColumn<int>("inMs"); // the moment waited for, from now
    QTest::newRow("a moment past") << -1000;
    QTest::newRow("now") << 0;
    QTest::newRow("in 3 ms") << 3;
    // Shows that the wait is capped: without a limit this row would hang for an hour.
    QTest::newRow("in an hour (a clock set back)") << 3600 * 1000;
}

void tst_ClockTime::systemClockWaitsForTheMomentAndNoLonger()
{
    QFETCH(int, inMs);
    SystemClock clock;
    // The moment is reckoned from the same clock that does the waiting, so the two readings can be
    // compared directly.
    const QDateTime moment = clock.now().addMSecs(inMs);
    clock.waitUntil(moment);
    const QDateTime after = clock.now();
    // The row is sorted by the limit itself, so the table need not know its value. Up to the limit
    // the wait must not end early; a moment already past meets this at once.
    if (inMs <= Clock::MaxWaitMs)
        QVERIFY2(after >= moment, qPrintable(u"returned %1 ms early"_s.arg(after.msecsTo(moment))));
    else
        QVERIFY(after < moment); // waited MaxWaitMs at most, not till then
}

QTEST_MAIN(tst_ClockTime)
#include "tst_clocktime.moc"
