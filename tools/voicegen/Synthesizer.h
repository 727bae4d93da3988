// Speech synthesis of phrases: the engines a voice can be made with, what each needs and which
// one a language uses.
#pragma once

#include "speech/PhraseTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace voicegen {

using speech::Phrase;
using speech::PhraseTable;

struct Speech
{
    std::vector<int16_t> samples; // mono
    int sampleRate = 0; // Hz
};

// One phrase as an engine spoke it: its sound, or why there is none.
struct Spoken
{
    Speech speech;
    QString problem; // "mbrola: Warning: u-p unknown ..."; empty when the sound is good
};

// What an engine has for one language on this machine.
struct EngineVoice
{
    QString voice; // the engine's own name of the voice: "cmu_us_slt", "mb-us1", "de-DE"
    QString missing; // why the engine cannot speak the language here; empty when it can
    bool found() const { return missing.isEmpty(); }
};

class Engine
{
public:
    virtual ~Engine() = default;
    // The name --engine takes and a clip records: "flite".
    virtual QString name() const = 0;
    // Whether the engine is meant for the language at all, installed or not.
    virtual bool serves(const QString &language) = 0;
    // Looks for what the engine needs to speak the language: its program, voice and data.
    virtual EngineVoice find(const QString &language) = 0;
    // Speaks each phrase in the voice find() found, in order, one Spoken for each.
    virtual QList<Spoken> speak(const QString &language, const QList<Phrase> &phrases) = 0;
};

// An engine for a language, with what it found.
struct Candidate
{
    Engine *engine = nullptr;
    EngineVoice voice;
};

// Every engine the generator knows. Engines named in the environment variable
// TAVI_VOICEGEN_IGNORE (commas or blanks between names) are treated as not installed.
class Engines
{
public:
    Engines();
    ~Engines();
    Engines(const Engines &) = delete;
    Engines &operator=(const Engines &) = delete;

    // In the order the documentation lists them.
    QStringList names() const;
    Engine *byName(const QString &name) const;
    // Names in TAVI_VOICEGEN_IGNORE that are no engine's.
    QStringList unknownIgnored() const { return m_unknownIgnored; }

    // The engines meant for the language, best first; espeak-ng comes last, so that every
    // language it knows has a voice. A candidate not found says why.
    QList<Candidate> candidates(const QString &language);

private:
    std::vector<std::unique_ptr<Engine>> m_engines;
    QStringList m_ignored;
    QStringList m_unknownIgnored;
};

// What a clip records of the engine that spoke it, and back: "tavi-voicegen flite/cmu_us_slt"
// (libsndfile adds its own name and version after it).
QString madeWith(const QString &engine, const QString &voice);
// The engine's name in a record madeWith() wrote; empty for anything else.
QString engineOfRecord(const QString &record);

} // namespace voicegen
