// Decoded clips kept between announcements: a kept clip is used only while its file is the one
// that was decoded, and what is kept stays within its limit. Through the sound output: a clip
// changed on disk after it was checked is checked afresh, never taken from before.
#include "speech/ClipCache.h"
#include "speech/ClipDecoder.h"
#include "speech/PulseOutput.h"

#include "ToneVoice.h"

#include "NoSoundServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace {

// A clip of frames stereo frames, as if decoded.
std::shared_ptr<const speech::DecodedClip> clipOf(int64_t frames)
{
    auto clip = std::make_shared<speech::DecodedClip>();
    clip->samples.assign(size_t(frames) * 2, 0.25f);
    return clip;
}

// As a voice installed an hour ago: its clip has settled.
bool settle(const QString &file)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    const utimbuf times{ st.st_atime, st.st_mtime - 3600 };
    return ::utime(QFile::encodeName(file).constData(), &times) == 0;
}

} // namespace

class tst_ClipCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keptWhileTheFileStaysTheSame();
    void droppedOnceTheFileChanges_data();
    void droppedOnceTheFileChanges();
    void leastRecentlyUsedGoFirst();
    void outputChecksAChangedClipAfresh();
    void outputDecodesAnOversizedClipOnce();

private:
    bool writeVoice(int clipMs = 120);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ToneVoice> m_voice;
};

void tst_ClipCache::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QVERIFY(writeVoice());
    for (const QString &name : m_voice->clipNames())
        QVERIFY(settle(m_voice->pathOf(name)));
}

bool tst_ClipCache::writeVoice(int clipMs)
{
    m_voice = std::make_unique<ToneVoice>(
        m_dir->filePath(u"Voice"_s), QStringList{ u"07h.wav"_s, u"30.wav"_s }, clipMs);
    return m_voice->write();
}

void tst_ClipCache::keptWhileTheFileStaysTheSame()
{
    const QString path = u"Voice\\07h.wav"_s;
    const auto stamp = speech::ClipCache::stampOf(path);
    QVERIFY(stamp.has_value());
    // The grammars' path in another letter case names the same file.
    QCOMPARE(speech::ClipCache::stampOf(u"voice\\07H.WAV"_s), stamp);
    QVERIFY(!speech::ClipCache::stampOf(u"Voice\\nothere.wav"_s));
    QVERIFY(!speech::ClipCache::stampOf(u"Voice"_s)); // a folder is no clip

    speech::ClipCache cache;
    QVERIFY(!cache.find(path));
    const auto clip = clipOf(480);
    cache.insert(path, *stamp, clip);
    QCOMPARE(cache.find(path), clip);
    QCOMPARE(cache.find(path), clip); // found again: nothing was used up
    QVERIFY(!cache.find(u"Voice\\30.wav"_s));
}

void tst_ClipCache::droppedOnceTheFileChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("written over in place, same size") << u"rewrite"_s;
    QTest::newRow("another file renamed into its place") << u"replace"_s;
    QTest::newRow("only its time changed") << u"touch"_s;
    QTest::newRow("removed") << u"remove"_s;
}

void tst_ClipCache::droppedOnceTheFileChanges()
{
    QFETCH(QString, change);
    const QString path = u"Voice\\07h.wav"_s;
    const QString file = m_voice->pathOf(u"07h.wav"_s);
    speech::ClipCache cache;
    cache.insert(path, *speech::ClipCache::stampOf(path), clipOf(480));
    const QByteArray other = [&] {
        QFile f(m_voice->pathOf(u"30.wav"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!other.isEmpty());

    if (change == u"rewrite") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite)); // same inode, same size, other samples
        QVERIFY(f.write(other) == other.size());
    } else if (change == u"replace") {
        QFile f(file + u".new"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(other) == other.size());
        f.close();
        QVERIFY(::rename(QFile::encodeName(f.fileName()).constData(),
                    QFile::encodeName(file).constData())
            == 0);
    } else if (change == u"touch") {
        QVERIFY(settle(file));
    } else {
        QVERIFY(QFile::remove(file));
    }
    QVERIFY(!cache.find(path));
    QCOMPARE(cache.bytes(), size_t(0)); // the stale clip is no longer held
}

void tst_ClipCache::leastRecentlyUsedGoFirst()
{
    // Room for two clips of 1000 frames (8000 bytes each).
    speech::ClipCache cache(16000);
    const auto stamp = *speech::ClipCache::stampOf(u"Voice\\07h.wav"_s);
    cache.insert(u"a"_s, stamp, clipOf(1000));
    cache.insert(u"b"_s, stamp, clipOf(1000));
    QVERIFY(cache.find(u"a"_s) == nullptr); // its "file" does not exist: dropped when looked up
    cache.insert(u"Voice\\07h.wav"_s, stamp, clipOf(1000));
    cache.insert(u"Voice\\30.wav"_s, *speech::ClipCache::stampOf(u"Voice\\30.wav"_s),
        clipOf(1000)); // "b" was used least recently: it goes
    QCOMPARE(cache.bytes(), size_t(16000));
    QVERIFY(cache.find(u"Voice\\07h.wav"_s));
    QVERIFY(cache.find(u"Voice\\30.wav"_s));
    // Kept again under its path: the older one is replaced, not held twice.
    cache.insert(u"Voice\\30.wav"_s, *speech::ClipCache::stampOf(u"Voice\\30.wav"_s), clipOf(500));
    QCOMPARE(cache.bytes(), size_t(12000));
    // Larger than the whole limit: kept aside, so that it is not decoded again at every
    // announcement, and nothing else is dropped for it; a second such clip takes its place.
    cache.insert(u"Voice\\07h.wav"_s, stamp, clipOf(3000));
    QVERIFY(cache.find(u"Voice\\07h.wav"_s));
    QCOMPARE(cache.find(u"Voice\\07h.wav"_s)->frames(), 3000);
    QCOMPARE(cache.bytes(), size_t(4000));
    QVERIFY(cache.find(u"Voice\\30.wav"_s));
    cache.insert(u"Voice\\30.wav"_s, *speech::ClipCache::stampOf(u"Voice\\30.wav"_s), clipOf(4000));
    QVERIFY(!cache.find(u"Voice\\07h.wav"_s));
    QCOMPARE(cache.find(u"Voice\\30.wav"_s)->frames(), 4000);
    QCOMPARE(cache.bytes(), size_t(0));
    // A file written just now may be written again within the same step of its clock: its
    // clip is not kept.
    QVERIFY(writeVoice());
    cache.insert(
        u"Voice\\07h.wav"_s, *speech::ClipCache::stampOf(u"Voice\\07h.wav"_s), clipOf(100));
    QVERIFY(!cache.find(u"Voice\\07h.wav"_s));
}

void tst_ClipCache::outputChecksAChangedClipAfresh()
{
    // No sound server is needed to check clips.
    speech::PulseOutput output;
    const QString path = u"Voice\\07h.wav"_s;
    QVERIFY(output.check(path));
    QVERIFY(output.check(path)); // from what was kept

    // Cut short after its check: a kept decoding must not vouch for it.
    QFile f(m_voice->pathOf(u"07h.wav"_s));
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.resize(f.size() / 2));
    f.close();
    QString why;
    QVERIFY(!output.check(path, &why));
    QCOMPARE(why, u"damaged: ends before its declared length"_s);

    // Made whole again, and decoded ahead by prepare(): the check takes the new decoding.
    QVERIFY(writeVoice(200));
    output.prepare({ path });
    QVERIFY2(output.check(path, &why), qPrintable(why));
    QVERIFY(QFile::remove(m_voice->pathOf(u"07h.wav"_s)));
    QVERIFY(!output.check(path, &why));
    QCOMPARE(why, u"missing"_s);
}

void tst_ClipCache::outputDecodesAnOversizedClipOnce()
{
    // A small file that decodes to more than the cache holds (255 channels of Vorbis, say): read
    // once, not again at every announcement.
    int decodes = 0;
    const auto decode = [&decodes](const QString &path, const speech::StreamFormat &format) {
        if (!path.endsWith(u"07h.wav"))
            return speech::decodeClip(path, format);
        ++decodes;
        speech::DecodeResult r;
        r.clip.format = format;
        r.clip.samples.assign(size_t(format.rate) * 30 * size_t(format.channels), 0.25f);
        return r;
    };
    speech::PulseOutput output(speech::PulseOutput::DecodeWaitMs, decode);
    const QString path = u"Voice\\07h.wav"_s;
    QVERIFY(output.check(path));
    QVERIFY(output.check(path));
    QVERIFY(output.check(u"Voice\\30.wav"_s));
    QVERIFY(output.check(path)); // the other clips of an announcement do not push it out
    QCOMPARE(decodes, 1);
}

TAVI_TEST_MAIN_WITHOUT_SOUND_SERVER(tst_ClipCache)

#include "tst_clipcache.moc"
