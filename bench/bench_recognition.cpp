// How well a speech recognizer understands the built-in English voice: the voice is written by
// the built tavi-voicegen (once per speech engine it can be told to use), a fixed set of
// announcements is joined from its clips as the clock plays them, and Debian's pocketsphinx
// hears each one, with a grammar of every time the English grammar says and with its general
// language model. Skipped, with a message, where pocketsphinx or its English model is missing.
// Usage: bench_recognition [tavi-voicegen]; the default is the one built beside this program.
// BENCH_KEEP=1 keeps the scratch folder and prints where it is.
#include "clock/ClockTime.h"
#include "speech/ClipDecoder.h"
#include "speech/grammars/Grammar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTime>

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What the recognizer's English model was trained on.
const speech::StreamFormat Heard{ 16000, 1 };
const QString ModelDir = u"/usr/share/pocketsphinx/model/en-us"_s;
const QString Recognizer = u"pocketsphinx_batch"_s;
// The engines tavi-voicegen --engine may name; each the generator cannot use is reported.
const QStringList Engines{ u"espeak-ng"_s, u"flite"_s };

// 24-hour times of day: o'clock (midnight and noon among them), "oh" and a unit, the teens, a
// whole ten ("exactly"), tens and units; every hour from one to twelve, AM and PM.
const QList<QTime> Times{ QTime(0, 0), QTime(1, 5), QTime(2, 15), QTime(3, 10), QTime(4, 50),
    QTime(5, 13), QTime(6, 0), QTime(7, 0), QTime(8, 9), QTime(9, 20), QTime(10, 45), QTime(11, 19),
    QTime(12, 30), QTime(13, 1), QTime(14, 14), QTime(16, 50), QTime(18, 0), QTime(19, 37),
    QTime(21, 11), QTime(22, 58), QTime(23, 42) };

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

struct Run
{
    bool ok = false; // started, ended within the time and with status 0
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForStarted()) {
        r.err = p.errorString();
        return r;
    }
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        r.err = u"no answer within three minutes"_s;
        return r;
    }
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (r.err.isEmpty() && !r.ok)
        r.err = p.exitStatus() == QProcess::NormalExit ? u"exit status %1"_s.arg(p.exitCode())
                                                       : u"crashed"_s;
    return r;
}

// The time fields as the window hands them to the grammar: from the 11-character time string
// "AM 07:05:00" of the tick.
speech::TimeFields fieldsAt(QTime time)
{
    const QString t = app::FormatClockTime(app::TimeOfDayText(time)).text;
    return { t.mid(3, 2), t.mid(6, 1), t.mid(7, 1), t.left(2) };
}

// The clip names in the order they sound. A step without a name plays again the clip its
// variable last held, as the window's WavFile1..WavFile3 do.
QStringList clipsAt(QTime time)
{
    QMap<int, QString> held;
    QStringList clips;
    for (const speech::ClipStep &step : speech::ClipsFor(u"En", fieldsAt(time))) {
        if (!step.name.isEmpty())
            held[step.var] = step.name;
        if (held.contains(step.var))
            clips.append(held[step.var]);
    }
    return clips;
}

// The phrase table: clip name to its words in lower case, as the recognizer's dictionary
// spells them. Comment and blank lines are skipped.
QMap<QString, QString> readPhraseTable(const QString &path)
{
    QMap<QString, QString> words;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return words;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        words.insert(fields.value(0), fields.value(1).simplified().toLower());
    }
    return words;
}

// The words of the clips; empty when the table lacks one of them.
QString sentence(const QMap<QString, QString> &table, const QStringList &clips)
{
    QStringList words;
    for (const QString &clip : clips) {
        if (table.value(clip).isEmpty())
            return {};
        words.append(table.value(clip));
    }
    return words.join(u' ');
}

// Every sentence the English grammar speaks, from each minute of the day; empty when the
// phrase table lacks a clip.
QStringList allSentences(const QMap<QString, QString> &table)
{
    QStringList sentences;
    for (int minute = 0; minute < 24 * 60; ++minute) {
        const QString s = sentence(table, clipsAt(QTime(minute / 60, minute % 60)));
        if (s.isEmpty())
            return {};
        if (!sentences.contains(s))
            sentences.append(s);
    }
    return sentences;
}

bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && f.write(text.toUtf8()) == text.toUtf8().size();
}

// The clips decoded by the clock's own decoder straight into the recognizer's format and
// written end to end, with nothing between them, as one 16-bit WAV of a canonical 44-byte
// header (the recognizer skips exactly that much). Empty when it worked, else what went wrong.
QString joinClips(const QString &folder, const QStringList &clips, const QString &path)
{
    std::vector<float> samples;
    for (const QString &clip : clips) {
        const speech::DecodeResult decoded = speech::decodeClip(folder + u'\\' + clip, Heard);
        if (!decoded.whole())
            return clip + u": "_s + (decoded.ok() ? u"cut off"_s : decoded.problem);
        samples.insert(samples.end(), decoded.clip.samples.begin(), decoded.clip.samples.end());
    }
    SF_INFO info{};
    info.samplerate = Heard.rate;
    info.channels = Heard.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return QString::fromLocal8Bit(sf_strerror(nullptr));
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t written = sf_write_float(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
    if (written != sf_count_t(samples.size()))
        return u"short write"_s;
    if (QFileInfo(path).size() != 44 + qint64(samples.size()) * 2)
        return u"the WAV header is not 44 bytes"_s;
    return {};
}

struct Announcement
{
    QString id; // the file's name without .wav, as the control file lists it
    QString label; // "AM 07:05"
    QString said; // what the phrase table says the clips say
};

// Every announcement decoded in one run of the recognizer: its id to the words heard (an
// utterance it heard nothing in is absent). extra names the grammar or the language model.
bool recognise(const QString &dir, const QList<Announcement> &list, const QStringList &extra,
    QMap<QString, QString> *heard, QString *problem)
{
    QStringList ids;
    for (const Announcement &a : list)
        ids.append(a.id);
    const QString control = dir + u"/control"_s;
    const QString hypotheses = dir + u"/hypotheses"_s;
    QFile::remove(hypotheses);
    if (!writeText(control, ids.join(u'\n') + u'\n')) {
        *problem = u"cannot write "_s + control;
        return false;
    }
    const Run r = run(Recognizer,
        QStringList{ u"-hmm"_s, ModelDir + u"/en-us"_s, u"-dict"_s,
            ModelDir + u"/cmudict-en-us.dict"_s, u"-adcin"_s, u"yes"_s, u"-adchdr"_s, u"44"_s,
            u"-samprate"_s, QString::number(Heard.rate), u"-cepdir"_s, dir, u"-cepext"_s, u".wav"_s,
            u"-ctl"_s, control, u"-hyp"_s, hypotheses, u"-logfn"_s, u"/dev/null"_s }
            + extra);
    QFile f(hypotheses);
    if (!r.ok || !f.open(QIODevice::ReadOnly)) {
        *problem = Recognizer + u" failed: "_s + r.err.right(400);
        return false;
    }
    // One line an utterance: "seven oh five (id -12345)".
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype open = line.lastIndexOf(u'(');
        if (open < 0)
            continue;
        const QString id = line.mid(open + 1).section(u' ', 0, 0);
        heard->insert(id, line.left(open).simplified().toLower());
    }
    return true;
}

// Words to substitute, insert or delete to turn heard into said.
int wordErrors(const QString &said, const QString &heard)
{
    const QStringList a = said.split(u' ', Qt::SkipEmptyParts);
    const QStringList b = heard.split(u' ', Qt::SkipEmptyParts);
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            row[size_t(j)] = std::min(
                { above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row.back();
}

struct Result
{
    QString engine;
    QString problem; // not measured, and why
    int exact = 0; // with the grammar
    int exactLm = 0; // with the language model
    int errors = 0; // words, with the language model
    int words = 0;
    QStringList misheard; // "AM 09:20 "nine twenty exactly": grammar heard "nine twenty""
};

Result measure(const QString &voicegen, const QString &engine, const QString &dir,
    const QString &grammar, const QMap<QString, QString> &table)
{
    Result result{ engine.isEmpty() ? u"default"_s : engine, {}, 0, 0, 0, 0, {} };
    const QString folder = dir + u"/English"_s;
    QStringList args{ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, folder };
    if (!engine.isEmpty())
        args = QStringList{ u"--engine"_s, engine } + args;
    const Run made = run(voicegen, args);
    if (!made.ok) {
        result.problem = u"tavi-voicegen did not write the voice: "_s + made.err;
        return result;
    }

    QList<Announcement> list;
    for (const QTime &time : Times) {
        const QString label = app::FormatClockTime(app::TimeOfDayText(time)).text.left(8);
        const Announcement a{ time.toString(u"HHmm"_s), label, sentence(table, clipsAt(time)) };
        const QString problem = joinClips(folder, clipsAt(time), dir + u'/' + a.id + u".wav"_s);
        if (!problem.isEmpty()) {
            result.problem = label + u": "_s + problem;
            return result;
        }
        list.append(a);
    }

    QMap<QString, QString> byGrammar;
    QMap<QString, QString> byLm;
    if (!recognise(dir, list, { u"-jsgf"_s, grammar }, &byGrammar, &result.problem)
        || !recognise(
            dir, list, { u"-lm"_s, ModelDir + u"/en-us.lm.bin"_s }, &byLm, &result.problem))
        return result;
    for (const Announcement &a : list) {
        const QString heard = byGrammar.value(a.id);
        const QString heardLm = byLm.value(a.id);
        result.exact += heard == a.said;
        result.exactLm += heardLm == a.said;
        result.errors += wordErrors(a.said, heardLm);
        result.words += int(a.said.split(u' ').size());
        if (heard != a.said)
            result.misheard.append(
                u"%1 \"%2\": grammar heard \"%3\""_s.arg(a.label, a.said, heard));
        if (heardLm != a.said)
            result.misheard.append(
                u"%1 \"%2\": language model heard \"%3\""_s.arg(a.label, a.said, heardLm));
    }
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The build tree holds the generator one level above this program.
    const QString voicegen = argc > 1
        ? QString::fromLocal8Bit(argv[1])
        : QCoreApplication::applicationDirPath() + u"/../tavi-voicegen"_s;
    if (QStandardPaths::findExecutable(Recognizer).isEmpty()
        || !QFileInfo::exists(ModelDir + u"/en-us.lm.bin"_s)) {
        out() << "bench_recognition: skipped: " << Recognizer << " or its English model "
              << ModelDir << " is not installed (Debian: pocketsphinx, pocketsphinx-en-us)"
              << Qt::endl;
        return 0;
    }
    // Built only where a speech engine's library is installed.
    if (!QFileInfo(voicegen).isExecutable()) {
        out() << "bench_recognition: skipped: no tavi-voicegen at " << voicegen << Qt::endl;
        return 0;
    }
    const QString tablePath = QStringLiteral(TAVI_VOICES_DIR) + u"/en.tsv"_s;
    const QMap<QString, QString> table = readPhraseTable(tablePath);
    const QStringList sentences = allSentences(table);
    if (sentences.isEmpty()) {
        std::fprintf(
            stderr, "bench_recognition: %s lacks clips of the En grammar\n", qPrintable(tablePath));
        return 1;
    }
    QTemporaryDir scratch;
    // BENCH_KEEP: the voices, announcements and grammar stay, to be listened to and read.
    scratch.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_KEEP"));
    const QString grammar = scratch.filePath(u"clock.gram"_s);
    if (!scratch.isValid()
        || !writeText(grammar,
            u"#JSGF V1.0;\ngrammar clock;\npublic <time> = "_s + sentences.join(u"\n    | "_s)
                + u";\n"_s)) {
        std::fprintf(stderr, "bench_recognition: cannot write the grammar\n");
        return 1;
    }

    // A generator that takes --engine is asked for each engine; an older one makes its own.
    const bool choosesEngine = run(voicegen, { u"--help"_s }).out.contains(u"--engine"_s);
    QList<Result> results;
    for (const QString &engine : choosesEngine ? Engines : QStringList{ QString() }) {
        const QString dir = scratch.filePath(engine.isEmpty() ? u"default"_s : engine);
        QDir().mkpath(dir);
        results.append(measure(voicegen, engine, dir, grammar, table));
    }

    out() << "Speech recognition of the built-in English voice (type En): " << Times.size()
          << " announcements joined from its clips at " << Heard.rate / 1000
          << " kHz mono, heard by " << Recognizer << " with the en-us model" << Qt::endl
          << "  grammar: a JSGF grammar of the " << sentences.size()
          << " sentences the En grammar says; language model (LM): the general en-us one"
          << Qt::endl;
    if (!choosesEngine)
        out() << "  tavi-voicegen takes no --engine: one voice, of the engine it picks" << Qt::endl;
    out() << Qt::endl
          << u"%1  %2  %3  %4"_s.arg(u"engine"_s, -10)
                 .arg(u"grammar exact"_s, -14)
                 .arg(u"LM exact"_s, -9)
                 .arg(u"LM word error rate"_s)
          << Qt::endl;
    for (const Result &r : results) {
        if (!r.problem.isEmpty()) {
            out() << u"%1  not measured: %2"_s.arg(r.engine, -10).arg(r.problem) << Qt::endl;
            continue;
        }
        const int n = int(Times.size());
        out() << u"%1  %2  %3  %4 % (%5 of %6 words)"_s.arg(r.engine, -10)
                     .arg(u"%1/%2"_s.arg(r.exact).arg(n), -14)
                     .arg(u"%1/%2"_s.arg(r.exactLm).arg(n), -9)
                     .arg(100.0 * r.errors / std::max(1, r.words), 0, 'f', 1)
                     .arg(r.errors)
                     .arg(r.words)
              << Qt::endl;
    }
    if (!scratch.autoRemove())
        out() << "  kept in " << scratch.path() << Qt::endl;
    out() << Qt::endl << "summary:";
    QStringList summary;
    for (const Result &r : results)
        summary.append(r.engine + u": "_s
            + (r.problem.isEmpty() ? u"%1/%2"_s.arg(r.exact).arg(Times.size())
                                   : u"not measured"_s));
    out() << ' ' << summary.join(u", "_s) << Qt::endl;
    for (const Result &r : results) {
        if (r.misheard.isEmpty())
            continue;
        out() << Qt::endl << r.engine << ", misheard:" << Qt::endl;
        for (const QString &m : r.misheard)
            out() << "  " << m << Qt::endl;
    }
    return 0;
}
