// Clips that cannot be played, built here byte by byte, things that are no clip files at all,
// and a machine with no sound server: the decoder refuses them at once with a reason, and
// PlayWav's output returns at once, silently. Beside them, clips whose sizes a recorder writing
// to a pipe left unwritten, which play whole, and clips really cut short, which do not.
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
#include <optional>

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

// v as size bytes in RIFX's byte order when bigEndian, else in RIFF's.
QByteArray number(quint32 v, int size, bool bigEndian)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[bigEndian ? size - 1 - i : i] = char(v >> (8 * i));
    return b;
}

// A WAVE file of PCM as a recorder writing to a pipe leaves it: the RIFF and data sizes are what
// it wrote before the sound (riffSize empty: the right size), the sound follows to the end.
QByteArray streamedWav(const Header &h, std::optional<quint32> riffSize, quint32 dataSize,
    const QByteArray &pcm, bool bigEndian = false)
{
    const auto n32 = [&](quint32 v) { return number(v, 4, bigEndian); };
    const auto n16 = [&](quint16 v) { return number(v, 2, bigEndian); };
    const quint16 blockAlign = quint16(h.channels * ((h.bits + 7) / 8));
    const QByteArray body = "WAVE"
        + ("fmt " + n32(16) + n16(h.format) + n16(h.channels) + n32(h.rate)
            + n32(h.rate * blockAlign) + n16(blockAlign) + n16(h.bits))
        + "data" + n32(dataSize) + pcm;
    return (bigEndian ? "RIFX" : "RIFF") + n32(riffSize.value_or(quint32(body.size()))) + body;
}

// Frames of h's format with no two neighbouring samples alike, as a file holds them and as the
// decoder gives them back (8-bit PCM is unsigned, 16-bit signed; both scaled to [-1, 1)).
struct Pcm
{
    QByteArray bytes;
    QList<float> samples;
};

Pcm distinctFrames(const Header &h, int frames, bool bigEndian = false)
{
    Pcm p;
    for (quint32 i = 0; i < quint32(frames * h.channels); ++i) {
        if (h.bits == 8) {
            const auto u = quint8(37 * i + 11);
            p.bytes += char(u);
            p.samples.append(float(int(u) - 128) / 128.0f);
        } else {
            const auto v = qint16(quint16(40503u * i + 7));
            p.bytes += number(quint16(v), 2, bigEndian);
            p.samples.append(float(v) / 32768.0f);
        }
    }
    return p;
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
    void sizesLeftOpenRunToTheEnd_data();
    void sizesLeftOpenRunToTheEnd();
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
        << u"Voice\\claim.wav"_s << wav(h, 0xFFFFFFFEu, {})
        << u"damaged: ends before its declared length"_s;
    QTest::newRow("data chunk to the end of the file, holding nothing")
        << u"Voice\\open.wav"_s << wav(h, 0xFFFFFFFFu, {}) << u"holds no sound"_s;
    QTest::newRow("data chunk to the end of the file, holding half a frame")
        << u"Voice\\half.wav"_s << streamedWav(h, 0xFFFFFFFFu, 0xFFFFFFFFu, "\x01")
        << u"holds no sound"_s;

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
    // 0xFFFFFFFF itself says "to the end of the file" (see sizesLeftOpenRunToTheEnd).
    QTest::newRow("claims 4 GB, holds 0.1 s") << quint32(0xFFFFFFFEu) << 2205;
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

void tst_BadWav::sizesLeftOpenRunToTheEnd_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QList<float>>("samples"); // what it holds, in whole frames
    QTest::addColumn<QString>("problem"); // empty: plays whole

    constexpr quint32 Open = 0xFFFFFFFFu;
    constexpr int Frames = 2205; // 0.1 s
    Header mono;
    Header stereo;
    stereo.channels = 2;
    Header mono8;
    mono8.bits = 8;
    Header stereo8 = stereo;
    stereo8.bits = 8;
    const Pcm m = distinctFrames(mono, Frames);
    const Pcm s = distinctFrames(stereo, Frames);
    const Pcm m8 = distinctFrames(mono8, Frames);
    const Pcm s8 = distinctFrames(stereo8, Frames);
    const Pcm big = distinctFrames(mono, Frames, true);
    const QString whole;

    QTest::newRow("mono 16-bit, both sizes 0xFFFFFFFF")
        << streamedWav(mono, Open, Open, m.bytes) << 1 << m.samples << whole;
    QTest::newRow("stereo 16-bit, both sizes 0xFFFFFFFF")
        << streamedWav(stereo, Open, Open, s.bytes) << 2 << s.samples << whole;
    QTest::newRow("mono 8-bit, both sizes 0xFFFFFFFF, an odd byte count")
        << streamedWav(mono8, Open, Open, m8.bytes + char(0x80)) << 1
        << m8.samples + QList<float>{ 0.0f } << whole;
    QTest::newRow("stereo 8-bit, both sizes 0xFFFFFFFF")
        << streamedWav(stereo8, Open, Open, s8.bytes) << 2 << s8.samples << whole;
    QTest::newRow("RIFF size right, data size 0xFFFFFFFF")
        << streamedWav(mono, std::nullopt, Open, m.bytes) << 1 << m.samples << whole;
    QTest::newRow("RIFF size 0, data size 0xFFFFFFFF")
        << streamedWav(mono, 0, Open, m.bytes) << 1 << m.samples << whole;
    QTest::newRow("both sizes 0") << streamedWav(mono, 0, 0, m.bytes) << 1 << m.samples << whole;
    QTest::newRow("RIFF size 0xFFFFFFFF, data size 0")
        << streamedWav(stereo, Open, 0, s.bytes) << 2 << s.samples << whole;
    QTest::newRow("sizes of an empty file, then the sound")
        << streamedWav(mono, 36, 0, m.bytes) << 1 << m.samples << whole;
    QTest::newRow("RIFX, both sizes 0xFFFFFFFF")
        << streamedWav(mono, Open, Open, big.bytes, true) << 1 << big.samples << whole;
    QTest::newRow("RIFX, both sizes 0")
        << streamedWav(mono, 0, 0, big.bytes, true) << 1 << big.samples << whole;

    // The recorder stopped inside a frame: the whole frames before it are all the sound there
    // is, and they play whole.
    QTest::newRow("mono 16-bit, sizes 0xFFFFFFFF, last frame half there")
        << streamedWav(mono, Open, Open, m.bytes + '\x12') << 1 << m.samples << whole;
    QTest::newRow("stereo 16-bit, sizes 0xFFFFFFFF, last frame's left sample only")
        << streamedWav(stereo, Open, Open, s.bytes + "\x12\x34") << 2 << s.samples << whole;
    QTest::newRow("stereo 8-bit, sizes 0xFFFFFFFF, last frame's left sample only")
        << streamedWav(stereo8, Open, Open, s8.bytes + '\x12') << 2 << s8.samples << whole;
    QTest::newRow("mono 16-bit, sizes 0, last frame half there")
        << streamedWav(mono, 0, 0, m.bytes + '\x12') << 1 << m.samples << whole;

    // A real size is believed: more than is there is a clip cut short, and a data chunk of 0
    // bytes that other chunks follow, by the RIFF size, is empty.
    const QString damaged = u"damaged: ends before its declared length"_s;
    QTest::newRow("RIFF size 0xFFFFFFFF, data size 1 s, 0.1 s there")
        << streamedWav(mono, Open, 44100, m.bytes) << 1 << QList<float>() << damaged;
    const auto oneByteMore = quint32(m.bytes.size() + 1);
    QTest::newRow("RIFF size 0, data size one byte more than there")
        << streamedWav(mono, 0, oneByteMore, m.bytes) << 1 << QList<float>() << damaged;
    const QByteArray list = "LIST" + le32(12) + "INFOISFT" + le32(0);
    QTest::newRow("empty data chunk, then a LIST chunk")
        << streamedWav(mono, std::nullopt, 0, list) << 1 << QList<float>() << u"holds no sound"_s;
}

void tst_BadWav::sizesLeftOpenRunToTheEnd()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, channels);
    QFETCH(QList<float>, samples);
    QFETCH(QString, problem);
    // A file of its own for each row: the output keeps clips it decoded by their path.
    static int written = 0;
    const QString name = u"streamed%1.wav"_s.arg(++written);
    QVERIFY(writeFile(u"Voice/"_s + name, contents));
    const QString path = u"Voice\\"_s + name;

    // In the clip's own rate and channels nothing is converted: every sample comes back as it is.
    const speech::DecodeResult r = speech::decodeClip(path, { 22050, channels });
    if (!problem.isEmpty()) {
        QCOMPARE(r.problem, problem);
        QVERIFY(r.clip.samples.empty());
    } else {
        QVERIFY2(r.whole(), qPrintable(r.problem));
        QCOMPARE(QList<float>(r.clip.samples.begin(), r.clip.samples.end()), samples);
    }

    // The output's check, which an announcement asks before it plays the clip it decoded.
    speech::PulseOutput output;
    QString why;
    QCOMPARE(output.check(path, &why), problem.isEmpty());
    QCOMPARE(why, problem);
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
