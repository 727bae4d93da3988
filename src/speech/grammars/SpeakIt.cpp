// The "It" grammar: the hour as a number clip, then 00.wav and the units below ten, one clip
// for 10 to 19, and tens then units (none at the whole tens) from 20 on.
#include "speech/grammars/GrammarParts.h"

using namespace Qt::StringLiterals;

namespace speech {

QList<ClipStep> clipsIt(const TimeFields &fields)
{
    QList<ClipStep> clips;
    if (!isTest(fields))
        clips.append({ fields.hourText + u".wav"_s, 1 });
    const Minutes m = readMinutes(fields);
    if (!m.spokenPastTheHour())
        return clips;
    const QString units = u"0"_s + digit(m.one) + u".wav"_s;
    if (m.ten == 0) {
        clips.append({ u"00.wav"_s, 3 });
        clips.append({ units, 3 });
    } else if (m.ten == 1) {
        clips.append({ u"1"_s + digit(m.one) + u".wav"_s, 2 });
    } else {
        clips.append({ digit(m.ten) + u"0.wav"_s, 2 });
        if (m.one != 0)
            clips.append({ units, 3 });
    }
    return clips;
}

QStringList clipSetIt()
{
    return numberedClips(0, 19, u".wav") + tensClips(2);
}

} // namespace speech
