// Clip paths as the grammars build them, found on a file system that tells letter cases apart.
#include "speech/ClipPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_ClipPath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resolve_data();
    void resolve();
    void absolutePath();

private:
    QTemporaryDir m_dir;
};

void tst_ClipPath::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(QDir().mkpath(u"Japanese"_s));
    QVERIFY(QDir().mkpath(u"Twins"_s));
    for (const QString &f : { u"Japanese/07h.wav"_s, u"Japanese/AM.wav"_s, u"Twins/b.wav"_s,
             u"Twins/B.wav"_s, u"Twins/c.wav"_s, u"Twins/C.WAV"_s }) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void tst_ClipPath::resolve_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // relative to the working directory; empty: none

    QTest::newRow("exact, backslash") << u"Japanese\\07h.wav"_s << u"Japanese/07h.wav"_s;
    QTest::newRow("exact, slash") << u"Japanese/07h.wav"_s << u"Japanese/07h.wav"_s;
    QTest::newRow("clip in other case") << u"Japanese\\07H.WAV"_s << u"Japanese/07h.wav"_s;
    QTest::newRow("clip lower, file upper") << u"Japanese\\am.wav"_s << u"Japanese/AM.wav"_s;
    QTest::newRow("folder in other case") << u"JAPANESE\\07h.wav"_s << u"Japanese/07h.wav"_s;
    QTest::newRow("both in other case") << u"japanese\\07H.Wav"_s << u"Japanese/07h.wav"_s;
    QTest::newRow("doubled separator") << u"Japanese\\\\07h.wav"_s << u"Japanese/07h.wav"_s;
    QTest::newRow("through ..") << u"Japanese\\..\\japanese\\07h.wav"_s << u"Japanese/07h.wav"_s;
    QTest::newRow("exact name wins over its twin") << u"Twins\\b.wav"_s << u"Twins/b.wav"_s;
    QTest::newRow("exact twin in capitals") << u"Twins\\B.wav"_s << u"Twins/B.wav"_s;
    QTest::newRow("no exact name: first in sorted order") << u"Twins\\c.Wav"_s << u"Twins/C.WAV"_s;
    QTest::newRow("missing clip") << u"Japanese\\08h.wav"_s << QString();
    QTest::newRow("missing folder") << u"English\\07h.wav"_s << QString();
    QTest::newRow("clip name used as folder") << u"Japanese\\07h.wav\\x"_s << QString();
    QTest::newRow("empty path") << QString() << QString();
}

void tst_ClipPath::resolve()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QString found = speech::resolveClipPath(path);
    if (expected.isEmpty()) {
        QCOMPARE(found, QString());
        return;
    }
    // Compared as canonical paths: the exact spelling of the folder part may differ ("..").
    QCOMPARE(QFileInfo(found).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
    QCOMPARE(QFileInfo(found).fileName(), QFileInfo(expected).fileName());
}

void tst_ClipPath::absolutePath()
{
    const QString base = QDir::toNativeSeparators(m_dir.path()).replace(u'/', u'\\');
    const QString found = speech::resolveClipPath(base + u"\\JAPANESE\\07H.wav"_s);
    QCOMPARE(found, m_dir.filePath(u"Japanese/07h.wav"_s));
}

QTEST_GUILESS_MAIN(tst_ClipPath)
#include "tst_clippath.moc"
