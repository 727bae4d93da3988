// Tests write only inside their own scratch folders: under CTest every place Qt or the clock
// writes to by itself (home, configuration such as QtProject.conf, data, cache, the runtime
// folder that holds the --say socket) lies in the test's scratch home in the build tree.
#include "SkipOrFail.h"
#include "desktop/SayChannel.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_ScratchHome : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWritablePlaceIsScratch_data();
    void everyWritablePlaceIsScratch();
    void sayChannelSocketIsScratch();
    void fileDialogWritesItsStateIntoScratch();

private:
    QString m_home;
};

namespace {

bool inside(const QString &path, const QString &folder)
{
    const QString p = QDir::cleanPath(QDir(path).absolutePath());
    const QString f = QDir::cleanPath(folder);
    return p == f || p.startsWith(f + u'/');
}

} // namespace

void tst_ScratchHome::initTestCase()
{
    m_home = qEnvironmentVariable("TAVI_TEST_HOME");
    if (m_home.isEmpty())
        TAVI_SKIP_OR_FAIL("TAVI_TEST_HOME is not set: run through CTest, which gives each test "
                          "its scratch home");
    QVERIFY(QDir(m_home).exists());
}

void tst_ScratchHome::everyWritablePlaceIsScratch_data()
{
    QTest::addColumn<int>("location");
    QTest::newRow("config (QtProject.conf)") << int(QStandardPaths::GenericConfigLocation);
    QTest::newRow("app config") << int(QStandardPaths::AppConfigLocation);
    QTest::newRow("data (the clock's home folder)") << int(QStandardPaths::GenericDataLocation);
    QTest::newRow("app data") << int(QStandardPaths::AppDataLocation);
    QTest::newRow("cache") << int(QStandardPaths::GenericCacheLocation);
    QTest::newRow("runtime") << int(QStandardPaths::RuntimeLocation);
    QTest::newRow("home") << int(QStandardPaths::HomeLocation);
}

void tst_ScratchHome::everyWritablePlaceIsScratch()
{
    QFETCH(int, location);
    const QString path
        = QStandardPaths::writableLocation(QStandardPaths::StandardLocation(location));
    QVERIFY2(inside(path, m_home), qPrintable(path));
    QVERIFY2(inside(QDir::homePath(), m_home), qPrintable(QDir::homePath()));
}

void tst_ScratchHome::sayChannelSocketIsScratch()
{
    const QString name = app::sayAddress(QDir::currentPath(), false).socket;
    QVERIFY2(inside(name, m_home + u"/runtime"_s), qPrintable(name));
}

void tst_ScratchHome::fileDialogWritesItsStateIntoScratch()
{
    // Qt's file dialog keeps its last folder in QtProject.conf when it closes.
    const QString conf
        = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
              .filePath(u"QtProject.conf"_s);
    QFile::remove(conf);
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        dialog.reject();
    }
    QVERIFY2(QFile::exists(conf), qPrintable(conf));
    QVERIFY(inside(conf, m_home));
}

QTEST_MAIN(tst_ScratchHome)
#include "tst_scratchhome.moc"
