// The further alarms in the window: Setting ▸ Alarms… lists them after the clock's own and saves
// what is changed, its first row opens the clock's alarm frame, a ringing alarm covers the window
// and takes S, a sound that does not play is told and the time spoken instead, and a clock with
// no tavi-alarms.ini makes no file of it.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "alarms/Ringer.h"
#include "schedule/AlarmsFile.h"
#include "window/AlarmsDialog.h"
#include "window/Notices.h"
#include "window/frmTAVI.h"

#include <QDir>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using schedule::AlarmEntry;

namespace {

const QDate Day(2024, 3, 5); // a Tuesday

// Sound, label, days and once stay at AlarmEntry's defaults, so a test sets only the ones it is
// about.
AlarmEntry alarmAt(const QString &section, QTime time, int repeats = 2)
{
    AlarmEntry a;
    a.section = section;
    a.time = time;
    a.repeats = repeats;
    return a;
}

// A test that wants alarms calls this before it builds its Rig, since nothing afterwards asks the
// window to load the file. Returns whether the save succeeded, for QVERIFY.
bool writeAlarms(const QList<AlarmEntry> &alarms)
{
    return schedule::saveAlarmsFile(schedule::AlarmsFileName.toString(), alarms, {}).ok;
}

// A window on a fake clock, sound output and message boxes, with a voice chosen. The test moves
// time on itself through tickAt.
struct Rig
{
    Rig()
        : w(clock, sound, boxes)
    {
        // The slot is enabled before it is chosen. Clips of the spoken time then start with "V\",
        // which the tests look for in sound.played.
        w.EnableVoiceSlot(1, u"V"_s);
        w.mnuVoice_Click(1);
        // Repeats follow one another without a wait, so an alarm with few of them soon ends by
        // itself.
        w.ringer().setPause(std::chrono::milliseconds(0));
    }
    // The ticks of the second before moment and of moment.
    void tickAt(const QDateTime &moment)
    {
        // A tick acts only when the second differs from the last one it saw, and that starts at 0.
        // For 07:00:00 the window first ticks at 06:59:59; without that, second 0 would look
        // already handled and the alarm would not ring.
        clock.set(moment.addSecs(-1));
        w.Timer2_Timer();
        clock.set(moment);
        w.Timer2_Timer();
    }
    // The trigger returns with the dialog still open, so the test can go on to drive it. Gives
    // null if the window has no such dialog, which callers check first.
    app::AlarmsDialog *openDialog()
    {
        ui(w).mnuAlarms->trigger();
        return w.findChild<app::AlarmsDialog *>();
    }

    // The fakes are declared before w because members are built in this order and destroyed in
    // reverse: w is given them when it is built, and they outlive it.
    FakeClock clock{ QDateTime(Day, QTime(6, 0)) };
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w;
};

} // namespace

// Each test runs in a fresh scratch directory: it writes an alarms file if it needs one, builds a
// Rig, ticks it to a chosen moment, then checks the ringer, the widgets, the clips played or the
// file.
class tst_AlarmsWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noFileMakesNoFile();
    void dialogListsAndSaves();
    void firstRowOpensTheClocksAlarmFrame();
    void ringingCoversTheWindowAndSTakesIt();
    void soundThatDoesNotPlayIsToldAndTheTimeSpoken();

private:
    std::unique_ptr<ScratchDir> m_dir;
};

void tst_AlarmsWindow::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
}

// Runs after the test function has returned, so its Rig is already gone when the directory goes.
void tst_AlarmsWindow::cleanup()
{
    m_dir.reset();
}

void tst_AlarmsWindow::noFileMakesNoFile()
{
    {
        // The inner scope destroys the window before the directory is listed, so a file written on
        // closing would be found too.
        Rig r;
        QVERIFY(r.w.ringer().alarms().isEmpty());
        r.tickAt(QDateTime(Day, QTime(7, 0)));
        r.tickAt(QDateTime(Day, QTime(7, 1)));
        QVERIFY(!r.w.isRinging());
        r.w.ringer().saveState(); // as main does at the end
    }
    QCOMPARE(QDir::current().entryList({ u"tavi-alarms*"_s }, QDir::Files), QStringList());
}

void tst_AlarmsWindow::dialogListsAndSaves()
{
    AlarmEntry work = alarmAt(u"Alarm1"_s, QTime(7, 30));
    work.label = u"Work"_s;
    work.days = 0x1f;
    QVERIFY(writeAlarms({ work }));
    Rig r;
    app::AlarmsDialog *d = r.openDialog();
    QVERIFY(d);
    QTRY_VERIFY(d->isVisible());
    // Asked again, the same list comes to the front.
    ui(r.w).mnuAlarms->trigger();
    QCOMPARE(r.w.findChildren<app::AlarmsDialog *>().size(), 1);
    // The clock's own alarm, then Work.
    QCOMPARE(d->lstAlarms->count(), 2);
    QVERIFY2(d->lstAlarms->item(0)->text().contains(u"the clock's alarm"_s),
        qPrintable(d->lstAlarms->item(0)->text()));
    QCOMPARE(d->lstAlarms->item(1)->text(), schedule::describeAlarm(work));

    d->cmdAdd->click();
    app::AlarmEditor *e = d->editor();
    QVERIFY(e);
    e->edtTime->setText(u"6:15"_s);
    e->chkOnce->setChecked(true);
    e->cmdOK->click();
    // The editor may go only once events are processed, hence the wait. The dialog's own OK comes
    // after it, to save the list with the new alarm in it.
    QTRY_VERIFY(!d->editor());
    d->cmdOK->click();

    // Saved at once, and rung from now on.
    const schedule::AlarmsRead read = schedule::readAlarmsFile(schedule::AlarmsFileName.toString());
    QCOMPARE(read.alarms.size(), 2);
    QCOMPARE(read.alarms[1].section, u"Alarm2"_s);
    QCOMPARE(read.alarms[1].time, QTime(6, 15));
    QVERIFY(read.alarms[1].once);
    QCOMPARE(r.w.ringer().alarms(), read.alarms);
    QSignalSpy started(&r.w.ringer(), &alarms::Ringer::ringingStarted);
    // Work is set for 07:30, so the one start counted here is the new alarm's, taken up without
    // building the window again.
    r.tickAt(QDateTime(Day, QTime(6, 15)));
    QCOMPARE(started.size(), 1);
}

void tst_AlarmsWindow::firstRowOpensTheClocksAlarmFrame()
{
    Rig r;
    app::AlarmsDialog *d = r.openDialog();
    QVERIFY(d);
    d->lstAlarms->setCurrentRow(0);
    QVERIFY(!d->cmdRemove->isEnabled());
    d->cmdEdit->click();
    // The dialog may be deleted or merely hidden. It is looked up first, so d is not touched once
    // it no longer exists.
    QTRY_VERIFY(!r.w.findChild<app::AlarmsDialog *>() || !d->isVisible());
    // The window is never shown in this test, so isVisible would be false for any child; isHidden
    // tells whether the frame itself was hidden.
    QVERIFY(!ui(r.w).fraAlarmSet->isHidden());
}

void tst_AlarmsWindow::ringingCoversTheWindowAndSTakesIt()
{
    // Many repeats, with the pause set below, keep the alarm ringing until S is pressed; two
    // repeats without a pause could be over by then.
    QVERIFY(writeAlarms({ alarmAt(u"Alarm1"_s, QTime(7, 0), 21) }));
    Rig r;
    r.w.ringer().setPause(std::chrono::milliseconds(50));
    r.w.show();
    r.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&r.w));
    QSignalSpy changed(&r.w, &frmTAVI::ringingChanged);
    QSignalSpy stopped(&r.w.ringer(), &alarms::Ringer::ringingStopped);
    r.tickAt(QDateTime(Day, QTime(7, 0)));
    QVERIFY(r.w.isRinging());
    QVERIFY(ui(r.w).cmdAlarmStop->isVisible());
    QCOMPARE(changed.last().at(0).toBool(), true);
    QTRY_VERIFY(!r.sound.played.isEmpty());
    QVERIFY(r.sound.played.first().startsWith(u"V\\"_s));

    // The key goes where a user's would, to the focused control, so the test also shows that the
    // control does not swallow S.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &r.w, Qt::Key_S);
    QCOMPARE(stopped.size(), 1);
    // The second argument is when the alarm rings again: S at 07:00 puts it off nine minutes, to
    // 07:09.
    QCOMPARE(stopped[0][1].toDateTime(), QDateTime(Day, QTime(7, 9)));
    QVERIFY(!ui(r.w).cmdAlarmStop->isVisible());
    QCOMPARE(changed.last().at(0).toBool(), false);
    // S is a letter again once nothing rings: it snoozes nothing.
    QTest::keyClick(&r.w, Qt::Key_S);
    QCOMPARE(stopped.size(), 1);
}

void tst_AlarmsWindow::soundThatDoesNotPlayIsToldAndTheTimeSpoken()
{
    AlarmEntry a = alarmAt(u"Alarm1"_s, QTime(7, 0), 2);
    a.sound = u"gone.wav"_s;
    a.label = u"Work"_s;
    QVERIFY(writeAlarms({ a }));
    Rig r;
    const QString sound = QDir::current().absoluteFilePath(u"gone.wav"_s);
    // The entry holds a bare file name, but the output is asked for the absolute path in the
    // current directory, so the failure is registered under that path, before the tick that rings.
    r.sound.unplayable.insert(sound, u"no such file"_s);
    QSignalSpy stopped(&r.w.ringer(), &alarms::Ringer::ringingStopped);
    r.tickAt(QDateTime(Day, QTime(7, 0)));
    // Nobody stops this alarm: it ends by itself after its two repeats.
    QTRY_COMPARE(stopped.size(), 1);
    QVERIFY(!r.sound.played.contains(sound));
    QVERIFY(!r.sound.played.isEmpty());
    for (const QString &clip : std::as_const(r.sound.played))
        QVERIFY2(clip.startsWith(u"V\\"_s), qPrintable(clip));
    // One notice for the whole ringing, though the alarm repeats, and it names both the file and
    // the alarm.
    const QStringList told = r.w.notices().told();
    QVERIFY2(told.size() == 1 && told[0].contains(u"gone.wav"_s) && told[0].contains(u"Work"_s),
        qPrintable(told.join(u" | "_s)));
}

QTEST_MAIN(tst_AlarmsWindow)
#include "tst_alarmswindow.moc"
