// The "Da" grammar: the minutes first (00.wav on the hour, the units before the tens from 20
// on), then oclock.wav when minutes were spoken, and the hour as a number clip last.
#include "speech/grammars/GrammarParts.h"

using namespace Qt::StringLiterals;

namespace speech {

QList<ClipStep> clipsDa(const TimeFields &fields)
{
    QList<ClipStep> clips;
    const Minutes m = readMinutes(fields);
    if (m.valid()) {
        if (m.ten == 0) {
            clips.append({ u"0"_s + digit(m.one) + u".wav"_s, 3 }); // 00.wav at minute 00
        } else if (m.ten == 1) {
            clips.append({ u"1"_s + digit(m.one) + u".wav"_s, 2 });
        } else {
            clips.append({ u"0"_s + digit(m.one) + u"m.wav"_s, 3 });
            clips.append({ digit(m.ten) + u"0.wav"_s, 2 });
        }
    }
    if (!isTest(fields)) {
        if (m.spokenPastTheHour())
            clips.append({ u"oclock.wav"_s, 1 });
        clips.append({ fields.hourText + u".wav"_s, 1 });
    }
    return clips;
}

QStringList clipSetDa()
{
    return numberedClips(0, 19, u".wav") + tensClips(2) + numberedClips(0, 9, u"m.wav")
        + QStringList{ u"oclock.wav"_s };
}

} // namespace speech
