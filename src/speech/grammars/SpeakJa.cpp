// The "Ja" grammar (also that of every unknown type code): the hour clip, then the tens of
// the minutes and their units, nothing for minute 00.
#include "speech/grammars/GrammarParts.h"

using namespace Qt::StringLiterals;

namespace speech {

QList<ClipStep> clipsJa(const TimeFields &fields)
{
    QList<ClipStep> clips;
    if (!isTest(fields))
        clips.append({ fields.hourText + u"h.wav"_s, 1 });
    const Minutes m = readMinutes(fields);
    if (!m.spokenPastTheHour())
        return clips;
    if (m.ten > 0)
        clips.append({ digit(m.ten) + u"0.wav"_s, 2 });
    clips.append({ u"0"_s + digit(m.one) + u"m.wav"_s, 3 });
    return clips;
}

QStringList clipSetJa()
{
    return numberedClips(1, 12, u"h.wav") + numberedClips(0, 9, u"m.wav") + tensClips(1);
}

} // namespace speech
