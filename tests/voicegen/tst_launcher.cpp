// The launcher on later runs: it keeps what the user changed, fills in only what is missing,
// starts the clock in the home folder, and reports clips that do not play and a home it cannot
// make.
#include "VoicegenSupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class tst_Launcher : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void secondRunKeepsChangesAndFillsIn();
    void startsTheClockInTheHomeFolder();
    void clipThatDoesNotPlayIsReported();
    void homeDefaultsToLocalShare_data();
    void homeDefaultsToLocalShare();
    void homeThatCannotBeMadeIsReported();

private:
    RunResult prepare(const QProcessEnvironment &env) const
    {
        return run(QStringLiteral(TAVI_START), { u"--prepare"_s }, env);
    }
    QProcessEnvironment m_env;
    QString m_home;
    std::unique_ptr<QTemporaryDir> m_xdg;
};

namespace {

// Every file under folder, by relative path, with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
    }
    return files;
}

} // namespace

void tst_Launcher::init()
{
    m_xdg = std::make_unique<QTemporaryDir>();
    QVERIFY(m_xdg->isValid());
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(u"XDG_DATA_HOME"_s, m_xdg->path());
    m_home = QDir(m_xdg->path()).filePath(u"tavi"_s);
}

void tst_Launcher::secondRunKeepsChangesAndFillsIn()
{
    RunResult r = prepare(m_env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // The user saved other settings, replaced one clip by a recording and lost another.
    const QString ini = QDir(m_home).filePath(u"tavi01.ini"_s);
    const QByteArray changedIni
        = fileBytes(ini).replace("*Language\r\nEnglish", "*Language\r\nGerman");
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(changedIni) == changedIni.size());
    f.close();
    const QString english = QDir(m_home).filePath(u"English"_s);
    const QByteArray recorded = fileBytes(english + u"/08h.wav"_s);
    QVERIFY(QFile::remove(english + u"/07h.wav"_s));
    QVERIFY(QFile::copy(english + u"/08h.wav"_s, english + u"/07h.wav"_s));
    QVERIFY(QFile::remove(english + u"/oclock.wav"_s));
    QMap<QString, QByteArray> before = snapshot(m_home);
    // The built-in chime is made with the voices.
    QVERIFY(readWav(QDir(m_home).filePath(u"tavi-chime.wav"_s)).rms > 0.01);

    r = prepare(m_env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    QMap<QString, QByteArray> after = snapshot(m_home);
    QVERIFY(after.contains(u"English/oclock.wav"_s));
    QVERIFY(readWav(english + u"/oclock.wav"_s).rms > 0.01);
    after.remove(u"English/oclock.wav"_s);
    QCOMPARE(after.keys(), before.keys());
    QVERIFY(after == before);
    QCOMPARE(fileBytes(ini), changedIni);
    QCOMPARE(fileBytes(english + u"/07h.wav"_s), recorded);
}

void tst_Launcher::startsTheClockInTheHomeFolder()
{
    // A copy of the launcher beside a stand-in clock that reports where and how it was started.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString launcher = bin.filePath(u"tavi-start"_s);
    QVERIFY(QFile::copy(QStringLiteral(TAVI_START), launcher));
    QVERIFY(QFile::link(QStringLiteral(TAVI_VOICEGEN), bin.filePath(u"tavi-voicegen"_s)));
    const QString report = bin.filePath(u"started"_s);
    QFile clock(bin.filePath(u"tavi"_s));
    QVERIFY(clock.open(QIODevice::WriteOnly));
    clock.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '"
        + QFile::encodeName(report) + "'\n");
    clock.close();
    QVERIFY(clock.setPermissions(clock.permissions() | QFileDevice::ExeOwner));

    const RunResult r = run(launcher, { u"-x"_s, u"two words"_s }, m_env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList lines = QString::fromUtf8(fileBytes(report)).split(u'\n');
    QCOMPARE(lines.value(0), QFileInfo(m_home).canonicalFilePath());
    QCOMPARE(lines.mid(1, 2), (QStringList{ u"-x"_s, u"two words"_s }));
    QVERIFY(QFileInfo::exists(QDir(m_home).filePath(u"tavi01.ini"_s)));
    QVERIFY(QFileInfo::exists(QDir(m_home).filePath(u"Thai/12hPM.wav"_s)));
}

void tst_Launcher::clipThatDoesNotPlayIsReported()
{
    QVERIFY(prepare(m_env).exitCode == 0);
    // A file put in place of a clip is kept, not overwritten, so the launcher says it is broken.
    const QString clip = QDir(m_home).filePath(u"German/oclock.wav"_s);
    QFile f(clip);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a recording");
    f.close();
    const RunResult r = prepare(m_env);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"the German voice is incomplete"_s), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"unplayable: oclock.wav"_s), qPrintable(r.err));
    QCOMPARE(fileBytes(clip), QByteArray("not a recording"));
}

void tst_Launcher::homeDefaultsToLocalShare_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("xdgDataHome");
    QTest::newRow("unset") << false << QString();
    QTest::newRow("empty") << true << QString();
    QTest::newRow("relative, which the standard says to ignore") << true << u"data"_s;
}

void tst_Launcher::homeDefaultsToLocalShare()
{
    QFETCH(bool, set);
    QFETCH(QString, xdgDataHome);
    QProcessEnvironment env = m_env;
    env.remove(u"XDG_DATA_HOME"_s);
    if (set)
        env.insert(u"XDG_DATA_HOME"_s, xdgDataHome);
    env.insert(u"HOME"_s, m_xdg->path());
    const RunResult r = run(QStringLiteral(TAVI_START), { u"--prepare"_s }, env, m_xdg->path());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString home = QDir(m_xdg->path()).filePath(u".local/share/tavi"_s);
    QVERIFY(QFileInfo::exists(home + u"/tavi01.ini"_s));
    QVERIFY(QFileInfo::exists(home + u"/English/oclock.wav"_s));
    QVERIFY(!QFileInfo::exists(QDir(m_xdg->path()).filePath(u"data"_s)));
}

void tst_Launcher::homeThatCannotBeMadeIsReported()
{
    // XDG_DATA_HOME names a file, so no folder can be made under it.
    const QString file = QDir(m_xdg->path()).filePath(u"plain-file"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QProcessEnvironment env = m_env;
    env.insert(u"XDG_DATA_HOME"_s, file);
    const RunResult r = prepare(env);
    QVERIFY(r.finished);
    QCOMPARE_NE(r.exitCode, 0);
    QVERIFY2(r.err.contains(u"cannot create"_s), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(tst_Launcher)
#include "tst_launcher.moc"
