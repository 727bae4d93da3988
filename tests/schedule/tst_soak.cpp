// A week of the clock through the test clock: hourly announcements from 6 to 18, or every five
// minutes all day, each with a daily alarm. Every announcement of every day is checked against
// the times worked out here from the rules, and the memory in use must not grow after day 1.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <memory>

#include <algorithm>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TAVI_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVI_UNDER_ASAN 1
#endif
#endif

#ifdef TAVI_UNDER_ASAN
// From the sanitizer runtime: bytes in blocks allocated and not yet freed; and emptying the
// quarantine of freed blocks, handing unused memory back to the system.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_purge_allocator();
#endif

using namespace Qt::StringLiterals;

namespace {

const QDate Monday(2024, 3, 4);
// Due with neither interval, and its announcements are over within the minute (before 07:32:50),
// so the minute is the alarm's alone.
const QTime AlarmAt(7, 32);
constexpr int AlarmRepeats = 21;
constexpr qint64 MiB = 1024 * 1024;

// Clip lengths like those of recorded speech, in ms: an hour name 625 to 900 (longer for later
// hours), a tens word 600, a units word 450 to 630. Paths are "V\07h.wav", "V\30.wav", "V\02m.wav".
int clipMs(QStringView path)
{
    const QStringView name = path.mid(path.lastIndexOf(u'\\') + 1);
    if (name.endsWith(u"h.wav"))
        return 600 + 25 * name.left(2).toInt();
    if (name.endsWith(u"m.wav"))
        return 450 + 20 * name.mid(1, 1).toInt();
    return 600;
}

// How long a Ja voice speaks at hour24:minute: the hour on the 12-hour dial, then the tens of
// the minutes from 10 on and their units from 01 on.
int announcementMs(int hour24, int minute)
{
    const int dial = hour24 % 12 == 0 ? 12 : hour24 % 12;
    int ms = clipMs(u"%1h.wav"_s.arg(dial, 2, 10, QLatin1Char('0')));
    if (minute >= 10)
        ms += clipMs(QString::number(minute / 10) + u"0.wav"_s);
    if (minute >= 1)
        ms += clipMs(u"0"_s + QString::number(minute % 10) + u"m.wav"_s);
    return ms;
}

QString at(int minuteOfDay, int ms)
{
    return QTime(0, 0).addSecs(60 * minuteOfDay).addMSecs(ms).toString(u"HH:mm:ss.zzz"_s);
}

// The alarm minute, in ms from its start. The alarm starts at :00; the repeat timer first
// fires at :01 and then announces back to back (firings that fall due during an announcement
// run once right after it), or on the next whole second after an announcement shorter than
// one. The tick that runs just before each repeat starts the alarm again while it sees :00 to
// :09, and the 21st announcement after the last start ends it.
QList<int> alarmAnnouncementsMs(int msPerAnnouncement)
{
    QList<int> out;
    int sinceStart = 0;
    for (int t = 1000; sinceStart < AlarmRepeats;
         t = std::max(t + msPerAnnouncement, (t / 1000 + 1) * 1000)) {
        if (t < 10000)
            sinceStart = 0;
        out.append(t);
        ++sinceStart;
    }
    return out;
}

// One day's announcements, as "HH:mm:ss.zzz" of their first clip. A due minute is announced at
// :00, once: the tick that sees second 01 right after it does not repeat it.
QStringList expectedDay(int step, int firstMinute, int lastMinute)
{
    QStringList out;
    for (int m = 0; m < 24 * 60; ++m) {
        if (m == AlarmAt.hour() * 60 + AlarmAt.minute()) {
            for (int ms : alarmAnnouncementsMs(announcementMs(m / 60, m % 60)))
                out.append(at(m, ms));
            continue;
        }
        if (m % step != 0 || m < firstMinute || m > lastMinute)
            continue;
        out.append(at(m, 0));
    }
    return out;
}

// Bytes of this process held in memory (its resident set).
qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// The figure that must stay flat. Under AddressSanitizer, freed blocks wait in its quarantine
// (up to 256 MB) before they are reused, so the resident set grows there without a leak; the
// allocator's own count of bytes in live blocks is compared instead.
#ifdef TAVI_UNDER_ASAN
const char *const MemoryMeasure = "live heap";
qint64 memoryInUse()
{
    return qint64(__sanitizer_get_current_allocated_bytes());
}
#else
const char *const MemoryMeasure = "resident set";
qint64 memoryInUse()
{
    return residentBytes();
}
#endif

// A window with one voice, "V" of type Ja, whose clips take their length on the test clock,
// and an event loop stepped by hand as the real one runs the two timers.
struct Week
{
    explicit Week(const QDateTime &start)
        : clock(start)
        , w(clock, sound, boxes)
        , m_nextTick(start)
    {
        w.EnableVoiceSlot(1, u"V"_s);
        w.mnuVoice_Click(1);
        sound.onPlay = [this](const QString &path) {
            if (path.endsWith(u"h.wav"))
                heard.append(clock.now().time().toString(u"HH:mm:ss.zzz"_s));
            clock.advanceMs(clipMs(path));
        };
    }
    // The clock tick at the next whole second, or at once when an announcement has run past
    // it; then the alarm's repeat if its timer ran before that tick (it first fires a second
    // after it starts).
    void step()
    {
        if (clock.now() < m_nextTick)
            clock.set(m_nextTick);
        const QDateTime now = clock.now();
        const bool repeating = ui(w).tmrAlarmInt->isActive();
        if (ui(w).Timer2->isActive())
            w.Timer2_Timer();
        if (repeating && ui(w).tmrAlarmInt->isActive())
            w.tmrAlarmInt_Timer();
        m_nextTick = now.addMSecs(1000 - now.time().msec());
    }
    void runUntil(const QDateTime &end)
    {
        while (m_nextTick < end)
            step();
    }

    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w;
    QStringList heard;

private:
    QDateTime m_nextTick;
};

} // namespace

class tst_Soak : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void expectedTimesFollowTheRules();
    void week_data();
    void week();

private:
    std::unique_ptr<ScratchDir> m_dir;
};

void tst_Soak::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_Soak::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Soak::cleanup()
{
    m_dir.reset();
}

void tst_Soak::expectedTimesFollowTheRules()
{
    // A Ja announcement is over before second 02 but for the longest minutes of the late
    // hours; one that ends exactly at 02 is not made again.
    QCOMPARE(announcementMs(7, 0), 775);
    QCOMPARE(announcementMs(19, 5), 1325);
    QCOMPARE(announcementMs(10, 55), 2000);
    QCOMPARE(announcementMs(23, 55), 2025);
    QCOMPARE(announcementMs(7, 32), 1865);
    // 07:32 takes 1865 ms: starts at :00, :01, :02.865, :04.730, :06.595, :08.460, then 20 more.
    const QList<int> alarm = alarmAnnouncementsMs(1865);
    QCOMPARE(alarm.size(), 5 + 20);
    QCOMPARE(alarm.mid(0, 5), (QList<int>{ 1000, 2865, 4730, 6595, 8460 }));
    // Shorter than a second: one a second, from :01 to :09 restarting, then 20 more.
    QCOMPARE(alarmAnnouncementsMs(700).size(), 9 + 20);
    QCOMPARE(expectedDay(60, 6 * 60, 18 * 60).mid(0, 2),
        (QStringList{ u"06:00:00.000"_s, u"07:00:00.000"_s }));
}

void tst_Soak::week_data()
{
    QTest::addColumn<int>("entry"); // 1 1hour, 4 5min
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<int>("step"); // minutes
    QTest::addColumn<int>("firstMinute"); // of the day, the first and last that may be due
    QTest::addColumn<int>("lastMinute");
    QTest::newRow("hourly 6-18") << 1 << false << 60 << 6 * 60 << 18 * 60;
    QTest::newRow("every 5 minutes all day") << 4 << true << 5 << 0 << 24 * 60 - 1;
}

void tst_Soak::week()
{
    QFETCH(int, entry);
    QFETCH(bool, allDay);
    QFETCH(int, step);
    QFETCH(int, firstMinute);
    QFETCH(int, lastMinute);
    // In UTC, so that every day has 24 hours whatever zone the machine is in.
    Week week(QDateTime(Monday.addDays(-1), QTime(23, 59, 59), QTimeZone::utc()));
    week.w.intervalEntries()[size_t(entry)]->trigger();
    ui(week.w).Combo1[0]->setEditText(u"6"_s);
    ui(week.w).Combo1[1]->setEditText(u"18"_s);
    if (allDay)
        week.w.lblTimeSchedule_Click();
    ui(week.w).txtAlarmTime->setText(AlarmAt.toString(u"HH:mm"_s));
    ui(week.w).mnuAlarmOn->trigger();
    week.step(); // the second before the week, so that its first second is new

    const QStringList expected = expectedDay(step, firstMinute, lastMinute);
    const QStringList captions{ u"March 04(Mon)"_s, u"March 05(Tue)"_s, u"March 06(Wed)"_s,
        u"March 07(Thr)"_s, u"March 08(Fri)"_s, u"March 09(Sat)"_s, u"March 10(Sun)"_s };
    qsizetype total = 0;
    qint64 rssDay1 = 0, inUseDay1 = 0;
    for (int day = 0; day < 7; ++day) {
        week.runUntil(QDateTime(Monday.addDays(day + 1), QTime(0, 0), QTimeZone::utc()));
        QCOMPARE(week.heard, expected);
        QCOMPARE(week.w.windowTitle(), captions[day]);
        QVERIFY(!ui(week.w).tmrAlarmInt->isActive());
        QVERIFY(ui(week.w).cmdAlarmStop->isHidden());
        QCOMPARE(week.w.alarm().count(), int16_t(0));
        total += week.heard.size();
        week.heard.clear();
        week.sound.clear();
#ifdef TAVI_UNDER_ASAN
        __sanitizer_purge_allocator(); // else the week's freed blocks hold some 600 MB
#endif
        if (day == 0) {
            rssDay1 = residentBytes();
            inUseDay1 = memoryInUse();
        }
    }
    const qint64 rssDay7 = residentBytes(), growth = memoryInUse() - inUseDay1;
    qInfo("%lld announcements in 7 days (%lld a day); resident set %.2f MB after day 1, "
          "%.2f MB after day 7; %s grew by %lld bytes",
        qlonglong(total), qlonglong(expected.size()), double(rssDay1) / MiB, double(rssDay7) / MiB,
        MemoryMeasure, qlonglong(growth));
    // Six days run some 518,000 ticks and, every five minutes, 3,400 announcements: 2 MB
    // is crossed by a leak of 4 bytes a tick or 600 bytes an announcement, while the
    // allocator's own slack stays well under it.
    QVERIFY(rssDay1 > 0);
    QVERIFY2(growth < 2 * MiB, qPrintable(u"grew by %1 bytes"_s.arg(growth)));
}

QTEST_MAIN(tst_Soak)
#include "tst_soak.moc"
