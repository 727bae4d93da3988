// The announcement pipeline: the two Time buttons, random voice, type lookup, dispatch.
// TODO(skeleton): filled in by its subsystem's work.
#include "app/frmTAVI.h"

void frmTAVI::cmdNowTime_Click()
{
}

void frmTAVI::cmdAlarmTime_Click()
{
}

void frmTAVI::PickRandomVoice()
{
}

void frmTAVI::LookUpLangType()
{
}

void frmTAVI::SpeakByType()
{
}

