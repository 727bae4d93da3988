// Interval announcements and the schedule window on the main window: the interval entries
// and list, the hour lists, the schedule toggle, and whole simulated days of the tick.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ListItems.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "window/ClickableLabel.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Checks the main window's interval announcements and its schedule window against a fake clock, a
// fake sound output and fake message boxes. One group of tests acts on an entry, a list, a label
// or the settings file, then compares the menu marks, texts and hidden lists with what schedule()
// reports. The other group ticks by hand through Announcing, whose playing clips move the clock,
// and compares the recorded times with an expected list. A window takes its settings while it is
// constructed, so a settings file must be complete before that. Each test builds its own window,
// so no state passes between them.
const QDate Day(2024, 3, 5);

// "HH:mm" of every step-th minute from from to to (both included), in day order.
QStringList minutes(QTime from, QTime to, int step)
{
    // QTime wraps at midnight, so the loop condition alone would not end a range that reaches the
    // day's last step. With to at 23:59 and step 1, 23:59 is followed by 00:00, which is again not
    // after to. The check inside therefore compares the next time with the current one. The step
    // must be above zero, and a from later than to gives an empty list.
    QStringList out;
    for (QTime t = from; t <= to; t = t.addSecs(60 * step)) {
        out.append(t.toString(u"HH:mm"_s));
        if (t.addSecs(60 * step) < t)
            break; // wrapped past midnight
    }
    return out;
}

// A window with one voice, "V" of type Ja, whose announcements are recorded by the time of
// day at which their hour clip began.
struct Announcing
{
    // The default start is one second before Day, so that runDay's opening tick falls on the eve
    // and 00:00:00 is reached by an ordinary one-second step.
    explicit Announcing(
        int secondsPerClip, QDateTime start = QDateTime(Day.addDays(-1), QTime(23, 59, 59)))
        : clock(start)
        , w(clock, sound, boxes)
    {
        w.EnableVoiceSlot(1, u"V"_s);
        w.mnuVoice_Click(1);
        // The lambda keeps this, so an Announcing must stay where it was built and not be copied
        // or moved. Only the hour clip is recorded, which gives one entry per announcement however
        // many clips follow it.
        sound.onPlay = [this, secondsPerClip](const QString &path) {
            if (path.endsWith(u"h.wav"))
                heard.append(clock.now().time().toString(u"HH:mm:ss"_s));
            // Comes after the recording, so that heard holds the moment the clip began and not its
            // end. Every clip moves the clock, not just the hour clip.
            clock.advance(secondsPerClip);
        };
    }
    // Ticks every second (announcements take the clock on with them) until the clock has
    // passed the last second of the day.
    void runDay()
    {
        // The loop tests the clock before it advances, so second 23:59:59 itself still gets its
        // tick: at 23:59:58 the body runs once more and then stops. An announcement that carries
        // the clock past this instant ends the day as well.
        const QDateTime last(Day, QTime(23, 59, 59));
        w.Timer2_Timer(); // the second before the day, so that its first second is new
        while (clock.now() < last) {
            clock.advance(1);
            w.Timer2_Timer();
        }
    }
    // Cuts "07:00:00" down to "07:00" for comparison with minutes(). Nothing is merged, so a
    // minute announced twice yields two equal entries and the comparison fails.
    QStringList heardMinutes() const
    {
        QStringList out;
        for (const QString &t : heard)
            out.append(t.left(5));
        return out;
    }

    // These three stand before w because members are constructed in the order of declaration and
    // the window's constructor takes them. They are also destroyed after it.
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w;
    QStringList heard; // "HH:mm:ss"
};

} // namespace

// Qt Test runs a slot once for each row of its _data partner, with init and cleanup around every
// row, so each row gets a ScratchDir of its own. The order of the rows therefore does not matter.
class tst_Schedule : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void intervalEntry_data();
    void intervalEntry();
    void choosingTheSameEntryAgainRaisesNoChange();
    void listTextMapsBackWithoutRecursing_data();
    void listTextMapsBackWithoutRecursing();
    void typingIntoTheIntervalList();
    void pickingFromTheIntervalList();
    void intervalLabelClickDoesNothing();
    void hourListsAtStartUp();
    void startUpFromTheSettingsFile_data();
    void startUpFromTheSettingsFile();
    void hourListText_data();
    void hourListText();
    void hourListPickSetsTheHour();
    void scheduleToggle();
    void toggledTwiceAfterAStoredCaption_data();
    void toggledTwiceAfterAStoredCaption();

    void wholeDay_data();
    void wholeDay();
    void dueMinuteOnceWithShortAndLongClips_data();
    void dueMinuteOnceWithShortAndLongClips();
    void dueMinuteOnceOrNotAtAllWhenTicksMissItsSeconds_data();
    void dueMinuteOnceOrNotAtAllWhenTicksMissItsSeconds();

private:
    std::unique_ptr<ScratchDir> m_dir;
};

void tst_Schedule::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Schedule::cleanup()
{
    // Runs after a failed test too. The windows are locals of the test functions, so they are
    // already destroyed when the directory is released.
    m_dir.reset();
}

void tst_Schedule::intervalEntry_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");
    // No interval is held as -1 minutes. The entry number is an index into intervalEntries(),
    // where 1hour stands second, ahead of the minute values.
    QTest::newRow("Nothing") << 0 << u"Nothing"_s << -1;
    QTest::newRow("1hour") << 1 << u"1hour"_s << 60;
    QTest::newRow("1min") << 2 << u"1min"_s << 1;
    QTest::newRow("2min") << 3 << u"2min"_s << 2;
    QTest::newRow("5min") << 4 << u"5min"_s << 5;
    QTest::newRow("10min") << 5 << u"10min"_s << 10;
    QTest::newRow("15min") << 6 << u"15min"_s << 15;
    QTest::newRow("30min") << 7 << u"30min"_s << 30;
}

void tst_Schedule::intervalEntry()
{
    QFETCH(int, entry);
    QFETCH(QString, text);
    QFETCH(int, minutes);
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    const auto entries = w.intervalEntries();
    for (QAction *e : entries)
        QVERIFY(!e->isChecked()); // none before the settings file picks one

    // From another entry, so that every mark has to move.
    entries[size_t((entry + 3) % 8)]->trigger();
    // The entry triggered first lies three further on, counted round the end of the eight: for
    // 30min that is (7 + 3) % 8 = 2, 1min. It can never be the entry under test, so this trigger
    // is a real change.
    entries[size_t(entry)]->trigger();
    for (int i = 0; i < 8; ++i)
        QCOMPARE(entries[size_t(i)]->isChecked(), i == entry);
    QCOMPARE(entries[size_t(entry)]->text().remove(u'&'), text); // '&' marks the access key
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(minutes));
    QCOMPARE(ui(w).lblTimeInterval->text(), u"Time Interval  "_s + text);
    QCOMPARE(ui(w).cmbTimeInt->currentText(), text);
}

void tst_Schedule::choosingTheSameEntryAgainRaisesNoChange()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    ui(w).mnu15Min->trigger();
    // Attached after the first choice, so the change which that one raised is not counted.
    QSignalSpy changes(ui(w).cmbTimeInt, &QComboBox::editTextChanged);
    ui(w).mnu15Min->trigger(); // a click on a checked entry keeps it checked
    QVERIFY(ui(w).mnu15Min->isChecked());
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(15));
    QCOMPARE(changes.count(), 0);
}

void tst_Schedule::listTextMapsBackWithoutRecursing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("changes"); // Change actions raised, the typed text's included
    QTest::newRow("a name") << u"30min"_s << u"30min"_s << 30 << 1;
    QTest::newRow("1hour") << u"1hour"_s << u"1hour"_s << 60 << 1;
    // A text that names no interval is counted twice: "abc" as typed, then "Nothing" as its
    // replacement. The replacement is itself a name, so it raises nothing further; a higher count
    // would mean that the handler keeps setting off itself.
    QTest::newRow("no name") << u"abc"_s << u"Nothing"_s << -1 << 2;
    // Names are matched exactly, so a different case or a leading blank is enough to switch the
    // announcements off.
    QTest::newRow("wrong case") << u"5MIN"_s << u"Nothing"_s << -1 << 2;
    QTest::newRow("blank before") << u" 5min"_s << u"Nothing"_s << -1 << 2;
    QTest::newRow("empty") << u""_s << u"Nothing"_s << -1 << 2;
    QTest::newRow("long text") << QString(5000, u'm') << u"Nothing"_s << -1 << 2;
}

void tst_Schedule::listTextMapsBackWithoutRecursing()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, minutes);
    QFETCH(int, changes);
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    // Starts from an interval that no row types, because setting an unchanged text would raise no
    // signal and the counts would be one short.
    ui(w).mnu2Min->trigger();
    QSignalSpy spy(ui(w).cmbTimeInt, &QComboBox::editTextChanged);
    ui(w).cmbTimeInt->setEditText(typed);
    QCOMPARE(ui(w).cmbTimeInt->currentText(), text);
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(minutes));
    QCOMPARE(ui(w).lblTimeInterval->text(), u"Time Interval  "_s + text);
    // Compares every entry, so this also proves that the mark of 2min was taken away.
    for (QAction *e : w.intervalEntries())
        QCOMPARE(e->isChecked(), e->text().remove(u'&') == text);
    QCOMPARE(spy.count(), changes);
}

void tst_Schedule::typingIntoTheIntervalList()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    QLineEdit *edit = ui(w).cmbTimeInt->lineEdit();
    ui(w).mnu15Min->trigger();

    // Deleting the "1" of "15min" leaves "5min": that interval at once.
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(ui(w).cmbTimeInt->currentText(), u"5min");
    QVERIFY(ui(w).mnu5Min->isChecked());
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(5));
    QCOMPARE(ui(w).cmbTimeInt->currentIndex(), 4); // the open list would start at "5min"

    // A character that makes the text name no interval: announcements off, "Nothing".
    edit->end(false);
    // The text is "5mins" for a moment, before it is replaced.
    QTest::keyClicks(edit, u"s"_s);
    QCOMPARE(ui(w).cmbTimeInt->currentText(), u"Nothing");
    QVERIFY(ui(w).mnuNothing->isChecked());
    QVERIFY(!ui(w).mnu5Min->isChecked());
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(-1));
    QCOMPARE(ui(w).lblTimeInterval->text(), u"Time Interval  Nothing");

    // No completion sneaks in a name: a typed "3" is no interval.
    edit->selectAll();
    // The selected text is replaced by the typed character. Completion would turn "3" into
    // "30min", the only name that begins with it, and so switch on an interval nobody chose.
    QTest::keyClicks(edit, u"3"_s);
    QCOMPARE(ui(w).cmbTimeInt->currentText(), u"Nothing");
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(-1));
}

void tst_Schedule::pickingFromTheIntervalList()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    // A pick from the drop-down sets the item's text (Change), then reports the Click.
    ui(w).cmbTimeInt->setCurrentIndex(5);
    // Index 5 is 10min. setCurrentIndex does not emit activated, so this result came from the text
    // change alone.
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(10));
    {
        // With the signals held back the text changes unnoticed, and the schedule stays at 10
        // minutes. The Click emitted afterwards must then bring the 60 minutes by itself.
        const QSignalBlocker quiet(ui(w).cmbTimeInt);
        ui(w).cmbTimeInt->setEditText(u"1hour"_s);
    }
    emit ui(w).cmbTimeInt->activated(1);
    QVERIFY(ui(w).mnu0Min->isChecked());
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(60));
    QCOMPARE(ui(w).lblTimeInterval->text(), u"Time Interval  1hour");
}

void tst_Schedule::intervalLabelClickDoesNothing()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    // Any interval other than Nothing will do here, so that a click which cleared or moved it
    // would show in the checks below.
    ui(w).mnu30Min->trigger();
    QTest::mouseClick(ui(w).lblTimeInterval, Qt::LeftButton);
    QVERIFY(ui(w).mnu30Min->isChecked());
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(30));
    QCOMPARE(ui(w).lblTimeInterval->text(), u"Time Interval  30min");
    QCOMPARE(ui(w).cmbTimeInt->currentText(), u"30min");
}

void tst_Schedule::hourListsAtStartUp()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    QStringList hours;
    for (int h = 0; h <= 23; ++h)
        hours.append(QString::number(h));
    for (QComboBox *list : ui(w).Combo1) {
        QCOMPARE(listItems(list), hours);
        // isHidden is asked instead of isVisible because the test never shows the window, and a
        // child of an unshown window is not visible even when nothing has hidden it.
        QVERIFY(!list->isHidden());
    }
    // Filling the lists left their texts as designed.
    QCOMPARE(ui(w).Combo1[0]->currentText(), u"6");
    QCOMPARE(ui(w).Combo1[1]->currentText(), u"18");
    QCOMPARE(w.schedule().startHour(), int16_t(6));
    QCOMPARE(w.schedule().endHour(), int16_t(18));
    QCOMPARE(ui(w).lblTimeSchedule->text(), u"  Start  End");
}

void tst_Schedule::startUpFromTheSettingsFile_data()
{
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<int>("startHour");
    QTest::addColumn<QString>("endText");
    QTest::addColumn<int>("endHour");
    QTest::addColumn<int>("entry");
    QTest::newRow("as saved") << u"  Start  End"_s << u"6"_s << u"18"_s << u"1hour"_s << u"6"_s << 6
                              << u"18"_s << 18 << 1;
    // "7.5" lies within range, so its text stays and only the hour is rounded, to 8. "30" lies
    // above it, so the text itself is rewritten to "23".
    QTest::newRow("halves and clamping") << u" All Day"_s << u"7.5"_s << u"30"_s << u"15min"_s
                                         << u"7.5"_s << 8 << u"23"_s << 23 << 6;
    // "abc" counts as 0 but stays as text, while "-5" is rewritten to "0". The blank in "2 min"
    // makes it no name, so entry 0, Nothing, is expected.
    QTest::newRow("letters and below 0")
        << u"All Day"_s << u"abc"_s << u"-5"_s << u"2 min"_s << u"abc"_s << 0 << u"0"_s << 0 << 0;
    QTest::newRow("hour texts that are items") << u"  Start  End"_s << u"0"_s << u"23"_s
                                               << u"Nothing"_s << u"0"_s << 0 << u"23"_s << 23 << 0;
}

void tst_Schedule::startUpFromTheSettingsFile()
{
    QFETCH(QString, schedule);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, interval);
    QFETCH(QString, startText);
    QFETCH(int, startHour);
    QFETCH(QString, endText);
    QFETCH(int, endHour);
    QFETCH(int, entry);
    // The name is relative, so the file lands in the current directory. It has to be there before
    // the window is constructed further down.
    QFile file(u"tavi01.ini"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each setting is a line with a star and its key, followed by a line with the value, both
    // ended by CR LF. The blanks in front of a schedule caption are part of the value.
    file.write((u"*TimeSchedule\r\n"_s + schedule + u"\r\n*TimeAStart\r\n"_s + start
        + u"\r\n*TimeAEnd\r\n"_s + end + u"\r\n*TimeInterval\r\n"_s + interval + u"\r\n"_s)
                   .toUtf8());
    // Writes out what is still buffered, so that the window reads the whole file.
    file.close();

    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    // Filling the lists after the file kept the texts it gave them.
    QCOMPARE(ui(w).Combo1[0]->count(), 24);
    QCOMPARE(ui(w).Combo1[1]->count(), 24);
    QCOMPARE(ui(w).Combo1[0]->currentText(), startText);
    QCOMPARE(ui(w).Combo1[1]->currentText(), endText);
    QCOMPARE(w.schedule().startHour(), int16_t(startHour));
    QCOMPARE(w.schedule().endHour(), int16_t(endHour));
    // Only the caption with its exact blanks means the window. For the others " All Day" is
    // expected, even where the file has "All Day" without the leading blank.
    const bool window = schedule == u"  Start  End";
    QCOMPARE(ui(w).lblTimeSchedule->text(), window ? u"  Start  End"_s : u" All Day"_s);
    QCOMPARE(!ui(w).Combo1[0]->isHidden(), window);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(w.intervalEntries()[size_t(i)]->isChecked(), i == entry);
    // Each list opens at the item its text names, none for a text that is no item ("7.5").
    for (const QComboBox *list : { ui(w).Combo1[0], ui(w).Combo1[1], ui(w).cmbTimeInt })
        QCOMPARE(list->currentIndex(), list->findText(list->currentText()));
    QCOMPARE(ui(w).cmbTimeInt->currentIndex(), entry);
}

void tst_Schedule::hourListText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hour");
    QTest::newRow("in range") << u"9"_s << u"9"_s << 9;
    QTest::newRow("empty") << u""_s << u""_s << 0;
    QTest::newRow("letters stay") << u"abc"_s << u"abc"_s << 0;
    QTest::newRow("-5 becomes 0") << u"-5"_s << u"0"_s << 0;
    QTest::newRow("30 becomes 23") << u"30"_s << u"23"_s << 23;
    // Halves go to the even neighbour, so 6.5 and 5.5 both give 6 while 7.5 gives 8. The text is
    // left as typed, because the value is within 0 to 23.
    QTest::newRow("6.5 gives 6") << u"6.5"_s << u"6.5"_s << 6;
    QTest::newRow("7.5 gives 8") << u"7.5"_s << u"7.5"_s << 8;
    QTest::newRow("1e1 gives 10") << u"1e1"_s << u"1e1"_s << 10;
    QTest::newRow("leading blank") << u" 12"_s << u" 12"_s << 12;
    // 500 digits exceed the range of a double, yet the result must still be the upper limit.
    QTest::newRow("very long number") << QString(500, u'9') << u"23"_s << 23;
    // Rounding would give 24, which is no hour. The value is already above 23, so the text is
    // rewritten, unlike that of 7.5.
    QTest::newRow("23.6 becomes 23") << u"23.6"_s << u"23"_s << 23;
}

void tst_Schedule::hourListText()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, hour);
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    ui(w).Combo1[0]->setEditText(typed);
    QCOMPARE(ui(w).Combo1[0]->currentText(), text);
    QCOMPARE(w.schedule().startHour(), int16_t(hour));
    // The second list still has its designed 18, so typing into one list must not touch the
    // other's hour.
    QCOMPARE(w.schedule().endHour(), int16_t(18));
    ui(w).Combo1[1]->setEditText(typed);
    QCOMPARE(ui(w).Combo1[1]->currentText(), text);
    QCOMPARE(w.schedule().endHour(), int16_t(hour));
    QCOMPARE(w.schedule().startHour(), int16_t(hour));
}

void tst_Schedule::hourListPickSetsTheHour()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    // The items run from 0 without gaps, so an index is also its hour.
    ui(w).Combo1[1]->setCurrentIndex(21);
    QCOMPARE(ui(w).Combo1[1]->currentText(), u"21");
    QCOMPARE(w.schedule().endHour(), int16_t(21));
    {
        // Keeps the text change from being handled, so that "44" is still in the list,
        // uncorrected, when the Click arrives.
        const QSignalBlocker quiet(ui(w).Combo1[0]);
        ui(w).Combo1[0]->setEditText(u"44"_s);
    }
    // Index 0 would be hour 0. The expected 23 shows that the hour comes from the text, limited to
    // the range, and not from the index passed.
    emit ui(w).Combo1[0]->activated(0);
    QCOMPARE(ui(w).Combo1[0]->currentText(), u"23");
    QCOMPARE(w.schedule().startHour(), int16_t(23));
}

void tst_Schedule::scheduleToggle()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    // Differs from the designed 6, so that a list reset on hiding would be noticed.
    ui(w).Combo1[0]->setEditText(u"7"_s);
    QTest::mouseClick(ui(w).lblTimeSchedule, Qt::LeftButton);
    QCOMPARE(ui(w).lblTimeSchedule->text(), u" All Day");
    QVERIFY(ui(w).Combo1[0]->isHidden());
    QVERIFY(ui(w).Combo1[1]->isHidden());
    // Hidden lists keep their values.
    QCOMPARE(ui(w).Combo1[0]->currentText(), u"7");
    QCOMPARE(w.schedule().startHour(), int16_t(7));
    QTest::mouseClick(ui(w).lblTimeSchedule, Qt::LeftButton);
    QCOMPARE(ui(w).lblTimeSchedule->text(), u"  Start  End");
    QVERIFY(!ui(w).Combo1[0]->isHidden());
    QVERIFY(!ui(w).Combo1[1]->isHidden());
}

void tst_Schedule::toggledTwiceAfterAStoredCaption_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("caption");
    QTest::newRow("window") << u"  Start  End"_s << u"  Start  End"_s;
    QTest::newRow("all day") << u" All Day"_s << u" All Day"_s;
    // Without its exact blanks the caption does not count as the window. The first click therefore
    // turns to "  Start  End" and the second to " All Day", so two clicks do not bring back the
    // stored text.
    QTest::newRow("blanks lost") << u"Start End"_s << u" All Day"_s;
    QTest::newRow("empty") << u""_s << u" All Day"_s;
}

void tst_Schedule::toggledTwiceAfterAStoredCaption()
{
    QFETCH(QString, stored);
    QFETCH(QString, caption);
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    w.schedule().setCaption(stored); // as the settings file gives it
    w.lblTimeSchedule_Click();
    w.lblTimeSchedule_Click();
    QCOMPARE(ui(w).lblTimeSchedule->text(), caption);
    const bool window = caption == u"  Start  End";
    QCOMPARE(!ui(w).Combo1[0]->isHidden(), window);
    QCOMPARE(!ui(w).Combo1[1]->isHidden(), window);
}

void tst_Schedule::wholeDay_data()
{
    QTest::addColumn<int>("entry"); // 0 Nothing, 1 1hour, 2 1min .. 7 30min
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("expected");
    const QTime midnight(0, 0), lastMinute(23, 59);

    QTest::newRow("6-18 hourly") << 1 << false << u"6"_s << u"18"_s
                                 << minutes(QTime(6, 0), QTime(18, 0), 60);
    // The end hour counts for its first minute only: 18:00 is the last announcement, and 18:15 is
    // not expected.
    QTest::newRow("6-18 every 15")
        << 6 << false << u"6"_s << u"18"_s << minutes(QTime(6, 0), QTime(18, 0), 15);
    // A start later than the end spans midnight. Within one calendar day that gives the tail of
    // the previous night, 00:00 to 05:00, and then the new start from 22:00.
    QTest::newRow("22-5 hourly") << 1 << false << u"22"_s << u"5"_s
                                 << minutes(midnight, QTime(5, 0), 60)
            + minutes(QTime(22, 0), QTime(23, 0), 60);
    QTest::newRow("22-5 every 30")
        << 7 << false << u"22"_s << u"5"_s
        << minutes(midnight, QTime(5, 0), 30) + minutes(QTime(22, 0), QTime(23, 30), 30);
    QTest::newRow("7-7 hourly") << 1 << false << u"7"_s << u"7"_s << QStringList{ u"07:00"_s };
    // Equal hours leave a single minute, even with an announcement due every minute. They do not
    // mean the whole day.
    QTest::newRow("7-7 every minute")
        << 2 << false << u"7"_s << u"7"_s << QStringList{ u"07:00"_s };
    // Hour 0 is the end hour, so it gives 00:00 alone, while hour 23 gives all its 60 minutes: 61
    // entries in all.
    QTest::newRow("23-0 every minute")
        << 2 << false << u"23"_s << u"0"_s
        << QStringList{ u"00:00"_s } + minutes(QTime(23, 0), lastMinute, 1);
    QTest::newRow("23-0 hourly") << 1 << false << u"23"_s << u"0"_s
                                 << QStringList{ u"00:00"_s, u"23:00"_s };
    QTest::newRow("all day every minute")
        << 2 << true << u"6"_s << u"18"_s << minutes(midnight, lastMinute, 1);
    QTest::newRow("all day every 2")
        << 3 << true << u"6"_s << u"18"_s << minutes(midnight, QTime(23, 58), 2);
    QTest::newRow("all day hourly")
        << 1 << true << u"6"_s << u"18"_s << minutes(midnight, QTime(23, 0), 60);
    // Both halves round to the even hour, 5.5 to 6 and 17.5 to 18, so the day is the same as with
    // 6-18.
    QTest::newRow("hours typed as 5.5-17.5")
        << 1 << false << u"5.5"_s << u"17.5"_s << minutes(QTime(6, 0), QTime(18, 0), 60);
    QTest::newRow("Nothing, all day") << 0 << true << u"6"_s << u"18"_s << QStringList();
    QTest::newRow("Nothing, 0-23") << 0 << false << u"0"_s << u"23"_s << QStringList();
}

void tst_Schedule::wholeDay()
{
    QFETCH(int, entry);
    QFETCH(bool, allDay);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, expected);
    // Each clip lasts a second, so an announcement covers the seconds it is heard in.
    Announcing a(1);
    a.w.intervalEntries()[size_t(entry)]->trigger();
    ui(a.w).Combo1[0]->setEditText(start);
    ui(a.w).Combo1[1]->setEditText(end);
    if (allDay)
        a.w.lblTimeSchedule_Click();
    a.runDay();
    QCOMPARE(a.heardMinutes(), expected);
    // heardMinutes drops the seconds, so an announcement that came at second 01 would pass the
    // comparison above and is caught here.
    for (const QString &t : a.heard)
        QCOMPARE(t.right(2), u"00"); // each at the first second of its minute
}

void tst_Schedule::dueMinuteOnceWithShortAndLongClips_data()
{
    QTest::addColumn<int>("secondsPerClip");
    // Clips of no length: the tick after the announcement at :00 sees second 01.
    QTest::newRow("short clips") << 0;
    // Two seconds a clip: the tick after the announcement sees a later second.
    QTest::newRow("long clips") << 2;
}

void tst_Schedule::dueMinuteOnceWithShortAndLongClips()
{
    QFETCH(int, secondsPerClip);
    Announcing a(secondsPerClip);
    ui(a.w).mnu0Min->trigger();
    a.runDay();
    // The hours are left as designed, 6 and 18, which gives 13 announcements. The seconds are
    // compared too, so a repeat at second 01 would show as an additional entry.
    QStringList expected;
    for (int h = 6; h <= 18; ++h)
        expected << QStringLiteral("%1:00:00").arg(h, 2, 10, QLatin1Char('0'));
    QCOMPARE(a.heard, expected);
}

void tst_Schedule::dueMinuteOnceOrNotAtAllWhenTicksMissItsSeconds_data()
{
    QTest::addColumn<int>("firstStep"); // seconds from 06:59:59 to the first tick after it
    QTest::addColumn<QStringList>("expected");
    // A due minute is announced in its second 00 or 01. From 06:59:59, a step of 1 lands on
    // 07:00:00 and a step of 2 on 07:00:01; a step of 3 lands on 07:00:02, and the announcement is
    // dropped, not made up.
    QTest::newRow("sees 00 and 01") << 1 << QStringList{ u"07:00:00"_s };
    QTest::newRow("sees 01 only") << 2 << QStringList{ u"07:00:01"_s };
    QTest::newRow("sees neither") << 3 << QStringList();
}

void tst_Schedule::dueMinuteOnceOrNotAtAllWhenTicksMissItsSeconds()
{
    QFETCH(int, firstStep);
    QFETCH(QStringList, expected);
    // The clips take no time, so the clock moves only by the steps made here.
    Announcing a(0, QDateTime(Day, QTime(6, 59, 59)));
    ui(a.w).mnu0Min->trigger();
    a.w.Timer2_Timer();
    a.clock.advance(firstStep); // the thread was busy meanwhile
    a.w.Timer2_Timer();
    // Two more minutes of ticks, to about 07:02, would reveal a repeated or late announcement.
    // They end well before 08:00, the next due time.
    for (int i = 0; i < 120; ++i) {
        a.clock.advance(1);
        a.w.Timer2_Timer();
    }
    QCOMPARE(a.heard, expected);
}

QTEST_MAIN(tst_Schedule)
#include "tst_schedule.moc"
