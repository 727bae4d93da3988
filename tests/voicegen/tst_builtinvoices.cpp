// The first run on a fresh home folder: every built-in voice holds exactly its grammar's clips,
// each a short, audible 16-bit mono WAV trimmed to its word, all of one loudness and made by
// one engine, the best the machine has for the language; the starter tavi01.ini makes them
// available.
#include "VoicegenSupport.h"

#include "SkipOrFail.h"
#include "speech/grammars/Grammar.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

class tst_BuiltInVoices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void folderHoldsTheClipSet_data();
    void folderHoldsTheClipSet();
    void clipsArePlayableWords_data();
    void clipsArePlayableWords();
    void voiceIsOfOneLoudness_data();
    void voiceIsOfOneLoudness();
    void voiceIsOfTheChosenEngine_data();
    void voiceIsOfTheChosenEngine();
    void mbrolaClipsHaveNoGap();
    void starterSettingsAreTheWritersRecords();
    void everyAvailableSlotHasItsVoice();

private:
    QTemporaryDir m_xdg;
    QString m_home;
    QString m_engines; // what `tavi-voicegen --engines` lists on this machine
};

namespace {

const QList<BuiltInVoice> &voicesAsRows()
{
    for (const BuiltInVoice &v : builtInVoices())
        QTest::newRow(qPrintable(v.folder)) << v.folder << v.language << v.typeCode;
    return builtInVoices();
}

} // namespace

void tst_BuiltInVoices::initTestCase()
{
    QVERIFY(m_xdg.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, m_xdg.path());
    const RunResult r = run(QStringLiteral(TAVI_START), { u"--prepare"_s }, env);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    m_home = QDir(m_xdg.path()).filePath(u"tavi"_s);
    const RunResult listing = voicegen({ u"--engines"_s });
    QVERIFY2(listing.exitCode == 0, qPrintable(listing.err));
    m_engines = listing.out;
}

void tst_BuiltInVoices::folderHoldsTheClipSet_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("typeCode");
    for (const BuiltInVoice &v : builtInVoices())
        QTest::newRow(qPrintable(v.folder)) << v.folder << v.typeCode;
}

void tst_BuiltInVoices::folderHoldsTheClipSet()
{
    QFETCH(QString, folder);
    QFETCH(QString, typeCode);
    QStringList files = QDir(QDir(m_home).filePath(folder)).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    QCOMPARE(files, speech::ClipSet(typeCode));
}

void tst_BuiltInVoices::clipsArePlayableWords_data()
{
    QTest::addColumn<QString>("path");
    for (const BuiltInVoice &v : builtInVoices()) {
        for (const QString &clip : speech::ClipSet(v.typeCode))
            QTest::addRow("%s/%s", qPrintable(v.folder), qPrintable(clip))
                << QDir(m_home).filePath(v.folder + u'/' + clip);
    }
}

void tst_BuiltInVoices::clipsArePlayableWords()
{
    QFETCH(QString, path);
    const WavFacts wav = readWav(path);
    QVERIFY(wav.opened);
    QCOMPARE(wav.majorFormat, SF_FORMAT_WAV);
    QCOMPARE(wav.subFormat, SF_FORMAT_PCM_16);
    QCOMPARE(wav.channels, 1);
    QVERIFY2(wav.seconds >= 0.1 && wav.seconds <= 2.5, qPrintable(QString::number(wav.seconds)));
    // Evened to about -20 LUFS, so no clip of a time is much louder or softer than the next;
    // silence or a stray click would be far below.
    QVERIFY2(wav.rms > 0.05 && wav.rms < 0.15, qPrintable(QString::number(wav.rms)));
    // Trimmed: the word starts at once and ends with a short decay, so clips join without gaps;
    // no clip is padded with silence, however short its word.
    QVERIFY2(wav.leadSilence <= 0.02, qPrintable(QString::number(wav.leadSilence)));
    QVERIFY2(wav.tailSilence <= 0.05, qPrintable(QString::number(wav.tailSilence)));
    // Cut where the voice is silent or has died away: no word is cut off, and a clip starts and
    // ends without a click (a word cut off ends at a tenth of its peak or more).
    QVERIFY2(wav.edge < 0.05, qPrintable(QString::number(wav.edge)));
}

void tst_BuiltInVoices::voiceIsOfOneLoudness_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typeCode");
    voicesAsRows();
}

void tst_BuiltInVoices::voiceIsOfOneLoudness()
{
    QFETCH(QString, folder);
    QFETCH(QString, typeCode);
    double softest = std::numeric_limits<double>::infinity();
    double loudest = -softest;
    QString softClip;
    QString loudClip;
    for (const QString &clip : speech::ClipSet(typeCode)) {
        const WavFacts wav = readWav(QDir(m_home).filePath(folder + u'/' + clip));
        QVERIFY2(std::isfinite(wav.loudness), qPrintable(clip));
        // Brought up to the voice's loudness without clipping: at most -1 dBFS.
        QVERIFY2(wav.peak <= 0.9, qPrintable(u"%1: peak %2"_s.arg(clip).arg(wav.peak)));
        if (wav.loudness < softest) {
            softest = wav.loudness;
            softClip = clip;
        }
        if (wav.loudness > loudest) {
            loudest = wav.loudness;
            loudClip = clip;
        }
    }
    QVERIFY2(loudest - softest <= 1.0,
        qPrintable(u"%1 at %2 LUFS, %3 at %4 LUFS"_s.arg(loudClip)
                       .arg(loudest, 0, 'f', 2)
                       .arg(softClip)
                       .arg(softest, 0, 'f', 2)));
    QVERIFY2(loudest <= -19.5 && softest >= -26,
        qPrintable(u"%1 to %2 LUFS"_s.arg(softest).arg(loudest)));
}

void tst_BuiltInVoices::voiceIsOfTheChosenEngine_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typeCode");
    voicesAsRows();
}

void tst_BuiltInVoices::voiceIsOfTheChosenEngine()
{
    QFETCH(QString, folder);
    QFETCH(QString, language);
    QFETCH(QString, typeCode);
    const QStringList found = foundEngines(enginesLine(m_engines, language));
    QVERIFY2(!found.isEmpty(), qPrintable(m_engines));
    // espeak-ng speaks every built-in language, so that the clock always speaks.
    QCOMPARE(found.last(), u"espeak-ng"_s);
    QSet<QString> records;
    for (const QString &clip : speech::ClipSet(typeCode))
        records.insert(readWav(QDir(m_home).filePath(folder + u'/' + clip)).record);
    // One speaker for the whole voice: every clip names the same engine and voice.
    QCOMPARE(records.size(), 1);
    QCOMPARE(recordedEngine(*records.begin()), found.first());
    if (language == u"en" && found.first() != u"flite")
        TAVI_SKIP_OR_FAIL(
            "flite is not built in (Debian: flite1-dev): English is not made with it");
}

void tst_BuiltInVoices::mbrolaClipsHaveNoGap()
{
    // Every clip made with MBROLA was said without a diphone its database lacks: made again with
    // MBROLA alone, the voice is either whole, or MBROLA was passed over for it.
    int tried = 0;
    for (const BuiltInVoice &v : builtInVoices()) {
        if (!foundEngines(enginesLine(m_engines, v.language)).contains(u"mbrola"_s))
            continue;
        ++tried;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const RunResult r = voicegen({ u"--engine"_s, u"mbrola"_s, u"--lang"_s, v.language,
            u"--type"_s, v.typeCode, dir.filePath(u"voice"_s) });
        const QString made = recordedEngine(
            readWav(QDir(m_home).filePath(v.folder + u'/' + speech::ClipSet(v.typeCode).first()))
                .record);
        if (r.exitCode == 0) {
            QVERIFY2(!r.err.contains(u"unknown"_s, Qt::CaseInsensitive), qPrintable(r.err));
            continue;
        }
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(u"mbrola cannot say"_s), qPrintable(r.err));
        QVERIFY2(made != u"mbrola", qPrintable(v.folder + u": "_s + r.err));
    }
    if (tried == 0)
        QSKIP("MBROLA is not installed (Debian: mbrola in contrib, its voices in non-free, so "
              "not under CI): no voice is made with it");
}

void tst_BuiltInVoices::starterSettingsAreTheWritersRecords()
{
    QStringList lines{ u"*ClockType"_s, u"Digital"_s, u"*TimeSchedule"_s, u"  Start  End"_s,
        u"*TimeAStart"_s, u"6"_s, u"*TimeAEnd"_s, u"18"_s, u"*TimeInterval"_s, u"1hour"_s,
        u"*ProgoFF"_s, u"Programer"_s };
    for (const BuiltInVoice &v : builtInVoices())
        lines << v.slotKey << v.folder;
    for (int user = 4; user <= 20; ++user)
        lines << u"*Us%1oFF"_s.arg(user, 2, 10, QChar(u'0')) << QString();
    lines << u"*Language"_s << u"English"_s << u"*AlrmoN"_s << u"oFF"_s << u"*AlmTim"_s
          << u"07:00"_s;
    QCOMPARE(lines.size(), 2 * 37);
    const QByteArray expected = (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
    QCOMPARE(fileBytes(QDir(m_home).filePath(u"tavi01.ini"_s)), expected);
}

void tst_BuiltInVoices::everyAvailableSlotHasItsVoice()
{
    // What the clock will read: each slot-on record's folder is complete for its type code.
    const QStringList lines
        = QString::fromUtf8(fileBytes(QDir(m_home).filePath(u"tavi01.ini"_s))).split(u"\r\n"_s);
    int available = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QString &key = lines[i];
        if (key.size() != 9 || key.mid(5, 2) != u"oN")
            continue;
        ++available;
        const RunResult r = voicegen(
            { u"--check"_s, QDir(m_home).filePath(lines[i + 1]), u"--type"_s, key.right(2) });
        QVERIFY2(r.exitCode == 0, qPrintable(key + u": "_s + r.out));
    }
    QCOMPARE(available, 11);
}

QTEST_GUILESS_MAIN(tst_BuiltInVoices)
#include "tst_builtinvoices.moc"
