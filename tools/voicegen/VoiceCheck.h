// Checking a voice folder against the clip set of its grammar.
#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

namespace voicegen {

// The clip names the grammar of typeCode plays for a time of day, in order.
QStringList clipsAt(const QString &typeCode, QTime time);

// The first time of the day ("HH:MM", 24-hour) at which the grammar plays clip; empty if never.
QString firstTimeNeeding(const QString &typeCode, const QString &clip);

// The file the clock plays for clip in folder, found by the clock's own path rules: folder as
// tavi01.ini holds it (backslashes, any letter case, trailing blanks and dots as Windows reads
// them), then the clip name, exact or in another case. Empty when there is none.
QString clipFile(const QString &folder, const QString &clip);

// Why the clock would not play the clip whole, in the decoder's words; empty when it would.
QString clipProblem(const QString &folder, const QString &clip);

struct CheckReport
{
    QStringList missing; // "07h.wav (played at 07:00)"
    QStringList unplayable; // "07h.wav: damaged: ends before its declared length"
    int present = 0; // clips found that play whole
    bool complete() const { return missing.isEmpty() && unplayable.isEmpty(); }
};

// Decides with the clock's own decoder: a clip counts as present exactly when the clock plays it
// whole.
CheckReport checkVoice(const QString &folder, const QString &typeCode);

} // namespace voicegen
