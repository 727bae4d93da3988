// Making the missing clips of a voice with one engine: the first, in order, that says every
// phrase, so that the whole voice sounds like one speaker.
#pragma once

#include "ClipAudio.h"
#include "Synthesizer.h"

#include <QStringList>

#include <optional>

namespace voicegen {

struct MadeClips
{
    QString engine; // what made them: "flite"
    QString voice; // "cmu_us_slt"
    std::vector<Speech> clips; // trimmed and leveled, one for each phrase, in order
    QStringList notes; // for standard error: an engine passed over and why, a clip left softer
    QString failure; // why no engine could make them; empty on success
};

// Speaks the phrases with each engine of order in turn until one says all of them (a phrase it
// gives no sound for, or that MBROLA warns about, passes the whole voice on to the next). The
// clips are brought to target LUFS, or, without one, to the loudness all of them reach.
MadeClips makeClips(const QList<Candidate> &order, const QString &language,
    const QList<Phrase> &phrases, std::optional<double> target);

} // namespace voicegen
