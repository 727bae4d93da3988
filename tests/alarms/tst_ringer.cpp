// The alarms of tavi-alarms.ini rung with an injected clock: one at a time and in order, their
// repeats, snooze, the rising volume, a sound that does not play, the clock's own alarm first,
// and what a clock that did not run missed, across a restart.
#include "FakeClock.h"
#include "ScratchDir.h"
#include "alarms/Ringer.h"
#include "schedule/AlarmsFile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using alarms::Ringer;
using schedule::AlarmEntry;
using speech::Announcer;

namespace {

// 2024-03-04 is a Monday.
QDateTime at(int h, int m, int s = 0, int day = 4)
{
    // The day defaults to the 4th, so a test passes only times until it needs the next day: at(7,
    // 30, 0, 5) is the same alarm time 24 hours later.
    return QDateTime(QDate(2024, 3, day), QTime(h, m, s));
}

// An entry with a section, a time and a number of repeats; the other fields keep the defaults of
// AlarmEntry. A test that needs a snooze length, a ramp, a sound or a voice sets it on the
// returned copy before writing the file.
AlarmEntry alarm(const QString &section, QTime time, int repeats = 3)
{
    AlarmEntry a;
    a.section = section;
    a.time = time;
    a.repeats = repeats;
    return a;
}

// One announcement as the ringer asked for it. The sound and the voice are noted each time because
// the ringer asks again without them once they have failed to play.
struct Heard
{
    QString section;
    double level;
    QString sound;
    QString voice;
};

// A ringer whose announcements are written down; each takes secsEach on the clock.
class Bench
{
public:
    // The two callbacks capture this and use members declared after the ringer. That works because
    // load() is called in the body, when all members exist. The start of 07:29:50 lies just before
    // the 07:30 that most tests ring at.
    explicit Bench(const QString &folder, QDateTime start = at(7, 29, 50))
        : clock(std::move(start))
        , ringer(
              clock, [this](const AlarmEntry &a, double level) { return announce(a, level); },
              [this] { ++cuts; })
    {
        // Without a pause the repeats follow one another as fast as the event loop runs, so a test
        // of 21 repeats does not wait in real time.
        ringer.setPause(std::chrono::milliseconds(0));
        ringer.load(folder);
    }

    // Stands in for the speaking clock. The order matters: the announcement is noted, its time
    // passes, the test's hook runs, and only then is the outcome chosen. A hook therefore sees its
    // own announcement as heard.last() and the clock at the announcement's end.
    Announcer::Result announce(const AlarmEntry &a, double level)
    {
        heard.append({ a.section, level, a.sound, a.voice });
        clock.advance(secsEach);
        if (during)
            during(a);
        // The sound is looked at before the voice, and the voice counts only for an entry without
        // a sound. The problem names what failed together with a reason, and the ringer's problem
        // lines are checked for both.
        if (!a.sound.isEmpty() && badSound)
            return { Announcer::Outcome::Unplayable, { { a.sound, u"no such file"_s } } };
        if (a.sound.isEmpty() && !a.voice.isEmpty() && badVoice)
            return { Announcer::Outcome::Unplayable, { { a.voice, u"no such folder"_s } } };
        // A Busy answer takes its note back, so heard holds only announcements that were made. The
        // time that passed on the clock stays passed.
        if (busy > 0) {
            --busy;
            heard.removeLast();
            return { Announcer::Outcome::Busy, {} };
        }
        return { Announcer::Outcome::Spoken, {} };
    }
    QStringList sections() const
    {
        QStringList out;
        for (const Heard &h : heard)
            out.append(h.section);
        return out;
    }
    // Looks at the time at moment, as the tick does.
    void lookAt(const QDateTime &moment)
    {
        clock.set(moment);
        ringer.look();
    }

    // Declared before the ringer, which is built on it and must be destroyed first.
    FakeClock clock;
    Ringer ringer;
    QList<Heard> heard;
    // Counts the calls of the ringer's third callback, with which it cuts the clip that plays.
    int cuts = 0;
    // With two seconds each, something pressed during the first announcement of a 07:30 alarm
    // happens at 07:30:02; the expected snooze times build on that.
    int secsEach = 2;
    int busy = 0; // announcements answered Busy before one is made
    bool badSound = false;
    bool badVoice = false;
    std::function<void(const AlarmEntry &)> during;
};

// Must run before the Bench for the same folder is made, since its constructor loads the file.
bool writeAlarms(const QString &folder, const QList<AlarmEntry> &alarms)
{
    return schedule::saveAlarmsFile(
        QDir(folder).filePath(schedule::AlarmsFileName.toString()), alarms, {})
        .ok;
}

} // namespace

// Each test makes its own ScratchDir and Bench, so no alarms or saved state pass from one to the
// next. Most follow one pattern: write the file, make the Bench, attach the spies, move the clock
// with lookAt(), then let QTRY_COMPARE run the event loop until the ringing has stopped.
class tst_Ringer : public QObject
{
    Q_OBJECT
private slots:
    void ringsItsRepeatsAndStopsByItself();
    void twoAtOneMinuteRingOneAfterTheOther();
    void stopCutsAtOnceAndTheNextRings();
    void snoozeRingsAgainAtItsLength_data();
    void snoozeRingsAgainAtItsLength();
    void snoozeAfterItStopped_data();
    void snoozeAfterItStopped();
    void volumeRises_data();
    void volumeRises();
    void whatDoesNotPlayIsToldAndTheTimeSpoken_data();
    void whatDoesNotPlayIsToldAndTheTimeSpoken();
    void busyWaitsItsTurn();
    void heldWhileTheClocksOwnAlarmRings();
    void onceIsSavedOff();
    void missedWhileNotRunning_data();
    void missedWhileNotRunning();
    void setBackAfterARestartDoesNotRingTwice();
    void snoozeOutlivesARestart_data();
    void snoozeOutlivesARestart();
    void unreadableFileIsNotWrittenOver();
};

void tst_Ringer::ringsItsRepeatsAndStopsByItself()
{
    ScratchDir dir;
    QVERIFY(writeAlarms(dir.path(), { alarm(u"Alarm1"_s, QTime(7, 30), 4) }));
    Bench b(dir.path());
    QSignalSpy started(&b.ringer, &Ringer::ringingStarted);
    QSignalSpy stopped(&b.ringer, &Ringer::ringingStopped);

    // One second early must not ring; the look at 07:30:00 starts the ringing at once, before the
    // event loop runs.
    b.lookAt(at(7, 29, 59));
    QVERIFY(!b.ringer.isRinging());
    b.lookAt(at(7, 30, 0));
    QVERIFY(b.ringer.isRinging());
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0][0].value<Ringer::Ringing>().lateSecs, 0);
    QTRY_COMPARE(stopped.size(), 1);
    QCOMPARE(b.sections(), QStringList(4, u"Alarm1"_s));
    // The second argument of ringingStopped is the time a snooze lasts until; an invalid one means
    // that the alarm is over.
    QVERIFY(!stopped[0][1].toDateTime().isValid()); // not snoozed
    QVERIFY(!b.ringer.isRinging());
    // The next second sees the same minute: it does not ring again.
    b.lookAt(at(7, 30, 20));
    QVERIFY(!b.ringer.isRinging());
}

void tst_Ringer::twoAtOneMinuteRingOneAfterTheOther()
{
    ScratchDir dir;
    // Alarm2 stands first in the file and rings first, so the order is that of the file and not of
    // the section names. The different repeats, 2 and 3, show that neither alarm takes the other's
    // count.
    QVERIFY(writeAlarms(
        dir.path(), { alarm(u"Alarm2"_s, QTime(7, 30), 2), alarm(u"Alarm1"_s, QTime(7, 30), 3) }));
    Bench b(dir.path());
    QSignalSpy stopped(&b.ringer, &Ringer::ringingStopped);
    b.during = [&](const AlarmEntry &) {
        // Never two at once: the other one waits while this one speaks.
        QCOMPARE(b.ringer.ringing()->alarm.section, b.heard.last().section);
    };
    b.lookAt(at(7, 30, 1));
    QTRY_COMPARE(stopped.size(), 2);
    QCOMPARE(b.sections(),
        (QStringList{ u"Alarm2"_s, u"Alarm2"_s, u"Alarm1"_s, u"Alarm1"_s, u"Alarm1"_s }));
}

void tst_Ringer::stopCutsAtOnceAndTheNextRings()
{
    ScratchDir dir;
    QVERIFY(writeAlarms(
        dir.path(), { alarm(u"Alarm1"_s, QTime(7, 30), 21), alarm(u"Alarm2"_s, QTime(7, 30), 1) }));
    Bench b(dir.path());
    QSignalSpy stopped(&b.ringer, &Ringer::ringingStopped);
    // Stop pressed during the second announcement of the first.
    b.during = [&](const AlarmEntry &a) {
        // The size is 2 only during the second announcement, so stop() is called once and Alarm2
        // rings undisturbed.
        if (a.section == u"Alarm1"_s && b.heard.size() == 2)
            b.ringer.stop();
    };
    b.lookAt(at(7, 30, 0));
    QTRY_COMPARE(stopped.size(), 2);
    // Of the 21 repeats only the two begun are heard, and Alarm2 follows without another look at
    // the clock.
    QCOMPARE(b.sections(), (QStringList{ u"Alarm1"_s, u"Alarm1"_s, u"Alarm2"_s }));
    QVERIFY(b.cuts >= 1); // the clip that played was cut
    QCOMPARE(stopped[0][0].value<AlarmEntry>().section, u"Alarm1"_s);
}

void tst_Ringer::snoozeRingsAgainAtItsLength_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("once");
    QTest::newRow("default 9") << 9 << false;
    QTest::newRow("1 minute") << 1 << false;
    QTest::newRow("60 minutes") << 60 << false;
    // A Once alarm is switched off in the file as it rings; its snooze must bring it back all the
    // same.
    QTest::newRow("a Once alarm") << 9 << true;
}

void tst_Ringer::snoozeRingsAgainAtItsLength()
{
    QFETCH(int, minutes);
    QFETCH(bool, once);
    ScratchDir dir;
    AlarmEntry a = alarm(u"Alarm1"_s, QTime(7, 30), 21);
    a.snoozeMinutes = minutes;
    a.once = once;
    QVERIFY(writeAlarms(dir.path(), { a }));
    Bench b(dir.path());
    QSignalSpy stopped(&b.ringer, &Ringer::ringingStopped);
    QSignalSpy started(&b.ringer, &Ringer::ringingStarted);
    b.during = [&](const AlarmEntry &) {
        if (b.heard.size() == 1)
            QVERIFY(b.ringer.snooze());
    };
    b.lookAt(at(7, 30, 0));
    QTRY_COMPARE(stopped.size(), 1);
    const QDateTime until = stopped[0][1].toDateTime();
    // The snooze runs from the press, not from the alarm's time: the first announcement ends at
    // 07:30:02, so 9 minutes lead to 07:39:02.
    QCOMPARE(until, at(7, 30, 2).addSecs(minutes * 60));
    b.during = {};

    b.lookAt(until.addSecs(-1));
    QCOMPARE(started.size(), 1);
    b.lookAt(until);
    QCOMPARE(started.size(), 2);
    QTRY_COMPARE(stopped.size(), 2);
    // One announcement before the snooze and all 21 after it: the second ringing counts its
    // repeats anew instead of going on with the 20 left.
    QCOMPARE(b.heard.size(), 1 + 21);
}

// An alarm that stopped by itself can still be snoozed for a minute, the 60th second included.
void tst_Ringer::snoozeAfterItStopped_data()
{
    QTest::addColumn<int>("secsAfter");
    QTest::addColumn<bool>("snoozes");
    QTest::newRow("right after") << 1 << true;
    QTest::newRow("a minute after") << 60 << true;
    QTest::newRow("too late") << 61 << false;
}

void tst_Ringer::snoozeAfterItStopped()
{
    QFETCH(int, secsAfter);
    QFETCH(bool, snoozes);
    ScratchDir dir;
    QVERIFY(writeAlarms(dir.path(), { alarm(u"Alarm1"_s, QTime(7, 30), 2) }));
    Bench b(dir.path());
    QSignalSpy stopped(&b.ringer, &Ringer::ringingStopped);
    QSignalSpy started(&b.ringer, &Ringer::ringingStarted);
    b.lookAt(at(7, 30, 0));
    QTRY_COMPARE(stopped.size(), 1);
    // The clock stands still unless an announcement or the test moves it, so this is the very end
    // of the ringing: 07:30:04 after two announcements of two seconds.
    const QDateTime end = b.clock.now();
    b.lookAt(end.addSecs(secsAfter));
    QCOMPARE(b.ringer.snooze(), snoozes);
    // A snooze taken afterwards raises ringingStopped a second time for the same alarm; one that
    // is refused raises nothing.
    QCOMPARE(stopped.size(), snoozes ? 2 : 1);
    // Nine minutes, the default length, counted from the late press and not from the end of the
    // ringing.
    b.lookAt(end.addSecs(secsAfter + 9 * 60));
    QCOMPARE(started.size(), snoozes ? 2 : 1);
    // Pressed twice, the second finds nothing to snooze.
    QVERIFY(!b.ringer.isRinging() || b.ringer.snooze());
}

// The level starts at 0.2 and climbs by 0.8 evenly over the ramp. Ten seconds into a ramp of 30 it
// is 0.2 + 0.8 * 10 / 30, about 0.467; at 30 s it reaches 1 and stays there. In a ramp of 120 the
// same ten seconds add only 0.8 / 12.
void tst_Ringer::volumeRises_data()
{
    QTest::addColumn<int>("ramp");
    QTest::addColumn<QList<double>>("levels"); // of the announcements, 10 s apart
    QTest::newRow("none") << 0 << QList<double>{ 1, 1, 1 };
    QTest::newRow("30 s") << 30 << QList<double>{ 0.2, 0.2 + 0.8 / 3, 0.2 + 1.6 / 3, 1, 1 };
    QTest::newRow("120 s") << 120 << QList<double>{ 0.2, 0.2 + 0.8 / 12, 0.2 + 1.6 / 12 };
}

void tst_Ringer::volumeRises()
{
    QFETCH(int, ramp);
    QFETCH(QList<double>, levels);
    ScratchDir dir;
    // As many repeats as expected levels, so each announcement is compared with one of them.
    AlarmEntry a = alarm(u"Alarm1"_s, QTime(7, 30), int(levels.size()));
    a.rampSeconds = ramp;
    QVERIFY(writeAlarms(dir.path(), { a }));
    Bench b(dir.path());
    // The clock moves on within announce(), after the level was handed over: the first
    // announcement is made at 0 s, the second at 10 s.
    b.secsEach = 10;
    QSignalSpy stopped(&b.ringer, &Ringer::ringingStopped);
    b.lookAt(at(7, 30, 0));
    QTRY_COMPARE(stopped.size(), 1);
    QCOMPARE(b.heard.size(), levels.size());
    for (qsizetype i = 0; i < levels.size(); ++i)
        QVERIFY2(qAbs(b.heard[i].level - levels[i]) < 1e-9,
            qPrintable(
                u"announcement %1 at %2, not %3"_s.arg(i).arg(b.heard[i].level).arg(levels[i])));
}

void tst_Ringer::whatDoesNotPlayIsToldAndTheTimeSpoken_data()
{
    QTest::addColumn<bool>("sound"); // the alarm has a sound, which does not play
    QTest::addColumn<bool>("voice"); // it has a voice, which does not speak (a sound or a voice:
                                     // the file keeps one of them)
    QTest::addColumn<QStringList>("told"); // what each problem line holds
    QTest::newRow("sound") << true << false
                           << QStringList{ u"gone.wav"_s, u"no such file"_s,
                                  u"speaks the time instead"_s };
    QTest::newRow("voice") << false << true
                           << QStringList{ u"Deleted"_s, u"no such folder"_s,
                                  u"with the clock's voice instead"_s };
}

void tst_Ringer::whatDoesNotPlayIsToldAndTheTimeSpoken()
{
    QFETCH(bool, sound);
    QFETCH(bool, voice);
    QFETCH(QStringList, told);
    ScratchDir dir;
    AlarmEntry a = alarm(u"Alarm1"_s, QTime(7, 30), 3);
    if (sound)
        a.sound = dir.filePath(u"gone.wav"_s);
    if (voice)
        a.voice = u"Deleted"_s;
    a.label = u"Work"_s;
    QVERIFY(writeAlarms(dir.path(), { a }));
    Bench b(dir.path());
    // Both are set in both rows; each takes effect only if the entry has a sound or a voice to
    // fail.
    b.badSound = true;
    b.badVoice = true;
    QSignalSpy problems(&b.ringer, &Ringer::problem);
    QSignalSpy stopped(&b.ringer, &Ringer::ringingStopped);
    b.lookAt(at(7, 30, 0));
    QTRY_COMPARE(stopped.size(), 1);
    // Each thing that did not play was tried once; then the time was spoken, three times.
    const int tries = int(sound) + int(voice);
    // The failed try does not use up a repeat: 1 + 3 = 4 announcements asked for.
    QCOMPARE(b.heard.size(), tries + 3);
    for (int i = tries; i < tries + 3; ++i)
        QVERIFY(b.heard[i].sound.isEmpty() && b.heard[i].voice.isEmpty());
    // The problem is told once and not with each repeat, as what failed is not tried again.
    QCOMPARE(problems.size(), tries);
    const QString lines = problems[0][0].toString() + u'\n' + problems.last()[0].toString();
    QVERIFY2(lines.contains(u"Work"_s), qPrintable(lines));
    for (const QString &part : told)
        QVERIFY2(lines.contains(part), qPrintable(lines));
}

void tst_Ringer::busyWaitsItsTurn()
{
    ScratchDir dir;
    QVERIFY(writeAlarms(dir.path(), { alarm(u"Alarm1"_s, QTime(7, 30), 2) }));
    Bench b(dir.path());
    b.busy = 3; // the Time button speaks meanwhile
    QSignalSpy stopped(&b.ringer, &Ringer::ringingStopped);
    b.lookAt(at(7, 30, 0));
    QTRY_COMPARE(stopped.size(), 1);
    // Three Busy answers come first, yet both repeats are made: the ringer asks again without
    // counting them.
    QCOMPARE(b.heard.size(), 2); // its repeats, none lost to the other announcement
}

void tst_Ringer::heldWhileTheClocksOwnAlarmRings()
{
    ScratchDir dir;
    QVERIFY(writeAlarms(dir.path(), { alarm(u"Alarm1"_s, QTime(7, 30), 1) }));
    Bench b(dir.path());
    QSignalSpy stopped(&b.ringer, &Ringer::ringingStopped);
    // While held, the ringer lets the due alarm wait rather than dropping it, even when a later
    // look falls in another minute.
    b.ringer.setHeld(true);
    b.lookAt(at(7, 30, 0));
    b.lookAt(at(7, 31, 0));
    QVERIFY(!b.ringer.isRinging());
    QVERIFY(b.heard.isEmpty());
    b.ringer.setHeld(false);
    // Letting go starts the waiting alarm by itself, with no further look at the clock. It is 60 s
    // late, from 07:30:00 to 07:31:00.
    QVERIFY(b.ringer.isRinging());
    QCOMPARE(b.ringer.ringing()->lateSecs, 60);
    QTRY_COMPARE(stopped.size(), 1);
    QCOMPARE(b.heard.size(), 1);
}

void tst_Ringer::onceIsSavedOff()
{
    ScratchDir dir;
    AlarmEntry a = alarm(u"Alarm1"_s, QTime(7, 30), 1);
    a.once = true;
    QVERIFY(writeAlarms(dir.path(), { a, alarm(u"Alarm2"_s, QTime(8, 0)) }));
    Bench b(dir.path());
    b.lookAt(at(7, 30, 0));
    // Read straight after the look, while the alarm still rings: the entry is saved as off when
    // the ringing starts, not when it ends. It stays in the file, still marked Once, and the other
    // alarm is untouched.
    const schedule::AlarmsRead read
        = schedule::readAlarmsFile(dir.filePath(schedule::AlarmsFileName.toString()));
    QCOMPARE(read.alarms.size(), 2);
    QVERIFY(!read.alarms[0].enabled);
    QVERIFY(read.alarms[0].once);
    QVERIFY(read.alarms[1].enabled);
}

// The limit is ten minutes, inclusive: 600 s late still rings, 601 s late is only told as missed.
// The last row shows that an alarm of the day before is told too.
void tst_Ringer::missedWhileNotRunning_data()
{
    QTest::addColumn<QDateTime>("restart");
    QTest::addColumn<bool>("rings");
    QTest::addColumn<bool>("missed");
    QTest::newRow("back before it") << at(7, 29, 0) << false << false;
    QTest::newRow("9:59 late") << at(7, 39, 59) << true << false;
    QTest::newRow("10:00 late") << at(7, 40, 0) << true << false;
    QTest::newRow("10:01 late") << at(7, 40, 1) << false << true;
    QTest::newRow("the next morning") << at(7, 0, 0, 5) << false << true;
}

void tst_Ringer::missedWhileNotRunning()
{
    QFETCH(QDateTime, restart);
    QFETCH(bool, rings);
    QFETCH(bool, missed);
    ScratchDir dir;
    AlarmEntry a = alarm(u"Alarm1"_s, QTime(7, 30), 1);
    a.label = u"Work"_s;
    QVERIFY(writeAlarms(dir.path(), { a }));
    {
        // The clock runs until 07:20 and ends.
        Bench first(dir.path(), at(7, 0, 0));
        first.lookAt(at(7, 20, 0));
        // The saved state is what the second Bench goes on from; the alarm falls between this
        // 07:20 and the restart.
        first.ringer.saveState();
    }
    Bench b(dir.path(), restart);
    QSignalSpy started(&b.ringer, &Ringer::ringingStarted);
    QSignalSpy told(&b.ringer, &Ringer::missed);
    // The look at the very moment of the restart is what rings or tells the missed alarm; the
    // spies are attached after loading and still catch it.
    b.lookAt(restart);
    QCOMPARE(started.size(), rings ? 1 : 0);
    QCOMPARE(told.size(), missed ? 1 : 0);
    if (rings)
        QCOMPARE(started[0][0].value<Ringer::Ringing>().lateSecs, at(7, 30).secsTo(restart));
    if (missed) {
        QCOMPARE(told[0][0].value<AlarmEntry>().label, u"Work"_s);
        QCOMPARE(told[0][1].toDateTime().time(), QTime(7, 30));
    }
}

void tst_Ringer::setBackAfterARestartDoesNotRingTwice()
{
    ScratchDir dir;
    QVERIFY(writeAlarms(dir.path(), { alarm(u"Alarm1"_s, QTime(7, 30), 1) }));
    {
        Bench first(dir.path(), at(7, 29, 0));
        QSignalSpy stopped(&first.ringer, &Ringer::ringingStopped);
        first.lookAt(at(7, 30, 0));
        QTRY_COMPARE(stopped.size(), 1);
        // Keeps across the restart that the alarm of this day has rung.
        first.ringer.saveState();
    }
    // Started again with the clock set back to before the alarm.
    Bench b(dir.path(), at(7, 25, 0));
    QSignalSpy started(&b.ringer, &Ringer::ringingStarted);
    // The clock then passes 07:30 of the same day a second time, in small steps as in an ordinary
    // run, and nothing may start.
    b.lookAt(at(7, 25, 1));
    b.lookAt(at(7, 30, 0));
    b.lookAt(at(7, 31, 0));
    QCOMPARE(started.size(), 0);
    // The next day it rings.
    b.lookAt(at(7, 30, 0, 5));
    QCOMPARE(started.size(), 1);
}

void tst_Ringer::snoozeOutlivesARestart_data()
{
    QTest::addColumn<QDateTime>("restart");
    QTest::addColumn<qint64>("late"); // -1: told as missed
    // Snoozed at 07:30:02 for 9 minutes: it rings again at 07:39:02.
    QTest::newRow("before it ends") << at(7, 35, 0) << qint64(0);
    // Lateness counts from the end of the snooze, not from the alarm's own time: 07:39:02 to
    // 07:45:00 is 5 min 58 s, or 358 s. At 07:55:00 it is 958 s, beyond the ten minutes, so the
    // alarm is told as missed.
    QTest::newRow("it ended meanwhile") << at(7, 45, 0) << qint64(358);
    QTest::newRow("too long ago") << at(7, 55, 0) << qint64(-1);
}

void tst_Ringer::snoozeOutlivesARestart()
{
    QFETCH(QDateTime, restart);
    QFETCH(qint64, late);
    ScratchDir dir;
    QVERIFY(writeAlarms(dir.path(), { alarm(u"Alarm1"_s, QTime(7, 30), 21) }));
    {
        // Snoozed during its first announcement; then the clock ends.
        Bench first(dir.path(), at(7, 29, 0));
        QSignalSpy stopped(&first.ringer, &Ringer::ringingStopped);
        // No saveState() follows here, unlike in the other restart tests: the snooze has to be
        // kept without that call.
        first.during = [&](const AlarmEntry &) { first.ringer.snooze(); };
        first.lookAt(at(7, 30, 0));
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(stopped[0][1].toDateTime(), at(7, 39, 2));
    }
    Bench b(dir.path(), restart);
    QSignalSpy started(&b.ringer, &Ringer::ringingStarted);
    QSignalSpy told(&b.ringer, &Ringer::missed);
    b.lookAt(restart);
    // Only the first row restarts before the snooze ends; nothing may ring on the restart itself,
    // and the alarm then rings on time with a lateness of 0.
    if (restart < at(7, 39, 2)) {
        QCOMPARE(started.size(), 0);
        b.lookAt(at(7, 39, 2));
    }
    QCOMPARE(started.size(), late < 0 ? 0 : 1);
    QCOMPARE(told.size(), late < 0 ? 1 : 0);
    if (late >= 0)
        QCOMPARE(started[0][0].value<Ringer::Ringing>().lateSecs, late);
}

void tst_Ringer::unreadableFileIsNotWrittenOver()
{
    ScratchDir dir;
    const QString path = dir.filePath(schedule::AlarmsFileName.toString());
    // Too large to be an alarms file: something else took its name.
    const QByteArray garbage(schedule::MaxAlarmsFileBytes + 1, 'x');
    {
        // The inner scope closes the file, so that all its bytes are written before the Bench
        // loads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    Bench b(dir.path());
    QVERIFY(b.ringer.isUnreadable());
    QString why;
    // Setting alarms would save them over the file, so it must fail, give its reason, and leave
    // the contents as they were byte for byte.
    QVERIFY(!b.ringer.setAlarms({ alarm(u"Alarm1"_s, QTime(6, 0)) }, &why));
    QVERIFY2(why.contains(u"not written over"_s), qPrintable(why));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), garbage);
}

// No window system is needed, but there is still an application object and with it the event loop
// that the repeats and QTRY_COMPARE depend on.
QTEST_GUILESS_MAIN(tst_Ringer)
#include "tst_ringer.moc"
