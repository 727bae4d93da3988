// The Language Setting dialog: its window and rows, opening, O.K., Cancel, Close and the
// close box.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ListItems.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "window/ClickableLabel.h"
#include "window/Twips.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// Tests the Language Setting dialog as a working copy of the Language menu. init() builds a new
// frmTAVI on fakes in a scratch folder, and the tests reach dialog, menu and list through ui(*w).
// Triggering mnuLangSet copies the menu into the rows; clicking cmdOK writes the rows back to the
// menu and to cmbLanguage, while Cancel, Close and the close box only hide the dialog. Folder and
// the list's text describe the voice in use and stay put through both. Type lists are the
// exception: an edit there counts even without O.K.
class tst_LanSet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowAsDesigned();
    void rowPlaces_data();
    void rowPlaces();
    void rowDefaults();
    void openingCopiesTheMenuIntoTheRows();
    void reopeningDropsUnappliedEdits();
    void okWithNoBoxCheckedLeavesProgramer();
    void okRebuildsMenuAndListInSlotOrder();
    void okWithEmptyFolderAndHiddenRowCaption();
    void okHidingTheCurrentVoiceKeepsFolder();
    void cancelKeepsTypeEdits();
    void closeAndCloseBoxHideAndKeepRows();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();

private:
    std::unique_ptr<ScratchDir> m_dir;
    FakeClock m_clock;
    FakeSoundOutput m_sound;
    FakeMessageBoxes m_boxes;
    std::unique_ptr<frmTAVI> w;
};

void tst_LanSet::init()
{
    // The folder must be ready before the window exists, because frmTAVI takes up tavi01.ini while
    // it is constructed.
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    // Qt Test runs the functions on one tst_LanSet object, so the fakes outlive each window. A box
    // left from an earlier test would upset the exact count in
    // okWithNoBoxCheckedLeavesProgramer().
    m_boxes.shown.clear();
    w = std::make_unique<frmTAVI>(m_clock, m_sound, m_boxes);
}

void tst_LanSet::cleanup()
{
    w.reset();
    m_dir.reset();
}

void tst_LanSet::windowAsDesigned()
{
    frmLanSet *d = ui(*w).LanSet;
    QCOMPARE(d->windowTitle(), u"Language Setting");
    QVERIFY(!d->isModal());
    QVERIFY(d->isHidden());
    const Qt::WindowFlags flags = d->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    const QList<QAction *> bar = d->menu->actions();
    QCOMPARE(bar.size(), 1);
    QCOMPARE(bar.first(), d->mnuClose);
    // Captions as shown; '&' marks an access key.
    QCOMPARE(d->mnuClose->text().remove(u'&'), u"Close");

    QCOMPARE(d->client->size(), app::twipsRect(0, 0, 7365, 3825).size());
    QCOMPARE(d->cmdOK->text().remove(u'&'), u"O.K.");
    QCOMPARE(d->cmdOK->geometry(), app::twipsRect(4680, 3360, 975, 375));
    QCOMPARE(d->cmdCancel->text().remove(u'&'), u"Cancel");
    QCOMPARE(d->cmdCancel->geometry(), app::twipsRect(6000, 3360, 975, 375));
    QVERIFY(d->cmdOK->font().bold());
    const int folderLeft[] = { 840, 3240, 5640 };
    const int typeLeft[] = { 1800, 4200, 6600 };
    for (size_t c = 0; c < 3; ++c) {
        QCOMPARE(d->Label1[c]->text(), u"Folder");
        QCOMPARE(d->Label1[c]->geometry(), app::twipsRect(folderLeft[c], 120, 855, 375));
        QCOMPARE(d->Label1[c]->palette().color(QPalette::WindowText), QColor(128, 255, 255));
        QCOMPARE(d->Label2[c]->text(), u"type");
        QCOMPARE(d->Label2[c]->geometry(), app::twipsRect(typeLeft[c], 240, 495, 255));
        QCOMPARE(d->Label2[c]->palette().color(QPalette::WindowText), QColor(255, 192, 255));
    }
}

// The 29 rows fill columns of 9, 10 and 10, and the cases sit at column ends. Rows are 240 twips
// apart from 720: slot 8 lies at 720 + 8 * 240 = 2640, and slot 18, the tenth of its column, at
// 720 + 9 * 240 = 2880.
void tst_LanSet::rowPlaces_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("top");
    QTest::addColumn<QList<int>>("lefts"); // check box, folder box, type list
    // The columns are not evenly spaced: folder boxes and type lists step by 2400, but the check
    // boxes step by 2280 and then 2400.
    const QList<int> first{ 240, 960, 1800 }, second{ 2520, 3360, 4200 }, third{ 4920, 5760, 6600 };
    QTest::newRow("Programer, first row") << 0 << 720 << first;
    QTest::newRow("Italian, last of the first column") << 8 << 2640 << first;
    QTest::newRow("User01, first of the second column") << 9 << 720 << second;
    QTest::newRow("User10, last of the second column") << 18 << 2880 << second;
    QTest::newRow("User11, first of the third column") << 19 << 720 << third;
    QTest::newRow("User20, last row") << 28 << 2880 << third;
}

void tst_LanSet::rowPlaces()
{
    QFETCH(int, slot);
    QFETCH(int, top);
    QFETCH(QList<int>, lefts);
    const frmLanSet *d = ui(*w).LanSet;
    const auto i = size_t(slot);
    QCOMPARE(d->chkLangSet[i]->geometry(), app::twipsRect(lefts[0], top, 735, 255));
    QCOMPARE(d->txtLanFolder[i]->geometry(), app::twipsRect(lefts[1], top, 1215, 270));
    QCOMPARE(d->Combo1[i]->geometry(), app::twipsRect(lefts[2], top, 630, 300));
}

void tst_LanSet::rowDefaults()
{
    const frmLanSet *d = ui(*w).LanSet;
    QCOMPARE(d->chkLangSet[0]->text(), u"Prog");
    QCOMPARE(d->chkLangSet[3]->text(), u"Germ");
    QCOMPARE(d->chkLangSet[28]->text(), u"Us20");
    QCOMPARE(d->txtLanFolder[0]->text(), u"Programer");
    // Checks the border between the named voices and the User slots: slot 8 still has a folder
    // text, slot 9 starts empty.
    QCOMPARE(d->txtLanFolder[8]->text(), u"Italian");
    QCOMPARE(d->txtLanFolder[9]->text(), QString());
    QCOMPARE(d->Combo1[4]->currentText(), u"Ja");
    QCOMPARE(d->Combo1[19]->currentText(), u"En");
    for (const QCheckBox *check : d->chkLangSet)
        QVERIFY(!check->isChecked());
    // setEditText(), which other tests use to enter a type, has an effect only on an editable
    // combo box.
    QVERIFY(d->Combo1[0]->isEditable());
}

// Opening treats a row by its menu entry. Slot 2 is visible, so its box is checked again and its
// folder comes back from the caption; slot 10 is hidden, so its box is cleared but its folder and
// type are left alone.
void tst_LanSet::openingCopiesTheMenuIntoTheRows()
{
    frmLanSet *d = ui(*w).LanSet;
    // EnableVoiceSlot() fills the menu entry and the row alike, so the row has to be edited
    // afterwards to show that opening copies anything.
    w->EnableVoiceSlot(2, u"EnglishVoice"_s);
    d->txtLanFolder[2]->setText(u"unapplied"_s);
    d->chkLangSet[2]->setChecked(false);
    d->chkLangSet[10]->setChecked(true);
    d->txtLanFolder[10]->setText(u"hidden folder"_s);
    d->Combo1[10]->setEditText(u"Sp"_s);

    ui(*w).mnuLangSet->trigger();

    QVERIFY(!d->isHidden());
    QVERIFY(d->chkLangSet[2]->isChecked());
    QCOMPARE(d->txtLanFolder[2]->text(), u"EnglishVoice");
    QVERIFY(!d->chkLangSet[10]->isChecked());
    QCOMPARE(d->txtLanFolder[10]->text(), u"hidden folder"); // only copy of a hidden name
    QCOMPARE(d->Combo1[10]->currentText(), u"Sp");
    QCOMPARE(d->txtLanFolder[0]->text(), u"Programer");
}

void tst_LanSet::reopeningDropsUnappliedEdits()
{
    frmLanSet *d = ui(*w).LanSet;
    w->EnableVoiceSlot(1, u"ja"_s);
    ui(*w).mnuLangSet->trigger();
    d->chkLangSet[1]->setChecked(false);
    d->txtLanFolder[1]->setText(u"edited"_s);
    ui(*w).mnuLangSet->trigger(); // while open
    QVERIFY(!d->isHidden());
    QVERIFY(d->chkLangSet[1]->isChecked());
    QCOMPARE(d->txtLanFolder[1]->text(), u"ja");
}

// O.K. with nothing checked reports it and falls back to slot 0, so the menu keeps one voice. Slot
// 0 takes its caption from its row, here prog voice, although its box was unchecked when the
// button was pressed.
void tst_LanSet::okWithNoBoxCheckedLeavesProgramer()
{
    frmLanSet *d = ui(*w).LanSet;
    w->EnableVoiceSlot(2, u"English"_s);
    ui(*w).mnuSlot[2]->trigger();
    ui(*w).mnuLangSet->trigger();
    d->chkLangSet[2]->setChecked(false);
    d->txtLanFolder[0]->setText(u"prog voice"_s);

    d->cmdOK->click();

    QCOMPARE(m_boxes.shown.size(), 1);
    QCOMPARE(m_boxes.shown[0].title, u"TAVI107");
    // The text says that no language is selected. It is a plain notice, not a question, so no
    // answer can stop the fallback.
    QCOMPARE(m_boxes.shown[0].text, u"選ばれている言語がありません");
    QCOMPARE(m_boxes.shown[0].icon, MessageBoxes::Icon::None);
    QVERIFY(!m_boxes.shown[0].question);
    QVERIFY(d->chkLangSet[0]->isChecked());
    for (int i = 0; i < voices::SlotCount; ++i) {
        const QAction *entry = ui(*w).mnuSlot[size_t(i)];
        QCOMPARE(entry->isVisible(), i == 0);
        QCOMPARE(entry->isEnabled(), i == 0);
    }
    QCOMPARE(ui(*w).mnuSlot[0]->text(), u"prog voice");
    QCOMPARE(listItems(ui(*w).cmbLanguage), (QStringList{ u"prog voice"_s, u"Random"_s }));
    QVERIFY(d->isHidden());
    // English has left the menu and the list, but O.K. does not choose another voice in its place.
    QCOMPARE(w->voice().folder(), u"English");
    QCOMPARE(ui(*w).cmbLanguage->currentText(), u"English");
}

void tst_LanSet::okRebuildsMenuAndListInSlotOrder()
{
    frmLanSet *d = ui(*w).LanSet;
    // EnableVoiceSlot() appends at each call, so the list first reads Random, zh, ja, ja. O.K.
    // rebuilds it from the slots, one entry for each checked row, which sorts it and drops the
    // second ja.
    w->EnableVoiceSlot(5, u"zh"_s);
    w->EnableVoiceSlot(1, u"ja"_s);
    w->EnableVoiceSlot(1, u"ja"_s);
    ui(*w).mnuSlot[5]->trigger();
    // The rebuilt list still ends in Random while this caption stays Zufall: O.K. neither takes
    // the list entry from the caption nor resets the caption.
    ui(*w).mnuUser00->setText(u"Zufall"_s);
    w->voice().setTypeCode(u"Ru"_s);
    QCOMPARE(
        listItems(ui(*w).cmbLanguage), (QStringList{ u"Random"_s, u"zh"_s, u"ja"_s, u"ja"_s }));
    ui(*w).mnuLangSet->trigger();
    d->chkLangSet[20]->setChecked(true);
    d->txtLanFolder[20]->setText(u"mine"_s);
    // Created after the setup, so it counts the click on O.K. alone. A change of the list's text
    // would set Folder, so the rebuild must raise none.
    QSignalSpy changes(ui(*w).cmbLanguage, &QComboBox::editTextChanged);

    d->cmdOK->click();

    QVERIFY(m_boxes.shown.isEmpty());
    QCOMPARE(
        listItems(ui(*w).cmbLanguage), (QStringList{ u"ja"_s, u"zh"_s, u"mine"_s, u"Random"_s }));
    QVERIFY(ui(*w).mnuSlot[20]->isVisible() && ui(*w).mnuSlot[20]->isEnabled());
    QCOMPARE(ui(*w).mnuSlot[20]->text(), u"mine");
    QVERIFY(ui(*w).mnuSlot[5]->isChecked()); // the mark does not move
    QCOMPARE(w->voice().folder(), u"zh");
    QCOMPARE(ui(*w).cmbLanguage->currentText(), u"zh");
    QCOMPARE(w->voice().typeCode(), u"Ru");
    QCOMPARE(ui(*w).mnuUser00->text(), u"Zufall");
    QCOMPARE(changes.count(), 0);
}

// An empty folder name is accepted and gives a visible entry with an empty caption. Unchecked rows
// are written back too: row 4's caption changes while its entry stays hidden.
void tst_LanSet::okWithEmptyFolderAndHiddenRowCaption()
{
    frmLanSet *d = ui(*w).LanSet;
    ui(*w).mnuLangSet->trigger();
    d->chkLangSet[9]->setChecked(true);
    d->txtLanFolder[9]->setText(QString());
    d->txtLanFolder[4]->setText(u"ko-hidden"_s); // row 4 stays unchecked
    d->Combo1[4]->setEditText(u"Fr"_s);
    d->cmdOK->click();

    QVERIFY(ui(*w).mnuSlot[9]->isVisible());
    QCOMPARE(ui(*w).mnuSlot[9]->text(), QString());
    QCOMPARE(listItems(ui(*w).cmbLanguage), (QStringList{ QString(), u"Random"_s }));
    QVERIFY(!ui(*w).mnuSlot[4]->isVisible());
    QCOMPARE(ui(*w).mnuSlot[4]->text(), u"ko-hidden");
    // The hidden caption is what the type lookup compares from now on.
    w->voice().setFolder(u"ko-hidden"_s);
    // Folder is matched with the caption of slot 4, hidden or not, and the type is then read from
    // that row's type list.
    w->LookUpLangType();
    QCOMPARE(w->voice().typeCode(), u"Fr");
}

void tst_LanSet::okHidingTheCurrentVoiceKeepsFolder()
{
    frmLanSet *d = ui(*w).LanSet;
    w->EnableVoiceSlot(1, u"ja"_s);
    w->EnableVoiceSlot(2, u"en"_s);
    ui(*w).mnuSlot[1]->trigger();
    ui(*w).mnuLangSet->trigger();
    d->chkLangSet[1]->setChecked(false);
    d->cmdOK->click();
    QCOMPARE(listItems(ui(*w).cmbLanguage), (QStringList{ u"en"_s, u"Random"_s }));
    QCOMPARE(w->voice().folder(), u"ja");
    QCOMPARE(ui(*w).cmbLanguage->currentText(), u"ja");
    QVERIFY(!ui(*w).mnuSlot[1]->isVisible());
}

void tst_LanSet::cancelKeepsTypeEdits()
{
    frmLanSet *d = ui(*w).LanSet;
    w->EnableVoiceSlot(1, u"ja"_s);
    ui(*w).mnuSlot[1]->trigger();
    ui(*w).mnuLangSet->trigger();
    d->Combo1[1]->setEditText(u"En"_s);
    d->chkLangSet[1]->setChecked(false);
    d->chkLangSet[2]->setChecked(true);
    d->cmdCancel->click();

    QVERIFY(d->isHidden());
    QCOMPARE(d->Combo1[1]->currentText(), u"En");
    // Nothing applied to the menu or the list.
    QVERIFY(ui(*w).mnuSlot[1]->isVisible());
    QVERIFY(!ui(*w).mnuSlot[2]->isVisible());
    QCOMPARE(listItems(ui(*w).cmbLanguage), (QStringList{ u"Random"_s, u"ja"_s }));
    // The next announcement speaks with the edited type.
    m_clock.setTime(QTime(7, 11, 0));
    ui(*w).lblAMPM->setText(u"AM"_s);
    // Announcing looks the type up again, from row 1, because its caption ja equals Folder. At
    // 7:11 the clips are 07h.wav and 11m.wav from that folder.
    w->cmdNowTime_Click();
    QCOMPARE(w->voice().typeCode(), u"En");
    QCOMPARE(m_sound.played, (QStringList{ u"ja\\07h.wav"_s, u"ja\\11m.wav"_s }));
}

void tst_LanSet::closeAndCloseBoxHideAndKeepRows()
{
    // A QPointer turns null when its object is deleted, so the later checks of d prove that the
    // dialog was hidden, not destroyed.
    QPointer<frmLanSet> d = ui(*w).LanSet;
    ui(*w).mnuLangSet->trigger();
    // Slot 12 is hidden in the menu, and opening leaves such a row's folder alone. In a visible
    // slot the edit would be lost at the next opening, whichever way the dialog had been hidden.
    d->txtLanFolder[12]->setText(u"kept"_s);
    d->mnuClose->trigger();
    QVERIFY(d->isHidden());

    ui(*w).mnuLangSet->trigger();
    QVERIFY(!d->isHidden());
    QVERIFY(!d->close()); // the close box: refused, the dialog only hides
    QVERIFY(d);
    QVERIFY(d->isHidden());
    QCOMPARE(d->txtLanFolder[12]->text(), u"kept");

    ui(*w).mnuLangSet->trigger();
    QTest::keyClick(d, Qt::Key_Escape); // hides like Cancel
    QVERIFY(d && d->isHidden());
    QCOMPARE(d->txtLanFolder[12]->text(), u"kept");
}

void tst_LanSet::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button"); // the object name of the button with the focus
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("applied");
    QTest::newRow("Return on O.K.") << u"cmdOK"_s << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter on O.K.") << u"cmdOK"_s << int(Qt::Key_Enter) << true;
    QTest::newRow("Return on Cancel") << u"cmdCancel"_s << int(Qt::Key_Return) << false;
    // In a folder box Enter stays a key of the box: nothing is applied, the dialog stays.
    QTest::newRow("Return in a folder box") << u"txtLanFolder_2"_s << int(Qt::Key_Return) << false;
}

void tst_LanSet::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(bool, applied);
    frmLanSet *d = ui(*w).LanSet;
    ui(*w).mnuLangSet->trigger();
    d->chkLangSet[2]->setChecked(true);
    d->txtLanFolder[2]->setText(u"de"_s);
    auto *focused = d->findChild<QWidget *>(button);
    QVERIFY(focused);
    focused->setFocus(Qt::TabFocusReason);
    QTest::keyClick(
        focused, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Slot 2's visibility tells whether O.K. ran, but not Cancel from a key that did nothing. The
    // next check does: both buttons hide the dialog, the folder box leaves it open.
    QCOMPARE(ui(*w).mnuSlot[2]->isVisible(), applied);
    QCOMPARE(d->isHidden(), button != u"txtLanFolder_2");
}

QTEST_MAIN(tst_LanSet)
#include "tst_lanset.moc"
