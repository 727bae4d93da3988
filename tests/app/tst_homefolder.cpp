// It starts anywhere: the folder the clock works in (--folder, the working folder with its
// tavi01.ini, or the home folder made ready on the first start), and what tavi and tavi --say
// do with a folder they cannot use, with no display, and with nothing to speak.
#include "settings/HomeFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Two kinds of check share one scratch folder. The first calls app::homeFolderPath and
// app::chooseFolder in this process and compares their results; the second starts the built
// program as a child and judges it by its exit code and what it writes to standard error. Qt Test
// runs init() before each data row, so each row finds the same fresh tree, while the _data
// functions run before it and can hold only names relative to that tree. noDisplay() and run()
// serve the child runs: the one builds the environment, the other starts the program and collects
// the result.
class tst_HomeFolder : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void homeFolderPath_data();
    void homeFolderPath();
    void chooseFolder_data();
    void chooseFolder();
    void exitStatus_data();
    void exitStatus();
    void sayInAnEmptyFolderUsesTheHomeFolder();

private:
    struct Run
    {
        int exitCode = -1; // -1: did not end in time
        QString errors;
    };
    Run run(const QStringList &arguments, const QString &folder, const QProcessEnvironment &env);
    QProcessEnvironment noDisplay() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_HomeFolder::init()
{
    // Assigning the new folder destroys the one before it, files included, so nothing a child
    // wrote in one row reaches the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(u"empty"_s));
    QVERIFY(QDir(m_dir->path()).mkpath(u"old"_s));
    QFile ini(m_dir->filePath(u"old/tavi01.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("*Language\r\nEnglish\r\n");
    ini.close();
    // A plain file serves two cases: --folder pointing at something that is not a folder, and an
    // XDG_DATA_HOME under which no folder can be made.
    QFile file(m_dir->filePath(u"a file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

QProcessEnvironment tst_HomeFolder::noDisplay() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    // An inherited platform such as offscreen would let the window open without a display, and the
    // row that expects "no display" would fail.
    env.remove(u"QT_QPA_PLATFORM"_s);
    // The child's home folder becomes data/tavi in the scratch folder, so the user's own is never
    // touched. Nothing has made data yet; the program has to.
    env.insert(u"XDG_DATA_HOME"_s, m_dir->filePath(u"data"_s));
    return env;
}

tst_HomeFolder::Run tst_HomeFolder::run(
    const QStringList &arguments, const QString &folder, const QProcessEnvironment &env)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVI_BINARY), arguments);
    Run r;
    // This is also false when the program could not be started, so -1 covers that case too. After
    // kill() the second wait lets the process end before p is destroyed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash gives -2, which no row expects, so it cannot pass for an ordinary failure with exit
    // code 1 or 2.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

void tst_HomeFolder::homeFolderPath_data()
{
    QTest::addColumn<QByteArray>("dataHome"); // null: unset
    QTest::addColumn<QString>("expected"); // below HOME when it starts with "~"
    QTest::newRow("XDG_DATA_HOME") << "/srv/data"_ba << u"/srv/data/tavi"_s;
    QTest::newRow("with a trailing slash") << "/srv/data/"_ba << u"/srv/data/tavi"_s;
    QTest::newRow("unset") << QByteArray() << u"~/.local/share/tavi"_s;
    QTest::newRow("empty") << ""_ba << u"~/.local/share/tavi"_s;
    QTest::newRow("relative is ignored") << "data"_ba << u"~/.local/share/tavi"_s;
}

void tst_HomeFolder::homeFolderPath()
{
    QFETCH(QByteArray, dataHome);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The value alone cannot tell an unset variable from an empty one, and the two are put back
    // differently.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    if (dataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHome);
    // The result is kept and compared only after the variable is restored, because a failing
    // QCOMPARE returns at once and would leave the changed value to later tests.
    const QString got = app::homeFolderPath();
    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
    // The "~" is dropped and the slash after it kept: "~/.local/share/tavi" becomes the home path
    // followed by "/.local/share/tavi".
    QCOMPARE(got, expected.startsWith(u'~') ? QDir::homePath() + expected.mid(1) : expected);
}

void tst_HomeFolder::chooseFolder_data()
{
    QTest::addColumn<QString>("option"); // null: no --folder
    QTest::addColumn<QString>("working");
    QTest::addColumn<QString>("expected"); // "home", or a folder below the scratch folder
    QTest::addColumn<QString>("error");
    QTest::newRow("working folder with tavi01.ini")
        << QString() << u"old"_s << u"old"_s << QString();
    QTest::newRow("working folder without it: home")
        << QString() << u"empty"_s << u"home"_s << QString();
    // The option wins although the working folder has a tavi01.ini and the named one has none.
    QTest::newRow("--folder names it outright")
        << u"../empty"_s << u"old"_s << u"empty"_s << QString();
    QTest::newRow("--folder relative to the working folder")
        << u"../old"_s << u"empty"_s << u"old"_s << QString();
    QTest::newRow("--folder that does not exist")
        << u"missing"_s << u"old"_s << QString() << u"no such folder: missing"_s;
    QTest::newRow("--folder that is a file")
        << u"../a file"_s << u"old"_s << QString() << u"not a folder: ../a file"_s;
    QTest::newRow("--folder empty")
        << u""_s << u"old"_s << QString() << u"--folder needs a folder"_s;
}

void tst_HomeFolder::chooseFolder()
{
    QFETCH(QString, option);
    QFETCH(QString, working);
    QFETCH(QString, expected);
    QFETCH(QString, error);
    const app::FolderChoice c = app::chooseFolder(option, m_dir->filePath(working));
    QCOMPARE(c.error, error);
    // A null expected folder marks the rows that must fail: they give an error text and no path.
    if (expected.isNull()) {
        QVERIFY(c.path.isEmpty());
    } else if (expected == u"home") {
        QVERIFY(c.home);
        QCOMPARE(c.path, app::homeFolderPath());
    } else {
        QVERIFY(!c.home);
        // Paths are compared as text, so "../empty" seen from old must come back as the scratch
        // path plus "/empty", with no ".." left in it.
        QCOMPARE(c.path, QDir::cleanPath(m_dir->filePath(expected)));
    }
}

void tst_HomeFolder::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("homeUnmakeable"); // XDG_DATA_HOME names a file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    // Exit code 2 stands for a --folder that cannot be used, 1 for a start that fails later on.
    QTest::newRow("--folder that does not exist") << QStringList{ u"--say"_s, u"--folder"_s,
        u"missing"_s } << u"old"_s << false << 2 << u"tavi: no such folder: missing"_s;
    // Without --say this would open the window, yet the folder error is expected and not "no
    // display": the folder is checked first.
    QTest::newRow("--folder that is a file") << QStringList{ u"--folder=../a file"_s } << u"old"_s
                                             << false << 2 << u"tavi: not a folder: ../a file"_s;
    QTest::newRow("--folder without its folder")
        << QStringList{ u"--folder"_s } << u"old"_s << false << 2 << u"--folder needs a folder"_s;
    // Naming "." picks the empty folder outright, so the home folder and its voices do not come
    // into play.
    QTest::newRow("--say, no clock, nothing to speak with") << QStringList{ u"--say"_s,
        u"--folder"_s, u"."_s } << u"empty"_s << false << 1 << u"nothing was spoken"_s;
    QTest::newRow("--say, a home that cannot be made")
        << QStringList{ u"--say"_s } << u"empty"_s << true << 1 << u"could not be made ready"_s;
    QTest::newRow("the window without a display")
        << QStringList() << u"old"_s << false << 1 << u"no display"_s;
}

void tst_HomeFolder::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(bool, homeUnmakeable);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QProcessEnvironment env = noDisplay();
    // This replaces the value set by noDisplay(); the home folder would now have to lie inside a
    // plain file.
    if (homeUnmakeable)
        env.insert(u"XDG_DATA_HOME"_s, m_dir->filePath(u"a file"_s));
    const Run r = run(arguments, m_dir->filePath(folder), env);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.errors.contains(says), qPrintable(r.errors));
}

void tst_HomeFolder::sayInAnEmptyFolderUsesTheHomeFolder()
{
    // No display, no clock running, no tavi01.ini here: the home folder is made ready with the
    // built-in voices and the starter settings, and the time is spoken with them.
    const Run r = run({ u"--say"_s }, m_dir->filePath(u"empty"_s), noDisplay());
    QVERIFY2(r.exitCode == 0, qPrintable(r.errors));
    // The same place noDisplay() gives the child through XDG_DATA_HOME, with "tavi" added.
    const QDir home(m_dir->filePath(u"data/tavi"_s));
    QVERIFY(QFile::exists(home.filePath(u"tavi01.ini"_s)));
    QVERIFY(QFile::exists(home.filePath(u"English/07h.wav"_s)));
    QVERIFY(!r.errors.contains(u"did not say"_s));
    QVERIFY(!QFile::exists(m_dir->filePath(u"empty/tavi01.ini"_s))); // nothing written here
}

QTEST_MAIN(tst_HomeFolder)
#include "tst_homefolder.moc"
