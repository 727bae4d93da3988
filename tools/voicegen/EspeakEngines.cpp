// The engines of libespeak-ng: its own formant voices, and MBROLA's diphone voices that it
// drives where the mbrola program and a voice database are installed.
#include "EspeakEngines.h"

#include "ProgramRuns.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace voicegen {

namespace {

// Standard error closed to what the library writes while one of these lives: an MBROLA voice
// that cannot start says why there, and the engine's own words say it instead.
class QuietStderr
{
public:
    QuietStderr()
    {
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        m_saved = null >= 0 ? ::dup(STDERR_FILENO) : -1;
        if (m_saved >= 0 && ::dup2(null, STDERR_FILENO) < 0) {
            ::close(m_saved);
            m_saved = -1;
        }
        if (null >= 0)
            ::close(null);
    }
    ~QuietStderr()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

private:
    int m_saved = -1;
};

// The library keeps global state, so one process holds it once, for both engines.
class EspeakLibrary
{
public:
    static EspeakLibrary &instance()
    {
        static EspeakLibrary library;
        return library;
    }

    // Empty when the library's data loaded.
    QString problem() const { return m_problem; }

    bool select(const QString &voiceName)
    {
        if (!m_problem.isEmpty())
            return false;
        if (voiceName == m_selected)
            return true;
        const QByteArray name = voiceName.toUtf8();
        const QuietStderr quiet;
        m_selected = espeak_SetVoiceByName(name.constData()) == EE_OK ? voiceName : QString();
        return !m_selected.isEmpty();
    }

    // In the voice last selected.
    Speech speak(const QString &text)
    {
        Speech speech;
        speech.sampleRate = espeak_ng_GetSampleRate();
        if (!m_problem.isEmpty() || m_selected.isEmpty())
            return speech;
        const QByteArray utf8 = text.toUtf8();
        m_collected = &speech.samples;
        const espeak_ERROR result = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0,
            POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakPHONEMES, nullptr, nullptr);
        espeak_Synchronize();
        m_collected = nullptr;
        if (result != EE_OK)
            speech.samples.clear();
        return speech;
    }

    // What the voice last selected, an MBROLA voice, would give the mbrola program for text: its
    // phonemes with their lengths and pitch, in MBROLA's .pho form. No sound is made.
    QByteArray mbrolaPhonemes(const QString &text)
    {
        if (!m_problem.isEmpty() || m_selected.isEmpty())
            return {};
        std::FILE *trace = std::tmpfile();
        if (!trace)
            return {};
        const QByteArray utf8 = text.toUtf8();
        espeak_SetPhonemeTrace(espeakPHONEMES_MBROLA, trace);
        // With a pause at the end: without one, MBROLA cuts the last sound short.
        espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
            espeakCHARS_UTF8 | espeakPHONEMES | espeakENDPAUSE, nullptr, nullptr);
        espeak_Synchronize();
        espeak_SetPhonemeTrace(0, nullptr);
        QByteArray pho;
        std::rewind(trace);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, trace)) > 0)
            pho.append(buffer, qsizetype(n));
        std::fclose(trace);
        return pho;
    }

private:
    EspeakLibrary()
    {
        const int rate
            = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0) {
            m_problem = u"the data of espeak-ng could not be loaded (Debian: espeak-ng-data)"_s;
            return;
        }
        espeak_SetSynthCallback(collect);
        // words per minute; a little slower than the default 175 so that single words stay clear
        espeak_SetParameter(espeakRATE, 160, 0);
    }
    ~EspeakLibrary()
    {
        if (m_problem.isEmpty())
            espeak_Terminate();
    }

    static int collect(short *wav, int count, espeak_EVENT *)
    {
        std::vector<int16_t> *into = instance().m_collected;
        if (wav && into)
            into->insert(into->end(), wav, wav + count);
        return 0; // go on synthesizing
    }

    QString m_problem;
    QString m_selected;
    std::vector<int16_t> *m_collected = nullptr;
};

// Languages whose default voice is not the one to use. The Mandarin default reads the
// dictionary's romanization of Chinese characters as English; this voice reads it as pinyin.
QString espeakVoiceFor(const QString &language)
{
    if (language == u"cmn")
        return u"cmn-latn-pinyin"_s;
    return language;
}

QList<Spoken> speakAll(const QString &voice, const QList<Phrase> &phrases)
{
    EspeakLibrary &library = EspeakLibrary::instance();
    QList<Spoken> spoken;
    const bool selected = library.select(voice);
    for (const Phrase &p : phrases) {
        Spoken s;
        if (selected)
            s.speech = library.speak(p.spoken());
        if (s.speech.samples.empty())
            s.problem = selected ? u"espeak-ng gave no sound"_s
                                 : u"the voice %1 could not be loaded"_s.arg(voice);
        spoken.append(s);
    }
    return spoken;
}

class EspeakEngine : public Engine
{
public:
    QString name() const override { return u"espeak-ng"_s; }

    bool serves(const QString &language) override
    {
        EspeakLibrary &library = EspeakLibrary::instance();
        // Without its data nothing can be known, and find() says why.
        return !library.problem().isEmpty()
            || (!language.isEmpty() && library.select(espeakVoiceFor(language)));
    }

    EngineVoice find(const QString &language) override
    {
        EspeakLibrary &library = EspeakLibrary::instance();
        if (!library.problem().isEmpty())
            return { {}, library.problem() };
        const QString voice = espeakVoiceFor(language);
        if (!library.select(voice))
            return { {}, u"no voice for \"%1\""_s.arg(language) };
        return { voice, {} };
    }

    QList<Spoken> speak(const QString &language, const QList<Phrase> &phrases) override
    {
        return speakAll(espeakVoiceFor(language), phrases);
    }
};

// espeak-ng's MBROLA voices for a language, best first, and the Debian package of the first.
struct MbrolaVoices
{
    QStringList voices;
    QString package;
};

MbrolaVoices mbrolaVoicesFor(const QString &language)
{
    if (language == u"en")
        return { { u"mb-us1"_s, u"mb-us2"_s, u"mb-us3"_s, u"mb-en1"_s }, u"mbrola-us1"_s };
    if (language == u"de")
        return { { u"mb-de6"_s, u"mb-de7"_s, u"mb-de5"_s, u"mb-de4"_s, u"mb-de2"_s, u"mb-de1"_s,
                     u"mb-de3"_s, u"mb-de8"_s },
            u"mbrola-de6"_s };
    if (language == u"fr")
        return { { u"mb-fr1"_s, u"mb-fr4"_s, u"mb-fr2"_s, u"mb-fr3"_s, u"mb-fr5"_s, u"mb-fr6"_s,
                     u"mb-fr7"_s },
            u"mbrola-fr1"_s };
    return {};
}

// The diphone database of an espeak-ng voice "mb-us1", where espeak-ng looks for it.
QString mbrolaDatabase(const QString &voice)
{
    const QString name = voice.mid(3);
    for (const QString &path : { u"/usr/share/mbrola/%1/%1"_s, u"/usr/share/mbrola/%1"_s,
             u"/usr/share/mbrola/voices/%1"_s }) {
        if (QFileInfo(path.arg(name)).isFile())
            return path.arg(name);
    }
    return {};
}

// espeak-ng turns the words into MBROLA's phonemes; the mbrola program is then run on them
// itself, without the -e that espeak-ng gives it: so it says when a diphone is missing from its
// database, which -e would let it fill in with silence.
class MbrolaEngine : public Engine
{
public:
    QString name() const override { return u"mbrola"_s; }

    bool serves(const QString &language) override
    {
        return !mbrolaVoicesFor(language).voices.isEmpty();
    }

    EngineVoice find(const QString &language) override
    {
        const MbrolaVoices voices = mbrolaVoicesFor(language);
        if (voices.voices.isEmpty())
            return { {}, u"no voice for \"%1\""_s.arg(language) };
        if (QStandardPaths::findExecutable(u"mbrola"_s).isEmpty())
            return { {}, u"the mbrola program is not installed (Debian: mbrola, in contrib)"_s };
        EspeakLibrary &library = EspeakLibrary::instance();
        if (!library.problem().isEmpty())
            return { {}, library.problem() };
        for (const QString &voice : voices.voices) {
            if (!mbrolaDatabase(voice).isEmpty() && library.select(voice))
                return { voice, {} };
        }
        return { {},
            u"no voice database for \"%1\" (Debian: %2, in non-free)"_s.arg(
                language, voices.package) };
    }

    QList<Spoken> speak(const QString &language, const QList<Phrase> &phrases) override
    {
        const QString voice = find(language).voice;
        EspeakLibrary &library = EspeakLibrary::instance();
        QList<QByteArray> phonemes;
        for (const Phrase &p : phrases)
            phonemes.append(voice.isEmpty() ? QByteArray() : library.mbrolaPhonemes(p.spoken()));
        const QString database = mbrolaDatabase(voice);
        return runEach(
            u"mbrola"_s,
            [database](const QString &wav) {
                return QStringList{ database, u"-"_s, wav };
            },
            phonemes,
            [](const QString &said) {
                // "Warning: _-q unknown, replaced with _-_"
                const QStringList lines = said.split(u'\n');
                const QStringList unknown = lines.filter(u"unknown"_s, Qt::CaseInsensitive);
                return unknown.isEmpty() ? QString() : u"mbrola: "_s + unknown.first().trimmed();
            });
    }
};

} // namespace

std::unique_ptr<Engine> makeEspeakEngine()
{
    return std::make_unique<EspeakEngine>();
}

std::unique_ptr<Engine> makeMbrolaEngine()
{
    return std::make_unique<MbrolaEngine>();
}

} // namespace voicegen
