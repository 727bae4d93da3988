// The autostart entry: written where the desktop looks for it, valid for desktop-file-validate
// whatever the program's path and folder hold, read back to the same path, and removed.
#include "OptionsSupport.h"
#include "ScratchDir.h"
#include "options/Autostart.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs options::Autostart against real files and checks the path it picks, the desktop entry it
// writes and what enable and disable return. Both calls give an empty string on success and a
// reason otherwise. The path cases go through XDG_CONFIG_HOME, while the other tests hand the
// constructor a config folder in a scratch directory. The written entry is judged twice: by
// desktop-file-validate, then by undoing its escaping here and comparing the result with the
// program and folder that went in.
class tst_Autostart : public QObject
{
    Q_OBJECT
private slots:
    void whereTheEntryGoes_data();
    void whereTheEntryGoes();
    void writtenValidAndRemoved_data();
    void writtenValidAndRemoved();
    void folderInTheWay();
};

void tst_Autostart::whereTheEntryGoes_data()
{
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("expected"); // "~" for the home folder
    QTest::newRow("XDG_CONFIG_HOME") << u"/tmp/cfg"_s << u"/tmp/cfg/autostart/tavi.desktop"_s;
    // The null string makes the test unset the variable. An empty but non-null string would be set
    // as an empty value instead.
    QTest::newRow("unset") << QString() << u"~/.config/autostart/tavi.desktop"_s;
    QTest::newRow("relative, ignored") << u"cfg"_s << u"~/.config/autostart/tavi.desktop"_s;
}

void tst_Autostart::whereTheEntryGoes()
{
    QFETCH(QString, xdg);
    QFETCH(QString, expected);
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    if (xdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdg.toUtf8());
    // Asked while the variable still holds the row's value. The comparison waits until the end
    // because a failing QCOMPARE leaves the function at once.
    const QString path = options::Autostart().entryPath();
    qputenv("XDG_CONFIG_HOME", old);
    QCOMPARE(path, expected.replace(u"~"_s, QDir::homePath()));
}

void tst_Autostart::writtenValidAndRemoved_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << u"/usr/bin/tavi"_s << u"/home/u/.local/share/tavi"_s;
    QTest::newRow("spaces") << u"/opt/my clock/tavi"_s << u"/home/u/My Clock"_s;
    // Inside a quoted Exec argument the quote, dollar and backtick need a backslash and a percent
    // must be doubled. Path takes no such quoting, so its percent stays single.
    QTest::newRow("quotes, dollar, backtick, percent")
        << u"/opt/a\"b$c`d%e/tavi"_s << u"/home/u/100% \"clock\""_s;
    QTest::newRow("backslashes") << u"/opt/back\\slash/tavi"_s << u"/home/u/a\\b"_s;
    QTest::newRow("non-ASCII") << u"/opt/時計/tavi"_s << u"/home/ü/時計"_s;
}

void tst_Autostart::writtenValidAndRemoved()
{
    QFETCH(QString, program);
    QFETCH(QString, folder);
    ScratchDir dir;
    QVERIFY(dir.isValid());
    const options::Autostart autostart(dir.filePath(u"config"_s));
    QVERIFY(!autostart.isEnabled());
    QCOMPARE(autostart.enable(program, folder), QString());
    QVERIFY(autostart.isEnabled());
    QCOMPARE(autostart.entryPath(), dir.filePath(u"config/autostart/tavi.desktop"_s));

    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (validator.isEmpty())
        TAVI_SKIP_OR_FAIL("desktop-file-validate is not installed (desktop-file-utils)");
    QProcess p;
    p.start(validator, { autostart.entryPath() });
    QVERIFY(p.waitForFinished(30000));
    const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // Any output fails the test, so a mere warning counts even when the exit code is 0.
    QVERIFY2(p.exitCode() == 0 && said.trimmed().isEmpty(), qPrintable(said));

    // What a desktop reads back from Exec and Path: the program and the folder as given.
    const QString text = QString::fromUtf8(readFile(autostart.entryPath()));
    QString exec, path;
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(u"Exec="))
            exec = line.mid(5);
        if (line.startsWith(u"Path="))
            path = line.mid(5);
    }
    // Undoes the outer layer, the escapes that any string value of a desktop file may hold. A
    // backslash before another character gives that character, and one at the very end is kept.
    auto unescape = [](const QString &v) {
        QString out;
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (v[i] == u'\\' && i + 1 < v.size()) {
                const QChar n = v[++i];
                out += n == u's' ? u' '
                    : n == u'n'  ? u'\n'
                    : n == u't'  ? u'\t'
                    : n == u'r'  ? u'\r'
                                 : n;
            } else {
                out += v[i];
            }
        }
        return out;
    };
    // Path has this one layer only, while Exec has its argument quoting underneath.
    QCOMPARE(unescape(path), folder);
    QString quoted = unescape(exec);
    QVERIFY(quoted.startsWith(u'"') && quoted.endsWith(u'"'));
    quoted = quoted.mid(1, quoted.size() - 2);
    QString arg;
    // Undoes the inner layer. A backslash in the program's path is therefore four in the file:
    // unescape leaves two and this loop one. For a doubled percent, i++ takes the first sign and
    // the loop's own step passes the second, so d%%e becomes d%e.
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == u'\\' && i + 1 < quoted.size())
            arg += quoted[++i];
        else if (quoted[i] == u'%' && i + 1 < quoted.size() && quoted[i + 1] == u'%')
            arg += quoted[i++];
        else
            arg += quoted[i];
    }
    QCOMPARE(arg, program);

    QCOMPARE(autostart.disable(), QString());
    QVERIFY(!autostart.isEnabled());
    QVERIFY(!QFile::exists(autostart.entryPath()));
    QCOMPARE(autostart.disable(), QString()); // nothing left to remove
}

void tst_Autostart::folderInTheWay()
{
    ScratchDir dir;
    QVERIFY(dir.isValid());
    // A plain file under the folder's name makes creating config/autostart impossible whatever the
    // user's rights, which a permission bit would not do for root.
    QVERIFY(writeFile(dir.filePath(u"config"_s), "a file where the folder should be"));
    const options::Autostart autostart(dir.filePath(u"config"_s));
    const QString why = autostart.enable(u"/usr/bin/tavi"_s, dir.path());
    QVERIFY(!why.isEmpty());
    QVERIFY(!autostart.isEnabled());
}

QTEST_GUILESS_MAIN(tst_Autostart)
#include "tst_autostart.moc"
