// The wall clock jumping under the running clock: set back or forward by hand, and the
// daylight-saving changes of a real time zone; interval announcements and the daily alarm.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define TAVI_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVI_UNDER_ASAN 1
#endif
#endif

#ifdef TAVI_UNDER_ASAN
// From the sanitizer runtime: empties the quarantine of freed blocks, which would otherwise
// hold some 250 MB for each simulated day.
extern "C" void __sanitizer_purge_allocator();
#endif

using namespace Qt::StringLiterals;

namespace {

const QDate Day(2024, 3, 5);

QDateTime utc(QDate date, QTime time)
{
    return QDateTime(date, time, QTimeZone::utc());
}

QTimeZone berlin()
{
    return QTimeZone("Europe/Berlin");
}

// A window with one voice, "V" of type Ja, whose clips take two seconds each on the test clock,
// so that every announcement outlasts second 01 and a due minute is heard once. The event loop
// is stepped by hand: the clock tick once a second (or right after an announcement that ran
// past it), then the alarm's repeat if its timer ran before that tick.
struct Clockwork
{
    explicit Clockwork(const QDateTime &start, bool showOffset = false)
        : clock(start)
        , w(clock, sound, boxes)
        , m_nextTick(start)
        , m_showOffset(showOffset)
    {
        w.EnableVoiceSlot(1, u"V"_s);
        w.mnuVoice_Click(1);
        sound.onPlay = [this](const QString &path) {
            if (path.endsWith(u"h.wav"))
                heard.append(stamp(clock.now(), u"HH:mm"_s));
            clock.advance(2);
        };
    }
    // Wall time as the clock shows it, with its offset from UTC in hours where a zone is in play.
    QString stamp(const QDateTime &t, const QString &format) const
    {
        QString s = t.toString(format);
        if (m_showOffset)
            s += u" +%1"_s.arg(t.offsetFromUtc() / 3600, 2, 10, QLatin1Char('0'));
        return s;
    }
    void step()
    {
        if (clock.now() < m_nextTick)
            clock.set(m_nextTick);
        const QDateTime now = clock.now();
        const bool repeating = ui(w).tmrAlarmInt->isActive();
        if (ui(w).Timer2->isActive())
            w.Timer2_Timer();
        if (!repeating && ui(w).tmrAlarmInt->isActive())
            wentOff.append(stamp(now, u"MM-dd HH:mm:ss"_s));
        if (repeating && ui(w).tmrAlarmInt->isActive())
            w.tmrAlarmInt_Timer();
        m_nextTick = now.addMSecs(1000 - now.time().msec());
#ifdef TAVI_UNDER_ASAN
        if (++m_steps % 3600 == 0)
            __sanitizer_purge_allocator();
#endif
    }
    // Steps while the next tick comes before end (an instant, whatever the wall clock shows).
    void runUntil(const QDateTime &end)
    {
        while (m_nextTick < end)
            step();
    }
    // The system clock set by seconds between two ticks: the timers run on, so the next tick
    // comes when it would have, and reads the new wall time.
    void jump(int seconds)
    {
        clock.advance(seconds);
        m_nextTick = m_nextTick.addSecs(seconds);
    }

    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w;
    QStringList heard; // "HH:mm" at which each announcement's hour clip began
    QStringList wentOff; // "MM-dd HH:mm:ss" of each alarm start while it was not ringing

private:
    QDateTime m_nextTick;
    bool m_showOffset;
#ifdef TAVI_UNDER_ASAN
    int m_steps = 0;
#endif
};

void everyQuarterAllDay(frmTAVI &w)
{
    ui(w).mnu15Min->trigger();
    w.lblTimeSchedule_Click();
}

} // namespace

class tst_ClockJumps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void intervalAcrossAJump_data();
    void intervalAcrossAJump();
    void intervalAcrossDaylightSaving_data();
    void intervalAcrossDaylightSaving();
    void alarmAfterAJump_data();
    void alarmAfterAJump();
    void soundReadiedForTheSecondAfterAChange_data();
    void soundReadiedForTheSecondAfterAChange();

private:
    std::unique_ptr<ScratchDir> m_dir;
};

void tst_ClockJumps::initTestCase()
{
    // The zone's changes in 2024, as the clock will see them.
    const QTimeZone zone = berlin();
    QVERIFY2(zone.isValid(), "the time zone database has no Europe/Berlin");
    const QDateTime spring = utc(QDate(2024, 3, 31), QTime(0, 59, 59)).toTimeZone(zone);
    QCOMPARE(spring.time(), QTime(1, 59, 59));
    QCOMPARE(spring.addSecs(1).time(), QTime(3, 0));
    const QDateTime autumn = utc(QDate(2024, 10, 27), QTime(0, 59, 59)).toTimeZone(zone);
    QCOMPARE(autumn.time(), QTime(2, 59, 59));
    QCOMPARE(autumn.addSecs(1).time(), QTime(2, 0));
}

void tst_ClockJumps::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
}

void tst_ClockJumps::cleanup()
{
    m_dir.reset();
}

void tst_ClockJumps::intervalAcrossAJump_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<bool>("hourly6to18"); // else every 15 minutes all day
    QTest::addColumn<QTime>("jumpAt"); // the tick that the jump comes just before
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QTime>("end"); // on the wall clock after the jump, not included
    QTest::addColumn<QStringList>("expected");
    const QTime ten(9, 59, 59);
    QTest::newRow("back an hour: that hour again")
        << ten << false << QTime(10, 40) << -3600 << QTime(10, 50)
        << QStringList{ u"10:00"_s, u"10:15"_s, u"10:30"_s, u"09:45"_s, u"10:00"_s, u"10:15"_s,
               u"10:30"_s, u"10:45"_s };
    QTest::newRow("back an hour, landing on a due second")
        << ten << false << QTime(10, 45) << -3600 << QTime(10, 50)
        << QStringList{ u"10:00"_s, u"10:15"_s, u"10:30"_s, u"09:45"_s, u"10:00"_s, u"10:15"_s,
               u"10:30"_s, u"10:45"_s };
    QTest::newRow("back 30 s into an announced minute")
        << ten << false << QTime(10, 15, 20) << -30 << QTime(10, 20)
        << QStringList{ u"10:00"_s, u"10:15"_s, u"10:15"_s };
    QTest::newRow("forward an hour: nothing made up")
        << ten << false << QTime(10, 20) << 3600 << QTime(11, 50)
        << QStringList{ u"10:00"_s, u"10:15"_s, u"11:30"_s, u"11:45"_s };
    QTest::newRow("forward an hour, landing on a due second")
        << ten << false << QTime(10, 15) << 3600 << QTime(11, 50)
        << QStringList{ u"10:00"_s, u"11:15"_s, u"11:30"_s, u"11:45"_s };
    QTest::newRow("window 6-18, back an hour after its end")
        << QTime(17, 59, 59) << true << QTime(18, 30) << -3600 << QTime(19, 30)
        << QStringList{ u"18:00"_s, u"18:00"_s };
    QTest::newRow("window 6-18, forward over its start")
        << QTime(4, 59, 59) << true << QTime(5, 30) << 3600 << QTime(8, 0)
        << QStringList{ u"07:00"_s };
}

void tst_ClockJumps::intervalAcrossAJump()
{
    QFETCH(QTime, start);
    QFETCH(bool, hourly6to18);
    QFETCH(QTime, jumpAt);
    QFETCH(int, seconds);
    QFETCH(QTime, end);
    QFETCH(QStringList, expected);
    Clockwork c(utc(Day, start));
    if (hourly6to18)
        ui(c.w).mnu0Min->trigger();
    else
        everyQuarterAllDay(c.w);
    c.runUntil(utc(Day, jumpAt));
    c.jump(seconds);
    c.runUntil(utc(Day, end));
    QCOMPARE(c.heard, expected);
}

void tst_ClockJumps::intervalAcrossDaylightSaving_data()
{
    // Instants in UTC; the clock shows them in Berlin's wall time.
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("spring: 02:00 to 02:59 never come, 03:00 is on time")
        << utc(QDate(2024, 3, 31), QTime(0, 29, 59)) // 01:29:59 +01
        << utc(QDate(2024, 3, 31), QTime(1, 35)) // 03:35 +02
        << QStringList{ u"01:30 +01"_s, u"01:45 +01"_s, u"03:00 +02"_s, u"03:15 +02"_s,
               u"03:30 +02"_s };
    QTest::newRow("autumn: 02:00 to 02:59 twice")
        << utc(QDate(2024, 10, 27), QTime(0, 29, 59)) // 02:29:59 +02
        << utc(QDate(2024, 10, 27), QTime(2, 10)) // 03:10 +01
        << QStringList{ u"02:30 +02"_s, u"02:45 +02"_s, u"02:00 +01"_s, u"02:15 +01"_s,
               u"02:30 +01"_s, u"02:45 +01"_s, u"03:00 +01"_s };
}

void tst_ClockJumps::intervalAcrossDaylightSaving()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QStringList, expected);
    Clockwork c(start.toTimeZone(berlin()), true);
    everyQuarterAllDay(c.w);
    c.runUntil(end);
    QCOMPARE(c.heard, expected);
}

void tst_ClockJumps::alarmAfterAJump_data()
{
    QTest::addColumn<QDateTime>("start"); // in UTC
    QTest::addColumn<bool>("inBerlin"); // the clock shows Berlin's wall time, else UTC
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<QDateTime>("jumpAt"); // invalid: no jump by hand
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QStringList>("wentOff");
    const QDateTime noJump;
    const QDate next = Day.addDays(1);
    QTest::newRow("forward an hour over the alarm: tomorrow's still rings")
        << utc(Day, QTime(6, 59, 59)) << false << u"07:30"_s << utc(Day, QTime(7, 10)) << 3600
        << utc(next, QTime(8, 0)) << QStringList{ u"03-06 07:30:00"_s };
    QTest::newRow("back an hour after the alarm: it rings again, and tomorrow")
        << utc(Day, QTime(7, 29, 59)) << false << u"07:30"_s << utc(Day, QTime(7, 45)) << -3600
        << utc(next, QTime(8, 0))
        << QStringList{ u"03-05 07:30:00"_s, u"03-05 07:30:00"_s, u"03-06 07:30:00"_s };
    QTest::newRow("back an hour while it rings: it rings on, again, and tomorrow")
        << utc(Day, QTime(7, 29, 59)) << false << u"07:30"_s << utc(Day, QTime(7, 31)) << -3600
        << utc(next, QTime(8, 0))
        << QStringList{ u"03-05 07:30:00"_s, u"03-05 07:30:00"_s, u"03-06 07:30:00"_s };
    QTest::newRow("spring in Berlin: no 02:30 that night, the next night's rings")
        << utc(QDate(2024, 3, 30), QTime(23, 59, 59)) << true << u"02:30"_s << noJump << 0
        << utc(QDate(2024, 4, 1), QTime(1, 0)) << QStringList{ u"04-01 02:30:00 +02"_s };
    QTest::newRow("autumn in Berlin: 02:30 rings twice, and the next night")
        << utc(QDate(2024, 10, 26), QTime(23, 59, 59)) << true << u"02:30"_s << noJump << 0
        << utc(QDate(2024, 10, 28), QTime(2, 0))
        << QStringList{ u"10-27 02:30:00 +02"_s, u"10-27 02:30:00 +01"_s, u"10-28 02:30:00 +01"_s };
}

void tst_ClockJumps::alarmAfterAJump()
{
    QFETCH(QDateTime, start);
    QFETCH(bool, inBerlin);
    QFETCH(QString, alarm);
    QFETCH(QDateTime, jumpAt);
    QFETCH(int, seconds);
    QFETCH(QDateTime, end);
    QFETCH(QStringList, wentOff);
    Clockwork c(inBerlin ? start.toTimeZone(berlin()) : start, inBerlin);
    ui(c.w).txtAlarmTime->setText(alarm);
    ui(c.w).mnuAlarmOn->trigger();
    if (jumpAt.isValid()) {
        c.runUntil(jumpAt);
        c.jump(seconds);
    }
    c.runUntil(end);
    QCOMPARE(c.wentOff, wentOff);
    // Each time: six-second announcements, so the ticks at :00, :01 and :07 start it and 21
    // follow the last start, one before it.
    QVERIFY(!ui(c.w).tmrAlarmInt->isActive());
    QCOMPARE(c.heard.size(), 22 * wentOff.size());
}

void tst_ClockJumps::soundReadiedForTheSecondAfterAChange_data()
{
    QTest::addColumn<QDateTime>("start"); // in UTC: the last second before the change
    QTest::addColumn<QString>("startHour");
    QTest::addColumn<QString>("endHour");
    QTest::addColumn<QString>("heard");
    // The hour that the wall clock skips or repeats is outside the window, the one it shows
    // next is due.
    QTest::newRow("spring: 01:59:59 +01, then 03:00 +02")
        << utc(QDate(2024, 3, 31), QTime(0, 59, 59)) << u"3"_s << u"18"_s << u"03:00 +02"_s;
    QTest::newRow("autumn: 02:59:59 +02, then 02:00 +01")
        << utc(QDate(2024, 10, 27), QTime(0, 59, 59)) << u"2"_s << u"2"_s << u"02:00 +01"_s;
}

void tst_ClockJumps::soundReadiedForTheSecondAfterAChange()
{
    QFETCH(QDateTime, start);
    QFETCH(QString, startHour);
    QFETCH(QString, endHour);
    QFETCH(QString, heard);
    Clockwork c(start.toTimeZone(berlin()), true);
    ui(c.w).mnu0Min->trigger();
    ui(c.w).Combo1[0]->setEditText(startHour);
    ui(c.w).Combo1[1]->setEditText(endHour);
    const int before = c.sound.prepared;
    c.step();
    // The sound stream is opened in the second before an announcement, so that it is heard
    // on time: the next second is the one the wall clock will show, not this one plus one.
    QCOMPARE(c.sound.prepared, before + 1);
    c.step();
    QCOMPARE(c.heard, QStringList{ heard });
}

QTEST_MAIN(tst_ClockJumps)
#include "tst_clockjumps.moc"
