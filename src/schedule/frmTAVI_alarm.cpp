// The daily alarm: its frame, on/off, the test in the tick, repeats and Stop.
// TODO(skeleton): filled in by its subsystem's work.
#include "app/frmTAVI.h"

void frmTAVI::AlarmTest(const QString &)
{
}

void frmTAVI::mnuAlarmTime_Click()
{
}

void frmTAVI::lblAlarmTime_Click()
{
}

void frmTAVI::cmdAlrmOK_Click()
{
}

void frmTAVI::cmdAlarmCancel_Click()
{
}

void frmTAVI::mnuAlarmOn_Click()
{
}

void frmTAVI::cmdAlarmTest_Click()
{
}

void frmTAVI::tmrAlarmInt_Timer()
{
}

void frmTAVI::cmdAlarmStop_Click()
{
}

