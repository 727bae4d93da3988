// Speech synthesis of one phrase at a time through libespeak-ng.
#include "Synthesizer.h"

#include <espeak-ng/speak_lib.h>

using namespace Qt::StringLiterals;

namespace voicegen {

namespace {

std::vector<int16_t> *collected = nullptr;

int collect(short *wav, int count, espeak_EVENT *)
{
    if (wav && collected)
        collected->insert(collected->end(), wav, wav + count);
    return 0; // go on synthesizing
}

// Languages whose default voice is not the one to use. The Mandarin default reads the
// dictionary's romanization of Chinese characters as English; this voice reads it as pinyin.
QString voiceNameFor(const QString &language)
{
    if (language == u"cmn")
        return u"cmn-latn-pinyin"_s;
    return language;
}

} // namespace

Synthesizer::Synthesizer()
{
    m_sampleRate
        = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (m_sampleRate <= 0) {
        m_sampleRate = 0;
        m_error = u"the speech synthesizer's data could not be loaded"_s;
        return;
    }
    espeak_SetSynthCallback(collect);
    // words per minute; a little slower than the default 175 so that single words stay clear
    espeak_SetParameter(espeakRATE, 160, 0);
}

Synthesizer::~Synthesizer()
{
    if (m_sampleRate > 0)
        espeak_Terminate();
}

bool Synthesizer::selectLanguage(const QString &language)
{
    if (!isReady() || language.isEmpty())
        return false;
    const QByteArray name = voiceNameFor(language).toUtf8();
    return espeak_SetVoiceByName(name.constData()) == EE_OK;
}

Speech Synthesizer::speak(const QString &text)
{
    Speech speech;
    speech.sampleRate = m_sampleRate;
    if (!isReady())
        return speech;
    const QByteArray utf8 = text.toUtf8();
    collected = &speech.samples;
    const espeak_ERROR result = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0,
        POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakPHONEMES, nullptr, nullptr);
    espeak_Synchronize();
    collected = nullptr;
    if (result != EE_OK)
        speech.samples.clear();
    return speech;
}

} // namespace voicegen
