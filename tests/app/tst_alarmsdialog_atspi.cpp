// The Alarms dialog on the real accessibility bus: this program shows the dialog under Xvfb in a
// session bus of its own (started again with --show-alarms-dialog), and alarms_tree.py reads it
// as a screen reader does and drives it from the keyboard: the rows, every control of the editor
// named and its value read, a time that is no time of day refused, the edited row focused.
#include "ScratchDir.h"
#include "SkipOrFail.h"
#include "window/AccessibleInterfaces.h"
#include "window/AlarmsDialog.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString ShowDialog = u"--show-alarms-dialog"_s;

QList<schedule::AlarmEntry> alarms()
{
    schedule::AlarmEntry work;
    work.section = u"Alarm1"_s;
    work.time = QTime(6, 45);
    work.label = u"Work"_s;
    work.days = 0x1f;
    schedule::AlarmEntry weekend;
    weekend.section = u"Alarm4"_s;
    weekend.time = QTime(8, 0);
    weekend.days = 0x60;
    weekend.enabled = false;
    return { work, weekend };
}

const QString DefinedRow = u"06:30 the clock's alarm, every day, off"_s;

// The dialog as the clock shows it; once it closes, how and with which alarms, on standard
// output for the walk to read.
int showDialog(int argc, char **argv)
{
    QApplication app(argc, argv);
    app::installAccessibleInterfaces();
    app::AlarmsDialog d(alarms(), DefinedRow, { u"Japanese"_s, u"English"_s }, { u"Alarm2"_s });
    QObject::connect(&d, &QDialog::finished, &app, [&](int result) {
        std::printf("%s\n", result == QDialog::Accepted ? "accepted" : "rejected");
        for (const schedule::AlarmEntry &a : d.alarms())
            std::printf("%s %s\n", qPrintable(a.section), qPrintable(schedule::describeAlarm(a)));
        std::fflush(stdout);
        app.quit();
    });
    d.show();
    return app.exec();
}

} // namespace

class tst_AlarmsDialogAtspi : public QObject
{
    Q_OBJECT
private slots:
    void dialogAsAScreenReaderSeesIt();
};

void tst_AlarmsDialogAtspi::dialogAsAScreenReaderSeesIt()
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
    QStringList rows{ DefinedRow };
    for (const schedule::AlarmEntry &a : alarms())
        rows.append(schedule::describeAlarm(a));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
    env.remove(u"QT_QPA_PLATFORM"_s); // the dialog shows on the virtual X display
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"dbus-run-session"_s,
        QStringList{ u"--"_s, u"xvfb-run"_s, u"-a"_s, u"-s"_s, u"-screen 0 800x600x24"_s,
            u"/usr/bin/python3"_s, QStringLiteral(TAVI_SOURCE_DIR "/tests/options/alarms_tree.py"),
            QCoreApplication::applicationFilePath(), ShowDialog }
            + rows);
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

int main(int argc, char **argv)
{
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == ShowDialog)
        return showDialog(argc, argv);
    QCoreApplication app(argc, argv);
    tst_AlarmsDialogAtspi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_alarmsdialog_atspi.moc"
