// The ten grammar procedures: each plays, in turn, the clips its grammar table gives for the
// current time fields, storing each path in its WavFile variable just before playing it.
#include "app/frmTAVI.h"

#include "app/ClickableLabel.h"
#include "speech/grammars/Grammar.h"

using namespace Qt::StringLiterals;

namespace {

void speakGrammar(frmTAVI &w, QStringView typeCode)
{
    const speech::TimeFields fields{ w.HourText, w.MinTen, w.MinOne, w.lblAMPM->text() };
    for (const speech::ClipStep &step : speech::ClipsFor(typeCode, fields)) {
        QString &wavFile = step.var == 1 ? w.WavFile1 : step.var == 2 ? w.WavFile2 : w.WavFile3;
        // A step without a name plays the variable as an earlier run or step left it.
        if (!step.name.isEmpty())
            wavFile = w.Folder + u'\\' + step.name;
        w.PlayWav(wavFile);
    }
}

} // namespace

void frmTAVI::SpeakJa()
{
    speakGrammar(*this, u"Ja");
}

void frmTAVI::SpeakEn()
{
    speakGrammar(*this, u"En");
}

void frmTAVI::SpeakTa()
{
    speakGrammar(*this, u"Ta");
}

void frmTAVI::SpeakTh()
{
    speakGrammar(*this, u"Th");
}

void frmTAVI::SpeakIt()
{
    speakGrammar(*this, u"It");
}

void frmTAVI::SpeakGe()
{
    speakGrammar(*this, u"Ge");
}

void frmTAVI::SpeakDa()
{
    speakGrammar(*this, u"Da");
}

void frmTAVI::SpeakRu()
{
    speakGrammar(*this, u"Ru");
}

void frmTAVI::SpeakFr()
{
    speakGrammar(*this, u"Fr");
}

void frmTAVI::SpeakSp()
{
    speakGrammar(*this, u"Sp");
}
