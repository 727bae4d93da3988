// tavi-voicegen on its own: filling in a folder without touching what is there, the checker's
// findings and exit statuses, and the errors for what it cannot do.
#include "VoicegenSupport.h"

#include "speech/grammars/Grammar.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Runs the voicegen program as a separate process and judges it by exit status, output and the
// files it leaves behind. Tests that need a voice first have the program make one in a temporary
// folder, then damage or rename clips and run the checker over it. Three statuses are told apart:
// 0 for success, 1 for a job that failed or a voice with findings, 2 for arguments that make no
// sense. Failed runs are also checked for not having created the output folder.
class tst_Voicegen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void fillsInWithoutEmptying();
    void checkerPassesCompleteVoice();
    void checkerListsMissingAndUnplayable();
    void checkerAcceptsOtherCase();
    void badArguments_data();
    void badArguments();
    void phraseTableLackingClips();
    void phraseTableWithBadLines();
    void folderThatCannotBeWritten();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Opening with WriteOnly truncates, so an existing clip is replaced whole, and empty bytes
    // leave a file of length zero. The QVERIFY and QCOMPARE macros return from the function they
    // stand in, which is why the helper returns void.
    static void writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Voicegen::init()
{
    // Qt calls init() before each test function and each data row. Assigning the new folder
    // destroys the previous QTemporaryDir, which removes its directory, so no test sees another's
    // files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Voicegen::fillsInWithoutEmptying()
{
    const QString folder = path(u"Voice"_s);
    QVERIFY(QDir().mkpath(folder));
    writeFile(folder + u"/notes.txt"_s, "mine");
    // A clip name with content that cannot play: the program must go by the file's existence and
    // not by whether it is usable.
    writeFile(folder + u"/07h.wav"_s, "not replaced, even though it does not play");

    const RunResult r = voicegen({ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, folder });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The En set has 38 clips: 37 are new and 07h.wav is the one kept. The notes file is not a
    // clip and is not counted.
    QVERIFY2(r.out.contains(u"37 clips written, 1 kept"_s), qPrintable(r.out));
    QCOMPARE(fileBytes(folder + u"/notes.txt"_s), QByteArray("mine"));
    QCOMPARE(fileBytes(folder + u"/07h.wav"_s),
        QByteArray("not replaced, even though it does not play"));
    for (const QString &clip : speech::ClipSet(u"En"))
        QVERIFY2(QFileInfo::exists(folder + u'/' + clip), qPrintable(clip));
    // Existing files could still be silent; a level above 0.01 shows that real sound was written.
    QVERIFY(readWav(folder + u"/oclock.wav"_s).rms > 0.01);
}

void tst_Voicegen::checkerPassesCompleteVoice()
{
    const QString folder = path(u"Spanish"_s);
    QCOMPARE(voicegen({ u"--lang"_s, u"es"_s, u"--type"_s, u"Sp"_s, folder }).exitCode, 0);
    // The checker is given no language: the type code alone decides which clips are wanted.
    const RunResult r = voicegen({ u"--check"_s, folder, u"--type"_s, u"Sp"_s });
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(u"complete, 40 clips"_s), qPrintable(r.out));
}

void tst_Voicegen::checkerListsMissingAndUnplayable()
{
    const QString folder = path(u"Thai"_s);
    QCOMPARE(voicegen({ u"--lang"_s, u"th"_s, u"--type"_s, u"Th"_s, folder }).exitCode, 0);
    QVERIFY(QFile::remove(folder + u"/07hPM.wav"_s));
    QVERIFY(QFile::remove(folder + u"/1m.wav"_s));
    // Three ways of being unplayable: a RIFF tag with no structure behind it, an empty file, and a
    // file cut off after its first 44 bytes.
    writeFile(folder + u"/05m.wav"_s, "RIFF but nothing more");
    writeFile(folder + u"/20.wav"_s, QByteArray());
    const QByteArray whole = fileBytes(folder + u"/30.wav"_s);
    writeFile(folder + u"/30.wav"_s, whole.left(44)); // a header without sound

    const RunResult r = voicegen({ u"--check"_s, folder, u"--type"_s, u"Th"_s });
    QCOMPARE(r.exitCode, 1);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // Each missing clip comes with a time at which it would be heard: the 7 o'clock PM clip at
    // 19:00, the final 1 of eleven minutes at 00:11.
    QVERIFY2(lines.contains(u"missing: 07hPM.wav (played at 19:00)"_s), qPrintable(r.out));
    QVERIFY2(lines.contains(u"missing: 1m.wav (played at 00:11)"_s), qPrintable(r.out));
    for (const char *clip : { "05m.wav", "20.wav", "30.wav" }) {
        // Only the beginning up to the colon is compared, so the wording of the reason after it
        // can change freely.
        const QString start = u"unplayable: "_s + QLatin1String(clip) + u':';
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                     [&](const QString &l) { return l.startsWith(start); }),
            clip);
    }
    // Exact counts show that no intact clip was reported. The closing summary does not match these
    // filters, since it has no colon after "missing" or "unplayable".
    QCOMPARE(lines.filter(u"missing: "_s).size(), 2);
    QCOMPARE(lines.filter(u"unplayable: "_s).size(), 3);
    QVERIFY2(lines.last().contains(u"2 missing and 3 unplayable of 40"_s), qPrintable(r.out));

    // The same folder checked against another grammar lacks that grammar's clips.
    const RunResult asJa = voicegen({ u"--check"_s, folder, u"--type"_s, u"Ja"_s });
    QCOMPARE(asJa.exitCode, 1);
    QVERIFY2(asJa.out.contains(u"missing: 07h.wav (played at 07:00)"_s), qPrintable(asJa.out));

    // A folder that does not exist is reported on the error stream with status 1, not as a list of
    // 40 missing clips.
    const RunResult nowhere = voicegen({ u"--check"_s, path(u"none"_s), u"--type"_s, u"Th"_s });
    QCOMPARE(nowhere.exitCode, 1);
    QVERIFY2(nowhere.err.contains(u"is not a folder"_s), qPrintable(nowhere.err));
}

void tst_Voicegen::checkerAcceptsOtherCase()
{
    // The clock finds a clip whose name differs only in case, so the checker does too.
    const QString folder = path(u"Italian"_s);
    QCOMPARE(voicegen({ u"--lang"_s, u"it"_s, u"--type"_s, u"It"_s, folder }).exitCode, 0);
    // A lookup by exact name would report 07.wav as missing here on a case-sensitive file system,
    // and the check would end with 1.
    QVERIFY(QFile::rename(folder + u"/07.wav"_s, folder + u"/07.WAV"_s));
    QCOMPARE(voicegen({ u"--check"_s, folder, u"--type"_s, u"It"_s }).exitCode, 0);
}

void tst_Voicegen::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown language") << QStringList{ u"--lang"_s, u"xx-nowhere"_s, u"--type"_s,
        u"En"_s, u"out"_s } << u"unknown language \"xx-nowhere\""_s;
    // Type codes are case-sensitive: "en" is a valid language in the same command but not a type
    // code, which is spelled "En".
    QTest::newRow("unknown type code") << QStringList{ u"--lang"_s, u"en"_s, u"--type"_s, u"en"_s,
        u"out"_s } << u"unknown type code \"en\""_s;
    // The folder "." exists, so the type code is the only thing wrong with this command.
    QTest::newRow("check with unknown type code") << QStringList{ u"--check"_s, u"."_s, u"--type"_s,
        u"XX"_s } << u"unknown type code \"XX\""_s;
    QTest::newRow("no type code") << QStringList{ u"--lang"_s, u"en"_s, u"out"_s }
                                  << u"--type CODE is needed"_s;
    QTest::newRow("no folder") << QStringList{ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s }
                               << u"name one voice folder"_s;
    QTest::newRow("unknown option") << QStringList{ u"--loud"_s } << u"loud"_s;
}

void tst_Voicegen::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // The working directory is set to the temporary folder because the rows name a relative "out";
    // a folder made by mistake would appear there, where the last check looks for it.
    const RunResult r = run(QStringLiteral(TAVI_VOICEGEN), args,
        QProcessEnvironment::systemEnvironment(), m_dir->path());
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(path(u"out"_s)));
}

void tst_Voicegen::phraseTableLackingClips()
{
    QString table = QString::fromUtf8(fileBytes(QStringLiteral(TAVI_VOICES_DIR) + u"/en.tsv"_s));
    // Each removal takes the tab, the text and the line end along, so the copy loses whole rows
    // and gains no malformed ones.
    table.remove(u"oclock.wav\to'clock\n"_s);
    table.remove(u"13m.wav\tthirteen\n"_s);
    writeFile(path(u"en.tsv"_s), table.toUtf8());
    const RunResult r = voicegen({ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, u"--phrases"_s,
        path(u"en.tsv"_s), path(u"out"_s) });
    QCOMPARE(r.exitCode, 1);
    // The lacking clips are listed in sorted order, 13m.wav before oclock.wav, although they were
    // removed the other way round.
    QVERIFY2(r.err.contains(u"lacks 2 of the clips the En grammar plays: 13m.wav, oclock.wav"_s),
        qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(path(u"out"_s)));

    // A language without a table of its own.
    const RunResult none = voicegen({ u"--lang"_s, u"fi"_s, u"--type"_s, u"En"_s, path(u"out"_s) });
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(none.err.contains(u"no phrase table for language \"fi\""_s), qPrintable(none.err));
}

void tst_Voicegen::phraseTableWithBadLines()
{
    QByteArray table = fileBytes(QStringLiteral(TAVI_VOICES_DIR) + u"/it.tsv"_s);
    table += "05.wav\tcinque\n"; // named twice
    table += "99.wav\n"; // no text
    table += "dieci\tten\n"; // no clip name
    writeFile(path(u"it.tsv"_s), table);
    const RunResult r = voicegen({ u"--lang"_s, u"it"_s, u"--type"_s, u"It"_s, u"--phrases"_s,
        path(u"it.tsv"_s), path(u"out"_s) });
    QCOMPARE(r.exitCode, 1);
    // Every line ends in a newline, so the count is the number of the last line, counted from 1.
    // With 40 shipped lines it would be 43, and the three bad ones would be 41, 42 and 43. All
    // three must be reported in one run.
    const int last = int(table.count('\n'));
    QVERIFY2(r.err.contains(u"line %1: 05.wav is named a second time"_s.arg(last - 2)),
        qPrintable(r.err));
    QVERIFY2(r.err.contains(u"line %1: 99.wav has no text"_s.arg(last - 1)), qPrintable(r.err));
    QVERIFY2(
        r.err.contains(u"line %1: \"dieci\" is not a clip name"_s.arg(last)), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(path(u"out"_s)));

    // A row the grammar never plays is reported and skipped; the voice is still made.
    QByteArray extra
        = fileBytes(QStringLiteral(TAVI_VOICES_DIR) + u"/it.tsv"_s) + "oclock.wav\tin punto\n";
    writeFile(path(u"it.tsv"_s), extra);
    const RunResult ok = voicegen({ u"--lang"_s, u"it"_s, u"--type"_s, u"It"_s, u"--phrases"_s,
        path(u"it.tsv"_s), path(u"out"_s) });
    QCOMPARE(ok.exitCode, 0);
    QVERIFY2(ok.err.contains(u"oclock.wav is not played by the It grammar; skipped"_s),
        qPrintable(ok.err));
    QVERIFY(!QFileInfo::exists(path(u"out/oclock.wav"_s)));
}

void tst_Voicegen::folderThatCannotBeWritten()
{
    // Under a plain file no folder can be made.
    writeFile(path(u"plain"_s), "x");
    RunResult r = voicegen({ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, path(u"plain/Voice"_s) });
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"cannot create the folder"_s), qPrintable(r.err));

    // The plain file itself is no folder.
    r = voicegen({ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, path(u"plain"_s) });
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"is not a folder"_s), qPrintable(r.err));
    // The refusal must come before anything is opened for writing, or the file's one byte would be
    // lost.
    QCOMPARE(fileBytes(path(u"plain"_s)), QByteArray("x"));

    // A folder that exists but takes no files: read-only for a user; root writes anywhere on a
    // disk, but not into /proc.
    QString locked = path(u"locked"_s);
    QVERIFY(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Permission bits do not stop root, so a folder that still counts as writable is exchanged for
    // one under /proc.
    if (QFileInfo(locked).isWritable())
        locked = u"/proc/self"_s;
    r = voicegen({ u"--lang"_s, u"en"_s, u"--type"_s, u"En"_s, locked });
    // Restores the temporary folder by its path, since the variable may now name /proc/self. It
    // comes before the checks because a failing check leaves the function at once.
    QFile::setPermissions(path(u"locked"_s),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"cannot write"_s), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(tst_Voicegen)
#include "tst_voicegen.moc"
