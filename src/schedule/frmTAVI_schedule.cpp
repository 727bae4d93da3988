// Interval announcements and the daily schedule window.
// TODO(skeleton): filled in by its subsystem's work.
#include "app/frmTAVI.h"

void frmTAVI::setupSchedule()
{
}

void frmTAVI::mnuInterval_Click(int)
{
}

void frmTAVI::mnuTimeAnounce_Click()
{
}

void frmTAVI::lblTimeInterval_Click()
{
}

void frmTAVI::cmbTimeInt_Click()
{
}

void frmTAVI::cmbTimeInt_Change()
{
}

void frmTAVI::Combo1_Click(int)
{
}

void frmTAVI::Combo1_Change(int)
{
}

void frmTAVI::lblTimeSchedule_Click()
{
}

void frmTAVI::FillHourLists()
{
}

void frmTAVI::IntervalTest(const QString &)
{
}

