// A sound output that records the clips asked for instead of playing them.
#pragma once

#include "speech/SoundOutput.h"

#include <QStringList>
#include <functional>

class FakeSoundOutput final : public SoundOutput
{
public:
    void play(const QString &path) override
    {
        played.append(path);
        if (onPlay)
            onPlay(path); // a test may let time pass or fire timers "during" the clip
    }
    void prepare() override { ++prepared; }
    void clear() { played.clear(); }

    QStringList played;
    int prepared = 0;
    std::function<void(const QString &)> onPlay;
};
