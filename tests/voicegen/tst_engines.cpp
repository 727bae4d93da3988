// Which speech engine makes a voice: the best one installed for the language, found by the
// generator's own lookup (the PATH, the data folders, what is built in), one engine for the whole
// voice, the next one when an engine is missing or cannot say a phrase, and the one --engine
// names; what --engines lists.
#include "VoicegenSupport.h"

#include "SkipOrFail.h"
#include "speech/grammars/Grammar.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class tst_Engines : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void listsEveryLanguageOnce();
    void hiddenEngineIsPassedOver_data();
    void hiddenEngineIsPassedOver();
    void ignoringWhatIsNoEngineOrEveryEngine();
    void openJTalkIsLookedForOnThePath();
    void openJTalkMakesTheJapaneseVoice();
    void forcedEngine_data();
    void forcedEngine();
    void phraseAnEngineCannotSayPassesTheVoiceOn();
    void mbrolaGapPassesTheVoiceOn();
    void fillingInKeepsTheVoicesEngine();
    void fillingInMatchesTheVoicesLoudness();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A PATH of one empty folder: no engine program is found on it.
    QProcessEnvironment withoutPrograms() const;
    static QProcessEnvironment ignoring(const QString &engines);
    void writeFile(const QString &file, const QByteArray &bytes) const;
    // An English phrase table in which oclock.wav says what the row gives.
    QString englishTableWith(const QString &oclockRow) const;
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

QString listing(const QProcessEnvironment &env, const QString &language)
{
    return voicegen({ u"--engines"_s, u"--lang"_s, language }, env).out;
}

// The engines the clips of a folder record, each once.
QSet<QString> enginesOf(const QString &folder, const QString &typeCode)
{
    QSet<QString> engines;
    for (const QString &clip : speech::ClipSet(typeCode))
        engines.insert(recordedEngine(readWav(folder + u'/' + clip).record));
    return engines;
}

QStringList wavFiles(const QString &folder)
{
    return QDir(folder).entryList({ u"*.wav"_s }, QDir::Files);
}

} // namespace

void tst_Engines::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QProcessEnvironment tst_Engines::withoutPrograms() const
{
    QDir().mkpath(path(u"bin"_s));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PATH"_s, path(u"bin"_s));
    return env;
}

QProcessEnvironment tst_Engines::ignoring(const QString &engines)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TAVI_VOICEGEN_IGNORE"_s, engines);
    return env;
}

void tst_Engines::writeFile(const QString &file, const QByteArray &bytes) const
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QString tst_Engines::englishTableWith(const QString &oclockRow) const
{
    QString table = QString::fromUtf8(fileBytes(QStringLiteral(TAVI_VOICES_DIR) + u"/en.tsv"_s));
    table.remove(u"oclock.wav\to'clock\n"_s);
    table += u"oclock.wav\t"_s + oclockRow + u'\n';
    const QString file = path(u"en.tsv"_s);
    writeFile(file, table.toUtf8());
    return file;
}

void tst_Engines::listsEveryLanguageOnce()
{
    const RunResult r = voicegen({ u"--engines"_s });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // One line for each phrase table, in the tables' order; each names what it found first.
    QStringList languages;
    for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
        languages.append(line.section(u": "_s, 0, 0));
        const QStringList found = foundEngines(line);
        QVERIFY2(!found.isEmpty() && found.last() == u"espeak-ng", qPrintable(line));
    }
    QStringList expected;
    for (const BuiltInVoice &v : builtInVoices())
        expected.append(v.language);
    expected.sort();
    QCOMPARE(languages, expected);
    if (!r.out.contains(u"en: flite/cmu_us_slt, "_s))
        TAVI_SKIP_OR_FAIL("flite is not built in (Debian: flite1-dev)");

    const RunResult unknown = voicegen({ u"--engines"_s, u"--lang"_s, u"xx-nowhere"_s });
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY2(unknown.err.contains(u"unknown language \"xx-nowhere\""_s), qPrintable(unknown.err));
    const RunResult extra = voicegen({ u"--engines"_s, u"--type"_s, u"En"_s });
    QCOMPARE(extra.exitCode, 2);
    QVERIFY2(extra.err.contains(u"--engines takes only --lang"_s), qPrintable(extra.err));
}

void tst_Engines::hiddenEngineIsPassedOver_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<bool>("byPath"); // hidden by a PATH without it, else by TAVI_VOICEGEN_IGNORE
    QTest::addColumn<QString>("reason");
    QTest::newRow("flite ignored") << u"en"_s << u"En"_s << u"flite"_s << false
                                   << u"flite: ignored: TAVI_VOICEGEN_IGNORE names it"_s;
    QTest::newRow("open_jtalk not on the PATH") << u"ja"_s << u"Ja"_s << u"open-jtalk"_s << true
                                                << u"open-jtalk: open_jtalk is not installed"_s;
    QTest::newRow("pico2wave and mbrola not on the PATH")
        << u"de"_s << u"Ge"_s << u"pico"_s << true << u"pico: pico2wave is not installed"_s;
}

void tst_Engines::hiddenEngineIsPassedOver()
{
    QFETCH(QString, language);
    QFETCH(QString, typeCode);
    QFETCH(QString, hidden);
    QFETCH(bool, byPath);
    QFETCH(QString, reason);
    const QProcessEnvironment env = byPath ? withoutPrograms() : ignoring(hidden);
    const QString line = enginesLine(listing(env, language), language);
    QVERIFY2(line.contains(u"; not found: "_s) && line.contains(reason), qPrintable(line));
    const QStringList found = foundEngines(line);
    QVERIFY2(!found.contains(hidden), qPrintable(line));

    const QString folder = path(u"voice"_s);
    const RunResult r = voicegen({ u"--lang"_s, language, u"--type"_s, typeCode, folder }, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(enginesOf(folder, typeCode), QSet<QString>{ found.first() });
    if (byPath)
        QCOMPARE(found, QStringList{ u"espeak-ng"_s });
}

void tst_Engines::ignoringWhatIsNoEngineOrEveryEngine()
{
    // A misspelt name is told and changes nothing.
    const RunResult misspelt
        = voicegen({ u"--engines"_s, u"--lang"_s, u"en"_s }, ignoring(u"fite"_s));
    QCOMPARE(misspelt.exitCode, 0);
    QVERIFY2(misspelt.err.contains(u"TAVI_VOICEGEN_IGNORE names \"fite\", which is no engine"_s),
        qPrintable(misspelt.err));
    QCOMPARE(foundEngines(enginesLine(misspelt.out, u"en"_s)),
        foundEngines(
            enginesLine(listing(QProcessEnvironment::systemEnvironment(), u"en"_s), u"en"_s)));

    // Korean has espeak-ng alone: without it there is no voice, and no clip.
    const QProcessEnvironment env = ignoring(u"pico, espeak-ng"_s);
    QCOMPARE(enginesLine(listing(env, u"ko"_s), u"ko"_s),
        u"ko: none; not found: espeak-ng: ignored: TAVI_VOICEGEN_IGNORE names it"_s);
    const QString folder = path(u"Korean"_s);
    const RunResult r = voicegen({ u"--lang"_s, u"ko"_s, u"--type"_s, u"Ta"_s, folder }, env);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"no speech engine can speak \"ko\""_s), qPrintable(r.err));
    QCOMPARE(wavFiles(folder), QStringList());
}

void tst_Engines::openJTalkIsLookedForOnThePath()
{
    // With the PATH as it is, open_jtalk is found (its voice may still be missing: it is not in
    // Debian's main section); without it on the PATH, it is not.
    const QString line
        = enginesLine(listing(QProcessEnvironment::systemEnvironment(), u"ja"_s), u"ja"_s);
    if (line.contains(u"open_jtalk is not installed"_s))
        TAVI_SKIP_OR_FAIL("open_jtalk is not installed (Debian: open-jtalk)");
    if (line.contains(u"no dictionary"_s))
        TAVI_SKIP_OR_FAIL("Open JTalk's dictionary is not installed "
                          "(Debian: open-jtalk-mecab-naist-jdic)");
    QVERIFY2(line.contains(u"open-jtalk"_s), qPrintable(line));
    const QString hidden = enginesLine(listing(withoutPrograms(), u"ja"_s), u"ja"_s);
    QVERIFY2(hidden.contains(u"open-jtalk: open_jtalk is not installed"_s), qPrintable(hidden));
}

void tst_Engines::openJTalkMakesTheJapaneseVoice()
{
    const QString line
        = enginesLine(listing(QProcessEnvironment::systemEnvironment(), u"ja"_s), u"ja"_s);
    if (foundEngines(line).value(0) != u"open-jtalk")
        QSKIP("Open JTalk's voice is not installed (Debian: hts-voice-nitech-jp-atr503-m001, in "
              "contrib, so not under CI)");
    const QString folder = path(u"Japanese"_s);
    const RunResult r = voicegen({ u"--lang"_s, u"ja"_s, u"--type"_s, u"Ja"_s, folder });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(u"open-jtalk/nitech_jp_atr503_m001"_s), qPrintable(r.out));
    QCOMPARE(enginesOf(folder, u"Ja"_s), QSet<QString>{ u"open-jtalk"_s });
    QCOMPARE(voicegen({ u"--check"_s, folder, u"--type"_s, u"Ja"_s }).exitCode, 0);
    // Open JTalk speaks at 48 kHz, espeak-ng at 22.05 kHz.
    QCOMPARE(readWav(folder + u"/07h.wav"_s).sampleRate, 48000);
}

void tst_Engines::forcedEngine_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("withoutPrograms");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // on standard error when it fails
    QTest::newRow("espeak-ng for English") << u"espeak-ng"_s << u"en"_s << false << 0 << QString();
    QTest::newRow("flite for English") << u"flite"_s << u"en"_s << false << 0 << QString();
    QTest::newRow("no such engine") << u"festival"_s << u"en"_s << false << 2
                                    << u"unknown engine \"festival\"; the engines are flite, "
                                       "open-jtalk, pico, mbrola, espeak-ng"_s;
    QTest::newRow("empty name") << QString() << u"en"_s << false << 2
                                << u"--engine needs the name of an engine"_s;
    QTest::newRow("flite for Japanese")
        << u"flite"_s << u"ja"_s << false << 2 << u"the engine flite does not speak \"ja\""_s;
    QTest::newRow("open-jtalk for Korean") << u"open-jtalk"_s << u"ko"_s << false << 2
                                           << u"the engine open-jtalk does not speak \"ko\""_s;
    QTest::newRow("open-jtalk not on the PATH")
        << u"open-jtalk"_s << u"ja"_s << true << 2
        << u"the engine open-jtalk is not installed for \"ja\": open_jtalk is not installed"_s;
    QTest::newRow("mbrola not on the PATH")
        << u"mbrola"_s << u"fr"_s << true << 2
        << u"the engine mbrola is not installed for \"fr\": the mbrola program is not installed"_s;
}

void tst_Engines::forcedEngine()
{
    QFETCH(QString, engine);
    QFETCH(QString, language);
    QFETCH(bool, withoutPrograms);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QString typeCode;
    for (const BuiltInVoice &v : builtInVoices()) {
        if (v.language == language)
            typeCode = v.typeCode;
    }
    const QProcessEnvironment env
        = withoutPrograms ? this->withoutPrograms() : QProcessEnvironment::systemEnvironment();
    if (engine == u"flite" && exitCode == 0
        && !foundEngines(enginesLine(listing(env, language), language)).contains(engine))
        TAVI_SKIP_OR_FAIL("flite is not built in (Debian: flite1-dev)");
    const QString folder = path(u"voice"_s);
    const RunResult r = voicegen(
        { u"--engine"_s, engine, u"--lang"_s, language, u"--type"_s, typeCode, folder }, env);
    QCOMPARE(r.exitCode, exitCode);
    if (exitCode != 0) {
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    QVERIFY2(r.out.contains(u", %1/"_s.arg(engine)), qPrintable(r.out));
    QCOMPARE(enginesOf(folder, typeCode), QSet<QString>{ engine });
}

void tst_Engines::phraseAnEngineCannotSayPassesTheVoiceOn()
{
    // flite reads the text, which is Thai script it cannot say; espeak-ng (and MBROLA through
    // it) read the phonemes of the pronunciation.
    const QString table = englishTableWith(u"ห้า\t[[h'a:]]"_s);
    if (!foundEngines(
            enginesLine(listing(QProcessEnvironment::systemEnvironment(), u"en"_s), u"en"_s))
             .contains(u"flite"_s))
        TAVI_SKIP_OR_FAIL("flite is not built in (Debian: flite1-dev)");

    const QString folder = path(u"English"_s);
    const RunResult r
        = voicegen({ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, u"--phrases"_s, table, folder });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(u"flite cannot say oclock.wav (\"ห้า\"): no sound; the voice is made "
                            "with "_s),
        qPrintable(r.err));
    // Not flite for the other 37 clips and the next engine for this one: the whole voice moves.
    const QSet<QString> engines = enginesOf(folder, u"En"_s);
    QCOMPARE(engines.size(), 1);
    QVERIFY(!engines.contains(u"flite"_s));

    // Forced to flite, the voice cannot be made, and nothing is written.
    const QString forced = path(u"Forced"_s);
    const RunResult f = voicegen({ u"--engine"_s, u"flite"_s, u"--lang"_s, u"en"_s, u"--type"_s,
        u"En"_s, u"--phrases"_s, table, forced });
    QCOMPARE(f.exitCode, 1);
    QVERIFY2(f.err.contains(u"flite cannot say oclock.wav"_s), qPrintable(f.err));
    QCOMPARE(wavFiles(forced), QStringList());
}

void tst_Engines::mbrolaGapPassesTheVoiceOn()
{
    const QProcessEnvironment env = ignoring(u"flite"_s);
    if (foundEngines(enginesLine(listing(env, u"en"_s), u"en"_s)).value(0) != u"mbrola")
        QSKIP("MBROLA's English voice is not installed (Debian: mbrola in contrib, mbrola-us1 in "
              "non-free, so not under CI)");
    // A syllabic m after silence: the diphone _-m- is not in MBROLA's English database.
    const QString table = englishTableWith(u"hmm\t[[m-]]"_s);
    const QString folder = path(u"English"_s);
    const RunResult r = voicegen(
        { u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, u"--phrases"_s, table, folder }, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(u"mbrola cannot say oclock.wav (\"hmm\")"_s), qPrintable(r.err));
    QCOMPARE(enginesOf(folder, u"En"_s), QSet<QString>{ u"espeak-ng"_s });
}

void tst_Engines::fillingInKeepsTheVoicesEngine()
{
    // A voice made with espeak-ng, two of its clips lost: they are made with espeak-ng again,
    // not with a better engine, so that the voice stays one speaker.
    const QString folder = path(u"English"_s);
    QCOMPARE(voicegen({ u"--engine"_s, u"espeak-ng"_s, u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s,
                          folder })
                 .exitCode,
        0);
    QVERIFY(QFile::remove(folder + u"/07h.wav"_s));
    QVERIFY(QFile::remove(folder + u"/oclock.wav"_s));
    const QByteArray kept = fileBytes(folder + u"/08h.wav"_s);
    RunResult r = voicegen({ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, folder });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(u"2 clips written, 36 kept (en, type En, espeak-ng/en)"_s),
        qPrintable(r.out));
    QCOMPARE(enginesOf(folder, u"En"_s), QSet<QString>{ u"espeak-ng"_s });
    QCOMPARE(fileBytes(folder + u"/08h.wav"_s), kept);

    // With espeak-ng no longer there, the clips still come, from the engine there is, and the
    // mix is told.
    QVERIFY(QFile::remove(folder + u"/07h.wav"_s));
    r = voicegen({ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, folder }, ignoring(u"espeak-ng"_s));
    if (r.exitCode != 0 && r.err.contains(u"no speech engine"_s))
        TAVI_SKIP_OR_FAIL("no engine but espeak-ng speaks English here (Debian: flite1-dev)");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(
        r.err.contains(folder + u" was made with espeak-ng; its 1 missing clips are made with "_s),
        qPrintable(r.err));
    QVERIFY(recordedEngine(readWav(folder + u"/07h.wav"_s).record) != u"espeak-ng");
}

void tst_Engines::fillingInMatchesTheVoicesLoudness()
{
    // The clips there are 6 dB softer than the generator makes them; a clip filled in matches
    // them, not its own target.
    const QString folder = path(u"English"_s);
    QCOMPARE(voicegen({ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, folder }).exitCode, 0);
    const double made = readWav(folder + u"/07h.wav"_s).loudness;
    for (const QString &clip : speech::ClipSet(u"En")) {
        const QString file = folder + u'/' + clip;
        SF_INFO info{};
        SNDFILE *in = sf_open(QFile::encodeName(file).constData(), SFM_READ, &info);
        QVERIFY(in);
        const sf_count_t frames = info.frames;
        std::vector<short> samples(static_cast<size_t>(frames));
        QCOMPARE(sf_read_short(in, samples.data(), frames), frames);
        sf_close(in);
        for (short &s : samples)
            s = short(s / 2);
        SNDFILE *out = sf_open(QFile::encodeName(file).constData(), SFM_WRITE, &info);
        QVERIFY(out);
        QCOMPARE(sf_write_short(out, samples.data(), frames), frames);
        sf_close(out);
    }
    const double softer = readWav(folder + u"/08h.wav"_s).loudness;
    QVERIFY(QFile::remove(folder + u"/07h.wav"_s));
    QCOMPARE(voicegen({ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, folder }).exitCode, 0);
    const double filled = readWav(folder + u"/07h.wav"_s).loudness;
    QVERIFY2(std::abs(filled - softer) <= 1.0,
        qPrintable(u"filled in at %1 LUFS, the voice at %2"_s.arg(filled).arg(softer)));
    QVERIFY2(made - filled > 5.0, qPrintable(u"%1 then %2 LUFS"_s.arg(made).arg(filled)));
}

QTEST_GUILESS_MAIN(tst_Engines)
#include "tst_engines.moc"
