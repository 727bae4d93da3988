// Clips that cannot be played, built here byte by byte, things that are no clip files at all,
// and a machine with no sound server: the decoder refuses them at once with a reason, and
// PlayWav's output returns at once, silently.
#include "speech/ClipDecoder.h"
#include "speech/PulseOutput.h"

#include "NoSoundServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// "At once": no clip's length is waited for (the longest fixture claims several seconds).
constexpr qint64 AtOnceMs = 500;

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

struct Header
{
    quint16 format = 1; // PCM
    quint16 channels = 1;
    quint32 rate = 22050;
    quint16 bits = 16;
    quint32 fmtSize = 16;
};

QByteArray fmtChunk(const Header &h)
{
    const quint16 blockAlign = quint16(h.channels * ((h.bits + 7) / 8));
    return "fmt " + le32(h.fmtSize) + le16(h.format) + le16(h.channels) + le32(h.rate)
        + le32(h.rate * blockAlign) + le16(blockAlign) + le16(h.bits);
}

// A RIFF WAVE file with the given fmt and a data chunk claiming dataSize bytes and holding data.
QByteArray wav(const Header &h, quint32 dataSize, const QByteArray &data)
{
    const QByteArray body = "WAVE" + fmtChunk(h) + "data" + le32(dataSize) + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}

QByteArray tone(int frames)
{
    QByteArray pcm;
    for (int i = 0; i < frames; ++i)
        pcm += le16(quint16(qint16((i % 50 < 25) ? 8000 : -8000)));
    return pcm;
}

// Standard error sent to a file while it lives, so that what a call printed can be read back.
class StderrCapture
{
public:
    explicit StderrCapture(const QString &file)
        : m_file(file)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd = ::open(
            QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    QByteArray printed()
    {
        restore();
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QString m_file;
    int m_saved = -1;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class tst_BadWav : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unplayable_data();
    void unplayable();
    void cutShortIsDamaged_data();
    void cutShortIsDamaged();
    void noSoundServerReturnsAtOnce();

private:
    QTemporaryDir m_dir;
};

void tst_BadWav::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(QDir().mkpath(u"Voice/folder.wav"_s));
    // Opening these for reading as a clip would block for good or never reach an end.
    QCOMPARE(::mkfifo("Voice/fifo.wav", 0600), 0);
    QVERIFY(QFile::link(u"/dev/zero"_s, u"Voice/zero.wav"_s));
    QVERIFY(QFile::link(u"/dev/null"_s, u"Voice/null.wav"_s));
}

void tst_BadWav::unplayable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contents"); // null: the path is not written
    QTest::addColumn<QString>("problem"); // how the decoder's reason begins

    const QByteArray second = tone(22050);
    Header h;
    QTest::newRow("empty path") << QString() << QByteArray() << u"missing"_s;
    QTest::newRow("missing folder") << u"Nowhere\\a.wav"_s << QByteArray() << u"missing"_s;
    QTest::newRow("missing clip") << u"Voice\\nothere.wav"_s << QByteArray() << u"missing"_s;
    QTest::newRow("a folder named like a clip")
        << u"Voice\\folder.wav"_s << QByteArray() << u"a folder, not a clip"_s;
    QTest::newRow("zero length") << u"Voice\\empty.wav"_s << QByteArray("") << u"empty (0 bytes)"_s;
    QTest::newRow("not audio") << u"Voice\\text.wav"_s
                               << QByteArray("Hours and minutes, but no sound.\r\n").repeated(64)
                               << u"not a sound file"_s;
    QByteArray noise(4096, '\0');
    quint32 seed = 12345; // a fixed linear congruential sequence
    for (char &byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = char(seed >> 24);
    }
    QTest::newRow("random bytes") << u"Voice\\noise.wav"_s << noise << u"not a sound file"_s;
    QTest::newRow("cut inside the header")
        << u"Voice\\cut.wav"_s << wav(h, 44100, second).left(22) << u"not a sound file"_s;
    QTest::newRow("header without data chunk")
        << u"Voice\\nodata.wav"_s << "RIFF" + le32(4 + 24) + "WAVE" + fmtChunk(h)
        << u"not a sound file"_s;
    QTest::newRow("data chunk holding nothing")
        << u"Voice\\hollow.wav"_s << wav(h, 0, {}) << u"holds no sound"_s;
    QTest::newRow("data chunk claiming 4 GB, holding nothing")
        << u"Voice\\claim.wav"_s << wav(h, 0xFFFFFFFFu, {})
        << u"damaged: ends before its declared length"_s;

    Header zeroRate = h;
    zeroRate.rate = 0;
    QTest::newRow("rate 0") << u"Voice\\rate0.wav"_s << wav(zeroRate, 44100, second)
                            << u"not a sound file"_s;
    Header hugeRate = h;
    hugeRate.rate = 0xFFFFFFF0u;
    QTest::newRow("rate near 4 GHz")
        << u"Voice\\ratehuge.wav"_s << wav(hugeRate, 44100, second) << u"not a sound file"_s;
    Header tinyRate = h;
    tinyRate.rate = 3;
    QTest::newRow("rate 3 Hz") << u"Voice\\rate3.wav"_s << wav(tinyRate, 44100, second)
                               << u"its rate of 3 Hz cannot be played"_s;
    Header megaRate = h;
    megaRate.rate = 1000000;
    QTest::newRow("rate 1 MHz") << u"Voice\\rate1m.wav"_s << wav(megaRate, 44100, second)
                                << u"its rate of 1000000 Hz cannot be played"_s;
    Header noChannels = h;
    noChannels.channels = 0;
    QTest::newRow("no channels") << u"Voice\\ch0.wav"_s << wav(noChannels, 44100, second)
                                 << u"not a sound file"_s;
    Header manyChannels = h;
    manyChannels.channels = 65535;
    QTest::newRow("65535 channels")
        << u"Voice\\chmany.wav"_s << wav(manyChannels, 44100, second) << u"not a sound file"_s;
    Header hugeFmt = h;
    hugeFmt.fmtSize = 0xFFFFFFF0u;
    QTest::newRow("fmt chunk claiming 4 GB")
        << u"Voice\\fmthuge.wav"_s << wav(hugeFmt, 44100, second) << u"not a sound file"_s;
    Header badBits = h;
    badBits.bits = 0;
    QTest::newRow("0 bits per sample")
        << u"Voice\\bits0.wav"_s << wav(badBits, 44100, second) << u"not a sound file"_s;
    QTest::newRow("a FIFO") << u"Voice\\fifo.wav"_s << QByteArray() << u"not a regular file"_s;
    QTest::newRow("a link to an endless device")
        << u"Voice\\zero.wav"_s << QByteArray() << u"not a regular file"_s;
    QTest::newRow("a link to an empty device")
        << u"Voice\\null.wav"_s << QByteArray() << u"not a regular file"_s;
    Header unknownCodec = h;
    unknownCodec.format = 0x7777;
    QTest::newRow("unknown codec")
        << u"Voice\\codec.wav"_s << wav(unknownCodec, 44100, second) << u"not a sound file"_s;
}

void tst_BadWav::unplayable()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, contents);
    QFETCH(QString, problem);
    if (!contents.isNull())
        QVERIFY(writeFile(QString(path).replace(u'\\', u'/'), contents));
    StderrCapture capture(m_dir.filePath(u"stderr.txt"_s));
    QElapsedTimer t;
    t.start();
    const speech::DecodeResult r = speech::decodeClip(path, speech::StreamFormat{});
    const qint64 elapsed = t.elapsed();
    QCOMPARE(capture.printed(), QByteArray()); // the reason is returned, never printed
    QVERIFY2(elapsed < AtOnceMs, qPrintable(QString::number(elapsed)));
    QVERIFY2(r.problem.startsWith(problem), qPrintable(r.problem));
    QVERIFY(!r.ok());
    QVERIFY(r.clip.samples.empty());
}

void tst_BadWav::cutShortIsDamaged_data()
{
    QTest::addColumn<quint32>("claimed"); // bytes the data chunk says it holds
    QTest::addColumn<int>("frames"); // frames it really holds
    QTest::newRow("claims 1 s, holds 0.1 s") << quint32(44100) << 2205;
    QTest::newRow("claims 4 GB, holds 0.1 s") << quint32(0xFFFFFFFFu) << 2205;
    QTest::newRow("claims an odd byte count, holds one frame less") << quint32(4411) << 2205;
}

void tst_BadWav::cutShortIsDamaged()
{
    // A clip cut short would say part of a word: it is not played, and the reason is given,
    // without waiting for the length the header claims.
    QFETCH(quint32, claimed);
    QFETCH(int, frames);
    QVERIFY(writeFile(u"Voice/short.wav"_s, wav(Header{}, claimed, tone(frames))));
    const speech::DecodeResult r = speech::decodeClip(u"Voice\\short.wav"_s, {});
    QCOMPARE(r.problem, u"damaged: ends before its declared length"_s);

    // The same data declared as what it is plays whole.
    QVERIFY(writeFile(u"Voice/short.wav"_s, wav(Header{}, quint32(frames) * 2, tone(frames))));
    const speech::DecodeResult whole = speech::decodeClip(u"Voice\\short.wav"_s, {});
    QVERIFY2(whole.whole(), qPrintable(whole.problem));
    QCOMPARE(whole.clip.frames(), qint64(frames) * 48000 / 22050);
}

void tst_BadWav::noSoundServerReturnsAtOnce()
{
    // main() pointed the audio backend at a server that does not exist.
    QVERIFY(writeFile(u"Voice/long.wav"_s, wav(Header{}, 3 * 44100, tone(3 * 22050))));
    speech::PulseOutput output;
    output.prepare();
    for (const QString &path : { u"Voice\\long.wav"_s, u"Voice\\long.wav"_s,
             u"Voice\\nothere.wav"_s, u"Voice\\empty.wav"_s }) {
        QElapsedTimer t;
        t.start();
        output.play(path);
        QVERIFY2(t.elapsed() < AtOnceMs, qPrintable(u"%1 took %2 ms"_s.arg(path).arg(t.elapsed())));
    }
}

TAVI_TEST_MAIN_WITHOUT_SOUND_SERVER(tst_BadWav)

#include "tst_badwav.moc"
