// The "Ta" grammar: the "Ja" grammar, except that minute 30 is the single clip 30m.wav.
#include "speech/grammars/GrammarParts.h"

using namespace Qt::StringLiterals;

namespace speech {

QList<ClipStep> clipsTa(const TimeFields &fields)
{
    const Minutes m = readMinutes(fields);
    if (m.ten != 3 || m.one != 0)
        return clipsJa(fields);
    QList<ClipStep> clips;
    if (!isTest(fields))
        clips.append({ fields.hourText + u"h.wav"_s, 1 });
    clips.append({ u"30m.wav"_s, 2 });
    return clips;
}

QStringList clipSetTa()
{
    return clipSetJa() << u"30m.wav"_s;
}

} // namespace speech
