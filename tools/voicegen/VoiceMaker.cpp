// Making the missing clips of a voice with one engine: the first, in order, that says every
// phrase, so that the whole voice sounds like one speaker.
#include "VoiceMaker.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace voicegen {

namespace {

// A clip that PeakLimit keeps further than this below the voice's loudness is told.
constexpr double SofterTold = 0.5; // dB

} // namespace

MadeClips makeClips(const QList<Candidate> &order, const QString &language,
    const QList<Phrase> &phrases, std::optional<double> target)
{
    MadeClips made;
    QStringList failures;
    for (qsizetype n = 0; n < order.size(); ++n) {
        const Candidate &c = order[n];
        const QList<Spoken> spoken = c.engine->speak(language, phrases);
        std::vector<Speech> clips;
        QString problem;
        for (qsizetype i = 0; i < phrases.size() && problem.isEmpty(); ++i) {
            const Spoken &s = spoken.value(i);
            Speech clip = s.problem.isEmpty() ? trimClip(s.speech) : Speech();
            if (clip.samples.empty())
                problem = u"%1 cannot say %2 (\"%3\"): %4"_s.arg(c.engine->name(), phrases[i].clip,
                    phrases[i].text, s.problem.isEmpty() ? u"no sound"_s : s.problem);
            clips.push_back(std::move(clip));
        }
        if (!problem.isEmpty()) {
            failures.append(problem);
            if (n + 1 < order.size())
                made.notes.append(problem
                    + u"; the voice is made with %1 instead"_s.arg(order[n + 1].engine->name()));
            continue;
        }
        const double level = target.value_or(commonLoudness(clips));
        for (qsizetype i = 0; i < phrases.size(); ++i) {
            Speech &clip = clips[size_t(i)];
            clip = leveled(clip, level);
            const double reached = loudness(clip);
            if (level - reached > SofterTold)
                made.notes.append(u"%1 is %2 dB softer than the rest of the voice: louder, it "
                                  "would clip"_s.arg(phrases[i].clip)
                                      .arg(level - reached, 0, 'f', 1));
        }
        made.engine = c.engine->name();
        made.voice = c.voice.voice;
        made.clips = std::move(clips);
        return made;
    }
    made.failure = failures.isEmpty() ? u"no speech engine can speak \"%1\""_s.arg(language)
                                      : failures.join(u"; "_s);
    return made;
}

} // namespace voicegen
