// Voice slots, the Language menu and the language list: availability, captions, check marks,
// the list's text and Folder, and the type lookup order.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ListItems.h"
#include "ScratchDir.h"
#include "app/frmTAVI.h"
#include "voices/LookupOrder.h"
#include "voices/frmLanSet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// Builds the main window in an empty folder and works on its voice slots through the same methods
// and menu entries the program uses. EnableVoiceSlot shows a menu entry, fills in the matching
// dialog row and appends to the language list. Choosing a menu entry moves the check mark and sets
// Folder and the list's text, whereas a change made in the list sets Folder and leaves the mark
// where it was. The last test needs no window state: it calls the lookup with captions of its own.
class tst_Slots : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startUpHidesEverySlot();
    void enableVoiceSlotKeepsListTextAndFolder();
    void enableVoiceSlotTwiceAndEmptyFolder();
    void enableVoiceSlotOutsideTheTableIsIgnored();
    void hideAllKeepsCaptionsMarksAndList();
    void menuClickSetsMarkFolderAndListText();
    void menuClickOnTheMarkedEntryChangesNothing();
    void menuClickOnHiddenEntryTakesItsCaption();
    void randomEntryFromMenuAndFromList();
    void typingSetsFolderAtEveryKeystroke();
    void setEditTextRaisesChangeOnlyForNewText();
    void typeListsHoldTheTenCodesAndKeepTheirTexts();
    void startUpKeepsTheSettingsTexts();

    void slotForFolder_data();
    void slotForFolder();

private:
    std::unique_ptr<ScratchDir> m_dir;
    FakeClock m_clock;
    FakeSoundOutput m_sound;
    FakeMessageBoxes m_boxes;
    std::unique_ptr<frmTAVI> w;
};

void tst_Slots::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid()); // no tavi01.ini: no slot is made available
    w = std::make_unique<frmTAVI>(m_clock, m_sound, m_boxes);
}

void tst_Slots::cleanup()
{
    // The window is destroyed first, while the folder it was started in still exists.
    w.reset();
    m_dir.reset();
}

void tst_Slots::startUpHidesEverySlot()
{
    for (const QAction *entry : w->mnuSlot) {
        // Both properties are checked, since a hidden entry that stayed enabled could still be
        // triggered.
        QVERIFY2(!entry->isVisible() && !entry->isEnabled(), qPrintable(entry->objectName()));
    }
    QVERIFY(w->mnuSeparation2->isVisible());
    QVERIFY(w->mnuUser00->isVisible() && w->mnuUser00->isEnabled());
    QCOMPARE(w->mnuUser00->text(), u"Random");
    QCOMPARE(listItems(w->cmbLanguage), QStringList{ u"Random"_s });
    // Appending Random to the empty list left its text and Folder alone.
    QCOMPARE(w->cmbLanguage->currentText(), QString());
    QCOMPARE(w->Folder, QString());
    // Hidden entries keep their design captions and the design check mark.
    QCOMPARE(w->mnuSlot[4]->text(), u"Korean");
    QVERIFY(w->mnuSlot[0]->isChecked());
}

void tst_Slots::enableVoiceSlotKeepsListTextAndFolder()
{
    w->HideAllVoiceMenus();
    // Clearing also removes the Random entry from start-up, so the list compared below holds only
    // what the following calls append.
    w->cmbLanguage->clear();
    w->cmbLanguage->setEditText(u"Keep"_s);
    QCOMPARE(w->Folder, u"Keep"); // a new text is a Change
    // A type that differs from slot 2's default En, so a lookup started by EnableVoiceSlot would
    // be noticed.
    w->LangType = u"Fr"_s;
    QSignalSpy changes(w->cmbLanguage, &QComboBox::editTextChanged);

    w->EnableVoiceSlot(2, u"voices/en"_s);
    w->EnableVoiceSlot(5, u"zh"_s);
    w->ShowRandomEntry(u"Random"_s);

    // Adding the first item to an empty combo box can replace its text. A change raised here would
    // overwrite Folder, so the filling has to keep "Keep" in place without a signal.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(w->cmbLanguage->currentText(), u"Keep");
    QCOMPARE(w->Folder, u"Keep");
    QCOMPARE(listItems(w->cmbLanguage), (QStringList{ u"voices/en"_s, u"zh"_s, u"Random"_s }));
    QAction *english = w->mnuSlot[2];
    QVERIFY(english->isVisible() && english->isEnabled());
    QCOMPARE(english->text(), u"voices/en");
    QVERIFY(!english->isChecked());
    // The dialog row is filled in together with the menu entry, although the dialog was never
    // opened.
    QVERIFY(w->LanSet->chkLangSet[2]->isChecked());
    QCOMPARE(w->LanSet->txtLanFolder[2]->text(), u"voices/en");
    QCOMPARE(w->LanSet->Combo1[2]->currentText(), u"En"); // the type code is not touched
    QCOMPARE(w->LangType, u"Fr");
    QVERIFY(!w->mnuSlot[3]->isVisible());
}

void tst_Slots::enableVoiceSlotTwiceAndEmptyFolder()
{
    w->EnableVoiceSlot(1, u"ja"_s);
    w->EnableVoiceSlot(1, u"ja"_s);
    w->EnableVoiceSlot(9, QString());
    // The list is not checked for duplicates: the repeated call adds "ja" again, and an empty name
    // becomes an empty entry.
    QCOMPARE(listItems(w->cmbLanguage), (QStringList{ u"Random"_s, u"ja"_s, u"ja"_s, QString() }));
    QVERIFY(w->mnuSlot[9]->isVisible() && w->mnuSlot[9]->isEnabled());
    QCOMPARE(w->mnuSlot[9]->text(), QString());
    QVERIFY(w->LanSet->chkLangSet[9]->isChecked());

    // Choosing either of two entries with one folder name sets the same Folder.
    w->EnableVoiceSlot(3, u"ja"_s);
    // The mark goes by slot and not by caption, so it tells entries 1 and 3 apart where Folder
    // cannot.
    w->mnuSlot[3]->trigger();
    QCOMPARE(w->Folder, u"ja");
    w->mnuSlot[1]->trigger();
    QCOMPARE(w->Folder, u"ja");
    QVERIFY(w->mnuSlot[1]->isChecked() && !w->mnuSlot[3]->isChecked());
}

void tst_Slots::enableVoiceSlotOutsideTheTableIsIgnored()
{
    const QStringList before = listItems(w->cmbLanguage);
    // The two values next to the valid range, -1 and SlotCount, must change neither menu nor list.
    w->EnableVoiceSlot(-1, u"x"_s);
    w->EnableVoiceSlot(voices::SlotCount, u"x"_s);
    QCOMPARE(listItems(w->cmbLanguage), before);
    for (const QAction *entry : w->mnuSlot)
        QVERIFY(!entry->isVisible());
}

void tst_Slots::hideAllKeepsCaptionsMarksAndList()
{
    w->EnableVoiceSlot(6, u"fr"_s);
    w->mnuSlot[6]->trigger();
    // Hiding touches only the visibility and the enabled state of the slot entries. The chosen
    // voice, its mark, the list and the dialog row stay, and so does the random entry.
    w->HideAllVoiceMenus();
    QAction *french = w->mnuSlot[6];
    QVERIFY(!french->isVisible() && !french->isEnabled());
    QCOMPARE(french->text(), u"fr");
    QVERIFY(french->isChecked());
    QVERIFY(w->mnuUser00->isVisible());
    QCOMPARE(listItems(w->cmbLanguage), (QStringList{ u"Random"_s, u"fr"_s }));
    QVERIFY(w->LanSet->chkLangSet[6]->isChecked());
    QCOMPARE(w->Folder, u"fr");
}

void tst_Slots::menuClickSetsMarkFolderAndListText()
{
    // Folder names are taken as typed: they only name a folder.
    const QString folder = u"../声 voice/"_s;
    w->EnableVoiceSlot(1, folder);
    w->EnableVoiceSlot(2, u"/abs/English"_s);
    w->mnuSlot[1]->trigger();
    QCOMPARE(w->Folder, folder);
    QCOMPARE(w->cmbLanguage->currentText(), folder);
    // The mark is exclusive across all slots and the random entry, so the design mark on slot 0
    // has to go as well.
    for (int i = 0; i < voices::SlotCount; ++i)
        QCOMPARE(w->mnuSlot[size_t(i)]->isChecked(), i == 1);
    QVERIFY(!w->mnuUser00->isChecked());

    w->mnuSlot[2]->trigger();
    QCOMPARE(w->Folder, u"/abs/English");
    QCOMPARE(w->cmbLanguage->currentText(), u"/abs/English");
    QVERIFY(w->mnuSlot[2]->isChecked() && !w->mnuSlot[1]->isChecked());
}

void tst_Slots::menuClickOnTheMarkedEntryChangesNothing()
{
    w->EnableVoiceSlot(0, u"Programer"_s);
    // Slot 0 carries the design mark from the start while Folder is still empty, so this first
    // click has to set Folder even though the mark does not move.
    w->mnuSlot[0]->trigger();
    QSignalSpy changes(w->cmbLanguage, &QComboBox::editTextChanged);
    // Clicking a checkable entry again could toggle its mark off; it has to stay on, and the
    // unchanged text raises no signal.
    w->mnuSlot[0]->trigger();
    QVERIFY(w->mnuSlot[0]->isChecked());
    QCOMPARE(w->Folder, u"Programer");
    QCOMPARE(w->cmbLanguage->currentText(), u"Programer");
    QCOMPARE(changes.count(), 0);
}

void tst_Slots::menuClickOnHiddenEntryTakesItsCaption()
{
    // The settings reader chooses the language record's entry also when it is hidden.
    w->mnuVoice_Click(5);
    QCOMPARE(w->Folder, u"Chinese");
    QCOMPARE(w->cmbLanguage->currentText(), u"Chinese");
    QVERIFY(w->mnuSlot[5]->isChecked() && !w->mnuSlot[0]->isChecked());
    // Numbers below and above the table are refused before anything is changed, so Chinese keeps
    // both Folder and the mark.
    w->mnuVoice_Click(-1); // no such entry: nothing happens
    w->mnuVoice_Click(31);
    QCOMPARE(w->Folder, u"Chinese");
    QVERIFY(w->mnuSlot[5]->isChecked());
}

void tst_Slots::randomEntryFromMenuAndFromList()
{
    w->EnableVoiceSlot(2, u"English"_s);
    w->mnuSlot[2]->trigger();

    w->mnuUser00->trigger();
    QCOMPARE(w->Folder, u"Random");
    QCOMPARE(w->cmbLanguage->currentText(), u"Random");
    QVERIFY(w->mnuUser00->isChecked() && !w->mnuSlot[2]->isChecked());

    w->mnuSlot[2]->trigger();
    // Choosing Random from the list (the arrow keys pick and activate an entry) sets
    // Folder only: the menu's mark stays on English.
    QCOMPARE(listItems(w->cmbLanguage), (QStringList{ u"Random"_s, u"English"_s }));
    // Puts the list on English at index 1, so that one press of the Up key lands on Random at
    // index 0. Setting the index in code does not emit activated; the key press does, which is why
    // the spy counts exactly one.
    w->cmbLanguage->setCurrentIndex(1);
    QSignalSpy clicks(w->cmbLanguage, &QComboBox::activated);
    QTest::keyClick(w->cmbLanguage, Qt::Key_Up);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(w->Folder, u"Random");
    QVERIFY(w->mnuSlot[2]->isChecked() && !w->mnuUser00->isChecked());
}

void tst_Slots::typingSetsFolderAtEveryKeystroke()
{
    w->EnableVoiceSlot(2, u"English"_s);
    w->mnuSlot[2]->trigger();
    QLineEdit *edit = w->cmbLanguage->lineEdit();
    // Emptying the field is a change like any other and leaves Folder empty.
    edit->clear();
    QCOMPARE(w->Folder, QString());
    // No completion: "Eng" stays "Eng", "random" is not "Random".
    QString typed;
    for (const QChar c : u"Eng"_s) {
        QTest::keyClick(edit, c.toLatin1());
        typed += c;
        // Folder is compared after each key, giving "E", "En" and "Eng"; completion would have
        // jumped to "English" at the first letter.
        QCOMPARE(w->Folder, typed);
    }
    edit->clear();
    QTest::keyClicks(edit, u"random"_s);
    QCOMPARE(w->Folder, u"random");
    // Return could make an editable combo box match the text to an entry in other case; Folder
    // must stay "random" and not become "Random".
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w->Folder, u"random");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(w->Folder, u"rando");
    QVERIFY(w->mnuSlot[2]->isChecked()); // typing never moves the mark
}

void tst_Slots::setEditTextRaisesChangeOnlyForNewText()
{
    QSignalSpy changes(w->cmbLanguage, &QComboBox::editTextChanged);
    w->cmbLanguage->setEditText(u"Hand typed"_s);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(w->Folder, u"Hand typed");
    // Folder is set behind the list's back, so that a signal for the repeated text would be seen
    // to overwrite it.
    w->Folder = u"elsewhere"_s;
    w->cmbLanguage->setEditText(u"Hand typed"_s);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(w->Folder, u"elsewhere");
}

void tst_Slots::typeListsHoldTheTenCodesAndKeepTheirTexts()
{
    // The order counts as well, since the items are compared as a list.
    const QStringList codes{ u"Ja"_s, u"En"_s, u"Th"_s, u"Da"_s, u"It"_s, u"Ge"_s, u"Ta"_s, u"Sp"_s,
        u"Fr"_s, u"Ru"_s };
    for (int i = 0; i < voices::SlotCount; ++i) {
        const QComboBox *list = w->LanSet->Combo1[size_t(i)];
        QStringList items;
        for (int k = 0; k < list->count(); ++k)
            items.append(list->itemText(k));
        QCOMPARE(items, codes);
        // Filling a list must not leave its first item as the text: each row shows the default of
        // its own slot.
        QCOMPARE(list->currentText(), QString::fromLatin1(voices::Slots[size_t(i)].defaultType));
    }
    QCOMPARE(w->LanSet->Combo1[11]->currentText(), u"Th");
    // The German slot starts with En, although Ge is among the codes.
    QCOMPARE(w->LanSet->Combo1[3]->currentText(), u"En");
}

void tst_Slots::startUpKeepsTheSettingsTexts()
{
    // The settings are read while the window is being built, so the one from init() is dropped,
    // the file written and a second one built.
    w.reset();
    QFile ini(u"tavi01.ini"_s);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // A record starts with a four-letter slot name, then oN or oFF and the type code, and the next
    // line is the folder. Thus *GermoNTh makes slot 3 available with type Th and folder "My
    // German". User00 under *Language picks the random entry.
    ini.write("*GermoNTh\r\nMy German\r\n*KoreoNxx\r\nko\r\n*Us05oFF\r\nkept\r\n"
              "*Language\r\nUser00\r\n");
    ini.close();
    w = std::make_unique<frmTAVI>(m_clock, m_sound, m_boxes);

    QCOMPARE(listItems(w->cmbLanguage), (QStringList{ u"My German"_s, u"ko"_s, u"Random"_s }));
    QCOMPARE(w->cmbLanguage->currentText(), u"Random");
    QCOMPARE(w->Folder, u"Random");
    QVERIFY(w->mnuUser00->isChecked());
    const QComboBox *german = w->LanSet->Combo1[3];
    QCOMPARE(german->count(), 10);
    QCOMPARE(german->currentText(), u"Th");
    // A code outside the ten is kept as the row's text but not added to its items, so the count
    // stays 10.
    QCOMPARE(w->LanSet->Combo1[4]->currentText(), u"xx");
    QCOMPARE(w->LanSet->Combo1[4]->count(), 10);
    // Slot 13 is switched off, so its folder name goes into the dialog row while the menu entry
    // stays hidden.
    QCOMPARE(w->LanSet->txtLanFolder[13]->text(), u"kept");
    QVERIFY(!w->mnuSlot[13]->isVisible());
}

void tst_Slots::slotForFolder_data()
{
    QTest::addColumn<QList<int>>("sharing"); // slots whose caption is "shared"
    QTest::addColumn<int>("expected");
    // The rows pin down a search order that differs from the slot numbers: 4 comes before 3, and 7
    // before both 5 and 8.
    QTest::newRow("Korean before German") << QList<int>{ 3, 4 } << 4;
    QTest::newRow("Spanish before Italian and Chinese") << QList<int>{ 5, 7, 8 } << 7;
    QTest::newRow("German before French") << QList<int>{ 6, 3 } << 3;
    // The order inside the list has no effect, because it is only asked whether it contains a
    // slot; here 5 wins over 9.
    QTest::newRow("Chinese before User01") << QList<int>{ 9, 5 } << 5;
    QTest::newRow("Programer first") << QList<int>{ 28, 0 } << 0;
    QTest::newRow("User20 alone") << QList<int>{ 28 } << 28;
    QTest::newRow("none") << QList<int>{} << -1;
}

void tst_Slots::slotForFolder()
{
    QFETCH(QList<int>, sharing);
    QFETCH(int, expected);
    // Slots outside the list get captions such as "slot12", which cannot match "shared", so the
    // result depends on the listed slots alone.
    const auto caption = [&](int slot) {
        return sharing.contains(slot) ? u"shared"_s : u"slot"_s + QString::number(slot);
    };
    QCOMPARE(voices::SlotForFolder(u"shared", caption), expected);
    // Upper case or a trailing blank makes it a different folder name, and -1 says that no slot
    // has it.
    QCOMPARE(voices::SlotForFolder(u"Shared", caption), -1); // case-sensitive
    QCOMPARE(voices::SlotForFolder(u"shared ", caption), -1); // whole string
}

// The windows under test are widgets, so this main creates a full QApplication.
QTEST_MAIN(tst_Slots)
#include "tst_slots.moc"
