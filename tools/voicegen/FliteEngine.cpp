// English through libflite and its voice cmu_us_slt, linked in where the build found them.
#include "FliteEngine.h"

#include <algorithm>

#ifdef TAVI_HAVE_FLITE
#include <flite/flite.h>

// C linkage keeps the name unmangled, as the voice's C library exports it; without it the link
// would fail.
extern "C" cst_voice *register_cmu_us_slt(const char *voxdir);
#endif

using namespace Qt::StringLiterals;

namespace voicegen {

namespace {

const QString VoiceName = u"cmu_us_slt"_s;

class FliteEngine : public Engine
{
public:
    QString name() const override { return u"flite"_s; }
    // An exact match: "en-GB" is not served.
    bool serves(const QString &language) override { return language == u"en"; }

    EngineVoice find(const QString &language) override
    {
        if (!serves(language))
            return { {}, u"no voice for \"%1\""_s.arg(language) };
#ifdef TAVI_HAVE_FLITE
        return { VoiceName, {} };
#else
        return { {}, u"this tavi-voicegen was built without libflite (Debian: flite1-dev)"_s };
#endif
    }

    QList<Spoken> speak(const QString &, const QList<Phrase> &phrases) override
    {
        QList<Spoken> spoken;
#ifdef TAVI_HAVE_FLITE
        // Loaded at the first call and kept for later ones. If registering gives null, the next
        // call tries again.
        if (!m_voice) {
            flite_init();
            m_voice = register_cmu_us_slt(nullptr);
        }
#endif
        for (const Phrase &p : phrases) {
            Spoken s;
#ifdef TAVI_HAVE_FLITE
            // The text, not the pronunciation: those are espeak-ng's phonemes.
            const QByteArray text = p.text.toUtf8();
            // Without a voice flite is not called, and the phrase ends up in the "no sound" case
            // below.
            if (cst_wave *wave
                = m_voice ? flite_text_to_wave(text.constData(), m_voice) : nullptr) {
                // num_samples counts frames; the first channel is kept
                const int channels = std::max(wave->num_channels, 1);
                s.speech.sampleRate = wave->sample_rate;
                // Channels are interleaved: with two of them, frame 3 is read from samples[6].
                for (int i = 0; i < wave->num_samples; ++i)
                    s.speech.samples.push_back(wave->samples[size_t(i) * size_t(channels)]);
                // The wave is ours to free, after its samples have been copied out.
                delete_wave(wave);
            }
#else
            Q_UNUSED(p);
#endif
            // One test covers a voice that did not load, a null wave, a wave of no frames and a
            // build without flite. makeClips() passes over an engine with such a problem.
            if (s.speech.samples.empty())
                s.problem = u"flite gave no sound"_s;
            spoken.append(s);
        }
        return spoken;
    }

private:
#ifdef TAVI_HAVE_FLITE
    cst_voice *m_voice = nullptr;
#endif
};

} // namespace

std::unique_ptr<Engine> makeFliteEngine()
{
    return std::make_unique<FliteEngine>();
}

} // namespace voicegen
