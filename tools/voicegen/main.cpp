// tavi-voicegen: writes a voice folder for a grammar from a phrase table with the speech
// synthesizer, or checks that a folder holds every clip its grammar plays.
#include "Chime.h"
#include "ClipAudio.h"
#include "PhraseTable.h"
#include "Synthesizer.h"
#include "VoiceCheck.h"
#include "speech/ClipPath.h"
#include "speech/grammars/Grammar.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Exit statuses: 0 done (or the voice is complete), 1 the work failed (or the voice is
// incomplete), 2 the command line asks for something that does not exist.
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The stream is built on first use and shared by all callers. Messages end in Qt::endl, which
// flushes, so they appear at once.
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

// Hands the status back so that a caller can report and leave in one statement, as in "return
// fail(...)", and the value travels up to main as the exit status.
int fail(int status, const QString &message)
{
    err() << "tavi-voicegen: " << message << Qt::endl;
    return status;
}

// Installed: <prefix>/bin/tavi-voicegen beside <prefix>/share/tavi/voices; in the build
// tree the source tree's tables are used.
QString phraseDir()
{
    // Found relative to the executable, so an installed tree can be moved as a whole.
    // applicationDirPath() needs the QCoreApplication that main creates first.
    const QDir installed(QCoreApplication::applicationDirPath() + u"/../"_s
        + QStringLiteral(TAVI_VOICES_INSTALL_DIR));
    if (installed.exists())
        return installed.absolutePath();
    return QStringLiteral(TAVI_VOICES_SOURCE_DIR);
}

// Resolves the folder, lets checkVoice sort the clips, then prints one line per faulty clip and a
// summary. The findings go to stdout as the result of the check; only a folder that cannot be
// found is reported on stderr.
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
    // The size of the whole set, which is also present, missing and unplayable added up: with 30
    // needed, 2 missing and 1 unplayable, 27 play whole.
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
    if (target.exists()) {
        // Only a regular file counts as a chime to keep; a folder of that name is an error, not a
        // success.
        if (!target.isFile())
            return fail(ExitFailed, u"%1 exists and is no file"_s.arg(path));
        out() << path << ": kept" << Qt::endl;
        return 0;
    }
    const QString problem = voicegen::writeWav(path, voicegen::makeChime());
    if (!problem.isEmpty())
        return fail(ExitFailed, u"cannot write %1: %2"_s.arg(path, problem));
    out() << path << ": chime written" << Qt::endl;
    return 0;
}

// Everything that can be refused beforehand (synthesizer, language, table, missing phrases, a
// target that is no folder) is tested before mkpath, so those failures leave the disk untouched.
// An unknown language returns ExitUsage, as it comes from the command line; the other failures
// return ExitFailed.
int generate(
    const QString &language, const QString &typeCode, QString tablePath, const QString &folder)
{
    voicegen::Synthesizer synth;
    if (!synth.isReady())
        return fail(ExitFailed, synth.error());
    if (!synth.selectLanguage(language))
        return fail(ExitUsage,
            u"unknown language \"%1\": the speech synthesizer has no voice for it"_s.arg(language));

    // Without --phrases the table is named after the language: "ja" reads ja.tsv in phraseDir().
    if (tablePath.isEmpty())
        tablePath = QDir(phraseDir()).filePath(language + u".tsv"_s);
    QFile tableFile(tablePath);
    if (!tableFile.open(QIODevice::ReadOnly))
        return fail(ExitFailed,
            u"no phrase table for language \"%1\": %2: %3"_s.arg(
                language, tablePath, tableFile.errorString()));
    const voicegen::PhraseTable table
        = voicegen::parsePhraseTable(QString::fromUtf8(tableFile.readAll()));
    // Every error in the table is printed before giving up, so that they can all be corrected in
    // one go.
    for (const QString &e : table.errors)
        err() << "tavi-voicegen: " << tablePath << ": " << e << Qt::endl;
    if (!table.errors.isEmpty())
        return ExitFailed;

    const QStringList clips = speech::ClipSet(typeCode);
    // The table must cover the whole clip set, even clips the folder already holds. The names are
    // collected first so that one message lists them all, and the writing loop below relies on
    // this test when it looks up phrases.
    QStringList lacking;
    for (const QString &clip : clips) {
        if (!table.find(clip))
            lacking.append(clip);
    }
    if (!lacking.isEmpty())
        return fail(ExitFailed,
            u"%1 lacks %2 of the clips the %3 grammar plays: %4"_s.arg(
                tablePath, QString::number(lacking.size()), typeCode, lacking.join(u", "_s)));
    // Surplus phrases only draw a warning: the writing loop walks the clip set, not the table, so
    // they are never spoken.
    for (const voicegen::Phrase &p : table.phrases) {
        if (!clips.contains(p.clip))
            err() << "tavi-voicegen: " << tablePath << ": " << p.clip << " is not played by the "
                  << typeCode << " grammar; skipped" << Qt::endl;
    }

    const QFileInfo target(folder);
    if (target.exists() && !target.isDir())
        return fail(ExitFailed, u"%1 exists and is not a folder"_s.arg(folder));
    // mkpath also creates missing parent folders and succeeds when the folder is already there, so
    // filling in an existing voice takes the same path.
    if (!QDir().mkpath(folder))
        return fail(ExitFailed, u"cannot create the folder %1"_s.arg(folder));

    // Clips already there are kept as they are: the folder is filled in, never emptied.
    int written = 0;
    int kept = 0;
    for (const QString &clip : clips) {
        const QString path = QDir(folder).filePath(clip);
        // Existence alone decides: a clip already there is not decoded here, so "kept" does not
        // say that it plays. That is what --check finds out.
        if (QFileInfo::exists(path)) {
            ++kept;
            continue;
        }
        // Cannot be null: the clips the table lacks have already ended the run, and the table is
        // not changed since.
        const voicegen::Phrase *phrase = table.find(clip);
        const voicegen::Speech shaped = voicegen::shapeClip(synth.speak(phrase->spoken()));
        // Stops at the first clip without sound instead of writing an empty file. Clips written
        // before it stay, so if the fifth of 20 fails, the next run keeps the first four and
        // carries on from there.
        if (shaped.samples.empty())
            return fail(ExitFailed,
                u"the speech synthesizer gave no sound for %1 (\"%2\")"_s.arg(
                    clip, phrase->spoken()));
        const QString problem = voicegen::writeWav(path, shaped);
        if (!problem.isEmpty())
            return fail(ExitFailed, u"cannot write %1: %2"_s.arg(path, problem));
        ++written;
    }
    out() << folder << ": " << written << " clips written, " << kept << " kept (" << language
          << ", type " << typeCode << ")" << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the parsing and phraseDir(), which ask the application object for the
    // arguments and its own folder.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tavi-voicegen"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVI_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Writes the clips of a voice folder with the speech synthesizer:\n"
        "  tavi-voicegen --lang LANGUAGE --type CODE [--phrases FILE] FOLDER\n"
        "Checks that a voice folder holds every clip its grammar plays:\n"
        "  tavi-voicegen --check FOLDER --type CODE\n"
        "Writes the built-in chime played before interval announcements:\n"
        "  tavi-voicegen --chime FILE\n"
        "Exit status: 0 done or complete, 1 failed or incomplete, 2 bad arguments."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption langOption(u"lang"_s,
        u"Language of the synthesizer's voice (en, ja, cmn ...); the phrase table is "
        "LANGUAGE.tsv."_s,
        u"LANGUAGE"_s);
    // The codes in the help text come from the same list that checks the option below, so the two
    // cannot drift apart.
    const QCommandLineOption typeOption(u"type"_s,
        u"Grammar type code: %1."_s.arg(speech::GrammarCodes().join(u", "_s)), u"CODE"_s);
    const QCommandLineOption phrasesOption(
        u"phrases"_s, u"Phrase table to use instead."_s, u"FILE"_s);
    const QCommandLineOption checkOption(
        u"check"_s, u"Check the voice folder FOLDER."_s, u"FOLDER"_s);
    const QCommandLineOption chimeOption(
        u"chime"_s, u"Write the built-in chime to FILE (kept when it is there)."_s, u"FILE"_s);
    parser.addOptions({ langOption, typeOption, phrasesOption, checkOption, chimeOption });
    parser.addPositionalArgument(u"FOLDER"_s, u"The voice folder to write or fill in."_s);
    // parse() is used instead of process(), which would end the program itself with status 1 on a
    // bad option. This way the error returns ExitUsage, but --help and --version have to be
    // handled by hand below.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(ExitUsage, parser.errorText());
    // Comes before the tests for needed options, so that --help works on its own.
    if (parser.isSet(u"help"_s)) {
        out() << parser.helpText();
        return 0;
    }
    if (parser.isSet(u"version"_s)) {
        out() << "tavi-voicegen " << TAVI_VERSION << Qt::endl;
        return 0;
    }

    // Handled before --type is demanded, since the chime belongs to no grammar.
    if (parser.isSet(chimeOption)) {
        if (parser.isSet(typeOption) || parser.isSet(langOption) || parser.isSet(checkOption)
            || !parser.positionalArguments().isEmpty())
            return fail(ExitUsage, u"--chime takes only the file"_s);
        return writeChime(parser.value(chimeOption));
    }

    const QString typeCode = parser.value(typeOption);
    // isSet tells a left-out option from an empty one: without --type the message asks for it,
    // while an empty value goes on to the test of known codes.
    if (!parser.isSet(typeOption))
        return fail(ExitUsage, u"--type CODE is needed"_s);
    // Tested once here for both modes; checkFolder and generate pass the code on to ClipSet
    // without testing it again.
    if (!speech::GrammarCodes().contains(typeCode))
        return fail(ExitUsage,
            u"unknown type code \"%1\"; the codes are %2"_s.arg(
                typeCode, speech::GrammarCodes().join(u", "_s)));

    const QStringList folders = parser.positionalArguments();
    if (parser.isSet(checkOption)) {
        // The folder is the value of --check itself, so any positional argument is one too many:
        // "--check a b" is refused because of b.
        if (!folders.isEmpty() || parser.isSet(langOption))
            return fail(ExitUsage, u"--check takes only the folder and --type"_s);
        return checkFolder(parser.value(checkOption), typeCode);
    }
    if (!parser.isSet(langOption))
        return fail(ExitUsage, u"--lang LANGUAGE is needed"_s);
    // Exactly one name keeps folders[0] in range. It also catches an unquoted path with a space,
    // which arrives as two arguments.
    if (folders.size() != 1)
        return fail(ExitUsage, u"name one voice folder to write"_s);
    // When --phrases is not given its value is empty, which generate takes as the request for the
    // language's own table.
    return generate(parser.value(langOption), typeCode, parser.value(phrasesOption), folders[0]);
}
