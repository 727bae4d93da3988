// The "Fr" grammar: the hour as a number clip, then the units below twenty as one clip, a
// clip of its own for 21, 31, 41 and 51, and tens then units otherwise.
#include "speech/grammars/GrammarParts.h"

using namespace Qt::StringLiterals;

namespace speech {

QList<ClipStep> clipsFr(const TimeFields &fields)
{
    QList<ClipStep> clips;
    if (!isTest(fields))
        clips.append({ fields.hourText + u".wav"_s, 1 });
    const Minutes m = readMinutes(fields);
    if (!m.spokenPastTheHour())
        return clips;
    if (m.ten == 0) {
        clips.append({ u"0"_s + digit(m.one) + u".wav"_s, 3 });
    } else if (m.ten == 1) {
        clips.append({ u"1"_s + digit(m.one) + u".wav"_s, 2 });
    } else if (m.one == 0) {
        clips.append({ digit(m.ten) + u"0.wav"_s, 2 });
    } else if (m.one == 1) {
        clips.append({ digit(m.ten) + u"1.wav"_s, 3 });
    } else {
        clips.append({ digit(m.ten) + u"0.wav"_s, 2 });
        clips.append({ u"0"_s + digit(m.one) + u".wav"_s, 3 });
    }
    return clips;
}

QStringList clipSetFr()
{
    return numberedClips(1, 19, u".wav") + tensClips(2) + tensClips(2, u"1.wav");
}

} // namespace speech
