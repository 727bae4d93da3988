// Clip paths as the grammars build them, found on a file system that tells letter cases apart,
// with names as Windows reads them, while the folders change and from several threads.
#include "speech/ClipPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

class tst_ClipPath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resolve_data();
    void resolve();
    void absolutePath();
    void followsFolderChanges();
    void manyThreadsWhileRenamed();

private:
    QTemporaryDir m_dir;
};

void tst_ClipPath::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(QDir().mkpath(u"Japanese"_s));
    QVERIFY(QDir().mkpath(u"Twins"_s));
    QVERIFY(QDir().mkpath(u"Spaced "_s));
    for (const QString &f : { u"Spaced /a.wav"_s, u"Japanese/07h.wav"_s, u"Japanese/AM.wav"_s,
             u"Twins/b.wav"_s, u"Twins/B.wav"_s, u"Twins/c.wav"_s, u"Twins/C.WAV"_s }) {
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
    // Windows drops trailing blanks and dots of each name, so tavi01.ini files made there may
    // hold them; leading blanks are part of the name.
    QTest::newRow("folder with a trailing blank")
        << u"Japanese \\07h.wav"_s << u"Japanese/07h.wav"_s;
    QTest::newRow("folder with trailing dots") << u"Japanese..\\07h.wav"_s << u"Japanese/07h.wav"_s;
    QTest::newRow("folder with dots and blanks")
        << u"Japanese . .\\07h.wav"_s << u"Japanese/07h.wav"_s;
    QTest::newRow("clip with a trailing dot and blank")
        << u"Japanese\\07h.wav. "_s << u"Japanese/07h.wav"_s;
    QTest::newRow("trailing blank and other case")
        << u"JAPANESE \\07H.wav"_s << u"Japanese/07h.wav"_s;
    QTest::newRow("a leading blank stays") << u" Japanese\\07h.wav"_s << QString();
    QTest::newRow("a name made here with a trailing blank")
        << u"Spaced \\a.wav"_s << u"Spaced /a.wav"_s;
    QTest::newRow("the same name ignoring case") << u"SPACED \\A.wav"_s << u"Spaced /a.wav"_s;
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

namespace {

// Sets a folder's modification time an hour back, so that its listing is old enough to be kept
// and the next lookup is answered from it.
bool age(const QString &folder)
{
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0) == 0;
}

bool touch(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

void tst_ClipPath::followsFolderChanges()
{
    // Each step changes the folder after its listing was kept: the next lookup sees the change.
    QVERIFY(QDir().mkpath(u"Changing"_s));
    QVERIFY(touch(u"Changing/A.wav"_s));
    QVERIFY(age(u"Changing"_s));
    QCOMPARE(speech::resolveClipPath(u"changing\\a.wav"_s), u"Changing/A.wav"_s);
    QCOMPARE(speech::resolveClipPath(u"changing\\b.wav"_s), QString());

    QVERIFY(touch(u"Changing/B.WAV"_s)); // added
    QCOMPARE(speech::resolveClipPath(u"changing\\b.wav"_s), u"Changing/B.WAV"_s);
    QVERIFY(age(u"Changing"_s));
    QVERIFY(QFile::rename(u"Changing/A.wav"_s, u"Changing/a.WAV"_s)); // renamed
    QCOMPARE(speech::resolveClipPath(u"changing\\A.Wav"_s), u"Changing/a.WAV"_s);
    QVERIFY(age(u"Changing"_s));
    QVERIFY(QFile::remove(u"Changing/a.WAV"_s)); // removed
    QCOMPARE(speech::resolveClipPath(u"changing\\a.wav"_s), QString());

    // Another folder put in its place, with an old time of its own.
    QVERIFY(age(u"Changing"_s));
    QCOMPARE(speech::resolveClipPath(u"changing\\b.wav"_s), u"Changing/B.WAV"_s);
    QVERIFY(QDir(u"Changing"_s).removeRecursively());
    QVERIFY(QDir().mkpath(u"Changing"_s));
    QVERIFY(touch(u"Changing/C.wav"_s));
    QVERIFY(age(u"Changing"_s));
    QCOMPARE(speech::resolveClipPath(u"changing\\b.wav"_s), QString());
    QCOMPARE(speech::resolveClipPath(u"changing\\c.wav"_s), u"Changing/C.wav"_s);
}

void tst_ClipPath::manyThreadsWhileRenamed()
{
    // The sound thread and the window's thread look clips up at once while the folder changes:
    // every answer is a name the clip had, and nothing is torn (the sanitizer build checks).
    QVERIFY(QDir().mkpath(u"Busy"_s));
    for (int i = 0; i < 200; ++i)
        QVERIFY(touch(u"Busy/other%1.wav"_s.arg(i)));
    QVERIFY(touch(u"Busy/Clip.wav"_s));
    std::atomic<bool> stop = false;
    std::atomic<int> wrong = 0;
    std::atomic<int> found = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                const QString r = speech::resolveClipPath(u"BUSY\\clip.WAV"_s);
                if (r == u"Busy/Clip.wav" || r == u"Busy/CLIP.wav")
                    ++found;
                else if (!r.isEmpty())
                    ++wrong;
            }
        });
    }
    for (int i = 0; i < 300; ++i) {
        const bool even = i % 2 == 0;
        QFile::rename(even ? u"Busy/Clip.wav"_s : u"Busy/CLIP.wav"_s,
            even ? u"Busy/CLIP.wav"_s : u"Busy/Clip.wav"_s);
        if (i % 50 == 0)
            age(u"Busy"_s);
    }
    stop = true;
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(wrong.load(), 0);
    QVERIFY(found.load() > 0);
}

QTEST_GUILESS_MAIN(tst_ClipPath)
#include "tst_clippath.moc"
