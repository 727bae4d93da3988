// The clip player entry point and the hidden replay and Open buttons.
#include "window/frmTAVI.h"

#include "speech/SoundOutput.h"

#include <QFileDialog>
#include <QPushButton>

using namespace Qt::StringLiterals;

void frmTAVI::setupSpeech()
{
    connect(cmdTest, &QPushButton::clicked, this, &frmTAVI::cmdTest_Click);
    connect(cmdOpen, &QPushButton::clicked, this, &frmTAVI::cmdOpen_Click);
}

void frmTAVI::PlayWav(const QString &path)
{
    const QString copy = path;
    mmctlWavFile.Notify = true;
    mmctlWavFile.FileName = copy;
    // Named to the announcement being gathered, which checks every clip before any plays;
    // the replay's clips play at once.
    m_announcer->clip(copy);
}

void frmTAVI::cmdTest_Click()
{
    // Replays whatever the three variables hold, also what an earlier announcement left.
    mmctlWavFile.Notify = true;
    PlayWav(WavFile1);
    PlayWav(WavFile2);
    PlayWav(WavFile3);
}

void frmTAVI::cmdOpen_Click()
{
    // The second filter ("all files") is preselected. The chosen file only becomes the
    // control's file name; the next PlayWav sets its own, so it is never heard.
    const QString wavFilter = u"WAV file(*.wav)"_s;
    const QString allFilter = u"すべて (*.*)"_s;
    QString selected = allFilter;
    const QString chosen = QFileDialog::getOpenFileName(
        this, QString(), QString(), wavFilter + u";;"_s + allFilter, &selected);
    if (!chosen.isEmpty())
        mmctlWavFile.FileName = chosen;
}
