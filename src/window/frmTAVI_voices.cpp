// Voice slots, the Language menu and the language list, and opening the Language Setting
// dialog.
#include "window/frmTAVI.h"

#include "voices/SlotTable.h"
#include "window/ListHighlight.h"
#include "window/frmLanSet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace {

// Appends items to an editable list without touching its text. Adding to an empty list
// makes the first item current and so would replace the text and raise Change.
void appendKeepingText(QComboBox *list, const QStringList &items)
{
    const QSignalBlocker quiet(list);
    const QString text = list->currentText();
    list->addItems(items);
    list->setEditText(text);
    app::highlightText(list);
}

} // namespace

void frmTAVI::setupVoices()
{
    for (int i = 0; i < voices::SlotCount; ++i)
        connectEntry(mnuSlot[size_t(i)], [this, i] { mnuVoice_Click(i); });
    connectEntry(mnuUser00, [this] { mnuVoice_Click(voices::RandomEntry); });
    connect(mnuLanguage, &QMenu::aboutToShow, this, &frmTAVI::mnuLanguage_Click);

    // The voice follows the text as typed (the list completes nothing, so no case changes).
    connect(cmbLanguage, &QComboBox::editTextChanged, cmbLanguage,
        [this] { app::highlightText(cmbLanguage); });
    connect(cmbLanguage, &QComboBox::activated, this, &frmTAVI::cmbLanguage_Click);
    connect(cmbLanguage, &QComboBox::editTextChanged, this, &frmTAVI::cmbLanguage_Change);

    connectEntry(mnuLangSet, [this] { mnuLangSet_Click(); });

    connect(cmdNowTime, &QPushButton::clicked, this, &frmTAVI::cmdNowTime_Click);
    connect(cmdAlarmTime, &QPushButton::clicked, this, &frmTAVI::cmdAlarmTime_Click);
}

void frmTAVI::HideAllVoiceMenus()
{
    for (QAction *entry : mnuSlot) {
        entry->setEnabled(false);
        entry->setVisible(false);
    }
}

void frmTAVI::EnableVoiceSlot(int16_t slot, const QString &folder)
{
    // Only the settings reader calls this, with a slot of the table; anything else is ignored.
    if (slot < 0 || slot >= voices::SlotCount)
        return;
    QAction *entry = mnuSlot[size_t(slot)];
    entry->setEnabled(true);
    entry->setVisible(true);
    entry->setText(folder);
    LanSet->chkLangSet[size_t(slot)]->setChecked(true);
    LanSet->txtLanFolder[size_t(slot)]->setText(folder);
    appendKeepingText(cmbLanguage, { folder });
}

void frmTAVI::ShowRandomEntry(const QString &caption)
{
    mnuUser00->setEnabled(true);
    mnuUser00->setVisible(true);
    mnuUser00->setText(caption);
    appendKeepingText(cmbLanguage, { caption });
}

void frmTAVI::mnuVoice_Click(int entry)
{
    QAction *chosen = nullptr;
    if (entry == voices::RandomEntry)
        chosen = mnuUser00;
    else if (entry >= 0 && entry < voices::SlotCount)
        chosen = mnuSlot[size_t(entry)];
    if (!chosen)
        return;
    for (QAction *other : mnuSlot)
        other->setChecked(other == chosen);
    mnuUser00->setChecked(mnuUser00 == chosen);
    m_voice.setFolder(chosen->text());
    // A new text raises the list's Change, which sets the voice to the same text again.
    cmbLanguage->setEditText(m_voice.folder());
}

void frmTAVI::mnuLanguage_Click()
{
    // Opening the Language menu does nothing beyond showing it.
}

void frmTAVI::cmbLanguage_Click()
{
    m_voice.setFolder(cmbLanguage->currentText());
}

void frmTAVI::cmbLanguage_Change()
{
    m_voice.setFolder(cmbLanguage->currentText());
}

void frmTAVI::mnuLangSet_Click()
{
    for (int i = 0; i < voices::SlotCount; ++i) {
        const QAction *entry = mnuSlot[size_t(i)];
        const bool available = entry->isEnabled();
        LanSet->chkLangSet[size_t(i)]->setChecked(available);
        // A hidden slot's folder name lives only in its row: leave it.
        if (available)
            LanSet->txtLanFolder[size_t(i)]->setText(entry->text());
    }
    LanSet->show();
    LanSet->raise();
    LanSet->activateWindow();
}

void frmTAVI::FillTypeLists()
{
    QStringList codes;
    for (const std::string_view code : voices::TypeCodes)
        codes.append(QString::fromLatin1(code));
    for (QComboBox *list : LanSet->Combo1)
        appendKeepingText(list, codes);
}
