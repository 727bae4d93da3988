// The "Sp" grammar: hour clips of their own, y.wav when minutes follow, then the units below
// twenty as one clip, 20.wav and the units (00.wav at minute 20), and from 30 on the tens
// alone or a tens clip with "y" and the units.
#include "speech/grammars/GrammarParts.h"

using namespace Qt::StringLiterals;

namespace speech {

QList<ClipStep> clipsSp(const TimeFields &fields)
{
    QList<ClipStep> clips;
    const Minutes m = readMinutes(fields);
    if (!isTest(fields)) {
        clips.append({ fields.hourText + u"h.wav"_s, 1 });
        if (m.spokenPastTheHour())
            clips.append({ u"y.wav"_s, 2 });
    }
    if (!m.spokenPastTheHour())
        return clips;
    const QString units = u"0"_s + digit(m.one) + u".wav"_s;
    if (m.ten == 0) {
        clips.append({ units, 3 });
    } else if (m.ten == 1) {
        clips.append({ u"1"_s + digit(m.one) + u".wav"_s, 2 });
    } else if (m.ten == 2) {
        clips.append({ u"20.wav"_s, 2 });
        clips.append({ units, 3 });
    } else if (m.one == 0) {
        clips.append({ digit(m.ten) + u"0.wav"_s, 2 });
    } else {
        clips.append({ digit(m.ten) + u"0y.wav"_s, 2 });
        clips.append({ units, 3 });
    }
    return clips;
}

QStringList clipSetSp()
{
    return numberedClips(1, 12, u"h.wav") + QStringList{ u"y.wav"_s }
    + numberedClips(0, 19, u".wav") + tensClips(2) + tensClips(3, u"0y.wav");
}

} // namespace speech
