// Voice slots, the Language menu and the language list.
// TODO(skeleton): filled in by its subsystem's work.
#include "app/frmTAVI.h"

void frmTAVI::setupVoices()
{
}

void frmTAVI::HideAllVoiceMenus()
{
}

void frmTAVI::EnableVoiceSlot(int16_t, const QString &)
{
}

void frmTAVI::ShowRandomEntry(const QString &)
{
}

void frmTAVI::mnuVoice_Click(int)
{
}

void frmTAVI::mnuLanguage_Click()
{
}

void frmTAVI::cmbLanguage_Click()
{
}

void frmTAVI::cmbLanguage_Change()
{
}

void frmTAVI::mnuLangSet_Click()
{
}

void frmTAVI::FillTypeLists()
{
}

