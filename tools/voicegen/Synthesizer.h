// Speech synthesis of one phrase at a time through libespeak-ng.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace voicegen {

struct Speech
{
    std::vector<int16_t> samples; // mono
    int sampleRate = 0; // Hz
};

// The synthesizer library keeps global state, so one process holds one Synthesizer.
class Synthesizer
{
public:
    Synthesizer();
    ~Synthesizer();
    Synthesizer(const Synthesizer &) = delete;
    Synthesizer &operator=(const Synthesizer &) = delete;

    // False when the synthesizer's data cannot be loaded; error() says why.
    bool isReady() const { return m_sampleRate > 0; }
    QString error() const { return m_error; }

    // Selects the voice for a language name ("en", "ja", "cmn"...); false when there is none.
    bool selectLanguage(const QString &language);

    // Text, or phonemes written between [[ and ]]; empty samples when synthesis fails.
    Speech speak(const QString &text);

private:
    int m_sampleRate = 0;
    QString m_error;
};

} // namespace voicegen
