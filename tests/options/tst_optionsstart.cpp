// The clock program itself with an options file: what a broken or odd file makes it say on
// standard error at start, and a start in the tray where there is no tray.
#include "OptionsSupport.h"
#include "ScratchDir.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_OptionsStart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_dir.reset(); }
    void saidOnStandardError_data();
    void saidOnStandardError();
    void startInTrayWithoutATray();

private:
    QProcessEnvironment environment() const;
    std::unique_ptr<ScratchDir> m_dir;
};

void tst_OptionsStart::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    const QString runtime = m_dir->filePath(u"run"_s);
    QVERIFY(QDir().mkdir(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // A settings file makes the clock work in this folder, not in its home folder.
    QVERIFY(writeFile(u"tavi01.ini"_s, "*ClockType\r\nDigital\r\n"));
}

QProcessEnvironment tst_OptionsStart::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, m_dir->filePath(u"run"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, m_dir->filePath(u"config"_s));
    // No sound server: nothing is heard, and the clock must not wait for one.
    env.insert(u"PULSE_SERVER"_s, u"unix:"_s + m_dir->filePath(u"no-server"_s));
    return env;
}

void tst_OptionsStart::saidOnStandardError_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no options file
    QTest::addColumn<QStringList>("said");
    QTest::newRow("no file")
        << QByteArray()
        << QStringList{ u"tavi: tavi-options.ini is not there; the default options are used"_s };
    QTest::newRow("broken file")
        << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)
        << QStringList{ u"tavi: tavi-options.ini is no text file; the default options are used"_s };
    QTest::newRow("bad values")
        << QByteArray("[Options]\nAnnouncementVolume=250\nQuietDays=Funday\n")
        << QStringList{
               u"tavi: tavi-options.ini:2: AnnouncementVolume=250 is no volume from 0 to 100 %; 100 % is used"_s,
               u"tavi: tavi-options.ini:3: QuietDays: \"Funday\" is no day of the week; skipped"_s
           };
    QTest::newRow("good file") << QByteArray("[Options]\nAnnouncementVolume=40\n") << QStringList();
}

void tst_OptionsStart::saidOnStandardError()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, said);
    if (!file.isNull())
        QVERIFY(writeFile(u"tavi-options.ini"_s, file));
    QProcess say;
    say.setWorkingDirectory(m_dir->path());
    say.setProcessEnvironment(environment());
    say.start(QStringLiteral(TAVI_BINARY), { u"--say"_s });
    // The folder holds no voice, so nothing is spoken (and it says so); what is looked at
    // here is what it says of its options.
    QVERIFY(say.waitForFinished(20000));
    QCOMPARE(say.exitStatus(), QProcess::NormalExit);
    QStringList lines;
    for (const QString &line : QString::fromUtf8(say.readAllStandardError()).split(u'\n')) {
        if (line.startsWith(u"tavi: tavi-options.ini"))
            lines.append(line);
    }
    QCOMPARE(lines, said);
    // Reading the options never writes them.
    QCOMPARE(QFile::exists(u"tavi-options.ini"_s), !file.isNull());
    if (!file.isNull())
        QCOMPARE(readFile(u"tavi-options.ini"_s), file);
}

void tst_OptionsStart::startInTrayWithoutATray()
{
    QVERIFY(writeFile(u"tavi-options.ini"_s, "[Options]\nStartInTray=true\n"));
    QProcess clock;
    clock.setWorkingDirectory(m_dir->path());
    clock.setProcessEnvironment(environment());
    clock.start(QStringLiteral(TAVI_BINARY), {});
    QVERIFY(clock.waitForStarted(5000));
    const auto stop = qScopeGuard([&clock] {
        clock.terminate();
        if (!clock.waitForFinished(10000))
            clock.kill();
    });
    // The offscreen platform has no tray: the window is shown, and the clock says why.
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += clock.readAllStandardError())
                                 .contains("tavi: no tray to start in here: the window is shown"),
        10000);
    QCOMPARE(clock.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_OptionsStart)
#include "tst_optionsstart.moc"
