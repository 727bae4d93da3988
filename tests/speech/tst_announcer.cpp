// Announcements one at a time, never blocking input: Stop and its keys end a ringing alarm at
// once, a key pressed while the clock speaks acts then and never later, keys after Time change
// no setting, and what falls due while an announcement is checked or played follows it whole.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "speech/Announcer.h"
#include "speech/grammars/Grammar.h"
#include "window/ClickableLabel.h"
#include "window/Notices.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;
using speech::Announcer;

namespace {

const QDate Day(2024, 3, 5);

// The clips the Ja voice "V" says at a time string ("AM 06:59:59").
QStringList clipsAt(const QString &timeString)
{
    QStringList paths;
    for (const speech::ClipStep &step : speech::ClipsFor(u"Ja",
             { timeString.mid(3, 2), timeString.mid(6, 1), timeString.mid(7, 1),
                 timeString.left(2) }))
        paths.append(u"V\\"_s + step.name);
    return paths;
}

// Where a key typed by the user lands: the focus, or the window when nothing has it.
QWidget *keyTarget(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : window;
}

} // namespace

class tst_Announcer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void stopEndsARingingAlarmAtOnce_data();
    void stopEndsARingingAlarmAtOnce();
    void spaceDuringAnAnnouncementOpensNothingLater();
    void keysAfterTimeChangeNoSetting_data();
    void keysAfterTimeChangeNoSetting();
    void intervalDueDuringASlowCheckFollowsWhole();
    void onlyOneAnnouncementAtATime();
    void sweepStopCutsTheStep();
    void unplayableClipPlaysNothingAndTells();

private:
    void makeWindow(QTime time);
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<FakeClock> m_clock;
    FakeSoundOutput m_sound;
    FakeMessageBoxes m_boxes;
    std::unique_ptr<frmTAVI> w;
};

void tst_Announcer::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    m_sound = FakeSoundOutput();
}

void tst_Announcer::cleanup()
{
    w.reset();
    m_clock.reset();
    m_dir.reset();
}

void tst_Announcer::makeWindow(QTime time)
{
    m_clock = std::make_unique<FakeClock>(QDateTime(Day, time));
    w = std::make_unique<frmTAVI>(*m_clock, m_sound, m_boxes);
    w->EnableVoiceSlot(1, u"V"_s);
    w->mnuVoice_Click(1);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->Timer2_Timer();
}

void tst_Announcer::stopEndsARingingAlarmAtOnce_data()
{
    QTest::addColumn<int>("key"); // 0: a click on Stop
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("click") << 0;
}

void tst_Announcer::stopEndsARingingAlarmAtOnce()
{
    QFETCH(int, key);
    makeWindow(QTime(7, 30, 20)); // past the ten seconds in which the alarm restarts
    w->cmdAlarmTest_Click();
    QCOMPARE(QApplication::focusWidget(), ui(*w).cmdAlarmStop);
    bool pressed = false;
    m_sound.onPlay = [&](const QString &) {
        // The user acts while the first clip plays: the key is handled then, not after.
        if (std::exchange(pressed, true))
            return;
        if (key == 0)
            QTest::mouseClick(ui(*w).cmdAlarmStop, Qt::LeftButton);
        else
            QTest::keyClick(keyTarget(w.get()), Qt::Key(key));
        QVERIFY(!ui(*w).tmrAlarmInt->isActive());
        QVERIFY(ui(*w).cmdAlarmStop->isHidden());
    };
    w->tmrAlarmInt_Timer();
    QCOMPARE(m_sound.cuts, 1); // the clip that played was cut
    QCOMPARE(m_sound.played.size(), 1); // and nothing of the announcement followed it
    QVERIFY(!w->isBusy());
    QCOMPARE(w->alarm().count(), int16_t(0));
    QCoreApplication::processEvents();
    QVERIFY(!ui(*w).tmrAlarmInt->isActive());
    QVERIFY(ui(*w).fraAlarmSet->isHidden()); // the key opened nothing once the cover had gone
    QCOMPARE(m_sound.played.size(), 1);
}

void tst_Announcer::spaceDuringAnAnnouncementOpensNothingLater()
{
    makeWindow(QTime(13, 16, 15));
    ui(*w).lblAlarmTime->setFocus(); // Space there opens the alarm frame
    const QString schedule = ui(*w).lblTimeSchedule->text();
    bool pressed = false;
    m_sound.onPlay = [&](const QString &) {
        if (!std::exchange(pressed, true))
            QTest::keyClick(keyTarget(w.get()), Qt::Key_Space);
    };
    // The alarm label has the focus while Enter speaks the time: Space then opens the frame
    // then, as it would without the announcement, and the announcement is not cut.
    QTest::keyClick(w.get(), Qt::Key_Return);
    QCOMPARE(m_sound.played, clipsAt(u"PM 01:16:15"_s));
    QVERIFY(!ui(*w).fraAlarmSet->isHidden());
    QTest::keyClick(keyTarget(w.get()), Qt::Key_Escape);
    QVERIFY(ui(*w).fraAlarmSet->isHidden());

    // Space pressed while the Time button that had the focus is hidden for its announcement:
    // nothing has the focus to act on, then or afterwards.
    m_sound.clear();
    pressed = false;
    ui(*w).cmdNowTime->setFocus();
    QTest::keyClick(ui(*w).cmdNowTime, Qt::Key_Space);
    QCOMPARE(m_sound.played, clipsAt(u"PM 01:16:15"_s));
    QCoreApplication::processEvents();
    QVERIFY(ui(*w).fraAlarmSet->isHidden());
    QCOMPARE(ui(*w).lblTimeSchedule->text(), schedule);
    QCOMPARE(m_sound.played.size(), 3); // spoken once
    QCOMPARE(QApplication::focusWidget(), ui(*w).cmdNowTime);
}

void tst_Announcer::keysAfterTimeChangeNoSetting_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("whilePlaying");
    for (const auto &[name, key] : { std::pair{ "Up", Qt::Key_Up }, { "Down", Qt::Key_Down },
             { "Left", Qt::Key_Left }, { "Right", Qt::Key_Right }, { "PgUp", Qt::Key_PageUp },
             { "PgDn", Qt::Key_PageDown }, { "Home", Qt::Key_Home }, { "End", Qt::Key_End } }) {
        QTest::addRow("%s, %s after it", name, name) << int(key) << false;
        QTest::addRow("%s, %s while it speaks", name, name) << int(key) << true;
    }
}

void tst_Announcer::keysAfterTimeChangeNoSetting()
{
    QFETCH(int, key);
    QFETCH(bool, whilePlaying);
    makeWindow(QTime(10, 15, 0));
    ui(*w).mnu1Min->trigger();
    const QString interval = ui(*w).cmbTimeInt->currentText();
    const QString schedule = ui(*w).lblTimeSchedule->text();
    const QString start = ui(*w).Combo1[0]->currentText();
    const QString end = ui(*w).Combo1[1]->currentText();
    const QString voice = ui(*w).cmbLanguage->currentText();
    ui(*w).cmdNowTime->setFocus();
    bool pressed = false;
    if (whilePlaying) {
        m_sound.onPlay = [&](const QString &) {
            if (std::exchange(pressed, true))
                return;
            QTest::keyClick(keyTarget(w.get()), Qt::Key(key));
            QTest::keyClick(keyTarget(w.get()), Qt::Key(key));
        };
    }
    QTest::keyClick(ui(*w).cmdNowTime, Qt::Key_Return);
    QCOMPARE(m_sound.played.size(), 3);
    if (!whilePlaying) {
        QTest::keyClick(keyTarget(w.get()), Qt::Key(key));
        QTest::keyClick(keyTarget(w.get()), Qt::Key(key));
    }
    QCoreApplication::processEvents();
    QCOMPARE(w->schedule().intervalMinutes(), int16_t(1));
    QCOMPARE(ui(*w).cmbTimeInt->currentText(), interval);
    QCOMPARE(ui(*w).lblTimeSchedule->text(), schedule);
    QCOMPARE(ui(*w).Combo1[0]->currentText(), start);
    QCOMPARE(ui(*w).Combo1[1]->currentText(), end);
    QCOMPARE(ui(*w).cmbLanguage->currentText(), voice);
    QVERIFY(ui(*w).fraAlarmSet->isHidden());
    QVERIFY(!ui(*w).lblTime->isHidden()); // still digital
    QCOMPARE(QApplication::focusWidget(), ui(*w).cmdNowTime);
}

void tst_Announcer::intervalDueDuringASlowCheckFollowsWhole()
{
    // Time pressed a moment before the hour; reading its first clip takes past the hour, when
    // the tick falls due with the hourly announcement.
    makeWindow(QTime(6, 59, 59));
    ui(*w).mnu0Min->trigger();
    bool slow = true;
    m_sound.onCheck = [&](const QString &) {
        if (!std::exchange(slow, false))
            return;
        m_clock->setTime(QTime(7, 0, 0));
        w->Timer2_Timer();
        QVERIFY(m_sound.played.isEmpty()); // not inside the Time announcement
    };
    w->cmdNowTime_Click();
    QCOMPARE(m_sound.played, clipsAt(u"AM 06:59:59"_s));
    const QStringList hourly = clipsAt(u"AM 07:00:00"_s);
    QTRY_COMPARE(m_sound.played.size(), 3 + hourly.size());
    QCOMPARE(m_sound.played.mid(3), hourly);
}

void tst_Announcer::onlyOneAnnouncementAtATime()
{
    makeWindow(QTime(9, 41, 0));
    QList<Announcer::Outcome> asked;
    m_sound.onPlay = [&](const QString &) {
        // The tray's Time, "tavi --say", a Time pressed in the alarm frame: nothing of them.
        asked.append(w->speakTimeNow(Announcer::Source::Time).outcome);
        asked.append(w->speakTimeNow(Announcer::Source::Say).outcome);
        w->cmdAlarmTime_Click();
    };
    w->cmdNowTime_Click();
    QCOMPARE(m_sound.played, clipsAt(u"AM 09:41:00"_s));
    QCOMPARE(asked.count(Announcer::Outcome::Busy), asked.size());
    QCOMPARE(asked.size(), 6);
    m_sound.onPlay = {};
    QCOMPARE(w->speakTimeNow(Announcer::Source::Say).outcome, Announcer::Outcome::Spoken);
}

void tst_Announcer::sweepStopCutsTheStep()
{
    makeWindow(QTime(9, 41, 0));
    ui(*w).mnuHourCont->trigger();
    QVERIFY(!ui(*w).cmdStopTest->isHidden());
    bool pressed = false;
    m_sound.onPlay = [&](const QString &) {
        if (!std::exchange(pressed, true))
            QTest::keyClick(keyTarget(w.get()), Qt::Key_Escape);
    };
    w->tmrTest_Timer();
    QCOMPARE(m_sound.cuts, 1);
    QCOMPARE(m_sound.played.size(), 1);
    w->tmrTest_Timer(); // the tick after Stop ends the sweep
    QVERIFY(!ui(*w).tmrTest->isActive());
    QVERIFY(ui(*w).cmdStopTest->isHidden());
    QVERIFY(!ui(*w).cmdNowTime->isHidden());
    QCOMPARE(m_sound.played.size(), 1);
}

void tst_Announcer::unplayableClipPlaysNothingAndTells()
{
    makeWindow(QTime(9, 41, 0));
    QVERIFY(QDir().mkdir(u"V"_s));
    m_sound.unplayable.insert(u"V\\01m.wav"_s, u"no such file"_s);
    QCOMPARE(w->speakTimeNow(Announcer::Source::Say).outcome, Announcer::Outcome::Unplayable);
    QVERIFY(m_sound.played.isEmpty());
    QCOMPARE(w->notices().told().size(), 1);
    QVERIFY(w->notices().told().constFirst().contains(u"01m.wav"));
    QVERIFY(!ui(*w).cmdNowTime->isHidden());
}

QTEST_MAIN(tst_Announcer)
#include "tst_announcer.moc"
