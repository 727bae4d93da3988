// The Options dialog on the real accessibility bus: the clock runs under Xvfb in a session bus
// of its own, the dialog is opened from the keyboard, and options_tree.py reads it as a screen
// reader does (every control named, lists labelled, the new Setting entries there).
#include "OptionsSupport.h"
#include "ScratchDir.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_OptionsDialogAtspi : public QObject
{
    Q_OBJECT
private slots:
    void dialogAsAScreenReaderSeesIt();
};

void tst_OptionsDialogAtspi::dialogAsAScreenReaderSeesIt()
{
    QStringList missing;
    for (const QString &tool : { u"dbus-run-session"_s, u"xvfb-run"_s, u"xdotool"_s }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing.append(tool);
    }
    if (!QFile::exists(u"/usr/bin/python3"_s))
        missing.append(u"python3"_s);
    if (!missing.isEmpty())
        TAVI_SKIP_OR_FAIL(qPrintable(u"needs "_s + missing.join(u", "_s)));

    ScratchDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(u"tavi01.ini"_s), "*ClockType\r\nDigital\r\n"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
    env.remove(u"QT_QPA_PLATFORM"_s); // the clock runs on the virtual X display
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"dbus-run-session"_s,
        { u"--"_s, u"xvfb-run"_s, u"-a"_s, u"-s"_s, u"-screen 0 800x600x24"_s,
            u"/usr/bin/python3"_s, QStringLiteral(TAVI_SOURCE_DIR "/tests/options/options_tree.py"),
            QStringLiteral(TAVI_BINARY), dir.path() });
    QVERIFY(p.waitForFinished(90000));
    QStringList said;
    for (const QString &line : QString::fromUtf8(p.readAll()).split(u'\n')) {
        // The session bus and the registry say they started; that is no finding.
        if (!line.isEmpty() && !line.startsWith(u"dbus-daemon") && !line.startsWith(u"SpiRegistry"))
            said.append(line);
    }
    if (p.exitCode() == 77)
        TAVI_SKIP_OR_FAIL(qPrintable(said.join(u'\n')));
    QVERIFY2(
        p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(said.join(u'\n')));
}

QTEST_GUILESS_MAIN(tst_OptionsDialogAtspi)
#include "tst_optionsdialog_atspi.moc"
