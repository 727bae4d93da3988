// The ten grammar procedures: each plays, in turn, the clips its grammar table gives for the
// current time fields, storing each path in its WavFile variable just before playing it.
#include "window/frmTAVI.h"

#include "speech/grammars/Grammar.h"
#include "window/ClickableLabel.h"

using namespace Qt::StringLiterals;

void frmTAVI::speakGrammar(QStringView typeCode)
{
    const speech::TimeFields fields{ HourText, MinTen, MinOne, lblAMPM->text() };
    for (const speech::ClipStep &step : speech::ClipsFor(typeCode, fields)) {
        QString &wavFile = step.var == 1 ? WavFile1 : step.var == 2 ? WavFile2 : WavFile3;
        // A step without a name plays the variable as an earlier run or step left it.
        if (!step.name.isEmpty())
            wavFile = m_voice.folder() + u'\\' + step.name;
        PlayWav(wavFile);
    }
}

void frmTAVI::presetWords(const QString &hourText, const QString &minTen, const QString &minOne,
    const std::array<QString, 3> &wavFiles)
{
    HourText = hourText;
    MinTen = minTen;
    MinOne = minOne;
    WavFile1 = wavFiles[0];
    WavFile2 = wavFiles[1];
    WavFile3 = wavFiles[2];
}

void frmTAVI::SpeakJa()
{
    speakGrammar(u"Ja");
}

void frmTAVI::SpeakEn()
{
    speakGrammar(u"En");
}

void frmTAVI::SpeakTa()
{
    speakGrammar(u"Ta");
}

void frmTAVI::SpeakTh()
{
    speakGrammar(u"Th");
}

void frmTAVI::SpeakIt()
{
    speakGrammar(u"It");
}

void frmTAVI::SpeakGe()
{
    speakGrammar(u"Ge");
}

void frmTAVI::SpeakDa()
{
    speakGrammar(u"Da");
}

void frmTAVI::SpeakRu()
{
    speakGrammar(u"Ru");
}

void frmTAVI::SpeakFr()
{
    speakGrammar(u"Fr");
}

void frmTAVI::SpeakSp()
{
    speakGrammar(u"Sp");
}
