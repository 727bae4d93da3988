// The "Ru" grammar: the hour as a number clip, then the units below twenty as one clip, and
// tens then units from 20 on. A whole tens clip passes through WavFile3.
#include "speech/grammars/GrammarParts.h"

using namespace Qt::StringLiterals;

namespace speech {

QList<ClipStep> clipsRu(const TimeFields &fields)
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
        // Heard the same as elsewhere; only a later replay of the variables differs.
        clips.append({ digit(m.ten) + u"0.wav"_s, 3 });
    } else {
        clips.append({ digit(m.ten) + u"0.wav"_s, 2 });
        clips.append({ u"0"_s + digit(m.one) + u".wav"_s, 3 });
    }
    return clips;
}

QStringList clipSetRu()
{
    return numberedClips(1, 19, u".wav") + tensClips(2);
}

} // namespace speech
