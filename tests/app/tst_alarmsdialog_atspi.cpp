// The Alarms dialog on the real accessibility bus: this program shows the dialog under Xvfb in a
// session bus of its own (started again with --show-alarms-dialog), and alarms_tree.py reads it
// as a screen reader does and drives it from the keyboard: the rows, every control of the editor
// named and its value read, a time that is no time of day refused, the edited row focused.
#include "AtspiWalk.h"
#include "ScratchDir.h"
#include "window/AccessibleInterfaces.h"
#include "window/AlarmsDialog.h"

#include <QApplication>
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
    ScratchDir dir;
    QVERIFY(dir.isValid());
    QStringList rows{ DefinedRow };
    for (const schedule::AlarmEntry &a : alarms())
        rows.append(schedule::describeAlarm(a));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
    const QStringList arguments
        = QStringList{ QCoreApplication::applicationFilePath(), ShowDialog } + rows;
    TAVI_ATSPI_WALK(
        QStringLiteral(TAVI_SOURCE_DIR "/tests/options/alarms_tree.py"), arguments, env);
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
