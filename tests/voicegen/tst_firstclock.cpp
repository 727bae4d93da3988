// The clock started in a home folder the launcher made: it reads the starter settings, speaks in
// English, and every built-in voice it offers plays clips that are in its folder.
#include "VoicegenSupport.h"

#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "WindowUi.h"
#include "voices/SlotTable.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class tst_FirstClock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void speaksEnglishAtFirstStart();
    void everyOfferedVoicePlaysItsClips_data();
    void everyOfferedVoicePlaysItsClips();

private:
    QTemporaryDir m_xdg;
    QString m_home;
    QString m_previousDir;
};

namespace {

// The clock asks for Folder + "\" + clip; on this platform the backslash is the separator.
bool playable(const QString &home, const QString &played)
{
    QString relative = played;
    relative.replace(u'\\', u'/');
    return QFileInfo(QDir(home).filePath(relative)).isFile();
}

} // namespace

void tst_FirstClock::initTestCase()
{
    QVERIFY(m_xdg.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, m_xdg.path());
    const RunResult r = run(QStringLiteral(TAVI_START), { u"--prepare"_s }, env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    m_home = QDir(m_xdg.path()).filePath(u"tavi"_s);
    m_previousDir = QDir::currentPath();
}

void tst_FirstClock::init()
{
    QVERIFY(QDir::setCurrent(m_home)); // the clock reads tavi01.ini and the voices from here
}

void tst_FirstClock::cleanupTestCase()
{
    QDir::setCurrent(m_previousDir);
}

void tst_FirstClock::speaksEnglishAtFirstStart()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 45, 30)));
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    QCOMPARE(w.voice().folder(), u"English"_s);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Timer2_Timer();
    QTest::keyClick(&w, Qt::Key_Return);
    QCOMPARE(sound.played,
        (QStringList{ u"English\\07h.wav"_s, u"English\\40.wav"_s, u"English\\05m.wav"_s }));
    for (const QString &p : sound.played)
        QVERIFY2(playable(m_home, p), qPrintable(p));
}

void tst_FirstClock::everyOfferedVoicePlaysItsClips_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QTime>("time");
    // The slots the starter settings fill, in the order of builtInVoices().
    const QList<int> slotIndex{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    for (qsizetype i = 0; i < slotIndex.size(); ++i) {
        const BuiltInVoice &v = builtInVoices()[i];
        // One time in each half of the day, with a ten and units, so that every grammar plays
        // its hour, tens and units clips (and Th both of its hour sets).
        QTest::addRow("%s 01:21", qPrintable(v.folder)) << slotIndex[i] << v.folder << QTime(1, 21);
        QTest::addRow("%s 13:45", qPrintable(v.folder))
            << slotIndex[i] << v.folder << QTime(13, 45);
        QTest::addRow("%s 12:00", qPrintable(v.folder)) << slotIndex[i] << v.folder << QTime(12, 0);
    }
}

void tst_FirstClock::everyOfferedVoicePlaysItsClips()
{
    QFETCH(int, slot);
    QFETCH(QString, folder);
    QFETCH(QTime, time);
    FakeClock clock(
        QDateTime(QDate(2024, 3, 5), time.addSecs(30))); // the tick acts on a new second
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    QAction *entry = ui(w).mnuSlot[size_t(slot)];
    QVERIFY(entry->isEnabled());
    QCOMPARE(entry->text(), folder);
    entry->trigger();
    QCOMPARE(w.voice().folder(), folder);
    w.Timer2_Timer();
    w.cmdNowTime_Click();
    QVERIFY(!sound.played.isEmpty());
    for (const QString &p : sound.played) {
        QVERIFY2(p.startsWith(folder + u'\\'), qPrintable(p));
        QVERIFY2(playable(m_home, p), qPrintable(p));
    }
}

QTEST_MAIN(tst_FirstClock)
#include "tst_firstclock.moc"
