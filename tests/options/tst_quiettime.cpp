// Quiet now and quiet days against the injected clock: how long each lasts, that it ends by
// itself, what it says, and a stored end too far ahead counting as over.
#include "FakeClock.h"
#include "options/QuietTime.h"

#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;
using options::QuietTime;

// Drives QuietTime with a clock that moves only when a test moves it. A test asks for quiet, sets
// the clock to just before and just at the end, and asks again; no event loop turns in between, so
// the end has to show without a timer firing. Quiet comes from two sources, an end time and a set
// of week days, and skipsInterval answers for both. The later tests hand in a stored end or turn
// the clock back, where an end too far ahead must not count.
class tst_QuietTime : public QObject
{
    Q_OBJECT
private slots:
    void oneHourEndsOnTime();
    void untilTomorrowEndsAtMidnight();
    void speakAgainEndsAtOnce();
    void untilTomorrowWhereMidnightIsSkipped();
    void quietDays_data();
    void quietDays();
    void description_data();
    void description();
    void storedEndTooFarAheadCountsAsOver_data();
    void storedEndTooFarAheadCountsAsOver();
    void clockSetBackDoesNotMuteForDays();
};

void tst_QuietTime::oneHourEndsOnTime()
{
    // The odd 30 seconds show that the hour is counted from the very second of the request and not
    // from the full minute.
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 15, 30)));
    QuietTime quiet(clock);
    QSignalSpy changed(&quiet, &QuietTime::changed);
    QVERIFY(!quiet.skipsInterval());
    quiet.quietForOneHour();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(quiet.until(), QDateTime(QDate(2024, 3, 5), QTime(11, 15, 30)));
    QVERIFY(quiet.skipsInterval());
    // The end itself is no longer quiet: 11:15:29 still skips, and 11:15:30 does not.
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(11, 15, 29)));
    QVERIFY(quiet.skipsInterval());
    clock.advance(1);
    QVERIFY(!quiet.skipsInterval()); // over by itself, nobody told it
    // Once the time is over, until gives an invalid QDateTime and not the past end.
    QVERIFY(!quiet.until().isValid());
    QCOMPARE(quiet.description(), QString());
}

void tst_QuietTime::untilTomorrowEndsAtMidnight()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 0)));
    QuietTime quiet(clock);
    quiet.quietUntilTomorrow();
    QCOMPARE(quiet.until(), QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    // 23:59:00 plus 59 seconds is the last second of the day and still quiet; one more is
    // midnight, where the quiet ends after only a minute.
    clock.advance(59);
    QVERIFY(quiet.skipsInterval());
    clock.advance(1);
    QVERIFY(!quiet.skipsInterval());
    // Just after midnight it means the rest of the new day.
    quiet.quietUntilTomorrow();
    QCOMPARE(quiet.until(), QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
}

void tst_QuietTime::untilTomorrowWhereMidnightIsSkipped()
{
    // In Chile summer time began on 8 September 2024 at midnight: 00:00 became 01:00.
    const QByteArray old = qgetenv("TZ");
    qputenv("TZ", "America/Santiago");
    ::tzset();
    FakeClock clock(QDateTime(QDate(2024, 9, 7), QTime(20, 0)));
    QuietTime quiet(clock);
    quiet.quietUntilTomorrow();
    // The end is copied and the zone restored before anything is checked, because a failing check
    // returns at once and would leave the other zone in force.
    const QDateTime until = quiet.until();
    qputenv("TZ", old);
    ::tzset();
    QVERIFY(until.isValid());
    QCOMPARE(until.date(), QDate(2024, 9, 8));
    // Midnight does not exist on that day, so the quiet ends at its first real moment.
    QCOMPARE(until.time(), QTime(1, 0));
}

void tst_QuietTime::speakAgainEndsAtOnce()
{
    FakeClock clock;
    QuietTime quiet(clock);
    quiet.quietUntilTomorrow();
    // Made after the quiet began, so that it counts only the signals sent by speakAgain.
    QSignalSpy changed(&quiet, &QuietTime::changed);
    quiet.speakAgain();
    QVERIFY(!quiet.skipsInterval());
    QCOMPARE(changed.size(), 1);
    // The count stays at 1: changed is sent for a real change, not for each call.
    quiet.speakAgain(); // nothing to end
    QCOMPARE(changed.size(), 1);
}

void tst_QuietTime::quietDays_data()
{
    QTest::addColumn<options::DaySet>("days");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("skips");
    const options::DaySet weekend = options::dayBit(6) | options::dayBit(7);
    QTest::newRow("Saturday of a weekend") << weekend << QDate(2024, 3, 9) << true;
    QTest::newRow("Sunday of a weekend") << weekend << QDate(2024, 3, 10) << true;
    QTest::newRow("Monday after it") << weekend << QDate(2024, 3, 11) << false;
    QTest::newRow("Friday before it") << weekend << QDate(2024, 3, 8) << false;
    QTest::newRow("no quiet days") << options::DaySet(0) << QDate(2024, 3, 9) << false;
    QTest::newRow("only Wednesday") << options::dayBit(3) << QDate(2024, 3, 6) << true;
}

void tst_QuietTime::quietDays()
{
    QFETCH(options::DaySet, days);
    QFETCH(QDate, date);
    QFETCH(bool, skips);
    FakeClock clock(QDateTime(date, QTime(12, 0)));
    QuietTime quiet(clock);
    quiet.setQuietDays(days);
    QCOMPARE(quiet.skipsInterval(), skips);
    // The day ends at midnight.
    clock.set(QDateTime(date, QTime(23, 59, 59)));
    QCOMPARE(quiet.skipsInterval(), skips);
    clock.set(QDateTime(date.addDays(1), QTime(0, 0)));
    // The expected answer for the next day is worked out from the set. With the weekend set,
    // midnight after Saturday is still quiet because Sunday is in it, while midnight after Sunday
    // is not.
    QCOMPARE(quiet.skipsInterval(), bool(days & options::dayBit(date.addDays(1).dayOfWeek())));
}

void tst_QuietTime::description_data()
{
    QTest::addColumn<QString>("ask");
    QTest::addColumn<options::DaySet>("days");
    QTest::addColumn<QString>("expected");
    QTest::newRow("speaking") << u""_s << options::DaySet(0) << u""_s;
    QTest::newRow("an hour") << u"hour"_s << options::DaySet(0) << u"quiet until 11:15 AM"_s;
    QTest::newRow("until tomorrow")
        << u"tomorrow"_s << options::DaySet(0) << u"quiet until tomorrow 12:00 AM"_s;
    QTest::newRow("quiet day") << u""_s << options::dayBit(2) << u"quiet today (Tuesday)"_s;
    // A quiet day outlasts the hour, so the description names the day and not 11:15.
    QTest::newRow("an hour of a quiet day")
        << u"hour"_s << options::dayBit(2) << u"quiet today (Tuesday)"_s;
}

void tst_QuietTime::description()
{
    QFETCH(QString, ask);
    QFETCH(options::DaySet, days);
    QFETCH(QString, expected);
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 15))); // a Tuesday
    QuietTime quiet(clock);
    quiet.setQuietDays(days);
    if (ask == u"hour")
        quiet.quietForOneHour();
    else if (ask == u"tomorrow")
        quiet.quietUntilTomorrow();
    QCOMPARE(quiet.description(), expected);
}

void tst_QuietTime::storedEndTooFarAheadCountsAsOver_data()
{
    QTest::addColumn<QDateTime>("stored");
    QTest::addColumn<bool>("quiet");
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 0));
    QTest::newRow("in an hour") << now.addSecs(3600) << true;
    // The limit of 25 hours is itself allowed, and one second more is not. A day on which the
    // clocks go back an hour is 25 hours long, so quiet until tomorrow still fits when asked for
    // at its very start.
    QTest::newRow("in 25 hours") << now.addSecs(25 * 3600) << true;
    QTest::newRow("in 25 hours and a second") << now.addSecs(25 * 3600 + 1) << false;
    QTest::newRow("in a year") << now.addYears(1) << false;
    QTest::newRow("past") << now.addSecs(-1) << false;
    QTest::newRow("none") << QDateTime() << false;
}

void tst_QuietTime::storedEndTooFarAheadCountsAsOver()
{
    QFETCH(QDateTime, stored);
    QFETCH(bool, quiet);
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    QuietTime q(clock);
    q.restore(stored);
    QCOMPARE(q.isQuietNow(), quiet);
    // A stored end that is refused or already past is forgotten as well: storedUntil then gives an
    // invalid time.
    QCOMPARE(q.storedUntil(), quiet ? stored : QDateTime());
}

void tst_QuietTime::clockSetBackDoesNotMuteForDays()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    QuietTime quiet(clock);
    quiet.quietForOneHour();
    // The end, 5 March 11:00, is now 29 days and an hour ahead, far beyond the 25 hours, and so
    // counts as over.
    clock.set(QDateTime(QDate(2024, 2, 5), QTime(10, 0))); // the system clock goes back a month
    QVERIFY(!quiet.skipsInterval());
}

QTEST_GUILESS_MAIN(tst_QuietTime)
#include "tst_quiettime.moc"
