// The Options dialog on the real accessibility bus: the clock runs under Xvfb in a session bus
// of its own, the dialog is opened from the keyboard, and options_tree.py reads it as a screen
// reader does (every control named, lists labelled, the new Setting entries there).
#include "AtspiWalk.h"
#include "OptionsSupport.h"
#include "ScratchDir.h"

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
    ScratchDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(u"tavi01.ini"_s), "*ClockType\r\nDigital\r\n"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, dir.path());
    TAVI_ATSPI_WALK(QStringLiteral(TAVI_SOURCE_DIR "/tests/options/options_tree.py"),
        (QStringList{ QStringLiteral(TAVI_BINARY), dir.path() }), env);
}

QTEST_GUILESS_MAIN(tst_OptionsDialogAtspi)
#include "tst_optionsdialog_atspi.moc"
