// Reading tavi01.ini at start-up and saving it.
// TODO(skeleton): filled in by its subsystem's work.
#include "app/frmTAVI.h"

void frmTAVI::setupSettings()
{
}

void frmTAVI::ReadSettingsFile()
{
}

void frmTAVI::ApplySetting(const QString &, const QString &, const QString &)
{
}

void frmTAVI::mnuSaveSet_Click()
{
}

bool frmTAVI::WriteSettingsFile()
{
    return true;
}
