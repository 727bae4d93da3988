// Using the clock without a mouse or without sight: accessible names, keyboard paths for the
// label actions, the Stop button's focus, and the tray menu.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "app/ClickableLabel.h"
#include "app/TrayIcon.h"
#include "app/frmTAVI.h"
#include "display/AnalogFace.h"
#include "voices/frmLanSet.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A shown window whose current voice is "V" (type Ja), at a time of day.
struct ShownClock
{
    explicit ShownClock(QTime time)
        : clock(QDateTime(QDate(2024, 3, 5), time))
    {
        w.EnableVoiceSlot(1, u"V"_s);
        w.mnuVoice_Click(1);
        w.show();
        w.activateWindow();
    }
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w{ clock, sound, boxes };
};

} // namespace

class tst_Access : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyControlHasAnAccessibleName();
    void timeIsReadableFromTheDigitalLabel();
    void labelActionsRunFromTheKeyboard();
    void enterOnAFocusedLabelIsTheLabelsAction();
    void enterElsewherePressesTheTimeButton();
    void windowOpensWithEnterSpeaking();
    void alarmStopTakesFocusAndEscapeStopsTheAlarm();
    void trayTimeSpeaks();
    void trayToolTip_data();
    void trayToolTip();

private:
    std::unique_ptr<ScratchDir> m_dir;
};

void tst_Access::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Access::cleanup()
{
    m_dir.reset();
}

void tst_Access::everyControlHasAnAccessibleName()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Timer2_Timer();

    QList<QWidget *> controls;
    for (QWidget *c : w.central->findChildren<QWidget *>()) {
        if (!c->objectName().isEmpty() && !c->objectName().startsWith(u"qt_")
            && c->objectName() != u"page") // the unnamed layer the covers hide
            controls.append(c);
    }
    for (QWidget *c : w.LanSet->findChildren<QWidget *>()) {
        if (qobject_cast<QCheckBox *>(c) || qobject_cast<QLineEdit *>(c)
            || qobject_cast<QComboBox *>(c) || qobject_cast<QPushButton *>(c))
            controls.append(c);
    }
    QVERIFY(controls.size() > 29 * 3);
    for (QWidget *c : controls) {
        if (qobject_cast<QLineEdit *>(c) && qobject_cast<QComboBox *>(c->parentWidget()))
            continue; // a combo box's own editor speaks through the combo box
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c);
        QVERIFY2(iface, qPrintable(c->objectName()));
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(),
            qPrintable(c->objectName() + u" of "_s + c->metaObject()->className()));
    }
    QCOMPARE(
        QAccessible::queryAccessibleInterface(w.lblTimeSchedule)->text(QAccessible::Description),
        u"Schedule: start to end hour; press Space for all day");
    // Menu entries speak by their captions.
    for (QAction *a : w.menuBar()->findChildren<QAction *>()) {
        if (!a->isSeparator() && a->menu() == nullptr)
            QVERIFY2(!a->text().isEmpty(), qPrintable(a->objectName()));
    }
}

void tst_Access::timeIsReadableFromTheDigitalLabel()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 15, 30)));
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.Timer2_Timer();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w.lblTime);
    QCOMPARE(iface->text(QAccessible::Name), u"10:15:30 AM");
    w.mnuAnalog->trigger();
    clock.advance(1);
    w.Timer2_Timer();
    QVERIFY(QAccessible::queryAccessibleInterface(w.Picture1)
                ->text(QAccessible::Name)
                .contains(u"10:15:31"));
}

void tst_Access::labelActionsRunFromTheKeyboard()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The digital label: Space switches to the face; Space on the face switches back.
    QVERIFY(w.lblTime->focusPolicy() & Qt::TabFocus);
    w.lblTime->setFocus();
    QTest::keyClick(w.lblTime, Qt::Key_Space);
    QVERIFY(w.lblTime->isHidden());
    QVERIFY(!w.Picture1->isHidden());
    QVERIFY(w.mnuAnalog->isChecked());
    w.Picture1->setFocus();
    QTest::keyClick(w.Picture1, Qt::Key_Space);
    QVERIFY(!w.lblTime->isHidden());
    QVERIFY(w.mnuDigital->isChecked());

    // The schedule label toggles all day and back.
    QTest::keyClick(w.lblTimeSchedule, Qt::Key_Space);
    QCOMPARE(w.lblTimeSchedule->text(), u" All Day");
    QTest::keyClick(w.lblTimeSchedule, Qt::Key_Space);
    QCOMPARE(w.lblTimeSchedule->text(), u"  Start  End");

    // The interval label's action does nothing.
    const QString interval = w.lblTimeInterval->text();
    QTest::keyClick(w.lblTimeInterval, Qt::Key_Space);
    QCOMPARE(w.lblTimeInterval->text(), interval);

    // The alarm label opens the alarm frame, which stops the tick.
    QTest::keyClick(w.lblAlarmTime, Qt::Key_Space);
    QVERIFY(!w.fraAlarmSet->isHidden());
    QVERIFY(!w.Timer2->isActive());
}

void tst_Access::enterOnAFocusedLabelIsTheLabelsAction()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.lblTimeSchedule->setFocus();
    QTest::keyClick(w.lblTimeSchedule, Qt::Key_Return);
    QCOMPARE(w.lblTimeSchedule->text(), u" All Day");
    QVERIFY(c.sound.played.isEmpty());
}

void tst_Access::enterElsewherePressesTheTimeButton()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.cmbLanguage->setFocus();
    QTest::keyClick(w.cmbLanguage, Qt::Key_Return);
    QVERIFY(!c.sound.played.isEmpty());
    QCOMPARE(c.sound.played.first(), u"V\\07h.wav");
}

void tst_Access::windowOpensWithEnterSpeaking()
{
    // Also in analog mode, where the face is first in the tab order.
    QFile ini(u"tavi01.ini"_s);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("*ClockType\r\nAnalog\r\n*EngloNEn\r\nE\r\n*Language\r\nEnglish\r\n");
    ini.close();
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 0, 0)));
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), w.cmdNowTime);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(sound.played, (QStringList{ u"E\\07h.wav"_s, u"E\\oclock.wav"_s }));
    QVERIFY(!w.Picture1->isHidden());
}

void tst_Access::alarmStopTakesFocusAndEscapeStopsTheAlarm()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.cmdAlarmTest_Click(); // the alarm starts
    QVERIFY(w.tmrAlarmInt->isActive());
    QTRY_VERIFY(w.cmdAlarmStop->hasFocus());
    QTest::keyClick(w.cmdAlarmStop, Qt::Key_Escape);
    QVERIFY(!w.tmrAlarmInt->isActive());
    QVERIFY(w.cmdAlarmStop->isHidden());
    QCOMPARE(w.AlarmCount, int16_t(0));
}

void tst_Access::trayTimeSpeaks()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 5, 0)));
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.EnableVoiceSlot(1, u"V"_s);
    w.mnuVoice_Click(1);
    app::TrayIcon tray(w);
    QCOMPARE(tray.timeAction()->text(), u"Time");
    QCOMPARE(tray.endAction()->text(), u"End");
    tray.timeAction()->trigger();
    QCOMPARE(sound.played, (QStringList{ u"V\\07h.wav"_s, u"V\\05m.wav"_s }));
    w.show();
    tray.refresh();
    QCOMPARE(tray.showHideAction()->text(), u"Hide window");
    tray.showHideAction()->trigger();
    QVERIFY(w.isHidden());
    QCOMPARE(tray.showHideAction()->text(), u"Show window");
    QVERIFY(tray.toolTip().contains(u"07:05 AM"));
    QVERIFY(tray.toolTip().contains(u"alarm OFF"));
}

void tst_Access::trayToolTip_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<QString>("expected");
    QTest::newRow("alarm off") << u"PM 01:05:07"_s << u"alarm OFF"_s
                               << u"TAVI 01:05 PM, alarm OFF"_s;
    QTest::newRow("alarm on") << u"AM 12:00:00"_s << u"alarm 07:30"_s
                              << u"TAVI 12:00 AM, alarm 07:30"_s;
    QTest::newRow("no time") << QString() << QString() << u"TAVI, alarm OFF"_s;
}

void tst_Access::trayToolTip()
{
    QFETCH(QString, time);
    QFETCH(QString, alarm);
    QFETCH(QString, expected);
    QCOMPARE(app::trayToolTip(time, alarm), expected);
}

QTEST_MAIN(tst_Access)
#include "tst_access.moc"
