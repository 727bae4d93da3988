// The System speech voice: clips named by a grammar, said by the desktop's speech.
#include "speech/SystemSpeechOutput.h"

#include "speech/SystemSpeech.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace speech {

namespace {

// The built-in voices' folders by language, as the first start makes them.
QString builtInFolder(const QString &language)
{
    // Built on the first call and kept. A language not listed here gives an empty string, not an
    // error.
    static const QHash<QString, QString> folders{ { u"ja"_s, u"Japanese"_s },
        { u"en"_s, u"English"_s }, { u"de"_s, u"German"_s }, { u"ko"_s, u"Korean"_s },
        { u"cmn"_s, u"Chinese"_s }, { u"fr"_s, u"French"_s }, { u"es"_s, u"Spanish"_s },
        { u"it"_s, u"Italian"_s }, { u"da"_s, u"Danish"_s }, { u"ru"_s, u"Russian"_s },
        { u"th"_s, u"Thai"_s } };
    return folders.value(language);
}

} // namespace

QString systemSpeechLanguage(QStringView folder)
{
    // Anchored at both ends, so the folder must be the marker and nothing else: "<speech:cmn>"
    // gives "cmn", while "Japanese" or "<speech:EN>" gives an empty string, which callers take to
    // mean an ordinary clip.
    static const QRegularExpression marker(u"^<speech:([a-z]{2,3})>$"_s);
    const QRegularExpressionMatch m = marker.match(folder.toString());
    return m.hasMatch() ? m.captured(1) : QString();
}

SystemSpeechOutput::SystemSpeechOutput(SoundOutput &clips, SystemSpeech &speech)
    : m_clips(clips)
    , m_speech(speech)
{
}

SystemSpeechOutput::Spoken SystemSpeechOutput::spokenOf(const QString &path)
{
    // The last backslash parts folder from clip: "<speech:en>\7h.wav" becomes language "en" and
    // clip "7h.wav".
    const qsizetype cut = path.lastIndexOf(u'\\');
    if (cut < 0 || !path.startsWith(SystemSpeechPrefix))
        return {};
    return { systemSpeechLanguage(QStringView(path).left(cut)), path.mid(cut + 1) };
}

QString SystemSpeechOutput::clipInstead(const Spoken &s)
{
    // For example, language "de" and clip "7h.wav" give "German\7h.wav".
    return builtInFolder(s.language) + u'\\' + s.clip;
}

const PhraseTable &SystemSpeechOutput::table(const QString &language)
{
    auto it = m_tables.find(language);
    // A table that was read with errors is kept as well, so it is not read again for each clip.
    if (it == m_tables.end())
        it = m_tables.insert(language, readPhraseTable(language));
    return it.value();
}

bool SystemSpeechOutput::speechAnswers()
{
    const bool answers = m_speech.answers();
    // Reports only a change of state, so an outage is told once rather than for each clip checked.
    if (answers != m_answered && m_report) {
        m_report(answers ? u"Speech Dispatcher answers again: the System speech voice speaks "
                           "through it"_s
                         : u"Speech Dispatcher does not answer: the System speech voice speaks "
                           "with the clips of the built-in voice of its language instead"_s);
    }
    m_answered = answers;
    return answers;
}

bool SystemSpeechOutput::check(const QString &path, QString *why)
{
    const Spoken s = spokenOf(path);
    if (s.language.isEmpty())
        return m_clips.check(path, why);
    const PhraseTable &words = table(s.language);
    // Comes before the server is asked: a clip without words fails even when the built-in voice
    // could play it.
    if (!words.errors.isEmpty() || !words.find(s.clip)) {
        if (why)
            *why = words.errors.isEmpty()
                ? u"the phrase table of %1 has no words for it"_s.arg(s.language)
                : u"no phrase table for %1"_s.arg(s.language);
        return false;
    }
    // This also refreshes m_answered, which prepare(), announcing() and play() go by without
    // asking the server again.
    if (speechAnswers())
        return true;
    return m_clips.check(clipInstead(s), why);
}

void SystemSpeechOutput::prepare(const QStringList &clips)
{
    QStringList played;
    for (const QString &path : clips) {
        const Spoken s = spokenOf(path);
        if (s.language.isEmpty())
            played.append(path);
        else if (!m_answered)
            played.append(clipInstead(s));
    }
    m_clips.prepare(played);
}

void SystemSpeechOutput::announcing(const QStringList &clips)
{
    // m_said holds paths, so a clip that recurs in the next announcement would stay silent if the
    // set were not emptied here.
    m_sentence.clear();
    m_said.clear();
    QStringList played;
    for (const QString &path : clips) {
        const Spoken s = spokenOf(path);
        if (s.language.isEmpty())
            played.append(path);
        else if (!m_answered)
            played.append(clipInstead(s));
        else
            m_sentence.append(path);
    }
    m_clips.announcing(played);
}

void SystemSpeechOutput::play(const QString &path)
{
    const Spoken s = spokenOf(path);
    if (s.language.isEmpty()) {
        m_clips.play(path);
        return;
    }
    if (!m_answered) {
        m_clips.play(clipInstead(s));
        return;
    }
    if (m_said.contains(path))
        return; // said with the clips before it
    // The rest of the announcement's words as one sentence; a clip played on its own (a replay)
    // is said alone.
    const qsizetype from = m_sentence.indexOf(path);
    // With A, B and C announced, play(A) says all three in one sentence and marks them, so play(B)
    // and play(C) return at once. The first clip's language serves for the whole sentence.
    const QStringList paths = from < 0 ? QStringList{ path } : m_sentence.mid(from);
    QStringList names;
    for (const QString &p : paths) {
        m_said.insert(p);
        names.append(spokenOf(p).clip);
    }
    // Blocks until the sentence is said or cut, while events are still handled, so cut() can
    // arrive meanwhile. A cut counts as success and does not lead to asking the server again.
    if (!m_speech.say(sentenceFor(table(s.language), names), s.language))
        speechAnswers(); // told, and the next announcement plays the clips
}

void SystemSpeechOutput::setVolume(double level)
{
    // The announcement and alarm volumes, and an alarm's rising one, hold for the speech too.
    m_speech.setVolume(level);
    // Set on both, since either may play the next clip.
    m_clips.setVolume(level);
}

void SystemSpeechOutput::cut()
{
    // Both are cut because an announcement can mix spoken clips with played ones.
    m_speech.cut();
    m_clips.cut();
}

} // namespace speech
