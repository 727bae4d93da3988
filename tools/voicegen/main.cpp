// tavi-voicegen: writes a voice folder for a grammar from a phrase table with the best speech
// engine installed for its language, checks that a folder holds every clip its grammar plays, or
// lists the engines found.
#include "Chime.h"
#include "ClipAudio.h"
#include "Synthesizer.h"
#include "VoiceCheck.h"
#include "VoiceMaker.h"
#include "speech/ClipPath.h"
#include "speech/PhraseTable.h"
#include "speech/SystemSpeech.h"
#include "speech/grammars/Grammar.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Exit statuses: 0 done (or the voice is complete), 1 the work failed (or the voice is
// incomplete), 2 the command line asks for something that does not exist.
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Built at first use and shared by the functions here, so that messages go through one buffer in
// the order they were written. The stream holds text back until it is flushed, which Qt::endl
// does.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Gives back the status it was handed, so that a caller can report and leave in one return
// statement.
int fail(int status, const QString &message)
{
    err() << "tavi-voicegen: " << message << Qt::endl;
    return status;
}

// Installed: <prefix>/bin/tavi-voicegen beside <prefix>/share/tavi/voices; in the build
// tree the source tree's tables are used.

int checkFolder(const QString &folder, const QString &typeCode)
{
    // The folder as tavi01.ini holds it, found as the clock finds it.
    if (!QFileInfo(speech::resolveClipPath(folder)).isDir())
        return fail(ExitFailed, u"%1 is not a folder"_s.arg(folder));
    const voicegen::CheckReport report = voicegen::checkVoice(folder, typeCode);
    for (const QString &m : report.missing)
        out() << "missing: " << m << Qt::endl;
    for (const QString &u : report.unplayable)
        out() << "unplayable: " << u << Qt::endl;
    // The size of the whole clip set, which the report does not carry: it only counts what is
    // present and lists what is not.
    const qsizetype needed = speech::ClipSet(typeCode).size();
    if (report.complete()) {
        out() << folder << ": complete, " << needed << " clips for type " << typeCode << Qt::endl;
        return 0;
    }
    out() << folder << ": incomplete, " << report.missing.size() << " missing and "
          << report.unplayable.size() << " unplayable of " << needed << " clips for type "
          << typeCode << Qt::endl;
    return ExitFailed;
}

// A chime already there is kept: the user may have put one of their own in its place.
int writeChime(const QString &path)
{
    const QFileInfo target(path);
    // Only a regular file counts as a chime to keep. A folder at that path is an error, since
    // reporting it as kept would hide that there is no chime.
    if (target.exists()) {
        if (!target.isFile())
            return fail(ExitFailed, u"%1 exists and is no file"_s.arg(path));
        out() << path << ": kept" << Qt::endl;
        return 0;
    }
    // No engine record is passed, unlike for the clips in generate(): no speech engine made this
    // sound.
    const QString problem = voicegen::writeWav(path, voicegen::makeChime());
    if (!problem.isEmpty())
        return fail(ExitFailed, u"cannot write %1: %2"_s.arg(path, problem));
    out() << path << ": chime written" << Qt::endl;
    return 0;
}

// The built-in phrase tables' languages, by name.
QStringList tableLanguages()
{
    QStringList languages;
    // The language is the file name without its last four characters, ".tsv": "en.tsv" gives "en".
    // QDir sorts by name, so the listing has a steady order.
    for (const QString &file :
        QDir(speech::phraseTableFolder()).entryList({ u"*.tsv"_s }, QDir::Files))
        languages.append(file.chopped(4));
    return languages;
}

// Only a warning: the run goes on and the unknown name has no effect. With "flite,foo" in the
// variable, flite is ignored and "foo" is reported here.
void warnUnknownIgnored(const voicegen::Engines &engines)
{
    for (const QString &name : engines.unknownIgnored())
        err() << "tavi-voicegen: TAVI_VOICEGEN_IGNORE names \"" << name
              << "\", which is no engine; the engines are " << engines.names().join(u", "_s)
              << Qt::endl;
}

// One line a language: the engines found, the one a voice is made with first, then those not
// found and why.
int listEngines(const QString &language)
{
    voicegen::Engines engines;
    warnUnknownIgnored(engines);
    const QStringList languages = language.isEmpty() ? tableLanguages() : QStringList{ language };
    for (const QString &lang : languages) {
        const QList<voicegen::Candidate> candidates = engines.candidates(lang);
        // Fatal only for a language asked for by name. While going through the tables, one that no
        // engine serves gets a line with "none" and the listing continues.
        if (candidates.isEmpty() && !language.isEmpty())
            return fail(ExitUsage,
                u"unknown language \"%1\": no speech engine has a voice for it"_s.arg(lang));
        QStringList found;
        QStringList missing;
        // Candidates come best first and both lists keep that order, so the first one found is the
        // engine generate() tries first for an empty folder.
        for (const voicegen::Candidate &c : candidates) {
            if (c.voice.found())
                found.append(c.engine->name() + u'/' + c.voice.voice);
            else
                missing.append(c.engine->name() + u": "_s + c.voice.missing);
        }
        // For example "en: flite/cmu_us_slt, espeak-ng/en; not found: mbrola: ..." when only the
        // mbrola program is absent.
        out() << lang << ": " << (found.isEmpty() ? u"none"_s : found.join(u", "_s));
        if (!missing.isEmpty())
            out() << "; not found: " << missing.join(u"; "_s);
        out() << Qt::endl;
    }
    return 0;
}

// The engine named most often by the clips already in the folder: the one its clips were
// made with. Empty when none names one (clips of one's own, or of a generator before engines).
QString recordedEngine(const QList<voicegen::ClipFile> &present)
{
    QMap<QString, int> count;
    for (const voicegen::ClipFile &c : present) {
        // A record starting "tavi-voicegen flite/cmu_us_slt" counts for "flite". A clip with any
        // other record has no vote.
        const QString engine = voicegen::engineOfRecord(c.record);
        if (!engine.isEmpty())
            ++count[engine];
    }
    QString best;
    // The map is walked in the order of the names and only a higher count replaces the best, so a
    // tie goes to the name that sorts first: three clips each of flite and espeak-ng give
    // espeak-ng.
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        if (best.isEmpty() || it.value() > count.value(best))
            best = it.key();
    }
    return best;
}

// The middle loudness of the clips already in the folder, which the new ones are brought to;
// none when no clip there has sound.
std::optional<double> loudnessOf(const QList<voicegen::ClipFile> &present)
{
    std::vector<double> levels;
    for (const voicegen::ClipFile &c : present) {
        const double level = voicegen::loudness(c.speech);
        // Levels that are not finite stay out: minus infinity would pull the middle down, and a
        // NaN would break the ordering std::sort relies on.
        if (std::isfinite(level))
            levels.push_back(level);
    }
    if (levels.empty())
        return std::nullopt;
    std::sort(levels.begin(), levels.end());
    // The middle one rather than the mean, so that a single very loud or soft clip does not shift
    // the target. For an even number it is the upper of the two: of -24, -22, -20 and -18 it takes
    // index 2, -20.
    return levels[levels.size() / 2];
}

// Works in stages: choose the engines, read the table and hold it against the grammar, prepare the
// folder, synthesize, write. Engine, table and grammar are checked before the folder is created,
// so a bad argument or table leaves nothing behind. All missing clips are made in memory before
// the first is written, so a failing engine adds no clips. tablePath is taken by value because an
// empty one is filled in below.
int generate(const QString &language, const QString &typeCode, QString tablePath,
    const QString &folder, const QString &forced)
{
    // Owns the engines. The candidates hold plain pointers into it, so it must outlive candidates
    // and order.
    voicegen::Engines engines;
    warnUnknownIgnored(engines);
    const QList<voicegen::Candidate> candidates = engines.candidates(language);
    if (candidates.isEmpty())
        return fail(ExitUsage,
            u"unknown language \"%1\": no speech engine has a voice for it"_s.arg(language));
    QList<voicegen::Candidate> order;
    // The checks go from the general to the particular, so that the message fits: a name no engine
    // has, an engine that is not meant for the language (pico for "en"), and one that is meant for
    // it but lacks something on this machine.
    if (!forced.isEmpty()) {
        if (!engines.byName(forced))
            return fail(ExitUsage,
                u"unknown engine \"%1\"; the engines are %2"_s.arg(
                    forced, engines.names().join(u", "_s)));
        const auto chosen = std::find_if(candidates.begin(), candidates.end(),
            [&](const voicegen::Candidate &c) { return c.engine->name() == forced; });
        if (chosen == candidates.end())
            return fail(ExitUsage, u"the engine %1 does not speak \"%2\""_s.arg(forced, language));
        if (!chosen->voice.found())
            return fail(ExitUsage,
                u"the engine %1 is not installed for \"%2\": %3"_s.arg(
                    forced, language, chosen->voice.missing));
        // The only entry, so makeClips() has nothing to fall back on: one phrase this engine
        // cannot say fails the run.
        order.append(*chosen);
    } else {
        // This may leave order empty. makeClips() then reports the failure, but a folder that
        // needs no clips still succeeds.
        for (const voicegen::Candidate &c : candidates) {
            if (c.voice.found())
                order.append(c);
        }
    }

    if (tablePath.isEmpty())
        tablePath = QDir(speech::phraseTableFolder()).filePath(language + u".tsv"_s);
    QFile tableFile(tablePath);
    if (!tableFile.open(QIODevice::ReadOnly))
        return fail(ExitFailed,
            u"no phrase table for language \"%1\": %2: %3"_s.arg(
                language, tablePath, tableFile.errorString()));
    const voicegen::PhraseTable table
        = speech::parsePhraseTable(QString::fromUtf8(tableFile.readAll()));
    // All errors are printed before the return below, so that one run shows everything to mend in
    // the table.
    for (const QString &e : table.errors)
        err() << "tavi-voicegen: " << tablePath << ": " << e << Qt::endl;
    if (!table.errors.isEmpty())
        return ExitFailed;

    const QStringList clips = speech::ClipSet(typeCode);
    QStringList lacking;
    // The whole clip set is looked up, even clips the folder already holds. The lookup further
    // down relies on this: it dereferences table.find(clip) without a test.
    for (const QString &clip : clips) {
        if (!table.find(clip))
            lacking.append(clip);
    }
    if (!lacking.isEmpty())
        return fail(ExitFailed,
            u"%1 lacks %2 of the clips the %3 grammar plays: %4"_s.arg(
                tablePath, QString::number(lacking.size()), typeCode, lacking.join(u", "_s)));
    // Extra phrases are only reported. What is spoken is gathered from the grammar's clips, not
    // from the table, so these never reach an engine.
    for (const voicegen::Phrase &p : table.phrases) {
        if (!clips.contains(p.clip))
            err() << "tavi-voicegen: " << tablePath << ": " << p.clip << " is not played by the "
                  << typeCode << " grammar; skipped" << Qt::endl;
    }

    // The folder is used as given, without the clock's path rules that checkFolder() applies: it
    // may have yet to be created.
    const QFileInfo target(folder);
    if (target.exists() && !target.isDir())
        return fail(ExitFailed, u"%1 exists and is not a folder"_s.arg(folder));
    // Creates missing parents too, and succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        return fail(ExitFailed, u"cannot create the folder %1"_s.arg(folder));

    // Clips already there are kept as they are: the folder is filled in, never emptied.
    QList<voicegen::Phrase> needed;
    // Read in full, not just counted: their records tell which engine made the voice and their
    // sound tells how loud it is.
    QList<voicegen::ClipFile> present;
    for (const QString &clip : clips) {
        const QString path = QDir(folder).filePath(clip);
        // Existence alone decides what is kept. Whether a clip plays is what --check tells.
        if (QFileInfo::exists(path))
            present.append(voicegen::readClip(path));
        else
            needed.append(*table.find(clip));
    }
    // Taken from the folder as it was found, before new clips are written.
    const qsizetype kept = present.size();

    QString madeWith = u"nothing"_s;
    if (!needed.isEmpty()) {
        // The clips that are there keep the voice's speaker: its engine goes first.
        const QString recorded = recordedEngine(present);
        // With no recorded engine the name is empty and matches none, so the order stays as it is.
        const auto same = std::find_if(order.begin(), order.end(),
            [&](const voicegen::Candidate &c) { return c.engine->name() == recorded; });
        // Moves that one engine to the front and keeps the rest in order: flite, mbrola, espeak-ng
        // with mbrola recorded becomes mbrola, flite, espeak-ng. Swapping the ends instead could
        // put a lesser engine ahead of a better one.
        if (same != order.end() && forced.isEmpty())
            std::rotate(order.begin(), same, same + 1);
        // Only the missing phrases are spoken. Without a measurable clip in the folder there is no
        // target, and makeClips() finds a loudness the new clips share.
        const voicegen::MadeClips made
            = voicegen::makeClips(order, language, needed, loudnessOf(present));
        // Printed before the failure is looked at, so that engines passed over are told even when
        // none succeeded.
        for (const QString &note : made.notes)
            err() << "tavi-voicegen: " << note << Qt::endl;
        if (!made.failure.isEmpty())
            return fail(ExitFailed, made.failure);
        // Happens when --engine names another engine, or when the recorded one is not installed or
        // could not say a phrase. The clips are still written; the user is only told that the
        // voice is mixed.
        if (!recorded.isEmpty() && recorded != made.engine)
            err() << "tavi-voicegen: " << folder << " was made with " << recorded << "; its "
                  << needed.size() << " missing clips are made with " << made.engine
                  << ", which sounds different" << Qt::endl;
        madeWith = made.engine + u'/' + made.voice;
        // Qualified because the local string has the same name as the function. The record goes
        // into each new clip, where recordedEngine() finds it on the next run.
        const QString record = voicegen::madeWith(made.engine, made.voice);
        // made.clips runs parallel to needed, so index i is the same phrase in both. If a write
        // fails, the clips written before it stay, and a later run keeps them and makes the rest.
        for (qsizetype i = 0; i < needed.size(); ++i) {
            const QString path = QDir(folder).filePath(needed[i].clip);
            const QString problem = voicegen::writeWav(path, made.clips[size_t(i)], record);
            if (!problem.isEmpty())
                return fail(ExitFailed, u"cannot write %1: %2"_s.arg(path, problem));
        }
    }
    // A folder that was already full reports 0 written and "nothing" as the engine.
    out() << folder << ": " << needed.size() << " clips written, " << kept << " kept (" << language
          << ", type " << typeCode << ", " << madeWith << ")" << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the parser, which gets its arguments from the application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tavi-voicegen"_s);
    // TAVI_VERSION has to be a string literal, since QStringLiteral builds its data at compile
    // time.
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVI_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Writes the clips of a voice folder with the best speech engine for the language:\n"
        "  tavi-voicegen [--engine NAME] --lang LANGUAGE --type CODE [--phrases FILE] FOLDER\n"
        "Checks that a voice folder holds every clip its grammar plays:\n"
        "  tavi-voicegen --check FOLDER --type CODE\n"
        "Writes the built-in chime played before interval announcements:\n"
        "  tavi-voicegen --chime FILE\n"
        "Lists the speech engines found for each language, the one a voice is made with first:\n"
        "  tavi-voicegen --engines [--lang LANGUAGE]\n"
        "Tells whether the desktop's speech (Speech Dispatcher) runs and answers:\n"
        "  tavi-voicegen --system-speech\n"
        "Exit status: 0 done or complete, 1 failed or incomplete, 2 bad arguments."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption langOption(u"lang"_s,
        u"Language of the voice (en, ja, cmn ...); the phrase table is LANGUAGE.tsv."_s,
        u"LANGUAGE"_s);
    const QCommandLineOption typeOption(u"type"_s,
        u"Grammar type code: %1."_s.arg(speech::GrammarCodes().join(u", "_s)), u"CODE"_s);
    const QCommandLineOption phrasesOption(
        u"phrases"_s, u"Phrase table to use instead."_s, u"FILE"_s);
    const QCommandLineOption checkOption(
        u"check"_s, u"Check the voice folder FOLDER."_s, u"FOLDER"_s);
    const QCommandLineOption chimeOption(
        u"chime"_s, u"Write the built-in chime to FILE (kept when it is there)."_s, u"FILE"_s);
    const QCommandLineOption enginesOption(u"engines"_s,
        u"List the speech engines found for each language of a phrase table, or for LANGUAGE."_s);
    const QCommandLineOption engineOption(u"engine"_s,
        u"Make the voice with this engine alone: flite, open-jtalk, pico, mbrola or "
        "espeak-ng."_s,
        u"NAME"_s);
    const QCommandLineOption systemSpeechOption(u"system-speech"_s,
        u"Exit 0 when Speech Dispatcher runs for this user and answers (none is started)."_s);
    parser.addOptions({ langOption, typeOption, phrasesOption, checkOption, chimeOption,
        enginesOption, engineOption, systemSpeechOption });
    parser.addPositionalArgument(u"FOLDER"_s, u"The voice folder to write or fill in."_s);
    // parse() and not process(), which would itself end the program with status 1 on a bad option,
    // where 2 is promised. The price is that help and version are handled by hand below.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(ExitUsage, parser.errorText());
    if (parser.isSet(u"help"_s)) {
        out() << parser.helpText();
        return 0;
    }
    if (parser.isSet(u"version"_s)) {
        out() << "tavi-voicegen " << TAVI_VERSION << Qt::endl;
        return 0;
    }

    // The modes that need no grammar come first, ahead of the demand for --type.
    if (parser.isSet(chimeOption)) {
        if (parser.isSet(typeOption) || parser.isSet(langOption) || parser.isSet(checkOption)
            || parser.isSet(enginesOption) || parser.isSet(engineOption)
            || !parser.positionalArguments().isEmpty())
            return fail(ExitUsage, u"--chime takes only the file"_s);
        return writeChime(parser.value(chimeOption));
    }
    if (parser.isSet(systemSpeechOption)) {
        // optionNames() has an entry for each option given, so a size of 1 means that
        // --system-speech stands alone.
        if (parser.optionNames().size() != 1 || !parser.positionalArguments().isEmpty())
            return fail(ExitUsage, u"--system-speech takes nothing else"_s);
        const bool answers = speech::SystemSpeech::running();
        out() << (answers ? "Speech Dispatcher answers" : "Speech Dispatcher does not answer")
              << Qt::endl;
        return answers ? 0 : ExitFailed;
    }
    if (parser.isSet(enginesOption)) {
        if (parser.isSet(typeOption) || parser.isSet(checkOption) || parser.isSet(phrasesOption)
            || parser.isSet(engineOption) || !parser.positionalArguments().isEmpty())
            return fail(ExitUsage, u"--engines takes only --lang"_s);
        // Without --lang the value is empty, which listEngines() takes as every language with a
        // table.
        return listEngines(parser.value(langOption));
    }

    const QString typeCode = parser.value(typeOption);
    // Asked for here because both remaining modes, checking and generating, need a grammar.
    if (!parser.isSet(typeOption))
        return fail(ExitUsage, u"--type CODE is needed"_s);
    if (!speech::GrammarCodes().contains(typeCode))
        return fail(ExitUsage,
            u"unknown type code \"%1\"; the codes are %2"_s.arg(
                typeCode, speech::GrammarCodes().join(u", "_s)));

    const QStringList folders = parser.positionalArguments();
    if (parser.isSet(checkOption)) {
        // The folder to check is the option's own value, so a positional one would be a second
        // folder.
        if (!folders.isEmpty() || parser.isSet(langOption) || parser.isSet(engineOption))
            return fail(ExitUsage, u"--check takes only the folder and --type"_s);
        return checkFolder(parser.value(checkOption), typeCode);
    }
    if (!parser.isSet(langOption))
        return fail(ExitUsage, u"--lang LANGUAGE is needed"_s);
    // generate() reads an empty name as no engine chosen, so "--engine ''" would otherwise quietly
    // pick one by itself.
    if (parser.isSet(engineOption) && parser.value(engineOption).isEmpty())
        return fail(ExitUsage, u"--engine needs the name of an engine"_s);
    if (folders.size() != 1)
        return fail(ExitUsage, u"name one voice folder to write"_s);
    // Options not given arrive as empty strings: generate() then uses the language's own table and
    // any engine found.
    return generate(parser.value(langOption), typeCode, parser.value(phrasesOption), folders[0],
        parser.value(engineOption));
}
