// The sound seam: PlayWav hands each clip to a SoundOutput.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class SoundOutput
{
public:
    virtual ~SoundOutput() = default;
    // Plays the clip at path (as PlayWav built it: folder, backslash, clip name) to its end
    // and returns then. Returns at once when the clip cannot be played; never throws,
    // never shows anything, and returns at the latest after the clip's length plus one second.
    virtual void play(const QString &path) = 0;
    // Whether play(path) would play the clip whole: the file is found and decodes completely.
    // When it does not, why (if given) says what is wrong in a few words. An announcement asks
    // this of all its clips before it plays any of them, so that it never says a wrong time.
    // What is decoded here may be kept for the play() that follows. Returns within a bound
    // of its own, also when the file cannot be read (a hung network mount): false then.
    virtual bool check(const QString &path, QString *why = nullptr)
    {
        (void)path;
        (void)why;
        return true;
    }
    // An announcement is due soon: open the stream now so that its first clip starts on time.
    // clips are those it is expected to play (as play() will be given them), which may be made
    // ready ahead; it may play others, and nothing is played here.
    virtual void prepare(const QStringList &clips = {}) { (void)clips; }
    // The clips of one announcement, every one checked, about to be played in this order (an
    // output that speaks them as one sentence needs to know them all before the first).
    virtual void announcing(const QStringList &clips) { (void)clips; }
    // Stops at once what plays and what was handed over to follow it: nothing more of it is
    // heard, and a play() or check() under way returns (check() with false).
    virtual void cut() { }
    // Returns once everything handed over has been heard (or could not be), so that a
    // program that spoke once can end without cutting its last clip.
    virtual void finish() { }

    // Level of what plays from now on, 0.0 to 1.0, set on the program's own stream (never the
    // server's master volume). 1.0 until set.
    virtual void setVolume(double level) { (void)level; }

    // An output the sound server offers, by its server name and the description people see.
    struct Output
    {
        QString name;
        QString description;
        friend bool operator==(const Output &, const Output &) = default;
    };
    // The outputs the server lists now; empty where it cannot be asked.
    virtual QList<Output> outputs() { return {}; }
    // Plays from now on to the output called name; empty follows the desktop's default. While
    // that output is gone the default plays, and the chosen one is used again when it returns.
    virtual void setOutput(const QString &name) { (void)name; }
};
