// Display mode commands and the analog face's layout and hands.
// TODO(skeleton): filled in by its subsystem's work.
#include "app/frmTAVI.h"

void frmTAVI::setupDisplay()
{
}

void frmTAVI::LayoutAnalogFace()
{
}

void frmTAVI::DrawAnalogClock(const QString &)
{
}

void frmTAVI::mnuDigital_Click()
{
}

void frmTAVI::mnuAnalog_Click()
{
}

void frmTAVI::Picture1_Click()
{
}

void frmTAVI::lblTime_Click()
{
}

