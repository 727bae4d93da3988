// The phrase table of a built-in voice: for each clip name, the words it says. The voice
// generator speaks them into clips; the clock's "System speech" voice has the desktop's speech
// say them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace speech {

struct Phrase
{
    QString clip; // "07h.wav"
    QString text; // the words, in the voice's own script
    // What the synthesizer is given instead of the text, for languages whose script it reads
    // wrongly (phonemes between [[ and ]]); empty: the text itself.
    QString pronunciation;

    QString spoken() const { return pronunciation.isEmpty() ? text : pronunciation; }
};

struct PhraseTable
{
    QList<Phrase> phrases; // in file order
    QStringList errors; // "line 4: ..."; a table with errors is not used

    const Phrase *find(const QString &clip) const;
};

// Lines: clip name, TAB, text, and optionally TAB, pronunciation. Blank lines and lines starting
// with "#" are skipped. A line without a text, a clip name that is not a .wav name and a clip
// named twice are errors.
PhraseTable parsePhraseTable(const QString &content);

// The words of a sequence of clips, joined by blanks; a clip the table lacks gives "<name?>".
QString sentenceFor(const PhraseTable &table, const QStringList &clips);

// The folder of the phrase tables (LANGUAGE.tsv): beside the installed program, else the source
// tree's data/voices.
QString phraseTableFolder();
// The table of language ("en"), read from phraseTableFolder(); errors says why when it cannot be
// read or does not parse.
PhraseTable readPhraseTable(const QString &language);

} // namespace speech
