// The alarm time's hh:mm form and the alarm test.
#include "schedule/AlarmTime.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks two functions that work on their arguments alone, without a window or a clock.
// FormatAlarmTime turns typed text into hh:mm, or into an empty string if it is no time of day.
// AlarmDue takes the on switch, the tick's 12-hour string, the hour from 0 to 23 and the alarm
// text, and says whether the alarm starts at that second. The last test runs texts that are no
// time through every minute of a day.
class tst_AlarmTime : public QObject
{
    Q_OBJECT
private slots:
    void formatAlarmTime_data();
    void formatAlarmTime();
    void alarmDue_data();
    void alarmDue();
    void notATimeNeverDue_data();
    void notATimeNeverDue();
};

void tst_AlarmTime::formatAlarmTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one-digit hour") << u"7:30"_s << u"07:30"_s;
    QTest::newRow("two-digit hour") << u"07:30"_s << u"07:30"_s;
    QTest::newRow("afternoon") << u"19:30"_s << u"19:30"_s;
    // Midnight is a proper result and must stay distinct from the empty string that means no time.
    QTest::newRow("midnight") << u"0:00"_s << u"00:00"_s;
    QTest::newRow("last minute") << u"23:59"_s << u"23:59"_s;
    // Seconds may be typed and are dropped, but they still have to be valid: 7:30:45 gives 07:30,
    // while 07:30:60 further down gives nothing.
    QTest::newRow("seconds dropped") << u"7:30:45"_s << u"07:30"_s;
    QTest::newRow("blanks around") << u" 7:30 "_s << u"07:30"_s;
    QTest::newRow("design text") << u"Text1"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one-digit minute") << u"7:3"_s << QString();
    QTest::newRow("07:3") << u"07:3"_s << QString();
    QTest::newRow("hour 24") << u"24:00"_s << QString();
    QTest::newRow("99:99") << u"99:99"_s << QString();
    QTest::newRow("minute 60") << u"7:60"_s << QString();
    QTest::newRow("letters") << u"ab:cd"_s << QString();
    QTest::newRow("no colon") << u"0730"_s << QString();
    QTest::newRow("dot for colon") << u"07.30"_s << QString();
    QTest::newRow("three-digit hour") << u"007:30"_s << QString();
    QTest::newRow("bad seconds") << u"07:30:6x"_s << QString();
    QTest::newRow("second 60") << u"07:30:60"_s << QString();
    QTest::newRow("trailing text") << u"07:30pm"_s << QString();
    QTest::newRow("long text") << QString(10000, u'7') << QString();
    // A good beginning is not enough; the whole text has to be a time.
    QTest::newRow("long text after a time") << u"07:30"_s + QString(10000, u'x') << QString();
}

void tst_AlarmTime::formatAlarmTime()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // QString compares null and empty as equal, so either passes where no time is expected.
    QCOMPARE(schedule::FormatAlarmTime(text), expected);
}

void tst_AlarmTime::alarmDue_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("time"); // the tick's string
    QTest::addColumn<int>("hour24");
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<bool>("due");
    QTest::newRow("first second") << true << u"AM 07:30:00"_s << 7 << u"07:30"_s << true;
    QTest::newRow("ninth second") << true << u"AM 07:30:09"_s << 7 << u"07:30"_s << true;
    // The alarm is due in seconds 00 to 09; from 10 on it is not, which is what makes a late Stop
    // final.
    QTest::newRow("tenth second") << true << u"AM 07:30:10"_s << 7 << u"07:30"_s << false;
    QTest::newRow("second 59") << true << u"AM 07:30:59"_s << 7 << u"07:30"_s << false;
    QTest::newRow("alarm off") << false << u"AM 07:30:00"_s << 7 << u"07:30"_s << false;
    QTest::newRow("next minute") << true << u"AM 07:31:00"_s << 7 << u"07:30"_s << false;
    QTest::newRow("other hour") << true << u"AM 08:30:00"_s << 8 << u"07:30"_s << false;
    QTest::newRow("19:30 at 19:30") << true << u"PM 07:30:00"_s << 19 << u"19:30"_s << true;
    // The digits in the tick's string are the same at 7:30 and 19:30, so the hour from 0 to 23 has
    // to settle it: 7 is not 19.
    QTest::newRow("19:30 not at 7:30") << true << u"AM 07:30:00"_s << 7 << u"19:30"_s << false;
    QTest::newRow("07:30 not at 19:30") << true << u"PM 07:30:00"_s << 19 << u"07:30"_s << false;
    // The 12-hour string says 12 at midnight, while the hour argument is 0 and matches the alarm's
    // 00.
    QTest::newRow("midnight") << true << u"AM 12:00:05"_s << 0 << u"00:00"_s << true;
    QTest::newRow("noon") << true << u"PM 12:00:05"_s << 12 << u"12:00"_s << true;
    QTest::newRow("12:00 not at midnight") << true << u"AM 12:00:00"_s << 0 << u"12:00"_s << false;
    // AlarmDue accepts text after hh:mm here, whereas FormatAlarmTime turns down 07:30pm.
    QTest::newRow("extra characters after hh:mm")
        << true << u"AM 07:30:00"_s << 7 << u"07:30 wake"_s << true;
    // A one-digit hour names the time FormatAlarmTime gives it, as the label shows it.
    QTest::newRow("one-digit hour") << true << u"AM 07:30:00"_s << 7 << u"7:30"_s << true;
    QTest::newRow("one-digit hour, other minute")
        << true << u"AM 07:03:00"_s << 7 << u"7:30"_s << false;
}

void tst_AlarmTime::alarmDue()
{
    QFETCH(bool, on);
    QFETCH(QString, time);
    QFETCH(int, hour24);
    QFETCH(QString, alarm);
    QFETCH(bool, due);
    QCOMPARE(schedule::AlarmDue(on, time, int16_t(hour24), alarm), due);
}

void tst_AlarmTime::notATimeNeverDue_data()
{
    QTest::addColumn<QString>("alarm");
    QTest::newRow("design text") << u"Text1"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("7:3") << u"7:3"_s;
    QTest::newRow("07:3") << u"07:3"_s;
    QTest::newRow("24:00") << u"24:00"_s;
    QTest::newRow("99:99") << u"99:99"_s;
    QTest::newRow("ab:cd") << u"ab:cd"_s;
    // This row and the next two are shorter than hh:mm, so reading five characters without
    // checking the length would run past their end.
    QTest::newRow("one character") << u"0"_s;
    QTest::newRow("two digits") << u"07"_s;
    QTest::newRow("hour and colon") << u"07:"_s;
    QTest::newRow("long text") << QString(10000, u'x');
    QTest::newRow("long nines") << QString(10000, u'9');
}

void tst_AlarmTime::notATimeNeverDue()
{
    QFETCH(QString, alarm);
    // Every minute of the day, in the first ten seconds.
    for (int h = 0; h < 24; ++h) {
        for (int m = 0; m < 60; ++m) {
            // Builds the tick's 12-hour string: hour 0 gives AM 12, hour 12 gives PM 12 and hour
            // 13 gives PM 01. For h = 13 and m = 5 it is PM 01:05:05. Second 05 lies inside the
            // ten seconds in which an alarm can start.
            const QString time = (h < 12 ? u"AM "_s : u"PM "_s)
                + QStringLiteral("%1:%2:05")
                      .arg(h % 12 == 0 ? 12 : h % 12, 2, 10, QLatin1Char('0'))
                      .arg(m, 2, 10, QLatin1Char('0'));
            // The alarm is passed as switched on, so only its text can keep it from being due.
            // QFAIL ends the row at the first wrong minute and names it.
            if (schedule::AlarmDue(true, time, int16_t(h), alarm))
                QFAIL(qPrintable(u"goes off at "_s + time));
        }
    }
}

// Plain functions on strings need no application object, so none is created.
QTEST_APPLESS_MAIN(tst_AlarmTime)
#include "tst_alarmtime.moc"
