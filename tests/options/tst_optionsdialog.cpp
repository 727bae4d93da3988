// The Options dialog with the keyboard and as a screen reader sees it: every control named,
// access keys that reach their control, Enter for O.K. and Escape for Cancel, and what O.K.
// applies through the menu entry.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ListItems.h"
#include "OptionsSupport.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "options/ClockOptions.h"
#include "window/OptionsDialog.h"
#include "window/OptionsMenu.h"
#include "window/frmTAVI.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using options::OptionsDialog;

class tst_OptionsDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyControlIsNamed();
    void accessKeysReachTheirControls();
    void enterIsOkEscapeIsCancel();
    void outputs_data();
    void outputs();
    void quietNowIsShown();
    void okThroughTheMenuAppliesAndSaves();
    void cancelThroughTheMenuChangesNothing();
    void outputListFollowsTheServerWhileOpen();

private:
    std::unique_ptr<ScratchDir> m_dir;
};

void tst_OptionsDialog::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    // The autostart entry is written below this folder, so ticking the box in a test does not
    // change what starts with the user's own desktop.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(u"config"_s)));
}

void tst_OptionsDialog::cleanup()
{
    m_dir.reset();
}

void tst_OptionsDialog::everyControlIsNamed()
{
    OptionsDialog d(options::Options(), false, {}, QString());
    d.show();
    // Visibility and focus mean little before the window is on the screen, so the checks wait for
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Counted so that the loop cannot pass by finding nothing, and so that a control added to or
    // lost from the dialog is noticed.
    int focusable = 0;
    for (QWidget *w : d.findChildren<QWidget *>()) {
        // Leaves out what the keyboard does not reach by itself: widgets without focus, hidden
        // ones, and those that hand their focus on, such as the edit field inside a spin box.
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&d) || w->focusProxy())
            continue;
        ++focusable;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
        // An access key's ampersand belongs to the caption only; a screen reader's name must come
        // without it.
        QVERIFY2(!a->text(QAccessible::Name).contains(u'&'), qPrintable(w->objectName()));
        QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
    }
    // 2 volumes, 2 lists, 7 days, the quiet note, 2 desktop boxes, 2 start boxes, 2 buttons
    QCOMPARE(focusable, 18);
}

void tst_OptionsDialog::accessKeysReachTheirControls()
{
    OptionsDialog d(options::Options(), false, {}, QString());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.activateWindow();
    // Alt keys and hasFocus() work only in the active window, and activation comes from the window
    // system with a delay.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    struct Key
    {
        Qt::Key key;
        QWidget *target;
    };
    // Several days cannot use their first letter: Tuesday takes U, Thursday H and Sunday N,
    // because a letter may occur only once in the dialog.
    const QList<Key> keys{ { Qt::Key_A, d.spnAnnouncementVolume }, { Qt::Key_L, d.spnAlarmVolume },
        { Qt::Key_O, d.cmbOutput }, { Qt::Key_C, d.cmbChime }, { Qt::Key_M, d.chkQuietDay[0] },
        { Qt::Key_U, d.chkQuietDay[1] }, { Qt::Key_W, d.chkQuietDay[2] },
        { Qt::Key_H, d.chkQuietDay[3] }, { Qt::Key_F, d.chkQuietDay[4] },
        { Qt::Key_S, d.chkQuietDay[5] }, { Qt::Key_N, d.chkQuietDay[6] },
        { Qt::Key_Q, d.chkQuietWhenDoNotDisturb }, { Qt::Key_P, d.chkPauseMedia },
        { Qt::Key_D, d.chkAutostart }, { Qt::Key_R, d.chkStartInTray } };
    // Each key once: every caption with an access key is in the list.
    QSet<QChar> seen;
    for (QWidget *w : d.findChildren<QWidget *>()) {
        // Only labels and buttons carry captions here. Spin boxes and lists have none of their own
        // and are reached through a label.
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        // The letter after the ampersand is the access key. Captions without one, or with the
        // ampersand at the very end, are passed over.
        const qsizetype amp = text.indexOf(u'&');
        if (amp < 0 || amp + 1 >= text.size())
            continue;
        // Upper case, because Alt with a letter does not tell "a" from "A" and the two would
        // clash.
        const QChar key = text.at(amp + 1).toUpper();
        QVERIFY2(!seen.contains(key), qPrintable(text));
        seen.insert(key);
    }
    // With duplicates ruled out above, equal numbers mean that no caption has a key beyond those
    // in the table. The loop below then shows that each key in the table works.
    QCOMPARE(seen.size(), keys.size());
    for (const Key &k : keys) {
        QTest::keyClick(&d, k.key, Qt::AltModifier);
        QVERIFY2(k.target->hasFocus(), qPrintable(k.target->objectName()));
    }
    // A day's access key ticks it as well.
    QTRY_VERIFY(d.chkQuietDay[5]->isChecked());
}

void tst_OptionsDialog::enterIsOkEscapeIsCancel()
{
    {
        // Each case has a dialog of its own, since accepting or rejecting closes it.
        OptionsDialog d(options::Options(), false, {}, QString());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QSignalSpy accepted(&d, &QDialog::accepted);
        QTRY_VERIFY(d.spnAnnouncementVolume->hasFocus()); // where the dialog opens
        // Selected first, so that the typed digits replace the old value instead of being added to
        // it.
        d.spnAnnouncementVolume->selectAll();
        QTest::keyClicks(d.spnAnnouncementVolume, u"35"_s);
        QTest::keyClick(d.spnAnnouncementVolume, Qt::Key_Return);
        QCOMPARE(accepted.size(), 1);
        // Read after the dialog was accepted: the typed number counts even though the focus never
        // left the field.
        QCOMPARE(d.options().announcementVolume, 35);
    }
    {
        OptionsDialog d(options::Options(), false, {}, QString());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QSignalSpy accepted(&d, &QDialog::accepted);
        d.cmbOutput->setFocus();
        // Key_Enter is the key on the number pad, while the case above uses Key_Return; both have
        // to work as O.K.
        QTest::keyClick(d.cmbOutput, Qt::Key_Enter); // also from a list
        QCOMPARE(accepted.size(), 1);
    }
    {
        OptionsDialog d(options::Options(), false, {}, QString());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QSignalSpy rejected(&d, &QDialog::rejected);
        // Escape is sent to a check box, not to the dialog, so it must pass through a focused
        // control to reach it.
        d.chkQuietDay[0]->setFocus();
        QTest::keyClick(d.chkQuietDay[0], Qt::Key_Escape);
        QCOMPARE(rejected.size(), 1);
    }
}

void tst_OptionsDialog::outputs_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");
    // An empty name stands for the desktop's default, which is the first entry, so real outputs
    // start at index 1.
    QTest::newRow("default") << QString()
                             << QStringList{ u"Follow the desktop's default"_s, u"Speakers"_s,
                                    u"Headphones"_s }
                             << 0;
    QTest::newRow("a listed one") << u"b"_s
                                  << QStringList{ u"Follow the desktop's default"_s, u"Speakers"_s,
                                         u"Headphones"_s }
                                  << 2;
    // A stored name that the server does not list gets an entry of its own at the end, index 3
    // here. Without it, opening the dialog and pressing O.K. would lose the choice.
    QTest::newRow("one not connected now")
        << u"usb-headset"_s
        << QStringList{ u"Follow the desktop's default"_s, u"Speakers"_s, u"Headphones"_s,
               u"usb-headset (not connected now)"_s }
        << 3;
}

void tst_OptionsDialog::outputs()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, items);
    QFETCH(int, current);
    options::Options o;
    o.output = stored;
    OptionsDialog d(
        o, false, { { u"a"_s, u"Speakers"_s }, { u"b"_s, u"Headphones"_s } }, QString());
    QStringList texts;
    for (int i = 0; i < d.cmbOutput->count(); ++i)
        texts.append(d.cmbOutput->itemText(i));
    QCOMPARE(texts, items);
    QCOMPARE(d.cmbOutput->currentIndex(), current);
    QCOMPARE(d.options().output, stored); // kept unless another is chosen
    // Index 1 is Speakers, named "a", in every row. Choosing it must replace the stored name, also
    // one that is not connected.
    d.cmbOutput->setCurrentIndex(1);
    QCOMPARE(d.options().output, u"a");
}

void tst_OptionsDialog::quietNowIsShown()
{
    // The quiet state is handed in as a phrase that the dialog puts into its sentence; an empty
    // one means that announcements speak.
    OptionsDialog quiet(options::Options(), false, {}, u"quiet until 11:15"_s);
    QCOMPARE(quiet.lblQuietNow->text(), u"Interval announcements are quiet until 11:15.");
    OptionsDialog speaking(options::Options(), false, {}, QString());
    QCOMPARE(speaking.lblQuietNow->text(), u"Interval announcements speak.");
}

// The clock's window with the options beside it, their entries in its Setting menu, as main
// wires them; the outputs the sound server lists are given.
struct MenuRig
{
    explicit MenuRig(const QList<SoundOutput::Output> &outputs = {})
        : w(clock, sound, boxes)
        , o(clock, sound, boxes)
        , menu(o, sound)
    {
        // Filled in after the members are built but before a test opens the dialog, which is when
        // the list is needed.
        sound.available = outputs;
        o.setReport([](const QString &) {});
        o.setProgram(u"/usr/bin/tavi"_s);
        o.load();
        menu.addMenuEntries(ui(w).mnuSetting);
        w.show();
    }
    // Opens the dialog from its menu entry.
    OptionsDialog *open()
    {
        // Gives the dialog once it is visible, or null if it does not appear in time. Tests check
        // the result before using it.
        menu.optionsEntry()->trigger();
        return QTest::qWaitFor([this] { return menu.dialog() && menu.dialog()->isVisible(); })
            ? menu.dialog()
            : nullptr;
    }

    // The order of the members matters. The window, the options and the menu are built with
    // references to the clock, sound and boxes, which must come before them and, as members go in
    // reverse order, outlive them.
    FakeClock clock{ QDateTime(QDate(2024, 3, 5), QTime(10, 0)) };
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w;
    options::ClockOptions o;
    app::OptionsMenu menu;
};

void tst_OptionsDialog::okThroughTheMenuAppliesAndSaves()
{
    MenuRig r({ { u"a"_s, u"Speakers"_s }, { u"b"_s, u"Headphones"_s } });
    FakeSoundOutput &sound = r.sound;
    frmTAVI &w = r.w;
    options::ClockOptions &o = r.o;
    app::OptionsMenu &menu = r.menu;
    OptionsDialog *d = r.open();
    QVERIFY(d);
    QCOMPARE(d->parentWidget(), &w);
    menu.optionsEntry()->trigger(); // one dialog at a time
    // The second trigger must neither open another dialog nor replace the first, or d would no
    // longer be the one in use.
    QCOMPARE(menu.dialog(), d);
    d->spnAnnouncementVolume->setValue(60);
    d->spnAlarmVolume->setValue(90);
    // Entry 0 is the desktop's default, 1 is "a" and 2 is "b", the name expected further down.
    d->cmbOutput->setCurrentIndex(2);
    d->cmbChime->setCurrentIndex(1);
    d->chkQuietDay[6]->setChecked(true);
    d->chkAutostart->setChecked(true);
    d->chkStartInTray->setChecked(true);
    QTest::keyClick(d->spnAnnouncementVolume, Qt::Key_Return);
    // The dialog is not gone the moment the key is handled, so this waits for the menu to let go
    // of it.
    QTRY_VERIFY(!menu.dialog());
    // 60 percent becomes 0.6. The alarm's 90 must not show here, as no alarm is sounding.
    QCOMPARE(sound.volume, 0.6);
    QCOMPARE(sound.chosenOutputs.last(), u"b");
    const options::Options now = o.options();
    QCOMPARE(now.alarmVolume, 90);
    QCOMPARE(int(now.chime), int(options::Chime::BuiltIn));
    // The boxes count from 0 for Monday and dayBit() from 1, so box 6 and day 7 are both Sunday.
    // No other day may be set.
    QCOMPARE(now.quietDays, options::dayBit(7));
    QVERIFY(now.startInTray);
    QVERIFY(o.autostart().isEnabled());
    QCOMPARE(o.autostart().entryPath(), m_dir->filePath(u"config/autostart/tavi.desktop"_s));
    // The file is looked at as well as the options in memory, since both have to hold the new
    // values.
    const QByteArray saved = readFile(u"tavi-options.ini"_s);
    QVERIFY(saved.contains("AnnouncementVolume=60\n"));
    QVERIFY(saved.contains("Output=b\n"));
    QVERIFY(saved.contains("QuietDays=Sun\n"));
    QVERIFY(r.boxes.shown.isEmpty());

    // Unticked again: the entry goes.
    menu.optionsEntry()->trigger();
    QTRY_VERIFY(menu.dialog() && menu.dialog()->isVisible());
    // A newly opened dialog must show the autostart entry that the first O.K. made.
    QVERIFY(menu.dialog()->chkAutostart->isChecked());
    menu.dialog()->chkAutostart->setChecked(false);
    menu.dialog()->cmdOK->click();
    QTRY_VERIFY(!menu.dialog());
    QVERIFY(!o.autostart().isEnabled());
}

void tst_OptionsDialog::cancelThroughTheMenuChangesNothing()
{
    MenuRig r;
    FakeSoundOutput &sound = r.sound;
    options::ClockOptions &o = r.o;
    app::OptionsMenu &menu = r.menu;
    // Taken after the rig has loaded its options, so a volume set during loading does not count as
    // a change made by the dialog.
    const QList<double> volumes = sound.volumes;
    QVERIFY(r.open());
    menu.dialog()->spnAnnouncementVolume->setValue(5);
    menu.dialog()->chkAutostart->setChecked(true);
    // Escape is pressed in the field that was just changed, so its new value must be dropped too.
    QTest::keyClick(menu.dialog()->spnAnnouncementVolume, Qt::Key_Escape);
    QTRY_VERIFY(!menu.dialog());
    QCOMPARE(sound.volumes, volumes);
    // Loading wrote no file either, so finding one here would mean that Cancel had saved.
    QVERIFY(!QFile::exists(u"tavi-options.ini"_s));
    QVERIFY(!o.autostart().isEnabled());
}

void tst_OptionsDialog::outputListFollowsTheServerWhileOpen()
{
    MenuRig r({ { u"a"_s, u"Speakers"_s } });
    FakeSoundOutput &sound = r.sound;
    options::ClockOptions &o = r.o;
    app::OptionsMenu &menu = r.menu;
    QVERIFY(r.open());
    QComboBox *list = menu.dialog()->cmbOutput;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(listItems(list), (QStringList{ u"Follow the desktop's default"_s, u"Speakers"_s }));
    list->setCurrentIndex(1);

    // Headphones plugged in: listed while the dialog is open, Speakers still chosen.
    sound.available.append({ u"b"_s, u"Headphones"_s });
    // The list is refreshed at intervals, so up to five of them are allowed before the test gives
    // up.
    QTRY_COMPARE_WITH_TIMEOUT(listItems(list).size(), 3, 5 * app::OptionsMenu::OutputsRefreshMs);
    QCOMPARE(list->currentText(), u"Speakers");
    // The speakers go: the choice stays, as not connected now, until another is chosen.
    sound.available = { { u"b"_s, u"Headphones"_s } };
    // The missing output appears as "a", its name, since the description Speakers went with the
    // server's entry.
    QTRY_COMPARE_WITH_TIMEOUT(listItems(list),
        (QStringList{
            u"Follow the desktop's default"_s, u"Headphones"_s, u"a (not connected now)"_s }),
        5 * app::OptionsMenu::OutputsRefreshMs);
    // The entry's data holds the plain name. The words "not connected now" are for display and
    // must not get into the stored option.
    QCOMPARE(list->currentData().toString(), u"a");
    menu.dialog()->cmdOK->click();
    QTRY_VERIFY(!menu.dialog());
    // O.K. keeps an output that is missing at the moment, so it can be used again when it returns.
    QCOMPARE(o.options().output, u"a");
}

QTEST_MAIN(tst_OptionsDialog)
#include "tst_optionsdialog.moc"
