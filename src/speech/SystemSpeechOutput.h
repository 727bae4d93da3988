// The "System speech" voice: a voice slot whose folder is "<speech:LANGUAGE>" ("<speech:en>")
// speaks the time through the desktop's speech instead of playing clips. The grammar of the
// slot's type code names the clips as for any voice; the phrase table of LANGUAGE gives the words
// of each, and the words of an announcement are said as one sentence. While Speech Dispatcher
// does not answer, the clips of the built-in voice of that language play instead, and that is
// told once. Every other clip goes to the output it wraps.
#pragma once

#include "speech/PhraseTable.h"
#include "speech/SoundOutput.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace speech {

class SystemSpeech;

// "<speech:"
inline constexpr QStringView SystemSpeechPrefix = u"<speech:";

// The language of a System speech folder ("<speech:en>" gives "en"); empty for any other.
QString systemSpeechLanguage(QStringView folder);

class SystemSpeechOutput final : public SoundOutput
{
public:
    using Report = std::function<void(const QString &line)>;

    SystemSpeechOutput(SoundOutput &clips, SystemSpeech &speech);
    // Where it tells that it speaks with clips instead, and when the speech answers again.
    void setReport(Report report) { m_report = std::move(report); }

    void play(const QString &path) override;
    bool check(const QString &path, QString *why = nullptr) override;
    void prepare(const QStringList &clips = {}) override;
    void announcing(const QStringList &clips) override;
    void cut() override;
    void finish() override { m_clips.finish(); }
    void setVolume(double level) override;
    QList<Output> outputs() override { return m_clips.outputs(); }
    void setOutput(const QString &name) override { m_clips.setOutput(name); }

private:
    struct Spoken
    {
        QString language; // empty: not a System speech clip
        QString clip; // "07h.wav"
    };
    static Spoken spokenOf(const QString &path);
    // The built-in voice's clip of the same name, which plays while the speech does not answer.
    static QString clipInstead(const Spoken &s);
    const PhraseTable &table(const QString &language);
    bool speechAnswers();

    SoundOutput &m_clips;
    SystemSpeech &m_speech;
    Report m_report;
    QHash<QString, PhraseTable> m_tables;
    bool m_answered = true; // as last asked: a change is told
    QStringList m_sentence; // the System speech clips of the announcement about to play
    QString m_sentenceLanguage;
    QSet<QString> m_said; // clips already said as part of the sentence
};

} // namespace speech
