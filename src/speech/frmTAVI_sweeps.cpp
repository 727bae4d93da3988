// Test sweeps: every hour or every minute spoken in turn.
// TODO(skeleton): filled in by its subsystem's work.
#include "app/frmTAVI.h"

void frmTAVI::setupSweeps()
{
}

void frmTAVI::mnuHour_Click()
{
}

void frmTAVI::mnuMin_Click()
{
}

void frmTAVI::mnuHourCont_Click()
{
}

void frmTAVI::mnuMinCont_Click()
{
}

void frmTAVI::tmrTest_Timer()
{
}

void frmTAVI::cmdStopTest_Click()
{
}

void frmTAVI::TestSpeakHour()
{
}

void frmTAVI::TestSpeakMinute()
{
}

