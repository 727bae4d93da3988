// Voice slots, the Language menu and the language list: availability, captions, check marks,
// the list's text and Folder, and the type lookup order.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ListItems.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "voices/LookupOrder.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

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

// Tests how the voice slots, the Language menu, the language list and Folder stay in step.
// EnableVoiceSlot() writes a folder name to the slot's menu entry, to the list and to the slot's
// row in the Language Setting dialog. Choosing a menu entry moves the check mark and sets Folder
// and the list's text, whereas a change of the list's text sets Folder and leaves the mark.
// SlotForFolder() goes the other way, from a folder name to a slot number, and is tested with
// captions the test supplies. init() builds a new window in a scratch folder before each test.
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
    w.reset();
    m_dir.reset();
}

void tst_Slots::startUpHidesEverySlot()
{
    for (const QAction *entry : ui(*w).mnuSlot) {
        QVERIFY2(!entry->isVisible() && !entry->isEnabled(), qPrintable(entry->objectName()));
    }
    QVERIFY(ui(*w).mnuSeparation2->isVisible());
    QVERIFY(ui(*w).mnuUser00->isVisible() && ui(*w).mnuUser00->isEnabled());
    QCOMPARE(ui(*w).mnuUser00->text(), u"Random");
    QCOMPARE(listItems(ui(*w).cmbLanguage), QStringList{ u"Random"_s });
    // Appending Random to the empty list left its text and Folder alone.
    QCOMPARE(ui(*w).cmbLanguage->currentText(), QString());
    QCOMPARE(w->voice().folder(), QString());
    // Hidden entries keep their design captions and the design check mark.
    QCOMPARE(ui(*w).mnuSlot[4]->text(), u"Korean");
    QVERIFY(ui(*w).mnuSlot[0]->isChecked());
}

void tst_Slots::enableVoiceSlotKeepsListTextAndFolder()
{
    w->HideAllVoiceMenus();
    // An empty list is the hard case: QComboBox makes the first item added to it current, which
    // would put voices/en in the text. EnableVoiceSlot() has to leave the old text there.
    ui(*w).cmbLanguage->clear();
    ui(*w).cmbLanguage->setEditText(u"Keep"_s);
    QCOMPARE(w->voice().folder(), u"Keep"); // a new text is a Change
    w->voice().setTypeCode(u"Fr"_s);
    // Covers only the three calls below. Even a change undone at once would be counted, and it
    // would have rewritten Folder on the way.
    QSignalSpy changes(ui(*w).cmbLanguage, &QComboBox::editTextChanged);

    w->EnableVoiceSlot(2, u"voices/en"_s);
    w->EnableVoiceSlot(5, u"zh"_s);
    // Random is appended at the point of this call, hence last here. In a window started without
    // settings it is already in the list, and slots enabled later follow it.
    w->ShowRandomEntry(u"Random"_s);

    QCOMPARE(changes.count(), 0);
    QCOMPARE(ui(*w).cmbLanguage->currentText(), u"Keep");
    QCOMPARE(w->voice().folder(), u"Keep");
    QCOMPARE(listItems(ui(*w).cmbLanguage), (QStringList{ u"voices/en"_s, u"zh"_s, u"Random"_s }));
    QAction *english = ui(*w).mnuSlot[2];
    QVERIFY(english->isVisible() && english->isEnabled());
    QCOMPARE(english->text(), u"voices/en");
    QVERIFY(!english->isChecked());
    QVERIFY(ui(*w).LanSet->chkLangSet[2]->isChecked());
    QCOMPARE(ui(*w).LanSet->txtLanFolder[2]->text(), u"voices/en");
    QCOMPARE(ui(*w).LanSet->Combo1[2]->currentText(), u"En"); // the type code is not touched
    QCOMPARE(w->voice().typeCode(), u"Fr");
    QVERIFY(!ui(*w).mnuSlot[3]->isVisible());
}

void tst_Slots::enableVoiceSlotTwiceAndEmptyFolder()
{
    // Repeated calls are not merged: each one appends to the list, so ja stands there twice
    // although slot 1 has a single menu entry.
    w->EnableVoiceSlot(1, u"ja"_s);
    w->EnableVoiceSlot(1, u"ja"_s);
    w->EnableVoiceSlot(9, QString());
    QCOMPARE(
        listItems(ui(*w).cmbLanguage), (QStringList{ u"Random"_s, u"ja"_s, u"ja"_s, QString() }));
    QVERIFY(ui(*w).mnuSlot[9]->isVisible() && ui(*w).mnuSlot[9]->isEnabled());
    QCOMPARE(ui(*w).mnuSlot[9]->text(), QString());
    QVERIFY(ui(*w).LanSet->chkLangSet[9]->isChecked());

    // Choosing either of two entries with one folder name sets the same Folder.
    w->EnableVoiceSlot(3, u"ja"_s);
    ui(*w).mnuSlot[3]->trigger();
    QCOMPARE(w->voice().folder(), u"ja");
    ui(*w).mnuSlot[1]->trigger();
    QCOMPARE(w->voice().folder(), u"ja");
    // Folder is ja for both slots, so only the mark shows which entry was clicked.
    QVERIFY(ui(*w).mnuSlot[1]->isChecked() && !ui(*w).mnuSlot[3]->isChecked());
}

void tst_Slots::enableVoiceSlotOutsideTheTableIsIgnored()
{
    const QStringList before = listItems(ui(*w).cmbLanguage);
    w->EnableVoiceSlot(-1, u"x"_s);
    // SlotCount is the first number past the table, since slots run from 0 to SlotCount - 1.
    w->EnableVoiceSlot(voices::SlotCount, u"x"_s);
    QCOMPARE(listItems(ui(*w).cmbLanguage), before);
    for (const QAction *entry : ui(*w).mnuSlot)
        QVERIFY(!entry->isVisible());
}

// Hiding changes visibility and the enabled state, nothing else checked here. A caller that wants
// a new list must clear it as well, as enableVoiceSlotKeepsListTextAndFolder() does.
void tst_Slots::hideAllKeepsCaptionsMarksAndList()
{
    w->EnableVoiceSlot(6, u"fr"_s);
    ui(*w).mnuSlot[6]->trigger();
    w->HideAllVoiceMenus();
    QAction *french = ui(*w).mnuSlot[6];
    QVERIFY(!french->isVisible() && !french->isEnabled());
    QCOMPARE(french->text(), u"fr");
    QVERIFY(french->isChecked());
    QVERIFY(ui(*w).mnuUser00->isVisible());
    QCOMPARE(listItems(ui(*w).cmbLanguage), (QStringList{ u"Random"_s, u"fr"_s }));
    QVERIFY(ui(*w).LanSet->chkLangSet[6]->isChecked());
    QCOMPARE(w->voice().folder(), u"fr");
}

void tst_Slots::menuClickSetsMarkFolderAndListText()
{
    // Folder names are taken as typed: they only name a folder.
    const QString folder = u"../声 voice/"_s;
    w->EnableVoiceSlot(1, folder);
    w->EnableVoiceSlot(2, u"/abs/English"_s);
    ui(*w).mnuSlot[1]->trigger();
    QCOMPARE(w->voice().folder(), folder);
    QCOMPARE(ui(*w).cmbLanguage->currentText(), folder);
    // One mark is shared by the slots and Random: slot 1 gains it, and slot 0, which has it at
    // start-up, loses it.
    for (int i = 0; i < voices::SlotCount; ++i)
        QCOMPARE(ui(*w).mnuSlot[size_t(i)]->isChecked(), i == 1);
    QVERIFY(!ui(*w).mnuUser00->isChecked());

    ui(*w).mnuSlot[2]->trigger();
    QCOMPARE(w->voice().folder(), u"/abs/English");
    QCOMPARE(ui(*w).cmbLanguage->currentText(), u"/abs/English");
    QVERIFY(ui(*w).mnuSlot[2]->isChecked() && !ui(*w).mnuSlot[1]->isChecked());
}

// Triggering a checkable QAction normally toggles it, so a second click could take the mark away.
// The entry must stay marked, and as the text is already Programer, no change is raised.
void tst_Slots::menuClickOnTheMarkedEntryChangesNothing()
{
    w->EnableVoiceSlot(0, u"Programer"_s);
    ui(*w).mnuSlot[0]->trigger();
    QSignalSpy changes(ui(*w).cmbLanguage, &QComboBox::editTextChanged);
    ui(*w).mnuSlot[0]->trigger();
    QVERIFY(ui(*w).mnuSlot[0]->isChecked());
    QCOMPARE(w->voice().folder(), u"Programer");
    QCOMPARE(ui(*w).cmbLanguage->currentText(), u"Programer");
    QCOMPARE(changes.count(), 0);
}

void tst_Slots::menuClickOnHiddenEntryTakesItsCaption()
{
    // The settings reader chooses the language record's entry also when it is hidden.
    w->mnuVoice_Click(5);
    // Slot 5 was given no folder, so its caption is still the design name, and that becomes
    // Folder.
    QCOMPARE(w->voice().folder(), u"Chinese");
    QCOMPARE(ui(*w).cmbLanguage->currentText(), u"Chinese");
    QVERIFY(ui(*w).mnuSlot[5]->isChecked() && !ui(*w).mnuSlot[0]->isChecked());
    w->mnuVoice_Click(-1); // no such entry: nothing happens
    w->mnuVoice_Click(31);
    QCOMPARE(w->voice().folder(), u"Chinese");
    QVERIFY(ui(*w).mnuSlot[5]->isChecked());
}

void tst_Slots::randomEntryFromMenuAndFromList()
{
    w->EnableVoiceSlot(2, u"English"_s);
    ui(*w).mnuSlot[2]->trigger();

    ui(*w).mnuUser00->trigger();
    QCOMPARE(w->voice().folder(), u"Random");
    QCOMPARE(ui(*w).cmbLanguage->currentText(), u"Random");
    QVERIFY(ui(*w).mnuUser00->isChecked() && !ui(*w).mnuSlot[2]->isChecked());

    ui(*w).mnuSlot[2]->trigger();
    // Choosing Random from the list (the arrow keys pick and activate an entry) sets
    // Folder only: the menu's mark stays on English.
    QCOMPARE(listItems(ui(*w).cmbLanguage), (QStringList{ u"Random"_s, u"English"_s }));
    // Makes English at index 1 the current item, so that one Up key reaches Random at index 0.
    ui(*w).cmbLanguage->setCurrentIndex(1);
    // QComboBox raises activated for a user's choice, not for setCurrentIndex(), so a count of 1
    // shows that the key press did the choosing.
    QSignalSpy clicks(ui(*w).cmbLanguage, &QComboBox::activated);
    QTest::keyClick(ui(*w).cmbLanguage, Qt::Key_Up);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(w->voice().folder(), u"Random");
    QVERIFY(ui(*w).mnuSlot[2]->isChecked() && !ui(*w).mnuUser00->isChecked());
}

void tst_Slots::typingSetsFolderAtEveryKeystroke()
{
    w->EnableVoiceSlot(2, u"English"_s);
    ui(*w).mnuSlot[2]->trigger();
    QLineEdit *edit = ui(*w).cmbLanguage->lineEdit();
    edit->clear();
    QCOMPARE(w->voice().folder(), QString());
    // No completion: "Eng" stays "Eng", "random" is not "Random".
    QString typed;
    // Folder must read E, En, Eng in turn. The completer that an editable QComboBox has by default
    // would finish E to English, which is in the list.
    for (const QChar c : u"Eng"_s) {
        QTest::keyClick(edit, c.toLatin1());
        typed += c;
        QCOMPARE(w->voice().folder(), typed);
    }
    edit->clear();
    QTest::keyClicks(edit, u"random"_s);
    QCOMPARE(w->voice().folder(), u"random");
    // Return must not swap the text for the Random entry, which differs only in case.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w->voice().folder(), u"random");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(w->voice().folder(), u"rando");
    QVERIFY(ui(*w).mnuSlot[2]->isChecked()); // typing never moves the mark
}

// The list's text reaches Folder through the change signal, and setFolder() does not write back to
// the list. Setting the same text again raises no signal, so Folder stays at elsewhere while the
// list says Hand typed.
void tst_Slots::setEditTextRaisesChangeOnlyForNewText()
{
    QSignalSpy changes(ui(*w).cmbLanguage, &QComboBox::editTextChanged);
    ui(*w).cmbLanguage->setEditText(u"Hand typed"_s);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(w->voice().folder(), u"Hand typed");
    w->voice().setFolder(u"elsewhere"_s);
    ui(*w).cmbLanguage->setEditText(u"Hand typed"_s);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(w->voice().folder(), u"elsewhere");
}

void tst_Slots::typeListsHoldTheTenCodesAndKeepTheirTexts()
{
    const QStringList codes{ u"Ja"_s, u"En"_s, u"Th"_s, u"Da"_s, u"It"_s, u"Ge"_s, u"Ta"_s, u"Sp"_s,
        u"Fr"_s, u"Ru"_s };
    for (int i = 0; i < voices::SlotCount; ++i) {
        const QComboBox *list = ui(*w).LanSet->Combo1[size_t(i)];
        QStringList items;
        for (int k = 0; k < list->count(); ++k)
            items.append(list->itemText(k));
        QCOMPARE(items, codes);
        // The default type need not be the slot's own language: slot 3, German, starts with En
        // although Ge is among the codes.
        QCOMPARE(list->currentText(), QString::fromLatin1(voices::Slots[size_t(i)].defaultType));
    }
    QCOMPARE(ui(*w).LanSet->Combo1[11]->currentText(), u"Th");
    QCOMPARE(ui(*w).LanSet->Combo1[3]->currentText(), u"En");
}

void tst_Slots::startUpKeepsTheSettingsTexts()
{
    // The window from init() was built without settings. The file is read during construction, so
    // it must be written before a new window is made.
    w.reset();
    QFile ini(u"tavi01.ini"_s);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Each slot takes two lines: its tag with oN and a type code, or with oFF, then the folder.
    // *GermoNTh and My German enable slot 3 with type Th. Us05 is slot 13, counting from User01 at
    // slot 9. The last pair chooses User00, the Random entry.
    ini.write("*GermoNTh\r\nMy German\r\n*KoreoNxx\r\nko\r\n*Us05oFF\r\nkept\r\n"
              "*Language\r\nUser00\r\n");
    ini.close();
    w = std::make_unique<frmTAVI>(m_clock, m_sound, m_boxes);

    QCOMPARE(listItems(ui(*w).cmbLanguage), (QStringList{ u"My German"_s, u"ko"_s, u"Random"_s }));
    QCOMPARE(ui(*w).cmbLanguage->currentText(), u"Random");
    QCOMPARE(w->voice().folder(), u"Random");
    QVERIFY(ui(*w).mnuUser00->isChecked());
    const QComboBox *german = ui(*w).LanSet->Combo1[3];
    QCOMPARE(german->count(), 10);
    QCOMPARE(german->currentText(), u"Th");
    // xx is none of the ten codes. It is kept as the row's text but not added to the choices, so
    // the count stays 10.
    QCOMPARE(ui(*w).LanSet->Combo1[4]->currentText(), u"xx");
    QCOMPARE(ui(*w).LanSet->Combo1[4]->count(), 10);
    QCOMPARE(ui(*w).LanSet->txtLanFolder[13]->text(), u"kept");
    QVERIFY(!ui(*w).mnuSlot[13]->isVisible());
}

// When slots share a folder name, a fixed order decides, not the slot number: Korean (4) wins over
// German (3), and Spanish (7) over Chinese (5). The order of the numbers inside sharing has no
// effect.
void tst_Slots::slotForFolder_data()
{
    QTest::addColumn<QList<int>>("sharing"); // slots whose caption is "shared"
    QTest::addColumn<int>("expected");
    QTest::newRow("Korean before German") << QList<int>{ 3, 4 } << 4;
    QTest::newRow("Spanish before Italian and Chinese") << QList<int>{ 5, 7, 8 } << 7;
    QTest::newRow("German before French") << QList<int>{ 6, 3 } << 3;
    QTest::newRow("Chinese before User01") << QList<int>{ 9, 5 } << 5;
    QTest::newRow("Programer first") << QList<int>{ 28, 0 } << 0;
    QTest::newRow("User20 alone") << QList<int>{ 28 } << 28;
    QTest::newRow("none") << QList<int>{} << -1;
}

void tst_Slots::slotForFolder()
{
    QFETCH(QList<int>, sharing);
    QFETCH(int, expected);
    // Gives each slot outside sharing a caption of its own. With { 3, 4 }, slots 3 and 4 are both
    // shared and slot 5 is slot5, so only the listed slots can match.
    const auto caption = [&](int slot) {
        return sharing.contains(slot) ? u"shared"_s : u"slot"_s + QString::number(slot);
    };
    // With an empty sharing no caption matches, and the result is -1.
    QCOMPARE(voices::SlotForFolder(u"shared", caption), expected);
    QCOMPARE(voices::SlotForFolder(u"Shared", caption), -1); // case-sensitive
    QCOMPARE(voices::SlotForFolder(u"shared ", caption), -1); // whole string
}

// The Q_OBJECT class is defined in this .cpp file, so the moc output has to be included after it.
QTEST_MAIN(tst_Slots)
#include "tst_slots.moc"
