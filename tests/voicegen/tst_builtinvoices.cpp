// The first run on a fresh home folder: every built-in voice holds exactly its grammar's clips,
// each a short, audible 16-bit mono WAV, and the starter tavi01.ini makes them available.
#include "VoicegenSupport.h"

#include "speech/grammars/Grammar.h"

#include <QTemporaryDir>
#include <QTest>

class tst_BuiltInVoices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void folderHoldsTheClipSet_data();
    void folderHoldsTheClipSet();
    void clipsArePlayableWords_data();
    void clipsArePlayableWords();
    void starterSettingsAreTheWritersRecords();
    void everyAvailableSlotHasItsVoice();

private:
    QTemporaryDir m_xdg;
    QString m_home;
};

void tst_BuiltInVoices::initTestCase()
{
    QVERIFY(m_xdg.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, m_xdg.path());
    const RunResult r = run(QStringLiteral(TAVI_START), { u"--prepare"_s }, env);
    QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
    m_home = QDir(m_xdg.path()).filePath(u"tavi"_s);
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
    // Evened to about -20 dBFS, so no clip of a time is much louder or softer than the next;
    // silence or a stray click would be far below.
    QVERIFY2(wav.rms > 0.05 && wav.rms < 0.15, qPrintable(QString::number(wav.rms)));
    // Trimmed: the word starts at once and ends with a short decay, so clips join without gaps.
    // Words shorter than 0.15 s are padded at the end.
    QVERIFY2(wav.leadSilence < 0.03, qPrintable(QString::number(wav.leadSilence)));
    if (wav.seconds > 0.16)
        QVERIFY2(wav.tailSilence < 0.06, qPrintable(QString::number(wav.tailSilence)));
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
