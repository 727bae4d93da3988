// The clip player entry point and the hidden replay and Open buttons.
#include "app/frmTAVI.h"

#include "speech/SoundOutput.h"

void frmTAVI::setupSpeech()
{
}

void frmTAVI::PlayWav(const QString &path)
{
    const QString copy = path;
    mmctlWavFile.Notify = true;
    mmctlWavFile.FileName = copy;
    BusyScope busy(*this); // timers falling due while the clip plays run once afterwards
    m_sound.play(copy);
}

void frmTAVI::cmdTest_Click()
{
}

void frmTAVI::cmdOpen_Click()
{
}
