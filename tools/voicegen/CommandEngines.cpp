// The engines that are programs: Open JTalk for Japanese and Pico for German, French, Spanish and
// Italian. Each is run without a shell, once per phrase and several at a time, with the words on
// its standard input and a WAV file of its own to write.
#include "CommandEngines.h"

#include "ProgramRuns.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace voicegen {

namespace {

// Open JTalk reads one line of text: a phrase's words on one line, ended.
QList<QByteArray> lines(const QList<Phrase> &phrases)
{
    QList<QByteArray> texts;
    for (const Phrase &p : phrases)
        texts.append(p.text.simplified().toUtf8() + '\n');
    return texts;
}

const QString NaistDictionary = u"/var/lib/mecab/dic/open-jtalk/naist-jdic"_s;
const QString NitechVoice = u"hts-voice/nitech-jp-atr503-m001/nitech_jp_atr503_m001.htsvoice"_s;

class OpenJTalkEngine : public Engine
{
public:
    QString name() const override { return u"open-jtalk"_s; }
    bool serves(const QString &language) override { return language == u"ja"; }

    EngineVoice find(const QString &language) override
    {
        if (!serves(language))
            return { {}, u"no voice for \"%1\""_s.arg(language) };
        if (QStandardPaths::findExecutable(u"open_jtalk"_s).isEmpty())
            return { {}, u"open_jtalk is not installed (Debian: open-jtalk)"_s };
        if (!QFileInfo(NaistDictionary + u"/sys.dic"_s).isFile())
            return { {},
                u"no dictionary in %1 (Debian: open-jtalk-mecab-naist-jdic)"_s.arg(
                    NaistDictionary) };
        m_voicePath = QStandardPaths::locate(QStandardPaths::GenericDataLocation, NitechVoice);
        if (m_voicePath.isEmpty())
            return { {},
                u"no voice %1 in the data folders (Debian: hts-voice-nitech-jp-atr503-m001, "
                "in contrib)"_s.arg(NitechVoice) };
        return { QFileInfo(m_voicePath).completeBaseName(), {} };
    }

    QList<Spoken> speak(const QString &language, const QList<Phrase> &phrases) override
    {
        if (m_voicePath.isEmpty())
            find(language);
        const QString voice = m_voicePath;
        return runEach(
            u"open_jtalk"_s,
            [voice](const QString &wav) {
                return QStringList{ u"-x"_s, NaistDictionary, u"-m"_s, voice, u"-ow"_s, wav };
            },
            lines(phrases));
    }

private:
    QString m_voicePath;
};

// pico2wave's name of each language's voice.
QString picoLanguage(const QString &language)
{
    if (language == u"de")
        return u"de-DE"_s;
    if (language == u"fr")
        return u"fr-FR"_s;
    if (language == u"es")
        return u"es-ES"_s;
    if (language == u"it")
        return u"it-IT"_s;
    return {};
}

const QString PicoLanguageDir = u"/usr/share/pico/lang"_s;

class PicoEngine : public Engine
{
public:
    QString name() const override { return u"pico"_s; }
    bool serves(const QString &language) override { return !picoLanguage(language).isEmpty(); }

    EngineVoice find(const QString &language) override
    {
        const QString code = picoLanguage(language);
        if (code.isEmpty())
            return { {}, u"no voice for \"%1\""_s.arg(language) };
        if (QStandardPaths::findExecutable(u"pico2wave"_s).isEmpty())
            return { {}, u"pico2wave is not installed (Debian: libttspico-utils, in non-free)"_s };
        // Each language is two files: its text analysis (ta) and its signal generation (sg).
        const QStringList files
            = QDir(PicoLanguageDir).entryList({ code + u"_*.bin"_s }, QDir::Files);
        if (files.filter(u"_ta.bin"_s).isEmpty() || files.filter(u"_sg.bin"_s).isEmpty())
            return { {}, u"no %1 language files in %2"_s.arg(code, PicoLanguageDir) };
        return { code, {} };
    }

    QList<Spoken> speak(const QString &language, const QList<Phrase> &phrases) override
    {
        const QString code = picoLanguage(language);
        QList<QByteArray> texts;
        for (const Phrase &p : phrases)
            texts.append(p.text.simplified().toUtf8());
        return runEach(
            u"pico2wave"_s,
            [code](const QString &wav) {
                return QStringList{ u"-l"_s, code, u"-w"_s, wav };
            },
            texts);
    }
};

} // namespace

std::unique_ptr<Engine> makeOpenJTalkEngine()
{
    return std::make_unique<OpenJTalkEngine>();
}

std::unique_ptr<Engine> makePicoEngine()
{
    return std::make_unique<PicoEngine>();
}

} // namespace voicegen
