// The alarm on the main window: its frame, switching it on and off, the alarm minute second
// by second, the 21 repeats, the Stop button, and repeats deferred while a clip plays.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "window/ClickableLabel.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Tests the alarm through the real window, with the clock, the sound output and the message boxes
// replaced by fakes. The tests of the frame and its texts build a window and work its controls
// directly. Those of the ringing use Ringing, which calls the window's timer handlers itself,
// second by second, and notes when announcements begin and when the alarm last started. There the
// window's timers mostly serve to tell whether they are switched on; only the last test waits for
// the event loop.
const QDate Day(2024, 3, 5);

// A window with one voice, "V" of type Ja, and an event loop stepped by hand: once a second
// (or right after an announcement that took longer) the clock tick runs if it is enabled,
// then the repeat timer if it was already running before that tick.
struct Ringing
{
    // Sets up a voice, so that announcements have clips to play, and runs the first tick at the
    // start time. The first step then goes to the second after it.
    explicit Ringing(int secondsPerClip, QTime start)
        : clock(QDateTime(Day, start))
        , w(clock, sound, boxes)
        , m_last(clock.now())
    {
        w.EnableVoiceSlot(1, u"V"_s);
        w.mnuVoice_Click(1);
        // Called for each clip. The time is noted before the clock moves on, so heard holds the
        // moment an announcement begins and not the one at which its first clip ends. The handler
        // keeps this, so a Ringing must stay where it was built.
        sound.onPlay = [this, secondsPerClip](const QString &path) {
            if (path.endsWith(u"h.wav"))
                heard.append(clock.now().time().toString(u"HH:mm:ss"_s));
            clock.advance(secondsPerClip);
        };
        w.Timer2_Timer();
    }
    // Switches the alarm on from the menu, without the frame. The menu entry toggles, so a second
    // call would switch the alarm off again.
    void setAlarm(const QString &text)
    {
        ui(w).txtAlarmTime->setText(text);
        ui(w).mnuAlarmOn->trigger();
    }
    // Moves the clock one second on from the last step and runs what is due then. A handler may
    // itself move the clock, by playing clips.
    void step()
    {
        const QDateTime next = m_last.addSecs(1);
        // After a long announcement the clock is already past the next second and must not be set
        // back. If a step at 07:30:01 plays three clips of a second, the next step runs at
        // 07:30:04.
        if (clock.now() < next)
            clock.set(next);
        m_last = clock.now();
        // Asked before the tick, because a repeat timer that this tick starts is not due until a
        // second later.
        const bool repeating = ui(w).tmrAlarmInt->isActive();
        // While the alarm frame is open this timer is off, so the seconds pass without a tick.
        if (ui(w).Timer2->isActive())
            w.Timer2_Timer();
        // A start sets the count to 0 and a repeat raises it, so this has to be looked at between
        // the tick and the repeat.
        if (ui(w).tmrAlarmInt->isActive() && w.alarm().count() == 0)
            lastStart = m_last.time().toString(u"HH:mm:ss"_s);
        // Asked again, because the tick may have changed the timer since the step began.
        if (repeating && ui(w).tmrAlarmInt->isActive())
            w.tmrAlarmInt_Timer();
    }
    // Steps up to and including the step at t.
    void runUntil(QTime t)
    {
        // Only the time of day is compared, so t must be later on the same day. With clips that
        // take time, the clock may end up past t.
        while (clock.now().time() < t)
            step();
    }
    bool running() const
    {
        // isHidden gives the button's own state even if the window is not on the screen, where
        // isVisible would be false in any case.
        return ui(w).tmrAlarmInt->isActive() && !ui(w).cmdAlarmStop->isHidden();
    }
    qsizetype heardSince(const QString &t) const
    {
        // Comparing the texts gives the order in time, because each has two digits for every part
        // and all belong to one day.
        return std::count_if(heard.begin(), heard.end(), [&](const QString &h) { return h >= t; });
    }

    // The order of these members matters: w is given the three fakes and so must be built after
    // them and destroyed before them.
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w;
    QStringList heard; // "HH:mm:ss" at which each announcement's hour clip began
    QString lastStart; // the second of the last alarm start
private:
    QDateTime m_last;
};

} // namespace

class tst_Alarm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void frameOpensAndCloses_data();
    void frameOpensAndCloses();
    void okConfirms_data();
    void okConfirms();
    void textsThatAreNoTimeNeverGoOff_data();
    void textsThatAreNoTimeNeverGoOff();
    void typedOneDigitHourGoesOffAtTheLabelsTime();
    void cancelRestores();
    void cancelBeforeAnyTimeWasConfirmed();
    void alarmOnToggles();

    void alarmMinuteSecondBySecond();
    void stopAtSecond05IsBroughtBack();
    void stopFromSecond10IsFinal();
    void withRealLengthAnnouncements();
    void switchingOffDoesNotStopARunningAlarm();
    void goesOffAt1930NotAt0730();
    void nothingWhenTheAlarmIsOff();
    void intervalAnnouncesInTheAlarmsTick();
    void minutePassingWhileTheFrameIsOpenDoesNotGoOff();
    void repeatsRunOnWhileTheFrameIsOpen();
    void repeatFallingDueDuringAnAnnouncementRunsOnceAfterIt();

private:
    std::unique_ptr<ScratchDir> m_dir;
};

void tst_Alarm::init()
{
    // Qt Test calls init ahead of each test and of each row of a table, so no run sees files left
    // by another.
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Alarm::cleanup()
{
    m_dir.reset();
}

void tst_Alarm::frameOpensAndCloses_data()
{
    QTest::addColumn<bool>("fromLabel");
    QTest::addColumn<bool>("ok");
    QTest::newRow("menu, O.K.") << false << true;
    QTest::newRow("menu, Cencel") << false << false;
    QTest::newRow("label, O.K.") << true << true;
    QTest::newRow("label, Cencel") << true << false;
}

void tst_Alarm::frameOpensAndCloses()
{
    QFETCH(bool, fromLabel);
    QFETCH(bool, ok);
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    QVERIFY(ui(w).fraAlarmSet->isHidden());
    QVERIFY(ui(w).Timer2->isActive());
    if (fromLabel)
        QTest::mouseClick(ui(w).lblAlarmTime, Qt::LeftButton);
    else
        ui(w).mnuAlarmTime->trigger();
    // Opening the frame stops the clock tick, and both ways of closing it must start the tick
    // again. If one did not, the clock would stand still afterwards.
    QVERIFY(!ui(w).fraAlarmSet->isHidden());
    QCOMPARE(ui(w).fraAlarmSet->geometry(), ui(w).central->rect());
    QVERIFY(!ui(w).Timer2->isActive());
    QCOMPARE(ui(w).txtAlarmTime->text(), u"Text1"); // nothing is reloaded
    QTest::mouseClick(ok ? ui(w).cmdAlrmOK : ui(w).cmdAlarmCancel, Qt::LeftButton);
    QVERIFY(ui(w).fraAlarmSet->isHidden());
    QVERIFY(ui(w).Timer2->isActive());
}

void tst_Alarm::okConfirms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("alarmTime");
    QTest::addColumn<QString>("label");
    QTest::newRow("7:30, ticked") << u"7:30"_s << true << u"07:30"_s << u"alarm 07:30"_s;
    QTest::newRow("19:30, ticked") << u"19:30"_s << true << u"19:30"_s << u"alarm 19:30"_s;
    // With the box clear the time is still stored; only the label shows that the alarm is off.
    QTest::newRow("7:30, clear") << u"7:30"_s << false << u"07:30"_s << u"alarm OFF"_s;
    // Not a time of day: no alarm time.
    QTest::newRow("Text1") << u"Text1"_s << true << QString() << u"alarm "_s;
    QTest::newRow("empty") << u""_s << true << QString() << u"alarm "_s;
    // The hour may have one digit, but the minutes need two.
    QTest::newRow("7:3") << u"7:3"_s << true << QString() << u"alarm "_s;
    QTest::newRow("24:00") << u"24:00"_s << true << QString() << u"alarm "_s;
    QTest::newRow("99:99") << u"99:99"_s << true << QString() << u"alarm "_s;
    QTest::newRow("ab:cd") << u"ab:cd"_s << true << QString() << u"alarm "_s;
    QTest::newRow("long text") << QString(3000, u'z') << true << QString() << u"alarm "_s;
    QTest::newRow("long text, clear")
        << QString(3000, u'z') << false << QString() << u"alarm OFF"_s;
}

void tst_Alarm::okConfirms()
{
    QFETCH(QString, typed);
    QFETCH(bool, ticked);
    QFETCH(QString, alarmTime);
    QFETCH(QString, label);
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    ui(w).mnuAlarmTime->trigger();
    ui(w).txtAlarmTime->setText(typed);
    ui(w).chkAlarmOn->setChecked(ticked);
    ui(w).cmdAlrmOK->click();
    QCOMPARE(w.alarm().time(), alarmTime);
    // The menu follows the box even if the text is no time. The alarm is then on without a time,
    // and the label ends after "alarm ".
    QCOMPARE(ui(w).mnuAlarmOn->isChecked(), ticked);
    QCOMPARE(ui(w).lblAlarmTime->text(), label);
    QCOMPARE(ui(w).txtAlarmTime->text(), typed); // kept as typed
}

void tst_Alarm::textsThatAreNoTimeNeverGoOff_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Text1") << u"Text1"_s;
    QTest::newRow("empty") << u""_s;
    QTest::newRow("7:3") << u"7:3"_s;
    QTest::newRow("07:3") << u"07:3"_s;
    QTest::newRow("24:00") << u"24:00"_s;
    QTest::newRow("99:99") << u"99:99"_s;
    QTest::newRow("ab:cd") << u"ab:cd"_s;
    QTest::newRow("long text") << QString(3000, u'z');
}

void tst_Alarm::textsThatAreNoTimeNeverGoOff()
{
    QFETCH(QString, text);
    FakeClock clock(QDateTime(Day, QTime(0, 0)));
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    ui(w).mnuAlarmTime->trigger();
    ui(w).txtAlarmTime->setText(text);
    ui(w).chkAlarmOn->setChecked(true);
    ui(w).cmdAlrmOK->click();
    QVERIFY(ui(w).mnuAlarmOn->isChecked());
    // The ten seconds of every minute of the day in which an alarm could go off.
    for (int minute = 0; minute < 24 * 60; ++minute) {
        for (int second = 0; second < 10; ++second) {
            // The clock is set and the tick called directly, without Ringing: 1440 minutes of ten
            // seconds each make 14400 ticks.
            clock.setTime(QTime(minute / 60, minute % 60, second));
            w.Timer2_Timer();
        }
        // Looking once a minute is enough, as a started repeat timer stays active, and the message
        // can still name the minute.
        if (ui(w).tmrAlarmInt->isActive())
            QFAIL(qPrintable(u"goes off at "_s + clock.now().time().toString()));
    }
    // Out of sight can mean hidden or placed outside the window, and either will do.
    QVERIFY(ui(w).cmdAlarmStop->isHidden()
        || !ui(w).central->rect().intersects(ui(w).cmdAlarmStop->geometry()));
    QCOMPARE(ui(w).txtAlarmTime->text(), text);
}

void tst_Alarm::typedOneDigitHourGoesOffAtTheLabelsTime()
{
    // O.K. keeps "7:30" in the box while the label promises 07:30: the alarm keeps that promise.
    Ringing r(0, QTime(7, 29, 55));
    ui(r.w).mnuAlarmTime->trigger();
    ui(r.w).txtAlarmTime->setText(u"7:30"_s);
    ui(r.w).chkAlarmOn->setChecked(true);
    ui(r.w).cmdAlrmOK->click();
    QCOMPARE(ui(r.w).lblAlarmTime->text(), u"alarm 07:30");
    // Stops one second short, so that the next step is exactly 07:30:00.
    r.runUntil(QTime(7, 29, 59));
    QVERIFY(!r.running());
    r.step();
    QVERIFY(r.running());
}

void tst_Alarm::cancelRestores()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    ui(w).mnuAlarmTime->trigger();
    ui(w).txtAlarmTime->setText(u"6:45"_s);
    ui(w).chkAlarmOn->setChecked(true);
    ui(w).cmdAlrmOK->click();

    // The second opening finds the box as it was typed; it is cancelling that writes the stored
    // time back.
    ui(w).mnuAlarmTime->trigger();
    QCOMPARE(ui(w).txtAlarmTime->text(), u"6:45");
    QVERIFY(ui(w).chkAlarmOn->isChecked());
    ui(w).txtAlarmTime->setText(u"9:15"_s);
    ui(w).chkAlarmOn->setChecked(false);
    // Both changes, the new time and the cleared tick, must be dropped together.
    ui(w).cmdAlarmCancel->click();
    QCOMPARE(ui(w).txtAlarmTime->text(), u"06:45"); // AlarmTime, in its hh:mm form
    QVERIFY(ui(w).chkAlarmOn->isChecked());
    QVERIFY(ui(w).mnuAlarmOn->isChecked());
    QCOMPARE(w.alarm().time(), u"06:45");
    QCOMPARE(ui(w).lblAlarmTime->text(), u"alarm 06:45");
    QVERIFY(ui(w).fraAlarmSet->isHidden());
    QVERIFY(ui(w).Timer2->isActive());
}

void tst_Alarm::cancelBeforeAnyTimeWasConfirmed()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    ui(w).mnuAlarmTime->trigger();
    ui(w).chkAlarmOn->setChecked(true);
    ui(w).cmdAlarmCancel->click();
    // With no time stored yet, cancelling empties the box, and even the "Text1" it began with is
    // gone.
    QCOMPARE(ui(w).txtAlarmTime->text(), QString());
    QVERIFY(!ui(w).chkAlarmOn->isChecked());
    QVERIFY(!ui(w).mnuAlarmOn->isChecked());
    QCOMPARE(ui(w).lblAlarmTime->text(), u"alarm OFF");
}

void tst_Alarm::alarmOnToggles()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    ui(w).txtAlarmTime->setText(u"7:30"_s);
    // Switching on reads the text box and stores the time in its two-digit form, while the box
    // keeps what was typed.
    ui(w).mnuAlarmOn->trigger();
    QVERIFY(ui(w).mnuAlarmOn->isChecked());
    QCOMPARE(w.alarm().time(), u"07:30");
    QCOMPARE(ui(w).lblAlarmTime->text(), u"alarm 07:30");
    QVERIFY(ui(w).chkAlarmOn->isChecked());
    QCOMPARE(ui(w).txtAlarmTime->text(), u"7:30");

    ui(w).txtAlarmTime->setText(u"8:00"_s);
    // Switching off does not read the box, so the 8:00 in it never becomes the alarm time.
    ui(w).mnuAlarmOn->trigger();
    QVERIFY(!ui(w).mnuAlarmOn->isChecked());
    QCOMPARE(ui(w).lblAlarmTime->text(), u"alarm OFF");
    QVERIFY(!ui(w).chkAlarmOn->isChecked());
    QCOMPARE(w.alarm().time(), u"07:30"); // switching off keeps the time
    QCOMPARE(ui(w).txtAlarmTime->text(), u"8:00");
    QVERIFY(ui(w).Timer2->isActive());
    QVERIFY(ui(w).fraAlarmSet->isHidden());
}

void tst_Alarm::alarmMinuteSecondBySecond()
{
    // Clips of no length: the tick sees every second of the alarm minute.
    Ringing r(0, QTime(7, 29, 50));
    r.setAlarm(u"07:30"_s);
    r.runUntil(QTime(7, 29, 59));
    QVERIFY(!r.running());
    QVERIFY(ui(r.w).cmdAlarmStop->isHidden()
        || !ui(r.w).central->rect().intersects(ui(r.w).cmdAlarmStop->geometry()));

    r.step(); // 07:30:00
    QVERIFY(r.running());
    QCOMPARE(ui(r.w).cmdAlarmStop->geometry(), ui(r.w).central->rect());
    // Qt draws the children of a widget in the order of this list, so the last one lies on top.
    QCOMPARE(
        ui(r.w).central->children().constLast(), ui(r.w).cmdAlarmStop); // in front of everything
    // The repeat timer was not yet running when this step began, so the first repeat comes a
    // second later.
    QVERIFY(r.heard.isEmpty()); // nothing spoken in the starting tick
    for (int second = 1; second <= 9; ++second) {
        r.step();
        // In each of these seconds the tick sets the count back to 0 and the repeat that follows
        // makes it 1, so the 21 repeats count from the last start.
        QCOMPARE(r.w.alarm().count(), int16_t(1)); // restarted, then one repeat
    }
    QCOMPARE(r.lastStart, u"07:30:09");
    r.runUntil(QTime(7, 32, 0));
    QVERIFY(!r.running());
    QVERIFY(ui(r.w).cmdAlarmStop->isHidden());
    QCOMPARE(r.w.alarm().count(), int16_t(0));
    // The last start is at second 09 and its first repeat runs in the same step, so seconds 09 to
    // 29 make the 21.
    QCOMPARE(r.heardSince(u"07:30:09"_s), 21);
    // The restarts at seconds 01 to 08 were each followed by one repeat as well, which gives 8
    // more.
    QCOMPARE(r.heard.size(), 8 + 21);
    QCOMPARE(r.heard.constFirst(), u"07:30:01");
    QCOMPARE(r.heard.constLast(), u"07:30:29");
}

void tst_Alarm::stopAtSecond05IsBroughtBack()
{
    Ringing r(0, QTime(7, 29, 58));
    r.setAlarm(u"07:30"_s);
    r.runUntil(QTime(7, 30, 5));
    QVERIFY(r.running());
    ui(r.w).cmdAlarmStop->click();
    QVERIFY(ui(r.w).cmdAlarmStop->isHidden());
    QVERIFY(!ui(r.w).tmrAlarmInt->isActive());
    QCOMPARE(r.w.alarm().count(), int16_t(0));
    // Second 06 is still one of the ten seconds in which the tick starts the alarm, so the Stop at
    // 05 does not last.
    r.step(); // 07:30:06
    QVERIFY(r.running());
    QCOMPARE(ui(r.w).cmdAlarmStop->geometry(), ui(r.w).central->rect());
    r.runUntil(QTime(7, 32, 0));
    QVERIFY(!r.running());
    QCOMPARE(r.lastStart, u"07:30:09");
    QCOMPARE(r.heardSince(u"07:30:09"_s), 21);
}

void tst_Alarm::stopFromSecond10IsFinal()
{
    Ringing r(0, QTime(7, 29, 58));
    r.setAlarm(u"07:30"_s);
    // From second 10 on the tick no longer starts the alarm, so nothing can bring it back after
    // the Stop button.
    r.runUntil(QTime(7, 30, 10));
    QVERIFY(r.running());
    ui(r.w).cmdAlarmStop->click();
    const qsizetype heard = r.heard.size();
    r.runUntil(QTime(7, 35, 0));
    QVERIFY(!r.running());
    QVERIFY(ui(r.w).cmdAlarmStop->isHidden());
    QCOMPARE(r.heard.size(), heard);
}

void tst_Alarm::withRealLengthAnnouncements()
{
    // A second a clip: the announcements of 07:30 take three seconds, so the tick sees only
    // some of the ten seconds, and the alarm restarts at fewer of them.
    Ringing r(1, QTime(7, 29, 58));
    r.setAlarm(u"07:30"_s);
    r.runUntil(QTime(7, 29, 59));
    r.step();
    QVERIFY(r.running());
    QCOMPARE(r.lastStart, u"07:30:00");
    r.runUntil(QTime(7, 35, 0));
    QVERIFY(!r.running());
    QVERIFY(r.lastStart > u"07:30:00"_s);
    // With three clips of a second the ticks fall at seconds 00, 01, 04, 07 and 10, and the last
    // of these is too late to start the alarm again. The test asks only for some start after 00
    // and no later than 09.
    QVERIFY(r.lastStart <= u"07:30:09"_s);
    QCOMPARE(r.heardSince(r.lastStart), 21);
    // Announcements never overlap: each begins after the previous one's three clips.
    for (qsizetype i = 1; i < r.heard.size(); ++i)
        QVERIFY(QTime::fromString(r.heard[i - 1], u"HH:mm:ss"_s)
                    .secsTo(QTime::fromString(r.heard[i], u"HH:mm:ss"_s))
            >= 3);
}

void tst_Alarm::switchingOffDoesNotStopARunningAlarm()
{
    Ringing r(0, QTime(7, 29, 58));
    r.setAlarm(u"07:30"_s);
    r.runUntil(QTime(7, 30, 15));
    // The menu entry only decides whether the alarm may start; repeats under way go on to their
    // full number, and the Stop button is what ends them.
    ui(r.w).mnuAlarmOn->trigger();
    QVERIFY(!ui(r.w).mnuAlarmOn->isChecked());
    QCOMPARE(ui(r.w).lblAlarmTime->text(), u"alarm OFF");
    QVERIFY(r.running());
    r.runUntil(QTime(7, 32, 0));
    QVERIFY(!r.running());
    QCOMPARE(r.heardSince(u"07:30:09"_s), 21);
}

void tst_Alarm::goesOffAt1930NotAt0730()
{
    Ringing r(0, QTime(7, 29, 50));
    r.setAlarm(u"19:30"_s);
    r.runUntil(QTime(7, 31, 0));
    QVERIFY(!ui(r.w).tmrAlarmInt->isActive());
    QVERIFY(r.heard.isEmpty());
    // Jumps ahead of the last step. The next step finds the clock already later than it would set
    // it and so runs at 19:29:59 itself; the one after that is 19:30:00.
    r.clock.setTime(QTime(19, 29, 59));
    r.step();
    QVERIFY(!r.running());
    r.step();
    QCOMPARE(r.clock.now().time(), QTime(19, 30, 0));
    QVERIFY(r.running());
    QCOMPARE(r.lastStart, u"19:30:00");
}

void tst_Alarm::nothingWhenTheAlarmIsOff()
{
    Ringing r(0, QTime(7, 29, 50));
    // The time stands in the box, but the menu entry is never triggered, so it does not become an
    // alarm.
    ui(r.w).txtAlarmTime->setText(u"07:30"_s);
    r.runUntil(QTime(7, 31, 0));
    QVERIFY(!ui(r.w).tmrAlarmInt->isActive());
    QVERIFY(r.heard.isEmpty());
}

void tst_Alarm::intervalAnnouncesInTheAlarmsTick()
{
    Ringing r(0, QTime(6, 59, 59));
    r.setAlarm(u"07:00"_s);
    ui(r.w).mnu0Min->trigger();
    r.step(); // 07:00:00: the alarm starts, then the interval test announces
    QVERIFY(r.running());
    // The one announcement belongs to the interval: the alarm's first repeat is not due in the
    // tick that starts it.
    QCOMPARE(r.heard, QStringList{ u"07:00:00"_s });
}

void tst_Alarm::minutePassingWhileTheFrameIsOpenDoesNotGoOff()
{
    Ringing r(0, QTime(7, 29, 55));
    r.setAlarm(u"07:30"_s);
    ui(r.w).mnuAlarmTime->trigger();
    // No tick runs while the frame is open, so seconds 00 to 09 pass unseen. When O.K. starts the
    // tick again, the next step is at second 13, too late for the alarm.
    r.runUntil(QTime(7, 30, 12));
    ui(r.w).cmdAlrmOK->click();
    QVERIFY(ui(r.w).mnuAlarmOn->isChecked());
    r.runUntil(QTime(7, 31, 0));
    QVERIFY(!ui(r.w).tmrAlarmInt->isActive());
    QVERIFY(r.heard.isEmpty());
}

void tst_Alarm::repeatsRunOnWhileTheFrameIsOpen()
{
    Ringing r(0, QTime(7, 29, 59));
    r.setAlarm(u"07:30"_s);
    r.runUntil(QTime(7, 30, 12));
    ui(r.w).mnuAlarmTime->trigger();
    const qsizetype heard = r.heard.size();
    r.runUntil(QTime(7, 30, 20));
    QVERIFY(ui(r.w).tmrAlarmInt->isActive());
    // Only the clock tick stops for the frame, not the repeat timer: seconds 13 to 20 give 8 more
    // repeats, still within the 21.
    QCOMPARE(r.heard.size(), heard + 8);
}

void tst_Alarm::repeatFallingDueDuringAnAnnouncementRunsOnceAfterIt()
{
    Ringing r(0, QTime(7, 30, 20));
    // Starts the repeats at once, without waiting for an alarm minute.
    r.w.cmdAlarmTest_Click();
    bool firstClip = true;
    // Replaces the handler that Ringing set, so the clock no longer moves and heard collects
    // paths, one for each announcement.
    r.sound.onPlay = [&](const QString &path) {
        if (path.endsWith(u"h.wav"))
            r.heard.append(path);
        // True for the very first clip only; the clips of the deferred repeat must not call the
        // timer handler again.
        if (std::exchange(firstClip, false)) {
            // The repeat timer falls due twice while this clip plays.
            r.w.tmrAlarmInt_Timer();
            r.w.tmrAlarmInt_Timer();
        }
    };
    r.w.cmdNowTime_Click();
    // Only the announcement asked for has been heard; the repeats have neither spoken into it nor
    // been counted.
    QCOMPARE(r.heard.size(), 1);
    QCOMPARE(r.w.alarm().count(), int16_t(0)); // not during the announcement
    // The deferred repeat needs the event loop, which this check keeps turning while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(r.w.alarm().count(), int16_t(1), 500);
    // Gives a second deferred repeat, if there were one, the chance to run before the count is
    // checked again.
    QCoreApplication::processEvents();
    QCOMPARE(r.w.alarm().count(), int16_t(1)); // once, not made up twice
    QCOMPARE(r.heard.size(), 2);
}

// The window has widgets, so this test needs a full application object, unlike the tests that run
// without a GUI.
QTEST_MAIN(tst_Alarm)
#include "tst_alarm.moc"
