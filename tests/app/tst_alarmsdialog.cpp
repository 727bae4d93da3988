// The Alarms dialog and its editor with the keyboard and as a screen reader sees them: the rows
// as the alarms read, the section a new alarm gets, every field an edit changes, a time that is
// no time of day refused, the clock's own alarm on the first row, and Tab and Enter.
#include "ScratchDir.h"
#include "window/AlarmsDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>

using namespace Qt::StringLiterals;
using app::AlarmEditor;
using app::AlarmsDialog;
using schedule::AlarmEntry;

namespace {

// Handed to the dialog as it is and expected back word for word as row 0. As it takes the first
// row, the alarm at index i of alarms() stands on row i + 1 throughout these tests.
const QString DefinedRow = u"06:30 the clock's alarm, every day, off"_s;
// The names the dialog is given for its voice slots. The editor puts "Current voice" before them,
// so Japanese is at index 1 and English at 2.
const QStringList Voices{ u"Japanese"_s, u"English"_s };

// Builds an alarm with the fields these tests vary; voice, sound, snooze, ramp, repeats and once
// keep AlarmEntry's own defaults. days is a mask with Monday as bit 0 and Sunday as bit 6.
AlarmEntry entry(const QString &section, QTime time, const QString &label = {},
    schedule::AlarmDays days = schedule::EveryDay, bool enabled = true)
{
    AlarmEntry a;
    a.section = section;
    a.time = time;
    a.label = label;
    a.days = days;
    a.enabled = enabled;
    return a;
}

// Three alarms whose sections leave gaps, as a file edited by hand has them.
QList<AlarmEntry> threeAlarms()
{
    // Lunch keeps the every-day mask under its once flag, so its row has to read "once" and not
    // "every day". Its voice and snooze differ from the defaults, so that an editor which lost
    // them would show.
    AlarmEntry lunch = entry(u"Alarm7"_s, QTime(12, 0), u"Lunch"_s);
    lunch.once = true;
    lunch.voice = u"English"_s;
    lunch.snoozeMinutes = 5;
    // 0x1f is bits 0 to 4, Monday to Friday; 0x60 is bits 5 and 6, Saturday and Sunday. The list
    // is built anew on each call, so tests use it both as input and as the value to compare with
    // afterwards.
    return { entry(u"Alarm1"_s, QTime(6, 45), u"Work"_s, 0x1f),
        entry(u"Alarm3"_s, QTime(8, 0), {}, 0x60, false), lunch };
}

// Row 0, the clock's own alarm, is among the texts, so the result is one longer than the list of
// alarms.
QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Keeps the order of the alarms, so comparing the result checks the order as well as the names.
QStringList sections(const QList<AlarmEntry> &alarms)
{
    QStringList names;
    for (const AlarmEntry &a : alarms)
        names.append(a.section);
    return names;
}

// The editor that Add… or Edit… opened, once it is shown and takes the keys; null if none came.
// (qWaitForWindowActive would not do: a window counts as active while its parent is.)
AlarmEditor *waitForEditor(const AlarmsDialog &d)
{
    // editor() is asked again at each poll, as it can be null until the dialog has made the
    // editor. The pointer returned is good only while that editor is open: callers wait for
    // editor() to be null again before they look at the saved alarms.
    if (!QTest::qWaitFor([&] {
            return d.editor() && d.editor()->isVisible()
                && QApplication::activeWindow() == d.editor();
        }))
        return nullptr;
    return d.editor();
}

// Edit… as a keyboard presses it: the focus is on the button, and has to come back to the list.
AlarmEditor *openEditor(AlarmsDialog &d, int row)
{
    // The row has to be current before the click, since Edit acts on the current row. Row 1 is the
    // first of the alarms; row 0 would close the dialog and open no editor.
    d.lstAlarms->setCurrentRow(row);
    d.cmdEdit->setFocus();
    d.cmdEdit->click();
    return waitForEditor(d);
}

// The widgets Tab can stop at, as a screen reader is told of them.
QList<QWidget *> focusable(QWidget *dialog)
{
    QList<QWidget *> found;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // A widget with a focus proxy passes the focus on to another, as the line edit inside a
        // spin box does to the spin box, so counting it would list one control twice. Hidden and
        // disabled widgets are no Tab stops either.
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(dialog) && w->isEnabled()
            && !w->focusProxy())
            found.append(w);
    }
    return found;
}

// Presses Tab from the focus until it comes back round; the widgets it stopped at, in order.
QList<QWidget *> tabWalk(QWidget *window)
{
    QList<QWidget *> visited;
    QWidget *start = QApplication::focusWidget();
    if (!start)
        return visited;
    // The start is counted once, at the front; coming back to it ends the walk without adding it
    // again. With no focus at all the result is empty, which no caller's expected list matches.
    visited.append(start);
    // The bound ends the walk if Tab falls into a circle that leaves the start out; without it
    // such a fault would hang the run instead of failing the comparison.
    for (int i = 0; i < 50; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        // A null focus has to stop the loop here, as the next key would be sent to it. Leaving the
        // window ends the walk too, so the result holds widgets of this window only.
        if (!now || now == start || now->window() != window)
            break;
        visited.append(now);
    }
    return visited;
}

// As a mouse sends it: the first click's press and release, then the second as a double-click.
void doubleClick(QListWidget *list, int row)
{
    // visualItemRect() is in the viewport's coordinates, which is why the clicks go to the
    // viewport and not to the list itself.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// What a screen reader names a control by: a list that cannot be typed into is named by its
// current item, and what it is for by the label it is labelled by.
QString nameOf(QWidget *w)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    if (!a)
        return QString();
    if (qobject_cast<QComboBox *>(w)) {
        // Asks only for the Label relation and takes the first one found. A combo box without a
        // label gives an empty name, which the caller's check for names then reports.
        for (const auto &[label, relation] : a->relations(QAccessible::Label))
            return label->text(QAccessible::Name);
        return QString();
    }
    return a->text(QAccessible::Name);
}

// The access keys the captions under window give, each as often as it is given.
QList<QChar> accessKeys(QWidget *window)
{
    // Keys are kept with their repeats and sorted, so comparing with a sorted list of expected
    // keys fails both when one is missing and when two controls share one, whatever the order of
    // the children.
    QList<QChar> keys;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        // The character after the first ampersand is the key: "&Time" would give T. An ampersand
        // at the very end has nothing after it and gives none.
        const qsizetype amp = text.indexOf(u'&');
        if (amp >= 0 && amp + 1 < text.size())
            keys.append(text.at(amp + 1).toUpper());
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// What a screen reader reads as the control's content: the text of a field, the chosen item of a
// combo box, the shown text of a spin box. A widget without an accessible interface gives an empty
// string.
QString valueOf(QWidget *w)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Value) : QString();
}

} // namespace

// Qt Test runs the private slots in the order declared; one ending in _data fills the table for
// the slot of the same name, which then runs once for each row. Tests build their own dialogs on
// the stack and share nothing but the constants above. The usual course is to show the dialog,
// open the editor, change controls, close it, wait until editor() is null, and only then compare
// alarms() and the rows.
class tst_AlarmsDialog : public QObject
{
    Q_OBJECT
private slots:
    void rowsReadAsTheAlarms();
    void addGivesTheLowestFreeSection_data();
    void addGivesTheLowestFreeSection();
    void editChangesEveryField();
    void days_data();
    void days();
    void voices_data();
    void voices();
    void timeTexts_data();
    void timeTexts();
    void removeKeepsTheOtherSections();
    void definedRowIsEditedByTheClock_data();
    void definedRowIsEditedByTheClock();
    void cancelOfTheEditorChangesNothing();
    void everyControlIsNamedAndReadOut();
    void tabReachesEveryControl();
    void accessKeysReachTheirControls();
    void enterOnTheListEdits();
    void browseChoosesASoundFile();
    void enterIsOkEscapeIsCancel();
};

void tst_AlarmsDialog::rowsReadAsTheAlarms()
{
    const QList<AlarmEntry> alarms = threeAlarms();
    AlarmsDialog d(alarms, DefinedRow, Voices, {});
    // One row for each way a text is put together: a label follows the time after a blank, no
    // label leaves the comma straight after the time, and a once alarm reads "once" in place of
    // its days.
    QCOMPARE(rows(d.lstAlarms),
        (QStringList{ DefinedRow, u"06:45 Work, Monday to Friday, on"_s,
            u"08:00, Saturday and Sunday, off"_s, u"12:00 Lunch, once, on"_s }));
    QCOMPARE(d.alarms(), alarms);
    QCOMPARE(d.lstAlarms->currentRow(), 0);
    // The dialog is not shown here, so this asks which child would get the focus when it is;
    // QWidget::focusWidget() answers that without an active window.
    QCOMPARE(d.focusWidget(), d.lstAlarms);
    QCOMPARE(nameOf(d.lstAlarms), u"Alarms");

    AlarmsDialog none({}, DefinedRow, Voices, {});
    QCOMPARE(rows(none.lstAlarms), QStringList{ DefinedRow });
    QVERIFY(none.alarms().isEmpty());
}

void tst_AlarmsDialog::addGivesTheLowestFreeSection_data()
{
    QTest::addColumn<QStringList>("used");
    // Section names taken by something other than an alarm in the list. They count as used when a
    // new alarm's section is looked for, though no row shows them.
    QTest::addColumn<QStringList>("reserved");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no alarms") << QStringList() << QStringList() << u"Alarm1"_s;
    QTest::newRow("after the last")
        << QStringList{ u"Alarm1"_s, u"Alarm2"_s } << QStringList() << u"Alarm3"_s;
    QTest::newRow("a gap is filled")
        << QStringList{ u"Alarm3"_s, u"Alarm1"_s } << QStringList() << u"Alarm2"_s;
    // 1 and 3 are held by alarms and 2 is reserved, so the lowest free number is 4.
    QTest::newRow("reserved fills the gap")
        << QStringList{ u"Alarm1"_s, u"Alarm3"_s } << QStringList{ u"Alarm2"_s } << u"Alarm4"_s;
    QTest::newRow("reserved alone")
        << QStringList() << QStringList{ u"Alarm1"_s, u"Alarm2"_s, u"Other"_s } << u"Alarm3"_s;
    QTest::newRow("reserved in other letter case")
        << QStringList() << QStringList{ u"alarm1"_s } << u"Alarm2"_s;
    // Only the exact form counts: "Alarm01" is not Alarm1, and "Alarm" has no number, so 1 is
    // still free.
    QTest::newRow("other names take nothing")
        << QStringList{ u"Alarm01"_s } << QStringList{ u"Settings"_s, u"Alarm"_s } << u"Alarm1"_s;
}

void tst_AlarmsDialog::addGivesTheLowestFreeSection()
{
    QFETCH(QStringList, used);
    QFETCH(QStringList, reserved);
    QFETCH(QString, expected);
    QList<AlarmEntry> alarms;
    // The list's size before the append serves as the minute, giving 05:00, 05:01 and so on, so
    // that no two alarms are alike.
    for (const QString &section : used)
        alarms.append(entry(section, QTime(5, int(alarms.size()))));
    AlarmsDialog d(alarms, DefinedRow, Voices, reserved);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Watches the outer dialog: Return in the editor must close the editor alone and not count as
    // this dialog's O.K. too.
    QSignalSpy accepted(&d, &QDialog::accepted);
    d.cmdAdd->setFocus();
    d.cmdAdd->click();
    AlarmEditor *e = waitForEditor(d);
    QVERIFY(e);
    // The defaults, as the controls show them.
    QCOMPARE(e->edtTime->text(), u"07:00");
    QVERIFY(e->chkEnabled->isChecked());
    for (QCheckBox *day : e->chkDay)
        QVERIFY(day->isChecked());
    QVERIFY(!e->chkOnce->isChecked());
    QCOMPARE(e->cmbVoice->currentText(), u"Current voice");
    QVERIFY(e->edtSound->text().isEmpty());
    QCOMPARE(e->spnSnooze->value(), 9);
    QCOMPARE(e->spnRamp->value(), 0);
    QCOMPARE(e->spnRepeat->value(), 21);
    QTest::keyClick(e->edtTime, Qt::Key_Return);
    // Closing may need the event loop to run before editor() is null, so this polls instead of
    // checking once.
    QTRY_VERIFY(!d.editor());
    QCOMPARE(accepted.size(), 0);

    // Only section and time are set, so the comparison holds only if the editor hands back
    // AlarmEntry's own defaults for everything else. A changed default has to be changed in the
    // control checks above as well.
    AlarmEntry added;
    added.section = expected;
    added.time = QTime(7, 0);
    QCOMPARE(d.alarms().size(), alarms.size() + 1);
    // The new alarm goes at the end even when its number fills a gap: Alarm3, Alarm1 becomes
    // Alarm3, Alarm1, Alarm2. The old ones keep their places.
    QCOMPARE(d.alarms().first(alarms.size()), alarms);
    QCOMPARE(d.alarms().last(), added);
    // Two more than the alarms before: the new one and the clock's own row.
    QCOMPARE(d.lstAlarms->count(), alarms.size() + 2);
    QCOMPARE(d.lstAlarms->currentItem()->text(), u"07:00, every day, on");
    QCOMPARE(d.lstAlarms->currentRow(), d.lstAlarms->count() - 1);
    QTRY_COMPARE(d.focusWidget(), d.lstAlarms);

    // A second one does not get the first one's section.
    d.cmdAdd->click();
    QVERIFY(waitForEditor(d));
    d.editor()->cmdOK->click();
    QTRY_VERIFY(!d.editor());
    const QList<AlarmEntry> now = d.alarms();
    QCOMPARE(now.size(), alarms.size() + 2);
    // Reserved names are compared without regard to letter case, as the "alarm1" row of the table
    // needs. With Alarm1 and Alarm3 used and Alarm2 reserved, the first alarm added takes Alarm4,
    // so the second has to find another.
    QVERIFY(!reserved.contains(now.last().section, Qt::CaseInsensitive));
    QCOMPARE(sections(now).count(now.last().section), 1);
}

void tst_AlarmsDialog::editChangesEveryField()
{
    AlarmsDialog d(threeAlarms(), DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Row 2 is the alarm at index 1, section Alarm3: it is off, has no label and rings at
    // weekends, so each value set below differs from what was there.
    AlarmEditor *e = openEditor(d, 2);
    QVERIFY(e);
    QCOMPARE(e->alarm(), threeAlarms().at(1)); // the controls show the alarm as it is
    // Selected first so that the typed time replaces the old one; typing alone would add to
    // "08:00".
    e->edtTime->selectAll();
    QTest::keyClicks(e->edtTime, u"5:05"_s);
    e->chkEnabled->setChecked(true);
    // Index 1 is Tuesday and 3 is Thursday: 0x02 + 0x08 gives the 0x0a expected below.
    for (int day = 0; day < 7; ++day)
        e->chkDay[size_t(day)]->setChecked(day == 1 || day == 3);
    QTest::keyClicks(e->edtLabel, u"Gym"_s);
    e->cmbVoice->setCurrentIndex(e->cmbVoice->findText(u"Japanese"_s));
    e->edtSound->setText(u"/usr/share/sounds/bell.ogg"_s);
    e->spnSnooze->setValue(15);
    e->spnRamp->setValue(30);
    // A spin box cuts a value down to its range, so finding 999 in the saved alarm also shows that
    // the range reaches that far.
    e->spnRepeat->setValue(999);
    e->cmdOK->click();
    QTRY_VERIFY(!d.editor());

    // The section stays Alarm3: an edit changes what an alarm does, never which section it belongs
    // to.
    AlarmEntry expected = entry(u"Alarm3"_s, QTime(5, 5), u"Gym"_s, 0x0a);
    expected.voice = u"Japanese"_s;
    expected.sound = u"/usr/share/sounds/bell.ogg"_s;
    expected.snoozeMinutes = 15;
    expected.rampSeconds = 30;
    expected.repeats = 999;
    const QList<AlarmEntry> alarms = d.alarms();
    QCOMPARE(alarms.size(), 3);
    QCOMPARE(alarms.at(1), expected);
    QCOMPARE(alarms.at(0), threeAlarms().at(0));
    QCOMPARE(alarms.at(2), threeAlarms().at(2));
    // Days that form no named group are listed one by one, and the typed 5:05 is shown with a
    // two-digit hour.
    QCOMPARE(d.lstAlarms->item(2)->text(), u"05:05 Gym, Tuesday, Thursday, on");
    // The edited row stays where the focus is, for the screen reader to read.
    QCOMPARE(d.lstAlarms->currentRow(), 2);
    QTRY_COMPARE(d.focusWidget(), d.lstAlarms);

    // Opened again, the editor shows what was saved.
    e = openEditor(d, 2);
    QVERIFY(e);
    QCOMPARE(e->alarm(), expected);
    QCOMPARE(e->spnRamp->value(), 30);
    e->cmdCancel->click();
    QTRY_VERIFY(!d.editor());
}

void tst_AlarmsDialog::days_data()
{
    QTest::addColumn<QList<int>>("ticked"); // 0 Monday .. 6 Sunday
    QTest::addColumn<bool>("once");
    // The mask expected in the saved alarm, the sum of 1 << day over the ticked days: 0 to 4 give
    // 1 + 2 + 4 + 8 + 16 = 0x1f, and 6 alone gives 0x40.
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("row");
    QTest::newRow("weekdays") << QList<int>{ 0, 1, 2, 3, 4 } << false << 0x1f
                              << u"06:45 Work, Monday to Friday, on"_s;
    QTest::newRow("one day") << QList<int>{ 6 } << false << 0x40 << u"06:45 Work, Sunday, on"_s;
    QTest::newRow("all seven") << QList<int>{ 0, 1, 2, 3, 4, 5, 6 } << false << 0x7f
                               << u"06:45 Work, every day, on"_s;
    // An alarm with no day would never ring, so no tick at all is saved as the full mask, the same
    // as seven ticks.
    QTest::newRow("none is every day")
        << QList<int>() << false << 0x7f << u"06:45 Work, every day, on"_s;
    // The row reads "once", yet bit 5, Saturday, is still saved, so the choice is there again when
    // Once is unticked.
    QTest::newRow("once keeps the days")
        << QList<int>{ 5 } << true << 0x20 << u"06:45 Work, once, on"_s;
}

void tst_AlarmsDialog::days()
{
    QFETCH(QList<int>, ticked);
    QFETCH(bool, once);
    QFETCH(int, days);
    QFETCH(QString, row);
    AlarmsDialog d(threeAlarms(), DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    AlarmEditor *e = openEditor(d, 1);
    QVERIFY(e);
    // Sets each box both ways, as Work opens with Monday to Friday ticked and those left over
    // would spoil the mask. Done before Once is ticked, while the boxes can still be reached.
    for (int day = 0; day < 7; ++day)
        e->chkDay[size_t(day)]->setChecked(ticked.contains(day));
    // Pressed with the key, so the change runs through the check box as a user's would.
    if (once)
        QTest::keyClick(e->chkOnce, Qt::Key_Space);
    // While Once is ticked the days are out of reach, and back with what they held after.
    for (QCheckBox *day : e->chkDay)
        QCOMPARE(day->isEnabled(), !once);
    e->cmdOK->click();
    QTRY_VERIFY(!d.editor());
    const AlarmEntry a = d.alarms().at(0);
    QCOMPARE(int(a.days), days);
    QCOMPARE(a.once, once);
    QCOMPARE(d.lstAlarms->item(1)->text(), row);

    e = openEditor(d, 1);
    QVERIFY(e);
    QCOMPARE(e->chkOnce->isChecked(), once);
    // Unticking Once puts the days back in reach. For rows without Once this changes nothing and
    // the checks below still hold.
    e->chkOnce->setChecked(false);
    for (int day = 0; day < 7; ++day) {
        QVERIFY(e->chkDay[size_t(day)]->isEnabled());
        // Compared with the saved mask and not with what was ticked: after "none is every day" the
        // editor opens with all seven boxes ticked.
        QCOMPARE(e->chkDay[size_t(day)]->isChecked(), bool(days & (1 << day)));
    }
    e->cmdCancel->click();
    QTRY_VERIFY(!d.editor());
}

void tst_AlarmsDialog::voices_data()
{
    QTest::addColumn<QString>("voice");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");
    // An empty voice in the alarm stands for the current voice, shown as the first item.
    QTest::newRow("the current voice")
        << QString() << QStringList{ u"Current voice"_s, u"Japanese"_s, u"English"_s } << 0;
    QTest::newRow("a slot's voice")
        << u"English"_s << QStringList{ u"Current voice"_s, u"Japanese"_s, u"English"_s } << 2;
    // A voice missing from the slots is added as a last item, so that opening and closing the
    // editor does not lose it.
    QTest::newRow("one no slot holds now")
        << u"Deutsch"_s
        << QStringList{ u"Current voice"_s, u"Japanese"_s, u"English"_s,
               u"Deutsch (in no voice slot now)"_s }
        << 3;
}

void tst_AlarmsDialog::voices()
{
    QFETCH(QString, voice);
    QFETCH(QStringList, items);
    QFETCH(int, current);
    AlarmEntry a = entry(u"Alarm1"_s, QTime(6, 0));
    a.voice = voice;
    AlarmsDialog d({ a }, DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    AlarmEditor *e = openEditor(d, 1);
    QVERIFY(e);
    QStringList shown;
    for (int i = 0; i < e->cmbVoice->count(); ++i)
        shown.append(e->cmbVoice->itemText(i));
    QCOMPARE(shown, items);
    QCOMPARE(e->cmbVoice->currentIndex(), current);
    // Kept unless another is chosen.
    QTest::keyClick(e->cmbVoice, Qt::Key_Return);
    QTRY_VERIFY(!d.editor());
    QCOMPARE(d.alarms().at(0).voice, voice);
    e = openEditor(d, 1);
    QVERIFY(e);
    // The first item is saved as an empty voice, not as its caption "Current voice".
    e->cmbVoice->setCurrentIndex(0);
    e->cmdOK->click();
    QTRY_VERIFY(!d.editor());
    QCOMPARE(d.alarms().at(0).voice, QString());
}

// The hour may have one digit, the minute needs two, seconds are accepted and dropped, and blanks
// around are ignored. Anything else is refused, including a time of the right shape but out of
// range, such as 24:00 or 7:60.
void tst_AlarmsDialog::timeTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QTime>("expected"); // invalid: refused
    QTest::newRow("HH:MM") << u"23:59"_s << QTime(23, 59);
    QTest::newRow("midnight") << u"00:00"_s << QTime(0, 0);
    QTest::newRow("one-digit hour") << u"7:30"_s << QTime(7, 30);
    QTest::newRow("blanks around") << u" 09:15 "_s << QTime(9, 15);
    QTest::newRow("seconds dropped") << u"07:30:15"_s << QTime(7, 30);
    QTest::newRow("empty") << QString() << QTime();
    QTest::newRow("hour 24") << u"24:00"_s << QTime();
    QTest::newRow("minute 60") << u"7:60"_s << QTime();
    QTest::newRow("one-digit minute") << u"7:3"_s << QTime();
    QTest::newRow("no colon") << u"0730"_s << QTime();
    QTest::newRow("a dot") << u"7.30"_s << QTime();
    QTest::newRow("letters") << u"ab:cd"_s << QTime();
    QTest::newRow("twelve-hour") << u"7:30 PM"_s << QTime();
}

void tst_AlarmsDialog::timeTexts()
{
    QFETCH(QString, typed);
    QFETCH(QTime, expected);
    const QList<AlarmEntry> before = threeAlarms();
    AlarmsDialog d(before, DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    AlarmEditor *e = openEditor(d, 1);
    QVERIFY(e);
    e->edtTime->setText(typed);
    // Typed after the label already there, so "Work" becomes "Work early". A changed label shows
    // that the rest of the edit is saved along with the time.
    QTest::keyClicks(e->edtLabel, u" early"_s);
    // O.K. with the focus elsewhere, so that its coming back to the field shows.
    e->spnRepeat->setFocus();
    QTest::keyClick(e->spnRepeat, Qt::Key_Return);
    if (expected.isValid()) {
        QTRY_VERIFY(!d.editor());
        QCOMPARE(d.alarms().at(0).time, expected);
        QCOMPARE(d.alarms().at(0).label, u"Work early");
        return;
    }
    QVERIFY(e->isVisible());
    // The same editor is still open, so what was typed into the other fields is not lost by the
    // refusal.
    QCOMPARE(d.editor(), e);
    QVERIFY(e->lblTimeProblem->isVisible());
    QVERIFY2(e->lblTimeProblem->text().startsWith(u"Time:"), qPrintable(e->lblTimeProblem->text()));
    QVERIFY(e->lblTimeProblem->text().contains(typed.trimmed()));
    // The description carries the message too, so a screen reader says it when the focus comes
    // back to the field and not only to those who see the label.
    QCOMPARE(e->edtTime->accessibleDescription(), e->lblTimeProblem->text());
    QTRY_VERIFY(e->edtTime->hasFocus());
    // The whole text is selected, so the next key typed replaces the refused time.
    QCOMPARE(e->edtTime->selectedText(), e->edtTime->text());
    // A refused time leaves the alarms and their rows untouched; nothing is taken over until the
    // time is good.
    QCOMPARE(d.alarms(), before);
    QCOMPARE(d.lstAlarms->item(1)->text(), schedule::describeAlarm(before.at(0)));

    // Typed again, the message goes; a time of day is then taken.
    QTest::keyClicks(e->edtTime, u"1"_s);
    QVERIFY(!e->lblTimeProblem->isVisible());
    QVERIFY(!e->edtTime->accessibleDescription().contains(u"no time of day"));
    e->edtTime->setText(u"10:10"_s);
    QTest::keyClick(e->edtTime, Qt::Key_Return);
    QTRY_VERIFY(!d.editor());
    QCOMPARE(d.alarms().at(0).time, QTime(10, 10));
}

void tst_AlarmsDialog::removeKeepsTheOtherSections()
{
    AlarmsDialog d(threeAlarms(), DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Row 2 is Alarm3, the one in the middle, so there is an alarm on either side whose section
    // must not be renumbered.
    d.lstAlarms->setCurrentRow(2);
    d.lstAlarms->setFocus();
    QTest::keyClick(d.lstAlarms, Qt::Key_Delete);
    QCOMPARE(sections(d.alarms()), (QStringList{ u"Alarm1"_s, u"Alarm7"_s }));
    QCOMPARE(d.alarms().at(1), threeAlarms().at(2));
    QCOMPARE(rows(d.lstAlarms),
        (QStringList{
            DefinedRow, u"06:45 Work, Monday to Friday, on"_s, u"12:00 Lunch, once, on"_s }));
    QCOMPARE(d.lstAlarms->currentRow(), 2); // the row that took its place

    // The last row: the one above it becomes current.
    d.cmdRemove->setFocus();
    // Row 2 now holds Alarm7 and is the last; with it gone the current row has to move up to 1,
    // which is Alarm1.
    d.cmdRemove->click();
    QCOMPARE(sections(d.alarms()), QStringList{ u"Alarm1"_s });
    QCOMPARE(d.lstAlarms->currentRow(), 1);
    QCOMPARE(d.focusWidget(), d.lstAlarms);
    d.cmdRemove->setFocus();
    d.cmdRemove->click();
    QVERIFY(d.alarms().isEmpty());
    QCOMPARE(rows(d.lstAlarms), QStringList{ DefinedRow });
    // Only the clock's own row is left, and that one cannot be removed.
    QVERIFY(!d.cmdRemove->isEnabled());
    // The button went out of reach: the focus is on the list, not lost.
    QCOMPARE(d.focusWidget(), d.lstAlarms);

    // A section no alarm holds any more is free again.
    d.cmdAdd->click();
    QVERIFY(waitForEditor(d));
    d.editor()->cmdOK->click();
    QTRY_VERIFY(!d.editor());
    QCOMPARE(sections(d.alarms()), QStringList{ u"Alarm1"_s });
}

void tst_AlarmsDialog::definedRowIsEditedByTheClock_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Edit button") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("keypad Enter") << 2;
    QTest::newRow("double-click") << 3;
}

void tst_AlarmsDialog::definedRowIsEditedByTheClock()
{
    QFETCH(int, how);
    AlarmsDialog d(threeAlarms(), DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.lstAlarms->setCurrentRow(1);
    QVERIFY(d.cmdRemove->isEnabled());
    d.lstAlarms->setCurrentRow(0);
    // The button follows the current row: enabled on an alarm, disabled on row 0. The Delete key
    // pressed next has to keep to the same rule by itself, as it does not go through the button.
    QVERIFY(!d.cmdRemove->isEnabled());
    d.lstAlarms->setFocus();
    QTest::keyClick(d.lstAlarms, Qt::Key_Delete);
    QCOMPARE(d.alarms(), threeAlarms());
    QCOMPARE(d.lstAlarms->count(), 4);

    // The dialog has closed by the time the clock is told.
    QStringList said;
    connect(&d, &QDialog::rejected, &d, [&] { said.append(u"rejected"_s); });
    connect(&d, &QDialog::accepted, &d, [&] { said.append(u"accepted"_s); });
    // Visibility is read at the moment of the signal: "told while shown" would mean the editor for
    // the clock's alarm opened over a dialog still on screen.
    connect(&d, &AlarmsDialog::editDefinedAlarm, &d,
        [&] { said.append(d.isVisible() ? u"told while shown"_s : u"told"_s); });
    switch (how) {
    case 0:
        d.cmdEdit->click();
        break;
    case 1:
        QTest::keyClick(d.lstAlarms, Qt::Key_Return);
        break;
    case 2:
        // Key_Enter is the keypad's key and Key_Return the main one. Qt reports them as two keys,
        // so the list has to handle both.
        QTest::keyClick(d.lstAlarms, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    default:
        doubleClick(d.lstAlarms, 0);
    }
    QCOMPARE(said, (QStringList{ u"rejected"_s, u"told"_s }));
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(!d.editor());
}

void tst_AlarmsDialog::cancelOfTheEditorChangesNothing()
{
    const QList<AlarmEntry> before = threeAlarms();
    AlarmsDialog d(before, DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QSignalSpy rejected(&d, &QDialog::rejected);
    // Row 3 is Lunch, a once alarm with its own voice and snooze, so each control below is moved
    // away from what the alarm holds.
    AlarmEditor *e = openEditor(d, 3);
    QVERIFY(e);
    e->edtTime->setText(u"01:01"_s);
    e->chkEnabled->setChecked(false);
    e->chkOnce->setChecked(false);
    e->chkDay[0]->setChecked(false);
    e->edtLabel->setText(u"Changed"_s);
    e->cmbVoice->setCurrentIndex(0);
    e->edtSound->setText(u"/tmp/x.wav"_s);
    e->spnSnooze->setValue(60);
    e->spnRamp->setValue(120);
    e->spnRepeat->setValue(1);
    QTest::keyClick(e->edtLabel, Qt::Key_Escape);
    QTRY_VERIFY(!d.editor());
    QCOMPARE(rejected.size(), 0); // only the editor closed
    QVERIFY(d.isVisible());
    QCOMPARE(d.alarms(), before);
    QCOMPARE(d.lstAlarms->item(3)->text(), u"12:00 Lunch, once, on");

    // Cancelling after Add must leave no half-made alarm behind, neither in the list of alarms nor
    // as a row.
    d.cmdAdd->click();
    e = waitForEditor(d);
    QVERIFY(e);
    e->cmdCancel->click();
    QTRY_VERIFY(!d.editor());
    QCOMPARE(d.alarms(), before);
    QCOMPARE(d.lstAlarms->count(), 4);
}

void tst_AlarmsDialog::everyControlIsNamedAndReadOut()
{
    AlarmsDialog d(threeAlarms(), DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.lstAlarms->setCurrentRow(1);
    // Lunch is chosen because its voice, its 5 minutes of snooze and its Once tick give known
    // values to read, and because Once leaves the day boxes disabled.
    AlarmEditor *e = openEditor(d, 3);
    QVERIFY(e);
    for (QDialog *dialog : std::initializer_list<QDialog *>{ &d, e }) {
        const QList<QWidget *> controls = focusable(dialog);
        QVERIFY(!controls.isEmpty());
        for (QWidget *w : controls) {
            QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
            QVERIFY2(!nameOf(w).isEmpty(), qPrintable(w->objectName()));
            // An ampersand in a name would be read out; the access key's mark belongs in the
            // caption only.
            QVERIFY2(!nameOf(w).contains(u'&'), qPrintable(w->objectName()));
        }
    }
    QCOMPARE(nameOf(e->edtTime), u"Time");
    QCOMPARE(valueOf(e->edtTime), u"12:00");
    // The combo box is named through its label, whose text keeps the colon; the other controls are
    // asked for their own name, which has none.
    QCOMPARE(nameOf(e->cmbVoice), u"Voice:");
    QCOMPARE(valueOf(e->cmbVoice), u"English");
    QCOMPARE(nameOf(e->spnSnooze), u"Snooze minutes");
    QCOMPARE(valueOf(e->spnSnooze), u"5");
    // Ramp's 0 says what it means.
    QCOMPARE(nameOf(e->spnRamp), u"Ramp seconds");
    QCOMPARE(valueOf(e->spnRamp), u"0, full volume at once");
    e->spnRamp->setValue(45);
    QCOMPARE(valueOf(e->spnRamp), u"45");
    QCOMPARE(valueOf(e->spnRepeat), u"21");
    QCOMPARE(nameOf(e->chkOnce), u"Once");
    QVERIFY(QAccessible::queryAccessibleInterface(e->chkOnce)->state().checked);
    QVERIFY(QAccessible::queryAccessibleInterface(e->chkDay[0])->state().disabled);
    QVERIFY(e->fraDays->accessibleDescription().contains(u"every day"));
    QVERIFY(e->edtSound->accessibleDescription().contains(u"empty"));
    e->cmdCancel->click();
    QTRY_VERIFY(!d.editor());
}

void tst_AlarmsDialog::tabReachesEveryControl()
{
    AlarmsDialog d(threeAlarms(), DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // QApplication::focusWidget() is null unless a window of the application is active, and the
    // walk below starts from it.
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.lstAlarms->setCurrentRow(1); // Remove in reach
    QTRY_VERIFY(d.lstAlarms->hasFocus());
    QCOMPARE(tabWalk(&d),
        (QList<QWidget *>{ d.lstAlarms, d.cmdAdd, d.cmdEdit, d.cmdRemove, d.cmdOK, d.cmdCancel }));

    d.lstAlarms->setFocus();
    QTest::keyClick(d.lstAlarms, Qt::Key_Return);
    AlarmEditor *e = waitForEditor(d);
    QVERIFY(e);
    QTRY_VERIFY(e->edtTime->hasFocus()); // where the editor opens
    const QList<QWidget *> walked = tabWalk(e);
    // Work repeats on weekdays, so its day boxes are enabled and belong to the walk. With a once
    // alarm they would be skipped.
    const QList<QWidget *> expected{ e->edtTime, e->chkEnabled, e->chkDay[0], e->chkDay[1],
        e->chkDay[2], e->chkDay[3], e->chkDay[4], e->chkDay[5], e->chkDay[6], e->chkOnce,
        e->edtLabel, e->cmbVoice, e->edtSound, e->cmdBrowse, e->spnSnooze, e->spnRamp, e->spnRepeat,
        e->cmdOK, e->cmdCancel };
    QCOMPARE(walked, expected);
    // Nothing Tab can stop at is left out of the walk.
    for (QWidget *w : focusable(e))
        QVERIFY2(walked.contains(w), qPrintable(w->objectName()));
    e->cmdCancel->click();
    QTRY_VERIFY(!d.editor());
}

void tst_AlarmsDialog::accessKeysReachTheirControls()
{
    AlarmsDialog d(threeAlarms(), DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // Taken before an editor opens, since findChildren() also looks into child windows and could
    // count an editor's captions as this dialog's. O.K. and Cancel have no access key.
    QCOMPARE(accessKeys(&d), (QList<QChar>{ u'A', u'E', u'L', u'R' }));
    d.lstAlarms->setCurrentRow(1);
    // Moves the focus off the list first; otherwise Alt+L would seem to work even if it did
    // nothing.
    d.cmdOK->setFocus();
    QTest::keyClick(&d, Qt::Key_L, Qt::AltModifier);
    QVERIFY(d.lstAlarms->hasFocus());

    AlarmEditor *e = openEditor(d, 1);
    QVERIFY(e);
    struct Key
    {
        Qt::Key key;
        QWidget *target;
    };
    // Browse's B is left out: it opens the file dialog. Once comes last, as it takes the days
    // out of reach.
    const QList<Key> keys{ { Qt::Key_T, e->edtTime }, { Qt::Key_E, e->chkEnabled },
        { Qt::Key_M, e->chkDay[0] }, { Qt::Key_U, e->chkDay[1] }, { Qt::Key_W, e->chkDay[2] },
        { Qt::Key_H, e->chkDay[3] }, { Qt::Key_F, e->chkDay[4] }, { Qt::Key_S, e->chkDay[5] },
        { Qt::Key_N, e->chkDay[6] }, { Qt::Key_L, e->edtLabel }, { Qt::Key_V, e->cmbVoice },
        { Qt::Key_D, e->edtSound }, { Qt::Key_Z, e->spnSnooze }, { Qt::Key_R, e->spnRamp },
        { Qt::Key_P, e->spnRepeat }, { Qt::Key_O, e->chkOnce } };
    // B is put in by hand: Browse is not pressed below, but its key must still be there and clash
    // with no other.
    QList<QChar> expected{ u'B' };
    for (const Key &k : keys)
        expected.append(QChar(k.key));
    std::sort(expected.begin(), expected.end());
    QCOMPARE(accessKeys(e), expected); // each once
    for (const Key &k : keys) {
        QTest::keyClick(e, k.key, Qt::AltModifier);
        QVERIFY2(k.target->hasFocus(), qPrintable(k.target->objectName()));
    }
    // A check box's access key ticks it as well.
    QTRY_VERIFY(e->chkOnce->isChecked());
    QTRY_VERIFY(!e->chkDay[0]->isEnabled());
    e->cmdCancel->click();
    QTRY_VERIFY(!d.editor());
}

void tst_AlarmsDialog::enterOnTheListEdits()
{
    AlarmsDialog d(threeAlarms(), DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QSignalSpy accepted(&d, &QDialog::accepted);
    QSignalSpy told(&d, &AlarmsDialog::editDefinedAlarm);
    d.lstAlarms->setFocus();
    // The dialog opens on row 0, so two presses of Down lead to row 2, the alarm at index 1.
    QTest::keyClick(d.lstAlarms, Qt::Key_Down); // from the clock's own alarm to the first
    QTest::keyClick(d.lstAlarms, Qt::Key_Down);
    QCOMPARE(d.lstAlarms->currentRow(), 2);
    QTest::keyClick(d.lstAlarms, Qt::Key_Return);
    AlarmEditor *e = waitForEditor(d);
    QVERIFY(e);
    // Enter edits; it is not the dialog's O.K. as well.
    QCOMPARE(accepted.size(), 0);
    QVERIFY(d.isVisible());
    QCOMPARE(e->alarm(), threeAlarms().at(1));
    QCOMPARE(e->windowTitle(), u"Edit alarm");
    QTest::keyClicks(e->edtLabel, u"Weekend"_s);
    QTest::keyClick(e->edtLabel, Qt::Key_Return);
    QTRY_VERIFY(!d.editor());
    QCOMPARE(d.alarms().at(1).label, u"Weekend");
    QCOMPARE(d.lstAlarms->item(2)->text(), u"08:00 Weekend, Saturday and Sunday, off");
    QCOMPARE(d.lstAlarms->currentRow(), 2);
    QTRY_COMPARE(d.focusWidget(), d.lstAlarms);

    // A double-click on a row edits it as well.
    doubleClick(d.lstAlarms, 3);
    e = waitForEditor(d);
    QVERIFY(e);
    // The edit of the row above left this alarm as it was.
    QCOMPARE(e->alarm(), threeAlarms().at(2));
    e->cmdCancel->click();
    QTRY_VERIFY(!d.editor());
    QCOMPARE(accepted.size(), 0);
    // Row 0 was passed over but not edited, so the clock is not called on for its own alarm.
    QCOMPARE(told.size(), 0);
}

void tst_AlarmsDialog::browseChoosesASoundFile()
{
    ScratchDir dir;
    QVERIFY(dir.isValid());
    // An empty file is enough: it only has to exist for the file dialog to accept it.
    QFile bell(dir.filePath(u"bell.flac"_s));
    QVERIFY(bell.open(QIODevice::WriteOnly));
    bell.close();
    AlarmsDialog d(threeAlarms(), DefinedRow, Voices, {});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    AlarmEditor *e = openEditor(d, 1);
    QVERIFY(e);

    bool seen = false;
    // Set up before the click because the click returns only after the file dialog has closed; the
    // timer fires inside the dialog's own event loop. A failed check in here leaves only the
    // lambda, which is why seen is checked outside as well.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = true;
        // value(0) gives an empty string if there are no filters, so the checks for the patterns
        // fail instead of reading past the end.
        const QString sounds = dialog->nameFilters().value(0);
        for (const QString &pattern : { u"*.wav"_s, u"*.flac"_s, u"*.ogg"_s })
            QVERIFY2(sounds.contains(pattern), qPrintable(sounds));
        dialog->reject();
    });
    e->cmdBrowse->click();
    QVERIFY(seen);
    QVERIFY(e->edtSound->text().isEmpty()); // cancelled: still speech

    seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = true;
        dialog->setDirectory(dir.path());
        dialog->selectFile(bell.fileName());
        // QFileDialog's accept() is protected, while QDialog's is public. The call is virtual, so
        // the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    e->cmdBrowse->click();
    QVERIFY(seen);
    // Compared as canonical paths, since the scratch directory may be reached through a symbolic
    // link and the dialog may spell the same file differently.
    QCOMPARE(QFileInfo(e->edtSound->text()).canonicalFilePath(),
        QFileInfo(bell.fileName()).canonicalFilePath());
    QVERIFY(e->isVisible()); // back in the editor, at the field it filled
    QCOMPARE(e->focusWidget(), e->edtSound);
    e->cmdOK->click();
    QTRY_VERIFY(!d.editor());
    QCOMPARE(QFileInfo(d.alarms().at(0).sound).canonicalFilePath(),
        QFileInfo(bell.fileName()).canonicalFilePath());
}

void tst_AlarmsDialog::enterIsOkEscapeIsCancel()
{
    // Makes the same change both times, removing Alarm1, and then closes the dialog in one of the
    // two ways, each with a fresh dialog.
    for (const bool ok : { true, false }) {
        AlarmsDialog d(threeAlarms(), DefinedRow, Voices, {});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QSignalSpy accepted(&d, &QDialog::accepted);
        QSignalSpy rejected(&d, &QDialog::rejected);
        d.lstAlarms->setCurrentRow(1);
        d.cmdRemove->click();
        if (ok) {
            // Return has to go to the button here: on the list it would open the editor instead.
            d.cmdOK->setFocus();
            QTest::keyClick(d.cmdOK, Qt::Key_Return);
        } else {
            QTest::keyClick(d.lstAlarms, Qt::Key_Escape);
        }
        QCOMPARE(accepted.size(), ok ? 1 : 0);
        QCOMPARE(rejected.size(), ok ? 0 : 1);
        QVERIFY(!d.isVisible());
        // After O.K. the clock saves these.
        QCOMPARE(sections(d.alarms()), (QStringList{ u"Alarm3"_s, u"Alarm7"_s }));
    }
}

// Gives the program its main() with a QApplication, which the widgets need. The include after it
// brings in the moc code for the Q_OBJECT class, as that class is declared in a source file and
// not in a header.
QTEST_MAIN(tst_AlarmsDialog)
#include "tst_alarmsdialog.moc"
