// The real sound output: clips decoded with libsndfile, played through one QAudioSink.
// TODO(skeleton): filled in by the sound work.
#pragma once

#include "speech/SoundOutput.h"

namespace speech {

class AudioSinkOutput final : public SoundOutput
{
public:
    void play(const QString &) override { }
};

} // namespace speech
