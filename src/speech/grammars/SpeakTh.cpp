// The "Th" grammar: hour clips of their own for the morning and the afternoon, then the tens
// of the minutes and their units, with 1m.wav for a units 1 after a tens clip.
#include "speech/grammars/GrammarParts.h"

using namespace Qt::StringLiterals;

namespace speech {

QList<ClipStep> clipsTh(const TimeFields &fields)
{
    QList<ClipStep> clips;
    if (!isTest(fields)) {
        // The caption follows the current time, not the time spoken. Any caption other than
        // AM and PM (the design-time "AM/PM" before the first tick) builds no hour path:
        // WavFile1 is played as it stands.
        if (fields.caption == u"AM")
            clips.append({ fields.hourText + u"hAM.wav"_s, 1 });
        else if (fields.caption == u"PM")
            clips.append({ fields.hourText + u"hPM.wav"_s, 1 });
        else
            clips.append({ QString(), 1 });
    }
    const Minutes m = readMinutes(fields);
    if (!m.spokenPastTheHour())
        return clips;
    if (m.ten == 0) {
        clips.append({ u"0"_s + digit(m.one) + u"m.wav"_s, 3 });
        return clips;
    }
    clips.append({ digit(m.ten) + u"0.wav"_s, 2 });
    clips.append({ m.one == 1 ? u"1m.wav"_s : u"0"_s + digit(m.one) + u"m.wav"_s, 3 });
    return clips;
}

QStringList clipSetTh()
{
    return numberedClips(1, 12, u"hAM.wav") + numberedClips(1, 12, u"hPM.wav")
        + numberedClips(0, 9, u"m.wav") + QStringList{ u"1m.wav"_s } + tensClips(1);
}

} // namespace speech
