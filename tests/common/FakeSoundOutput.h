// A sound output that records the clips asked for instead of playing them.
#pragma once

#include "speech/SoundOutput.h"

#include <QHash>
#include <QStringList>
#include <functional>

class FakeSoundOutput final : public SoundOutput
{
public:
    void play(const QString &path) override
    {
        played.append(path);
        playedAt.append(volume);
        if (onPlay)
            onPlay(path); // a test may let time pass or fire timers "during" the clip
    }
    bool check(const QString &path, QString *why) override
    {
        checked.append(path);
        if (onCheck)
            onCheck(path); // a test may let time pass "while it decodes"
        const auto bad = unplayable.constFind(path);
        if (bad == unplayable.cend())
            return true;
        if (why)
            *why = bad.value();
        return false;
    }
    void prepare(const QStringList &clips) override
    {
        ++prepared;
        preparedClips = clips;
    }
    void cut() override { ++cuts; }
    void clear()
    {
        played.clear();
        checked.clear();
        playedAt.clear();
    }
    void setVolume(double level) override
    {
        volume = level;
        volumes.append(level);
    }
    QList<Output> outputs() override { return available; }
    void setOutput(const QString &name) override { chosenOutputs.append(name); }

    QStringList played;
    QStringList checked;
    // Paths check() finds unplayable, with the reason it gives ("no such file").
    QHash<QString, QString> unplayable;
    QList<double> playedAt; // the volume each clip of played was played at
    double volume = 1.0;
    QList<double> volumes; // every setVolume, in order
    QStringList chosenOutputs; // every setOutput, in order
    QList<Output> available; // what outputs() lists
    int prepared = 0;
    int cuts = 0; // cut() calls
    QStringList preparedClips; // given to the last prepare()
    std::function<void(const QString &)> onPlay;
    std::function<void(const QString &)> onCheck;
};
