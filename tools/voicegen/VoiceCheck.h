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

// The file in folder that the clock plays for clip: the exact name, else the same name in
// another case, as the sound layer finds it. Empty when there is none.
QString clipFile(const QString &folder, const QString &clip);

struct CheckReport
{
    QStringList missing; // "07h.wav (played at 07:00)"
    QStringList unplayable; // "07h.wav: not a WAV file"
    int present = 0; // clips found and playable
    bool complete() const { return missing.isEmpty() && unplayable.isEmpty(); }
};

CheckReport checkVoice(const QString &folder, const QString &typeCode);

} // namespace voicegen
