// The "En" grammar: the hour clip, then oclock.wav at minute 00, "oh" and the units below
// ten, one clip for 10 to 19, and tens then units from 20 on.
#include "speech/grammars/GrammarParts.h"

using namespace Qt::StringLiterals;

namespace speech {

QList<ClipStep> clipsEn(const TimeFields &fields)
{
    QList<ClipStep> clips;
    if (!isTest(fields))
        clips.append({ fields.hourText + u"h.wav"_s, 1 });
    const Minutes m = readMinutes(fields);
    if (!m.valid())
        return clips;
    const QString units = u"0"_s + digit(m.one) + u"m.wav"_s;
    if (m.onTheHour()) {
        // Belongs to the minutes: also played under "TEST", and it replaces the hour's path.
        clips.append({ u"oclock.wav"_s, 1 });
    } else if (m.ten == 0) {
        clips.append({ u"0.wav"_s, 3 });
        clips.append({ units, 3 });
    } else if (m.ten == 1) {
        clips.append({ u"1"_s + digit(m.one) + u"m.wav"_s, 2 });
    } else {
        clips.append({ digit(m.ten) + u"0.wav"_s, 2 });
        clips.append({ units, 3 });
    }
    return clips;
}

QStringList clipSetEn()
{
    return numberedClips(1, 12, u"h.wav") + QStringList{ u"oclock.wav"_s, u"0.wav"_s }
    + numberedClips(0, 19, u"m.wav") + tensClips(2);
}

} // namespace speech
