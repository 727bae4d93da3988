// The ten grammar procedures: each plays the clips its grammar table gives.
// TODO(skeleton): filled in by its subsystem's work.
#include "app/frmTAVI.h"

void frmTAVI::SpeakJa()
{
}

void frmTAVI::SpeakEn()
{
}

void frmTAVI::SpeakTa()
{
}

void frmTAVI::SpeakTh()
{
}

void frmTAVI::SpeakIt()
{
}

void frmTAVI::SpeakGe()
{
}

void frmTAVI::SpeakDa()
{
}

void frmTAVI::SpeakRu()
{
}

void frmTAVI::SpeakFr()
{
}

void frmTAVI::SpeakSp()
{
}

