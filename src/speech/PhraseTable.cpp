// The phrase table of a built-in voice: for each clip name, the words it says.
#include "speech/PhraseTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <QSet>

using namespace Qt::StringLiterals;

namespace speech {

// Turns tab-separated text into clip names with their words, and clip names back into a sentence.
// readPhraseTable() finds the file through phraseTableFolder() and hands its text to
// parsePhraseTable(), which collects errors instead of stopping at the first. sentenceFor() then
// looks clips up here by a linear, case-sensitive search; the pointer returned goes stale when
// phrases changes.
const Phrase *PhraseTable::find(const QString &clip) const
{
    for (const Phrase &p : phrases) {
        if (p.clip == clip)
            return &p;
    }
    return nullptr;
}

PhraseTable parsePhraseTable(const QString &content)
{
    PhraseTable table;
    QSet<QString> seen;
    const QStringList lines = content.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // With CRLF line ends, split() leaves the CR on the line.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QString where = u"line %1: "_s.arg(i + 1);
        const QStringList fields = line.split(u'\t');
        const QString clip = fields[0].trimmed();
        const QString text = fields.size() > 1 ? fields[1].trimmed() : QString();
        // The size check refuses a bare ".wav", which has exactly 4 characters.
        if (!clip.endsWith(u".wav") || clip.size() <= 4 || clip.contains(u'/')
            || clip.contains(u'\\')) {
            table.errors.append(where + u"\"%1\" is not a clip name (NAME.wav)"_s.arg(clip));
            continue;
        }
        if (text.isEmpty()) {
            table.errors.append(where + u"%1 has no text (clip name, TAB, text)"_s.arg(clip));
            continue;
        }
        // A TAB after the pronunciation already makes a fourth field, even with nothing behind it.
        if (fields.size() > 3) {
            table.errors.append(where + u"%1 has more than three fields"_s.arg(clip));
            continue;
        }
        if (seen.contains(clip)) {
            table.errors.append(where + u"%1 is named a second time"_s.arg(clip));
            continue;
        }
        // Only accepted lines are remembered, so a refused line does not make a later good one
        // with the same name a duplicate.
        seen.insert(clip);
        table.phrases.append({ clip, text, fields.size() > 2 ? fields[2].trimmed() : QString() });
    }
    return table;
}

QString sentenceFor(const PhraseTable &table, const QStringList &clips)
{
    QStringList words;
    for (const QString &clip : clips) {
        const Phrase *p = table.find(clip);
        // With 07h.wav saying "seven" and x.wav not in the table, the result is "seven <x.wav?>".
        words.append(p ? p->text : u"<%1?>"_s.arg(clip));
    }
    return words.join(u' ');
}

QString phraseTableFolder()
{
    const QDir installed(QCoreApplication::applicationDirPath() + u"/../"_s
        + QStringLiteral(TAVI_VOICES_INSTALL_DIR));
    if (installed.exists())
        return installed.absolutePath();
    return QStringLiteral(TAVI_VOICES_SOURCE_DIR);
}

PhraseTable readPhraseTable(const QString &language)
{
    QFile file(QDir(phraseTableFolder()).filePath(language + u".tsv"_s));
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened gives no phrases and one error, so callers check errors as
        // after parsing.
        PhraseTable none;
        none.errors.append(u"%1: %2"_s.arg(file.fileName(), file.errorString()));
        return none;
    }
    return parsePhraseTable(QString::fromUtf8(file.readAll()));
}

} // namespace speech
