// Helpers of the voice generator's tests: running the tools, the built-in voices, reading WAVs
// and measuring their loudness.
#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

// Gives the tests a table of expected voices, a way to run a program and collect its result, and
// readers for the files it leaves behind. The helpers report failure through their return values,
// as an unset flag or an empty result, and make no test assertions, so the caller has to check.
// All functions are inline because several test sources may include the header.
struct BuiltInVoice
{
    QString folder;
    QString language;
    QString typeCode;
    QString slotKey; // the settings key line that makes the slot available
};

// The eleven voices the launcher makes, in slot order.
inline const QList<BuiltInVoice> &builtInVoices()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    // Folders are unique but type codes are not: Korean and Chinese both use Ta.
    static const QList<BuiltInVoice> voices{
        { u"Japanese"_s, u"ja"_s, u"Ja"_s, u"*JapaoNJa"_s },
        { u"English"_s, u"en"_s, u"En"_s, u"*EngloNEn"_s },
        { u"German"_s, u"de"_s, u"Ge"_s, u"*GermoNGe"_s },
        { u"Korean"_s, u"ko"_s, u"Ta"_s, u"*KoreoNTa"_s },
        { u"Chinese"_s, u"cmn"_s, u"Ta"_s, u"*ChinoNTa"_s },
        { u"French"_s, u"fr"_s, u"Fr"_s, u"*FrenoNFr"_s },
        { u"Spanish"_s, u"es"_s, u"Sp"_s, u"*SpanoNSp"_s },
        { u"Italian"_s, u"it"_s, u"It"_s, u"*ItaloNIt"_s },
        { u"Danish"_s, u"da"_s, u"Da"_s, u"*Us01oNDa"_s },
        { u"Russian"_s, u"ru"_s, u"Ru"_s, u"*Us02oNRu"_s },
        { u"Thai"_s, u"th"_s, u"Th"_s, u"*Us03oNTh"_s },
    };
    return voices;
}

struct RunResult
{
    int exitCode = -1;
    QString out;
    QString err;
    bool finished = false;
};

inline RunResult run(const QString &program, const QStringList &args,
    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
    const QString &workDir = QString())
{
    QProcess p;
    // The given environment replaces the inherited one entirely; a caller who wants to change one
    // variable starts from systemEnvironment().
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    RunResult r;
    // False after 60 s without an exit, and also when the program could not be started. Check it
    // before exitCode, which has a meaning only for a process that ended.
    r.finished = p.waitForFinished(60000);
    // A crash has no exit code of its own and is reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline RunResult voicegen(const QStringList &args,
    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return run(QStringLiteral(TAVI_VOICEGEN), args, env);
}

// The line of `tavi-voicegen --engines` for a language: "en: flite/cmu_us_slt, espeak-ng/en; ...".
inline QString enginesLine(const QString &listing, const QString &language)
{
    for (const QString &line : listing.split(u'\n')) {
        if (line.startsWith(language + u": "_s))
            return line;
    }
    return {};
}

// The engines a line lists as found, in its order: {"flite", "espeak-ng"}.
inline QStringList foundEngines(const QString &line)
{
    QStringList engines;
    const QString found = line.section(u": "_s, 1).section(u';', 0, 0);
    for (const QString &e : found.split(u", "_s, Qt::SkipEmptyParts)) {
        if (e != u"none")
            engines.append(e.section(u'/', 0, 0));
    }
    return engines;
}

// The engine a clip's software tag records ("tavi-voicegen flite/cmu_us_slt"); empty for none.
inline QString recordedEngine(const QString &record)
{
    const QString prefix = u"tavi-voicegen "_s;
    return record.startsWith(prefix) ? record.mid(prefix.size()).section(u'/', 0, 0) : QString();
}

struct WavFacts
{
    bool opened = false;
    int majorFormat = 0;
    int subFormat = 0;
    int channels = 0;
    double seconds = 0;
    double rms = 0; // 0..1 of full scale
    int sampleRate = 0;
    double peak = 0; // 0..1 of full scale
    double leadSilence = 0; // seconds before the first sample above 1 % of the peak
    double tailSilence = 0; // seconds after the last one
    // The highest sample of the first and last 2 ms, as a share of the peak: near zero where a
    // clip is cut in silence, high where a word is cut off.
    double edge = 0;
    // EBU R128 integrated loudness (LUFS) of the first channel; a clip shorter than the 400 ms
    // gating block is measured whole. -infinity for silence.
    double loudness = -std::numeric_limits<double>::infinity();
    QString record; // the software tag
};

// Measured with libebur128 itself, not with the generator's code.
inline double loudnessOf(const std::vector<double> &samples, int channels, int rate)
{
    double lufs = -std::numeric_limits<double>::infinity();
    if (channels <= 0 || rate <= 0 || samples.empty())
        return lufs;
    const size_t frames = samples.size() / size_t(channels);
    std::vector<double> first(frames);
    for (size_t i = 0; i < frames; ++i)
        first[i] = samples[i * size_t(channels)];
    ebur128_state *st = ebur128_init(1, unsigned(rate), EBUR128_MODE_I);
    if (!st)
        return lufs;
    ebur128_add_frames_double(st, first.data(), frames);
    const unsigned long ms = (unsigned long)(frames * 1000 / size_t(rate));
    if (ms >= 400)
        ebur128_loudness_global(st, &lufs);
    else if (ms > 0)
        ebur128_loudness_window(st, ms, &lufs);
    ebur128_destroy(&st);
    return std::isfinite(lufs) ? lufs : -std::numeric_limits<double>::infinity();
}

// Read independently of the generator's own code, with libsndfile as the clock reads clips.
inline WavFacts readWav(const QString &path)
{
    WavFacts facts;
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f)
        return facts;
    facts.opened = true;
    facts.majorFormat = info.format & SF_FORMAT_TYPEMASK;
    facts.subFormat = info.format & SF_FORMAT_SUBMASK;
    facts.channels = info.channels;
    facts.sampleRate = info.samplerate;
    if (const char *tag = sf_get_string(f, SF_STR_SOFTWARE))
        facts.record = QString::fromUtf8(tag);
    facts.seconds = info.samplerate > 0 ? double(info.frames) / info.samplerate : 0;
    std::vector<double> samples(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_read_double(f, samples.data(), sf_count_t(samples.size()));
    double sum = 0;
    for (sf_count_t i = 0; i < got; ++i)
        sum += samples[size_t(i)] * samples[size_t(i)];
    facts.rms = got > 0 ? std::sqrt(sum / double(got)) : 0;
    double peak = 0;
    for (sf_count_t i = 0; i < got; ++i)
        peak = std::max(peak, std::abs(samples[size_t(i)]));
    facts.peak = peak;
    samples.resize(size_t(std::max<sf_count_t>(got, 0)));
    facts.loudness = loudnessOf(samples, info.channels, info.samplerate);
    sf_count_t first = 0;
    while (first < got && std::abs(samples[size_t(first)]) <= peak * 0.01)
        ++first;
    sf_count_t last = got;
    while (last > first && std::abs(samples[size_t(last - 1)]) <= peak * 0.01)
        --last;
    const double perSecond = double(info.samplerate) * info.channels;
    const sf_count_t edgeSamples = std::min(got, sf_count_t(0.002 * perSecond));
    double edge = 0;
    for (sf_count_t i = 0; i < edgeSamples; ++i)
        edge = std::max(
            { edge, std::abs(samples[size_t(i)]), std::abs(samples[size_t(got - 1 - i)]) });
    facts.edge = peak > 0 ? edge / peak : 0;
    if (perSecond > 0) {
        facts.leadSilence = double(first) / perSecond;
        facts.tailSilence = double(got - last) / perSecond;
    }
    sf_close(f);
    return facts;
}

// A phrase table as clip name -> text; comment and blank lines skipped.
inline QMap<QString, QString> readPhraseTable(const QString &path)
{
    QMap<QString, QString> table;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return table;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString &line : lines) {
        // Only a # in the first column marks a comment; an indented one is read as an entry.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        // A line without a tab gets an empty text, columns after the second are ignored, and a
        // repeated clip name keeps its last text.
        table.insert(fields.value(0), fields.value(1));
    }
    return table;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An unreadable file and an empty one give the same result, so comparing two files needs a
    // check that the bytes are not empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
