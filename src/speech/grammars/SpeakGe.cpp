// The "Ge" grammar: the hour as a number clip and oclock.wav, then the minutes, the units
// before the tens from 21 on.
#include "speech/grammars/GrammarParts.h"

using namespace Qt::StringLiterals;

namespace speech {

QList<ClipStep> clipsGe(const TimeFields &fields)
{
    QList<ClipStep> clips;
    if (!isTest(fields)) {
        clips.append({ fields.hourText + u".wav"_s, 1 });
        clips.append({ u"oclock.wav"_s, 1 });
    }
    const Minutes m = readMinutes(fields);
    if (!m.spokenPastTheHour())
        return clips;
    if (m.ten == 0) {
        clips.append({ u"0"_s + digit(m.one) + u".wav"_s, 3 });
    } else if (m.ten == 1) {
        clips.append({ u"1"_s + digit(m.one) + u".wav"_s, 2 });
    } else {
        if (m.one != 0)
            clips.append({ u"0"_s + digit(m.one) + u"m.wav"_s, 3 });
        clips.append({ digit(m.ten) + u"0.wav"_s, 2 });
    }
    return clips;
}

QStringList clipSetGe()
{
    return numberedClips(1, 19, u".wav") + tensClips(2) + numberedClips(1, 9, u"m.wav")
        + QStringList{ u"oclock.wav"_s };
}

} // namespace speech
