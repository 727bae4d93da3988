// Using the clock without a mouse or without sight: accessible names, keyboard paths for the
// label actions, the Stop button's focus, and the tray menu.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "window/AnalogFace.h"
#include "window/ClickableLabel.h"
#include "window/TrayIcon.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A shown window whose current voice is "V" (type Ja), at a time of day.
struct ShownClock
{
    // Shows the window and asks for activation, but waits for neither. Focus can be judged only in
    // the active window, so a test that checks it first calls qWaitForWindowActive itself.
    explicit ShownClock(QTime time)
        : clock(QDateTime(QDate(2024, 3, 5), time))
    {
        // The name given to slot 1 comes back as the folder part of the played files: at 7:45 the
        // first one is V\07h.wav.
        w.EnableVoiceSlot(1, u"V"_s);
        w.mnuVoice_Click(1);
        w.show();
        w.activateWindow();
    }
    // The order of these members matters. The window is built from the three fakes, so it is
    // declared last: members are constructed in declaration order and destroyed in reverse, so the
    // fakes outlive it.
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w{ clock, sound, boxes };
};

} // namespace

// QTest runs the private slots as test functions, in the order they are declared here, not the
// order they are defined below. init, cleanup and the names ending in _data are special: the first
// two surround each run, and a _data slot supplies the rows for the slot of the same name without
// the suffix.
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
    void keypadEnterIsLeftToTheScreenReader();
    void quietStateIsShownAndSaid();
    void escapeOutOfTheMenusReturnsTheFocus_data();
    void escapeOutOfTheMenusReturnsTheFocus();
    void leavingAFieldSaysNothingOfItsSelection();
    void intervalLabelOpensTheIntervalListFromTheKeyboard();
    void trayIconAppearsWhenATrayComesLater();
    void windowOpensWithEnterSpeaking();
    void alarmStopTakesFocusAndEscapeStopsTheAlarm();
    void enterThenXLeavesTheInterval();
    void focusReturnsAfterTheDialog();
    void focusStaysOnTheTimeDisplayAcrossModes();
    void alarmFrameHoldsTheFocus();
    void alarmFrameKeys_data();
    void alarmFrameKeys();
    void alarmStopGivesTheFocusBack();
    void actingLabelsAndFacePressThroughTheirAction();
    void listsAreNamedNotByTheirText();
    void textFieldsReadWhole();
    void stopButtonsOutsideAreHidden();
    void accessKeysAreUnique();
    void trayTimeSpeaks();
    void trayToolTip_data();
    void trayToolTip();

private:
    // Held by pointer so that the directory can be dropped and made afresh between runs while the
    // test object itself lives on.
    std::unique_ptr<ScratchDir> m_dir;
};

// Runs before each test function and, for a data-driven one, before each row, so one row never
// sees files left by another.
void tst_Access::init()
{
    m_dir = std::make_unique<ScratchDir>();
    // A failure here makes QTest skip the test function that would have followed.
    QVERIFY(m_dir->isValid());
}

// Runs after the test function has returned, when its local window and fakes are already
// destroyed. The directory therefore goes last.
void tst_Access::cleanup()
{
    m_dir.reset();
}

// Gathers the controls first and asks for their names afterwards, so that the clock window and the
// settings dialog go through the same check.
void tst_Access::everyControlHasAnAccessibleName()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // One tick by hand: the time label's accessible name is the time itself, so it needs a reading
    // before names are checked.
    w.Timer2_Timer();

    QList<QWidget *> controls;
    // findChildren goes down through all levels. Widgets without an object name, and Qt's internal
    // ones whose names start with qt_, are passed over, so a control added to the window without a
    // name is not checked here.
    for (QWidget *c : ui(w).central->findChildren<QWidget *>()) {
        if (!c->objectName().isEmpty() && !c->objectName().startsWith(u"qt_")
            && c->objectName() != u"page") // the unnamed layer the covers hide
            controls.append(c);
    }
    // In the dialog the choice is by type instead, so a check box, field, list or button counts
    // even when it has no object name.
    for (QWidget *c : ui(w).LanSet->findChildren<QWidget *>()) {
        if (qobject_cast<QCheckBox *>(c) || qobject_cast<QLineEdit *>(c)
            || qobject_cast<QComboBox *>(c) || qobject_cast<QPushButton *>(c))
            controls.append(c);
    }
    // Guards against passing on too little: with an empty or short list the loop below would
    // succeed without having checked much. The floor is 87 controls.
    QVERIFY(controls.size() > 29 * 3);
    for (QWidget *c : controls) {
        if (qobject_cast<QLineEdit *>(c) && qobject_cast<QComboBox *>(c->parentWidget()))
            continue; // a combo box's own editor speaks through the combo box
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c);
        QVERIFY2(iface, qPrintable(c->objectName()));
        // Trimmed because a caption can carry padding, as " All Day" does; a name made of blanks
        // alone counts as missing.
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(),
            qPrintable(c->objectName() + u" of "_s + c->metaObject()->className()));
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(ui(w).lblTimeSchedule)
                 ->text(QAccessible::Description),
        u"Schedule: start to end hour; press Space for all day");
    // Its description says what Space does from where it stands.
    w.lblTimeSchedule_Click();
    QCOMPARE(QAccessible::queryAccessibleInterface(ui(w).lblTimeSchedule)
                 ->text(QAccessible::Description),
        u"Schedule: all day; press Space for the start and end hours");
    // Menu entries speak by their captions.
    for (QAction *a : w.menuBar()->findChildren<QAction *>()) {
        // Separators have no caption, and an action that opens a submenu is skipped here.
        if (!a->isSeparator() && a->menu() == nullptr)
            QVERIFY2(!a->text().isEmpty(), qPrintable(a->objectName()));
    }
}

// The window is never shown in this test: accessible names can be read without it, and the ticks
// are made by calling the timer's handler.
void tst_Access::timeIsReadableFromTheDigitalLabel()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 15, 30)));
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.Timer2_Timer();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(ui(w).lblTime);
    // The name carries AM or PM although the label's own text does not:
    // focusStaysOnTheTimeDisplayAcrossModes compares both, "11:43:06 AM" against "11:43:06".
    QCOMPARE(iface->text(QAccessible::Name), u"10:15:30 AM");
    ui(w).mnuAnalog->trigger();
    // Moving the clock from 10:15:30 to 10:15:31 before the tick shows that the face's name
    // follows the time and is not a leftover of the digital reading.
    clock.advance(1);
    w.Timer2_Timer();
    QVERIFY(QAccessible::queryAccessibleInterface(ui(w).Picture1)
                ->text(QAccessible::Name)
                .contains(u"10:15:31"));
}

// keyClick delivers the key straight to the widget it is given, so the labels further down react
// without having been focused first.
void tst_Access::labelActionsRunFromTheKeyboard()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The digital label: Space switches to the face; Space on the face switches back.
    QVERIFY(ui(w).lblTime->focusPolicy() & Qt::TabFocus);
    ui(w).lblTime->setFocus();
    QTest::keyClick(ui(w).lblTime, Qt::Key_Space);
    // isHidden reports the widget's own hidden flag, whatever its parents do; isVisible would also
    // depend on every parent being shown.
    QVERIFY(ui(w).lblTime->isHidden());
    QVERIFY(!ui(w).Picture1->isHidden());
    QVERIFY(ui(w).mnuAnalog->isChecked());
    ui(w).Picture1->setFocus();
    QTest::keyClick(ui(w).Picture1, Qt::Key_Space);
    QVERIFY(!ui(w).lblTime->isHidden());
    QVERIFY(ui(w).mnuDigital->isChecked());

    // The schedule label toggles all day and back.
    QTest::keyClick(ui(w).lblTimeSchedule, Qt::Key_Space);
    // The leading blanks are part of the caption and are compared exactly, here and for "  Start
    // End".
    QCOMPARE(ui(w).lblTimeSchedule->text(), u" All Day");
    QTest::keyClick(ui(w).lblTimeSchedule, Qt::Key_Space);
    QCOMPARE(ui(w).lblTimeSchedule->text(), u"  Start  End");

    // The interval label's action does nothing.
    const QString interval = ui(w).lblTimeInterval->text();
    QTest::keyClick(ui(w).lblTimeInterval, Qt::Key_Space);
    // Only the label's caption is compared here. The list that Space opens is checked in
    // intervalLabelOpensTheIntervalListFromTheKeyboard.
    QCOMPARE(ui(w).lblTimeInterval->text(), interval);

    // The alarm label opens the alarm frame, which stops the tick.
    QTest::keyClick(ui(w).lblAlarmTime, Qt::Key_Space);
    QVERIFY(!ui(w).fraAlarmSet->isHidden());
    // The tick must start again when the frame closes; alarmFrameHoldsTheFocus checks that half.
    QVERIFY(!ui(w).Timer2->isActive());
}

void tst_Access::enterOnAFocusedLabelIsTheLabelsAction()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ui(w).lblTimeSchedule->setFocus();
    QTest::keyClick(ui(w).lblTimeSchedule, Qt::Key_Return);
    QCOMPARE(ui(w).lblTimeSchedule->text(), u" All Day");
    // Shows that Enter was used up by the label. Had it also reached the Time button, the list
    // would hold V\07h.wav, as in the next test.
    QVERIFY(c.sound.played.isEmpty());
}

// Counterpart of the test above: the language list has no use of its own for Enter, so the key
// ends at the Time button and the time is spoken.
void tst_Access::enterElsewherePressesTheTimeButton()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ui(w).cmbLanguage->setFocus();
    QTest::keyClick(ui(w).cmbLanguage, Qt::Key_Return);
    // Checked before first() is called, because first() must not be used on an empty list.
    QVERIFY(!c.sound.played.isEmpty());
    // At 7:45 the hour is spoken first, as a two-digit file name in the folder of the current
    // voice.
    QCOMPARE(c.sound.played.first(), u"V\\07h.wav");
}

void tst_Access::keypadEnterIsLeftToTheScreenReader()
{
    // Keypad Enter is the screen reader's "where am I". Its bridge sees a key as the
    // application's event filter does, and takes the keys the screen reader binds; a shortcut of
    // the window would take the key before it is asked.
    struct ScreenReaderKeys : QObject
    {
        // Counts the presses that got as far as the filter. A press used by a window shortcut
        // would never arrive and would be missing from the count.
        int taken = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Qt::Key_Enter is the keypad key; the main keyboard's is Qt::Key_Return, which passes
            // through untouched.
            if (event->type() != QEvent::KeyPress
                || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Enter)
                return false;
            ++taken;
            // Returning true ends the delivery, so the focused widget does not see the key.
            return true;
        }
    } screenReader;
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A filter on the application object sees events before the widget they are meant for, which
    // puts it where a screen reader's bridge would be.
    qApp->installEventFilter(&screenReader);
    // A list, a button, an editable list and an acting label: places where Enter could otherwise
    // mean different things.
    const QList<QWidget *> places{ ui(w).cmbLanguage, ui(w).cmdNowTime, ui(w).cmbTimeInt,
        ui(w).lblAlarmTime };
    for (QWidget *focus : places) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
    }
    // Taken off before the checks, since a failing QCOMPARE returns from the function at once.
    qApp->removeEventFilter(&screenReader);
    // One press for each place. size() is cast because QCOMPARE wants both sides to have the same
    // type.
    QCOMPARE(screenReader.taken, int(places.size()));
    QCOMPARE(c.sound.played, QStringList());
    // The alarm label was the last place focused; its action would have opened this frame.
    QVERIFY(ui(w).fraAlarmSet->isHidden());
}

void tst_Access::windowOpensWithEnterSpeaking()
{
    // Also in analog mode, where the face is first in the tab order.
    QFile ini(u"tavi01.ini"_s);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // A line with a starred name is followed by a line with its value, each ended by CR LF. The
    // file has to exist before the window is created for the window to start with these settings.
    // The value E shows up again below as the folder of the played files.
    ini.write("*ClockType\r\nAnalog\r\n*EngloNEn\r\nE\r\n*Language\r\nEnglish\r\n");
    // Closing writes out what QFile still holds in its buffer, so the window finds the whole text.
    ini.close();
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 0, 0)));
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), ui(w).cmdNowTime);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // On the full hour a file for "o'clock" follows the hour: 7:00 gives 07h and oclock, where
    // 7:05 gives 07h and 05m in trayTimeSpeaks. The extra parentheses keep the commas of the list
    // from splitting the macro's arguments.
    QCOMPARE(sound.played, (QStringList{ u"E\\07h.wav"_s, u"E\\oclock.wav"_s }));
    // Confirms that the settings were read: without analog mode the focus check above would not
    // have met the face at all.
    QVERIFY(!ui(w).Picture1->isHidden());
}

void tst_Access::alarmStopTakesFocusAndEscapeStopsTheAlarm()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A widget has the keyboard focus only while its window is active, so activation is asked for
    // and awaited before the alarm starts.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.cmdAlarmTest_Click(); // the alarm starts
    QVERIFY(ui(w).tmrAlarmInt->isActive());
    // Retried for a while rather than checked once, so the focus may arrive through the event
    // loop.
    QTRY_VERIFY(ui(w).cmdAlarmStop->hasFocus());
    QTest::keyClick(ui(w).cmdAlarmStop, Qt::Key_Escape);
    QVERIFY(!ui(w).tmrAlarmInt->isActive());
    QVERIFY(ui(w).cmdAlarmStop->isHidden());
    // The cast gives both sides the same type, as QCOMPARE requires.
    QCOMPARE(w.alarm().count(), int16_t(0));
}

// Typing after Enter must not change the interval. The test takes the interval before, presses
// Enter, X and Space, and compares the list's text, the schedule's minutes and the checked menu
// entry afterwards.
void tst_Access::enterThenXLeavesTheInterval()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.mnuInterval_Click(4); // 5min
    const QString text = ui(w).cmbTimeInt->currentText();
    const int16_t minutes = w.schedule().intervalMinutes();
    // The starting point for the keys below: they go to whatever has the focus, so it must be the
    // Time button and not the list.
    QCOMPARE(QApplication::focusWidget(), ui(w).cmdNowTime);
    // The Time button hides while it speaks; the focus waits for it instead of moving on to
    // the interval list with its text selected.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // value(0) gives an empty string when nothing was played, so the comparison fails cleanly
    // instead of reading past the end.
    QCOMPARE(c.sound.played.value(0), u"V\\07h.wav");
    QCOMPARE(QApplication::focusWidget(), ui(w).cmdNowTime);
    // If the focus had moved to the list, with its text selected, X would have replaced that text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(ui(w).cmbTimeInt->currentText(), text);
    QCOMPARE(w.schedule().intervalMinutes(), minutes);
    QVERIFY(ui(w).mnu5Min->isChecked());
    // The lists stay editable for a user who goes there on purpose.
    ui(w).cmbTimeInt->setFocus(Qt::TabFocusReason);
    // Down moves the list to its next entry, so here the schedule is expected to change. This also
    // shows that the unchanged values above were not due to a list that ignores keys.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QVERIFY(w.schedule().intervalMinutes() != minutes);
    // The list's current text and its edit field must agree after the change.
    QCOMPARE(ui(w).cmbTimeInt->currentText(), ui(w).cmbTimeInt->lineEdit()->text());
}

void tst_Access::focusReturnsAfterTheDialog()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), ui(w).cmdNowTime);
    const QString interval = ui(w).cmbTimeInt->currentText();
    const int16_t minutes = w.schedule().intervalMinutes();
    // The call has to come back while the dialog is still open, because the test goes on to press
    // the dialog's own button.
    ui(w).mnuLangSet->trigger();
    QVERIFY(QTest::qWaitForWindowActive(ui(w).LanSet));
    QTest::keyClick(ui(w).LanSet->cmdOK, Qt::Key_Space);
    QVERIFY(ui(w).LanSet->isHidden());
    // Activation returns through the window system, so it is waited for before the focus is looked
    // at.
    QTRY_VERIFY(w.isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), ui(w).cmdNowTime);
    // A harmless key on the button; with the focus on the interval list it would have edited the
    // interval, which the next two lines would show.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    QCOMPARE(w.schedule().intervalMinutes(), minutes);
    QCOMPARE(ui(w).cmbTimeInt->currentText(), interval);
}

void tst_Access::focusStaysOnTheTimeDisplayAcrossModes()
{
    ShownClock c(QTime(11, 43, 4));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Gives the label a first reading, 11:43:04, for the face to take over.
    w.Timer2_Timer();
    ui(w).lblTime->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui(w).lblTime, Qt::Key_Space);
    // The label hides itself when it acts. Without a deliberate hand-over the focus would move to
    // some other control, and the next Space would act there.
    QCOMPARE(QApplication::focusWidget(), ui(w).Picture1);
    QVERIFY(QAccessible::queryAccessibleInterface(ui(w).Picture1)
                ->text(QAccessible::Name)
                .endsWith(u"11:43:04 AM"));
    // The clock goes from 11:43:04 to 11:43:06 with no call of the timer's handler, so 11:43:06
    // can be right only if switching back reads the clock.
    c.clock.advance(2); // no tick meanwhile: the time shown again is read now
    QTest::keyClick(ui(w).Picture1, Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), ui(w).lblTime);
    QCOMPARE(QAccessible::queryAccessibleInterface(ui(w).lblTime)->text(QAccessible::Name),
        u"11:43:06 AM");
    // The visible text leaves out AM, which the accessible name adds.
    QCOMPARE(ui(w).lblTime->text(), u"11:43:06");
}

void tst_Access::alarmFrameHoldsTheFocus()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    ui(w).lblAlarmTime->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui(w).lblAlarmTime, Qt::Key_Space);
    QVERIFY(!ui(w).fraAlarmSet->isHidden());
    // Opening the frame puts the focus in its time field, the start of the Tab round below.
    QCOMPARE(QApplication::focusWidget(), ui(w).txtAlarmTime);
    // What the frame covers is neither shown nor reachable.
    for (QWidget *covered : std::initializer_list<QWidget *>{ ui(w).cmdNowTime, ui(w).lblAlarmTime,
             ui(w).cmbLanguage, ui(w).Combo1[0], ui(w).lblTime }) {
        QVERIFY2(!covered->isVisible(), qPrintable(covered->objectName()));
        // Without a focus policy a covered control can be reached neither by Tab nor by a click.
        QCOMPARE(covered->focusPolicy(), Qt::NoFocus);
    }
    // The Tab order inside the frame. It ends with the time field where it began, so five Tabs
    // make a closed round that never leaves the frame.
    const QList<QWidget *> inside{ ui(w).chkAlarmOn, ui(w).cmdAlrmOK, ui(w).cmdAlarmCancel,
        ui(w).cmdAlarmTime, ui(w).txtAlarmTime };
    for (QWidget *next : inside) {
        // Each Tab goes to the widget that has the focus at that moment, so every step starts
        // where the one before ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(ui(w).fraAlarmSet->isHidden());
    QCOMPARE(QApplication::focusWidget(), ui(w).lblAlarmTime);
    QVERIFY(ui(w).Timer2->isActive());
    QVERIFY(ui(w).cmdNowTime->isVisible());
    // The policies taken away while the frame was open have to be given back, or the window would
    // be lost to the keyboard after the first use of the frame.
    QVERIFY(ui(w).cmdNowTime->focusPolicy() != Qt::NoFocus);
    QCOMPARE(ui(w).txtAlarmTime->focusPolicy(), Qt::NoFocus); // hidden with its frame
    // Opened from the menu, too.
    ui(w).cmdNowTime->setFocus();
    ui(w).mnuAlarmTime->trigger();
    QCOMPARE(QApplication::focusWidget(), ui(w).txtAlarmTime);
    QTest::keyClick(ui(w).txtAlarmTime, Qt::Key_Escape);
    // The focus goes to the alarm label even though it was on the Time button when the menu opened
    // the frame.
    QCOMPARE(QApplication::focusWidget(), ui(w).lblAlarmTime);
}

// Each row names the control that has the focus, the key pressed there and the alarm label
// expected afterwards. O.K. stores the time, giving "alarm 19:30"; Cancel and Escape drop it,
// leaving "alarm OFF".
void tst_Access::alarmFrameKeys_data()
{
    QTest::addColumn<QString>("focus");
    // The key travels as an int and is turned back into a Qt::Key where it is pressed.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("Enter in the time field is O.K.")
        << u"txtAlarmTime"_s << int(Qt::Key_Return) << u"alarm 19:30"_s;
    QTest::newRow("keypad Enter on the check box is O.K.")
        << u"chkAlarmOn"_s << int(Qt::Key_Enter) << u"alarm 19:30"_s;
    QTest::newRow("Enter on O.K.") << u"cmdAlrmOK"_s << int(Qt::Key_Return) << u"alarm 19:30"_s;
    QTest::newRow("Space on O.K.") << u"cmdAlrmOK"_s << int(Qt::Key_Space) << u"alarm 19:30"_s;
    // Enter follows the focused button: on Cancel it cancels, although elsewhere in the frame it
    // means O.K.
    QTest::newRow("Enter on Cancel")
        << u"cmdAlarmCancel"_s << int(Qt::Key_Return) << u"alarm OFF"_s;
    QTest::newRow("Space on Cancel") << u"cmdAlarmCancel"_s << int(Qt::Key_Space) << u"alarm OFF"_s;
    QTest::newRow("Escape in the time field")
        << u"txtAlarmTime"_s << int(Qt::Key_Escape) << u"alarm OFF"_s;
}

void tst_Access::alarmFrameKeys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, label);
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.mnuAlarmTime_Click();
    // The same edits are made for every row, so the label afterwards depends on the key alone.
    ui(w).txtAlarmTime->setText(u"19:30"_s);
    ui(w).chkAlarmOn->setChecked(true);
    // The search covers only the frame, and gives null for a name it does not find, hence the
    // check that follows.
    auto *target = ui(w).fraAlarmSet->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(ui(w).fraAlarmSet->isHidden());
    QCOMPARE(ui(w).lblAlarmTime->text(), label);
    // Whichever way the frame closes, the focus ends on the label that opens it.
    QCOMPARE(QApplication::focusWidget(), ui(w).lblAlarmTime);
    QVERIFY(c.sound.played.isEmpty()); // Enter in the frame never speaks the time
}

void tst_Access::alarmStopGivesTheFocusBack()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Any control other than the Time button will do here: it shows that the focus goes back to
    // where it was and not to the window's default place.
    ui(w).cmbLanguage->setFocus(Qt::TabFocusReason);
    w.cmdAlarmTest_Click();
    QCOMPARE(QApplication::focusWidget(), ui(w).cmdAlarmStop);
    QVERIFY(!ui(w).cmbLanguage->isVisible()); // covered
    // The handler is called directly, so the repeat needs no waiting. The hiding and showing below
    // the cover must not draw the focus away from Stop.
    w.tmrAlarmInt_Timer(); // one repeat: the Time button hides and shows beneath the cover
    QCOMPARE(QApplication::focusWidget(), ui(w).cmdAlarmStop);
    QTest::keyClick(ui(w).cmdAlarmStop, Qt::Key_Space);
    QVERIFY(ui(w).cmdAlarmStop->isHidden());
    QCOMPARE(QApplication::focusWidget(), ui(w).cmbLanguage);
}

void tst_Access::actingLabelsAndFacePressThroughTheirAction()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Presses a widget the way assistive software does, through its accessible action, with no key
    // or mouse event. A QVERIFY that fails in here leaves only the lambda: the test is marked as
    // failed but its later lines still run.
    const auto press = [](QWidget *widget) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface && iface->actionInterface());
        QVERIFY2(iface->actionInterface()->actionNames().contains(
                     QAccessibleActionInterface::pressAction()),
            qPrintable(widget->objectName()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    // Labels that act must present themselves as buttons, or a screen reader would not announce
    // that they can be pressed.
    for (QWidget *l : std::initializer_list<QWidget *>{
             ui(w).lblTime, ui(w).lblAlarmTime, ui(w).lblTimeInterval, ui(w).lblTimeSchedule })
        QCOMPARE(QAccessible::queryAccessibleInterface(l)->role(), QAccessible::Button);
    // Two that are not buttons: this label is plain text, and the face stays a graphic although it
    // offers the press action below.
    QCOMPARE(QAccessible::queryAccessibleInterface(ui(w).lblAMPM)->role(), QAccessible::StaticText);
    QCOMPARE(QAccessible::queryAccessibleInterface(ui(w).Picture1)->role(), QAccessible::Graphic);

    press(ui(w).lblTimeSchedule);
    QCOMPARE(ui(w).lblTimeSchedule->text(), u" All Day");
    press(ui(w).lblTime);
    QVERIFY(!ui(w).Picture1->isHidden());
    press(ui(w).Picture1);
    QVERIFY(ui(w).Picture1->isHidden());
    QVERIFY(ui(w).mnuDigital->isChecked());
    press(ui(w).lblAlarmTime);
    QVERIFY(!ui(w).fraAlarmSet->isHidden());
    // The frame has to be closed before the next press, since the Time button is covered while it
    // is open.
    press(ui(w).cmdAlarmCancel);
    QVERIFY(ui(w).fraAlarmSet->isHidden());
    press(ui(w).cmdNowTime);
    QCOMPARE(c.sound.played.value(0), u"V\\07h.wav");
}

void tst_Access::listsAreNamedNotByTheirText()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    // Entry 1 is "1hour", the value read further down.
    w.mnuInterval_Click(1);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(ui(w).cmbTimeInt);
    QCOMPARE(list->role(), QAccessible::ComboBox);
    // Name and value are kept apart: the name says what the list is for, and the value is the
    // entry chosen in it.
    QCOMPARE(list->text(QAccessible::Name), u"Time interval");
    QCOMPARE(list->text(QAccessible::Value), u"1hour");
    QVERIFY(list->state().editable);
    // The popup list and the edit field; the field is child 1. Asking for its index must give that
    // 1 again, since assistive software walks the tree both ways.
    QCOMPARE(list->childCount(), 2);
    QCOMPARE(list->child(1)->object(), ui(w).cmbTimeInt->lineEdit());
    QCOMPARE(list->indexOfChild(list->child(1)), 1);
    QCOMPARE(list->child(1)->text(QAccessible::Name), u"Time interval");
    QCOMPARE(
        QAccessible::queryAccessibleInterface(ui(w).LanSet->Combo1[1])->text(QAccessible::Name),
        u"Japanese voice: type");
    QCOMPARE(QAccessible::queryAccessibleInterface(ui(w).LanSet->txtLanFolder[1])
                 ->text(QAccessible::Name),
        u"Japanese voice: folder");
    QCOMPARE(QAccessible::queryAccessibleInterface(ui(w).LanSet->chkLangSet[28])
                 ->text(QAccessible::Name),
        u"User20 voice");
    // The label that names the alarm check box is tied to it.
    const auto labels
        = QAccessible::queryAccessibleInterface(ui(w).chkAlarmOn)->relations(QAccessible::Label);
    // Each relation is a pair of an interface and a relation type; the object behind one of the
    // interfaces must be Label1.
    QVERIFY(std::any_of(labels.begin(), labels.end(),
        [&](const auto &r) { return r.first->object() == ui(w).Label1; }));
}

// The text is "07:30", five characters at offsets 0 to 4. An end offset is one past the last
// character, so the whole text runs from 0 to 5, and 5 is also the position of a caret after the
// last character.
void tst_Access::textFieldsReadWhole()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    ui(w).txtAlarmTime->setText(u"07:30"_s);
    ui(w).txtAlarmTime->selectAll();
    QAccessibleTextInterface *text
        = QAccessible::queryAccessibleInterface(ui(w).txtAlarmTime)->textInterface();
    QVERIFY(text);
    // Start from -1, a value no right answer has, so an untouched variable would fail the first
    // comparison.
    int start = -1, end = -1;
    // One attribute run over the whole text, wherever it is asked (Qt's own: an empty run at
    // each offset, which a screen reader joins to one character short).
    for (int offset = 0; offset < 5; ++offset) {
        text->attributes(offset, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 5);
    }
    text->selection(0, &start, &end);
    QCOMPARE(text->text(start, end), u"07:30");
    // The end of the text answers (Qt's own answer never came back).
    QCOMPARE(text->textAtOffset(5, QAccessible::CharBoundary, &start, &end), QString());
    QCOMPARE(start, 5);
    QCOMPARE(text->textAtOffset(4, QAccessible::CharBoundary, &start, &end), u"0");
    QCOMPARE(text->textAtOffset(5, QAccessible::LineBoundary, &start, &end), u"07:30");
    // The colon divides the words, so at the end of the text the word is "30".
    QCOMPARE(text->textAtOffset(5, QAccessible::WordBoundary, &start, &end), u"30");
    QCOMPARE(text->textBeforeOffset(5, QAccessible::CharBoundary, &start, &end), u"0");
    // What follows offset 4 would be the character at 5, past the end, so the answer is empty;
    // after offset 0 comes the character at 1, the "7".
    QCOMPARE(text->textAfterOffset(4, QAccessible::CharBoundary, &start, &end), QString());
    QCOMPARE(text->textAfterOffset(0, QAccessible::CharBoundary, &start, &end), u"7");
    // The lists' fields and the dialog's folder fields are the same kind.
    QVERIFY(QAccessible::queryAccessibleInterface(ui(w).LanSet->txtLanFolder[0])->textInterface());
    QVERIFY(QAccessible::queryAccessibleInterface(ui(w).cmbTimeInt->lineEdit())->textInterface());
    QVERIFY(QAccessible::queryAccessibleInterface(ui(w).txtAlarmTime)->editableTextInterface());
}

void tst_Access::stopButtonsOutsideAreHidden()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The same interface is kept and asked again after the alarm starts, so its state has to be
    // worked out at each call and not remembered.
    QAccessibleInterface *stop = QAccessible::queryAccessibleInterface(ui(w).cmdAlarmStop);
    QVERIFY(stop->state().invisible);
    // A hidden button that still claimed to be focusable would be offered to a screen reader's
    // user as a place to go.
    QVERIFY(!stop->state().focusable);
    QVERIFY(QAccessible::queryAccessibleInterface(ui(w).cmdStopTest)->state().invisible);
    w.cmdAlarmTest_Click();
    QVERIFY(!stop->state().invisible);
    QVERIFY(stop->state().focusable);
    QCOMPARE(stop->text(QAccessible::Name), u"Stop the alarm");
}

void tst_Access::accessKeysAreUnique()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    // mnemonic turns the letter after a single & into an Alt key sequence and gives an empty
    // sequence for a caption without one.
    const auto keyOf = [](const QString &caption) { return QKeySequence::mnemonic(caption); };
    // In the window: the menu bar, the buttons and the labels of controls.
    QList<QKeySequence> window;
    for (QAction *a : w.menuBar()->actions())
        window << keyOf(a->text());
    // The loop's c hides the ShownClock of the same name; the window is reached through w, which
    // was bound before.
    for (QWidget *c : ui(w).central->findChildren<QWidget *>()) {
        if (auto *b = qobject_cast<QPushButton *>(c); b && !b->text().isEmpty())
            window << keyOf(b->text());
        // An & in a label works as an access key only when the label has a buddy to pass the focus
        // to.
        if (auto *l = qobject_cast<QLabel *>(c); l && l->buddy() && l->text().contains(u'&'))
            window << keyOf(l->text());
    }
    // Captions without a key all gave the same empty sequence, which would otherwise count as a
    // duplicate.
    window.removeAll(QKeySequence());
    // Keeps the uniqueness check from passing on a nearly empty list.
    QVERIFY(window.size() >= 8);
    for (const QKeySequence &k : window)
        QVERIFY2(window.count(k) == 1, qPrintable(k.toString()));
    // In each menu: every entry whose caption the code never reads back has its own key.
    for (QMenu *menu : w.menuBar()->findChildren<QMenu *>()) {
        // A new list for each menu: keys must differ within one menu, but two menus may use the
        // same letter.
        QList<QKeySequence> keys;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || menu == ui(w).mnuLanguage)
                continue; // the voice entries' captions are folder names
            QVERIFY2(!keyOf(a->text()).isEmpty(), qPrintable(a->text()));
            keys << keyOf(a->text());
        }
        for (const QKeySequence &k : keys)
            QVERIFY2(keys.count(k) == 1, qPrintable(menu->title() + u' ' + k.toString()));
    }
    QVERIFY(!keyOf(ui(w).mnuLanguage->menuAction()->text()).isEmpty());
    // These captions are names; an & in one would be shown as an access key instead of as part of
    // the name.
    for (QAction *a : ui(w).mnuSlot)
        QVERIFY(!a->text().contains(u'&'));
    // Alt+S opens the Setting menu; F10 the first menu.
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F10);
    QTRY_COMPARE(w.menuBar()->activeAction(), ui(w).mnuFile->menuAction());
    // F10 must do more than mark the menu bar: the first menu is open with its first entry
    // current.
    QTRY_COMPARE(ui(w).mnuFile->activeAction(), ui(w).mnuLangSet);
}

// The window is not shown until after the time has been spoken, so the tray's Time entry is seen
// to work with no window on screen.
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
    // Brings the entry's caption up to date with the window just shown. After the entry itself
    // hides the window, the caption is expected to change with no such call.
    tray.refresh();
    QCOMPARE(tray.showHideAction()->text(), u"Hide window");
    tray.showHideAction()->trigger();
    QVERIFY(w.isHidden());
    QCOMPARE(tray.showHideAction()->text(), u"Show window");
    // Hour and minute only; the seconds are left out, as trayToolTip's rows show.
    QVERIFY(tray.toolTip().contains(u"07:05 AM"));
    QVERIFY(tray.toolTip().contains(u"alarm OFF"));
}

void tst_Access::trayToolTip_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<QString>("expected");
    // The half of the day moves behind the time and the seconds are dropped: "PM 01:05:07" becomes
    // "01:05 PM".
    QTest::newRow("alarm off") << u"PM 01:05:07"_s << u"alarm OFF"_s
                               << u"TAVI 01:05 PM, alarm OFF"_s;
    QTest::newRow("alarm on") << u"AM 12:00:00"_s << u"alarm 07:30"_s
                              << u"TAVI 12:00 AM, alarm 07:30"_s;
    // With no time the time part disappears, comma placement included, and an empty alarm text
    // reads as "alarm OFF".
    QTest::newRow("no time") << QString() << QString() << u"TAVI, alarm OFF"_s;
}

void tst_Access::trayToolTip()
{
    QFETCH(QString, time);
    QFETCH(QString, alarm);
    QFETCH(QString, expected);
    QCOMPARE(app::trayToolTip(time, alarm), expected);
}

void tst_Access::quietStateIsShownAndSaid()
{
    ShownClock c(QTime(10, 15, 0));
    frmTAVI &w = c.w;
    // The ordinary caption, kept so that the notes can be checked as a prefix to it and its return
    // can be compared.
    const QString date = w.windowTitle();
    QAccessibleInterface *time = QAccessible::queryAccessibleInterface(ui(w).cmdNowTime);
    w.showQuietNote(u"quiet until 11:15 AM"_s);
    // Said at once in the caption, which a screen reader reads as the window's new name.
    QCOMPARE(w.windowTitle(), u"Interval announcements are quiet until 11:15 AM - "_s + date);
    // Shown while it lasts where the focus rests, and as the window's tooltip.
    QCOMPARE(time->text(QAccessible::Description),
        u"Speak the time now. Interval announcements are quiet until 11:15 AM");
    QCOMPARE(ui(w).central->toolTip(), u"Interval announcements are quiet until 11:15 AM");
    auto *caption = w.findChild<QTimer *>(u"tmrSavedCaption"_s);
    QVERIFY(caption && caption->isActive());
    // Stopped so that it cannot also fire by itself; its timeout is then raised by hand. The
    // direct connection makes the connected code run before the call returns, so the caption can
    // be compared at once.
    caption->stop();
    QMetaObject::invokeMethod(caption, "timeout", Qt::DirectConnection);
    QCOMPARE(w.windowTitle(), date);

    // An empty note means that the quiet time is over: the caption says so once, and the
    // description and tooltip lose their extra sentence.
    w.showQuietNote(QString());
    QCOMPARE(w.windowTitle(), u"Interval announcements speak - "_s + date);
    QCOMPARE(time->text(QAccessible::Description), u"Speak the time now");
    QVERIFY(ui(w).central->toolTip().isEmpty());
}

// Each row is a run of keys that ends outside the menus. One Escape closes the open menu and
// leaves the menu bar active; a further one leaves the bar, hence the two at the end of each row.
void tst_Access::escapeOutOfTheMenusReturnsTheFocus_data()
{
    QTest::addColumn<QList<QKeyCombination>>("keys");
    using K = QKeyCombination;
    QTest::newRow("Alt+F, Escape, Alt+L, Escape, Escape")
        << QList<K>{ K(Qt::AltModifier, Qt::Key_F), K(Qt::Key_Escape),
               K(Qt::AltModifier, Qt::Key_L), K(Qt::Key_Escape), K(Qt::Key_Escape) };
    QTest::newRow("F10, Escape, Escape")
        << QList<K>{ K(Qt::Key_F10), K(Qt::Key_Escape), K(Qt::Key_Escape) };
    // Right moves from the first menu to its neighbour, so the way out is also tried from a menu
    // that was not opened directly.
    QTest::newRow("F10, Right, Escape, Escape")
        << QList<K>{ K(Qt::Key_F10), K(Qt::Key_Right), K(Qt::Key_Escape), K(Qt::Key_Escape) };
    QTest::newRow("Alt+S, Escape, Escape")
        << QList<K>{ K(Qt::AltModifier, Qt::Key_S), K(Qt::Key_Escape), K(Qt::Key_Escape) };
}

void tst_Access::escapeOutOfTheMenusReturnsTheFocus()
{
    QFETCH(QList<QKeyCombination>, keys);
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    ui(w).cmdNowTime->setFocus();
    for (const QKeyCombination k : keys) {
        // An open menu takes the keyboard, so the key goes to it; otherwise it goes to the focused
        // widget. The choice is made anew for each key because the previous one may have opened or
        // closed a menu.
        QWidget *target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                            : QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, k.key(), k.keyboardModifiers());
        // What a key leaves to the event loop (the focus given back) is done before the next.
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE(QApplication::focusWidget(), ui(w).cmdNowTime);
}

void tst_Access::leavingAFieldSaysNothingOfItsSelection()
{
    // Qt drops a field's selection as the focus leaves it, and tells the screen reader, which
    // says "Text unselected" on the way to the next control: the selection stays instead (the
    // screen-reader walk hears that nothing is said).
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Gives the field some text: an empty field could have no selection to keep.
    w.alarm().setTime(u"07:30"_s); // as the settings file gives it
    ui(w).lblAlarmTime->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui(w).lblAlarmTime, Qt::Key_Space);
    QTRY_COMPARE(QApplication::focusWidget(), ui(w).txtAlarmTime);
    QVERIFY(ui(w).txtAlarmTime->hasSelectedText());
    QTest::keyClick(ui(w).txtAlarmTime, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), ui(w).lblAlarmTime);
    // Still selected although the field has lost the focus and is hidden with its frame.
    QVERIFY(ui(w).txtAlarmTime->hasSelectedText());
    // Back in the field by Tab, the whole text is selected as before.
    QTest::keyClick(ui(w).lblAlarmTime, Qt::Key_Space);
    QTRY_COMPARE(QApplication::focusWidget(), ui(w).txtAlarmTime);
    // The whole text, not just some of it, so that typing a new time replaces the old one.
    QCOMPARE(ui(w).txtAlarmTime->selectedText(), ui(w).txtAlarmTime->text());
}

void tst_Access::intervalLabelOpensTheIntervalListFromTheKeyboard()
{
    ShownClock c(QTime(7, 45, 0));
    frmTAVI &w = c.w;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // A click does what it always did: nothing.
    QTest::mouseClick(ui(w).lblTimeInterval, Qt::LeftButton);
    // view() is the list inside the popup, so its visibility tells whether the popup is open.
    QVERIFY(!ui(w).cmbTimeInt->view()->isVisible());
    ui(w).lblTimeInterval->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui(w).lblTimeInterval, Qt::Key_Space);
    QTRY_VERIFY(ui(w).cmbTimeInt->view()->isVisible());
    // Closed first, because an open popup takes the keyboard; after that the focus must be on the
    // interval list itself.
    ui(w).cmbTimeInt->hidePopup();
    QCOMPARE(QApplication::focusWidget(), ui(w).cmbTimeInt);
    QVERIFY(c.sound.played.isEmpty());
}

void tst_Access::trayIconAppearsWhenATrayComesLater()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 5, 0)));
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    bool trayThere = false; // the panel has not started yet
    // The test for a tray is passed in, so the tray can appear on demand. The lambda refers to
    // trayThere, which is declared before the icon and so outlives it.
    app::TrayIcon tray(w, [&trayThere] { return trayThere; });
    QVERIFY(!tray.showsIcon());
    auto *look = tray.findChild<QTimer *>(u"tmrLookForTray"_s);
    QVERIFY(look && look->isActive());
    QCOMPARE(look->interval(), app::TrayIcon::LookForTrayMs);
    // Each look is triggered by hand rather than by waiting for the interval to pass.
    QMetaObject::invokeMethod(look, "timeout", Qt::DirectConnection);
    QVERIFY(!tray.showsIcon()); // still none

    // Set up before the tray appears, so that the signal sent by the next look is counted.
    QSignalSpy shown(&tray, &app::TrayIcon::iconShown);
    trayThere = true;
    QMetaObject::invokeMethod(look, "timeout", Qt::DirectConnection);
    // Exactly one signal: the icon is announced once, in the look that finds the tray.
    QCOMPARE(shown.size(), 1);
    QVERIFY(tray.showsIcon());
    QVERIFY(!look->isActive()); // looked for no more
}

// Supplies main(), which creates the application object and runs the class. The moc file is
// included below because the Q_OBJECT class is defined in this source file and its generated code
// needs the full definition.
QTEST_MAIN(tst_Access)
#include "tst_access.moc"
