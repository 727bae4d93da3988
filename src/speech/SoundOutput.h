// The sound seam: PlayWav hands each clip to a SoundOutput.
#pragma once

#include <QString>

class SoundOutput
{
public:
    virtual ~SoundOutput() = default;
    // Plays the clip at path (as PlayWav built it: folder, backslash, clip name) to its end
    // and returns then. Returns at once when the clip cannot be played; never throws,
    // never shows anything, and returns at the latest after the clip's length plus one second.
    virtual void play(const QString &path) = 0;
    // An announcement is due soon: open the stream now so that its first clip starts on time.
    virtual void prepare() { }
    // Returns once everything handed over has been heard (or could not be), so that a
    // program that spoke once can end without cutting its last clip.
    virtual void finish() { }
};
