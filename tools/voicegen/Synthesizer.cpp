// Speech synthesis of phrases: the engines a voice can be made with, what each needs and which
// one a language uses.
#include "Synthesizer.h"

#include "CommandEngines.h"
#include "EspeakEngines.h"
#include "FliteEngine.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace voicegen {

namespace {

const QString RecordPrefix = u"tavi-voicegen "_s;

// The engines meant for a language, best first, before espeak-ng: the engines that are not
// formant synthesizers, each only where it has a voice of its own for the language.
QStringList preferred(const QString &language)
{
    if (language == u"en")
        return { u"flite"_s, u"mbrola"_s };
    if (language == u"ja")
        return { u"open-jtalk"_s };
    if (language == u"de" || language == u"fr")
        return { u"pico"_s, u"mbrola"_s };
    if (language == u"es" || language == u"it")
        return { u"pico"_s };
    return {};
}

} // namespace

Engines::Engines()
{
    m_engines.push_back(makeFliteEngine());
    m_engines.push_back(makeOpenJTalkEngine());
    m_engines.push_back(makePicoEngine());
    m_engines.push_back(makeMbrolaEngine());
    m_engines.push_back(makeEspeakEngine());
    const QStringList listed = qEnvironmentVariable("TAVI_VOICEGEN_IGNORE")
                                   .split(QRegularExpression(u"[,\\s]+"_s), Qt::SkipEmptyParts);
    for (const QString &name : listed) {
        if (byName(name))
            m_ignored.append(name);
        else
            m_unknownIgnored.append(name);
    }
}

Engines::~Engines() = default;

QStringList Engines::names() const
{
    QStringList all;
    for (const auto &e : m_engines)
        all.append(e->name());
    return all;
}

Engine *Engines::byName(const QString &name) const
{
    for (const auto &e : m_engines) {
        if (e->name() == name)
            return e.get();
    }
    return nullptr;
}

QList<Candidate> Engines::candidates(const QString &language)
{
    QList<Candidate> list;
    QStringList order = preferred(language);
    order.append(u"espeak-ng"_s);
    for (const QString &name : order) {
        Engine *engine = byName(name);
        if (!engine->serves(language))
            continue;
        Candidate c{ engine, {} };
        if (m_ignored.contains(name))
            c.voice.missing = u"ignored: TAVI_VOICEGEN_IGNORE names it"_s;
        else
            c.voice = engine->find(language);
        list.append(c);
    }
    return list;
}

QString madeWith(const QString &engine, const QString &voice)
{
    return RecordPrefix + engine + u'/' + voice;
}

QString engineOfRecord(const QString &record)
{
    if (!record.startsWith(RecordPrefix))
        return {};
    return record.mid(RecordPrefix.size()).section(u'/', 0, 0);
}

} // namespace voicegen
