// The clip decoder's conversion into the stream's format: channels mapped as a listener expects,
// values a speaker cannot take made safe, any rate converted to the stream's, stream formats it
// cannot make refused, and decoding from several threads at once.
#include "ClipFile.h"
#include "speech/ClipDecoder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Interleaved frames of a sine at amplitude 0.5 in the channels whose bit is set in mask: 440 Hz,
// or an eighth of the rate where that is lower.
std::vector<float> tone(int channels, int rate, double seconds, unsigned mask)
{
    const size_t frames = size_t(std::llround(seconds * rate));
    const double frequency = std::min(440.0, rate / 8.0);
    std::vector<float> samples(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        const float v = 0.5f * float(std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
        for (int c = 0; c < channels; ++c)
            samples[i * size_t(channels) + size_t(c)] = (mask >> c) & 1 ? v : 0.0f;
    }
    return samples;
}

// RMS of one channel of the decoded clip.
double channelRms(const speech::DecodedClip &clip, int channel)
{
    double sum = 0;
    const int64_t frames = clip.frames();
    for (int64_t i = 0; i < frames; ++i) {
        const double v = clip.samples[size_t(i) * size_t(clip.format.channels) + size_t(channel)];
        sum += v * v;
    }
    return frames > 0 ? std::sqrt(sum / double(frames)) : 0;
}

constexpr double ToneRms = 0.5 / std::numbers::sqrt2;

} // namespace

class tst_ClipDecoder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void channels_data();
    void channels();
    void unsafeValuesMadeSafe();
    void streamFormats_data();
    void streamFormats();
    void manyThreadsAtOnce();

private:
    QTemporaryDir m_dir;
};

void tst_ClipDecoder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void tst_ClipDecoder::channels_data()
{
    QTest::addColumn<int>("clipChannels");
    QTest::addColumn<unsigned>("toneIn"); // channels of the clip that hold the tone
    QTest::addColumn<std::vector<int>>("map"); // speaker places; empty: none in the file
    QTest::addColumn<int>("streamChannels");
    QTest::addColumn<std::vector<double>>("levels"); // expected RMS of each stream channel

    const double t = ToneRms;
    const double c = ToneRms / std::numbers::sqrt2; // -3 dB
    using V = std::vector<double>;
    using M = std::vector<int>;
    QTest::newRow("mono to stereo: duplicated") << 1 << 1u << M{} << 2 << V{ t, t };
    QTest::newRow("stereo kept: left only") << 2 << 1u << M{} << 2 << V{ t, 0 };
    QTest::newRow("stereo kept: right only") << 2 << 2u << M{} << 2 << V{ 0, t };
    QTest::newRow("stereo to mono: the mean") << 2 << 1u << M{} << 1 << V{ t / 2 };
    QTest::newRow("mono to a 6-channel stream: every channel")
        << 1 << 1u << M{} << 6 << V{ t, t, t, t, t, t };
    QTest::newRow("stereo to a 4-channel stream: the front pair")
        << 2 << 3u << M{} << 4 << V{ t, t, 0, 0 };
    const M surround{ SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_RIGHT,
        SF_CHANNEL_MAP_FRONT_CENTER, SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT,
        SF_CHANNEL_MAP_REAR_RIGHT };
    QTest::newRow("5.1, front left") << 6 << 1u << surround << 2 << V{ t, 0 };
    QTest::newRow("5.1, centre: -3 dB each side") << 6 << 4u << surround << 2 << V{ c, c };
    QTest::newRow("5.1, rear right: -3 dB on its side") << 6 << 32u << surround << 2 << V{ 0, c };
    QTest::newRow("5.1, low-frequency channel: left out") << 6 << 8u << surround << 2 << V{ 0, 0 };
    QTest::newRow("5.1 without a map: the usual order") << 6 << 4u << M{} << 2 << V{ c, c };
    // Read in the usual order, the third channel would be the centre.
    const M quad{ SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_SIDE_LEFT,
        SF_CHANNEL_MAP_SIDE_RIGHT };
    QTest::newRow("4 channels by the map, side left") << 4 << 4u << quad << 2 << V{ c, 0 };
    // The tone in every channel adds up to 1.2 of full scale on each side (0.5 + 0.35 + 0.35):
    // the clip is scaled down whole to full scale, not clipped, so it stays a sine.
    const double full = 1 / std::numbers::sqrt2;
    QTest::newRow("5.1, all channels: scaled down, not clipped")
        << 6 << 63u << surround << 2 << V{ full, full };
}

void tst_ClipDecoder::channels()
{
    QFETCH(int, clipChannels);
    QFETCH(unsigned, toneIn);
    QFETCH(std::vector<int>, map);
    QFETCH(int, streamChannels);
    QFETCH(std::vector<double>, levels);

    const int format = (clipChannels > 2 ? SF_FORMAT_WAVEX : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
    QVERIFY(writeFloatClip(
        u"clip.wav"_s, format, clipChannels, 48000, tone(clipChannels, 48000, 0.25, toneIn), map));
    const speech::DecodeResult r
        = speech::decodeClip(u"clip.wav"_s, speech::StreamFormat{ 48000, streamChannels });
    QVERIFY2(r.whole(), qPrintable(r.problem));
    QCOMPARE(r.clip.format.channels, streamChannels);
    QCOMPARE(r.clip.frames(), 12000);
    for (int ch = 0; ch < streamChannels; ++ch) {
        const double expected = levels[size_t(ch)];
        QVERIFY2(std::abs(channelRms(r.clip, ch) - expected) < 0.01,
            qPrintable(u"channel %1: %2, expected %3"_s.arg(ch)
                           .arg(channelRms(r.clip, ch))
                           .arg(expected)));
    }
}

void tst_ClipDecoder::unsafeValuesMadeSafe()
{
    // A float clip may hold anything; what reaches the stream is a number within full scale.
    std::vector<float> samples = tone(1, 22050, 0.2, 1);
    samples[10] = std::numeric_limits<float>::quiet_NaN();
    samples[20] = std::numeric_limits<float>::infinity();
    samples[30] = -std::numeric_limits<float>::infinity();
    samples[40] = 1e30f;
    for (size_t i = 100; i < 200; ++i)
        samples[i] = 8.0f;
    QVERIFY(writeFloatClip(u"wild.wav"_s, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 22050, samples));
    const speech::DecodeResult r = speech::decodeClip(u"wild.wav"_s, {});
    QVERIFY2(r.whole(), qPrintable(r.problem));
    for (const float v : r.clip.samples) {
        QVERIFY(std::isfinite(v));
        QVERIFY(v >= -1.0f && v <= 1.0f);
    }
    // The rest of the tone is untouched by the bad values.
    QVERIFY(std::abs(channelRms(r.clip, 0) - ToneRms) < 0.05);
}

void tst_ClipDecoder::streamFormats_data()
{
    QTest::addColumn<int>("clipRate");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("problem"); // empty: the clip is made in that format

    QTest::newRow("44.1 kHz mono") << 22050 << 44100 << 1 << QString();
    QTest::newRow("48 kHz stereo") << 22050 << 48000 << 2 << QString();
    QTest::newRow("96 kHz 5.1") << 22050 << 96000 << 6 << QString();
    QTest::newRow("8 kHz stereo") << 22050 << 8000 << 2 << QString();
    QTest::newRow("the lowest clip rate into the highest stream rate")
        << speech::ClipMinRate << 384000 << 2 << QString();
    QTest::newRow("384 kHz into the lowest stream rate") << 384000 << 8000 << 1 << QString();
    const QString refused = u"the output format"_s;
    QTest::newRow("no rate") << 22050 << 0 << 2 << refused;
    QTest::newRow("negative rate") << 22050 << -48000 << 2 << refused;
    QTest::newRow("no channels") << 22050 << 48000 << 0 << refused;
    QTest::newRow("1000 channels") << 22050 << 48000 << 1000 << refused;
    QTest::newRow("10 MHz") << 22050 << 10000000 << 2 << refused;
}

void tst_ClipDecoder::streamFormats()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(QString, problem);
    QVERIFY(writeFloatClip(
        u"clip.wav"_s, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, tone(1, 22050, 0.5, 1)));
    const speech::DecodeResult r
        = speech::decodeClip(u"clip.wav"_s, speech::StreamFormat{ rate, channels });
    if (!problem.isEmpty()) {
        QVERIFY2(r.problem.startsWith(problem), qPrintable(r.problem));
        QVERIFY(r.clip.samples.empty());
        return;
    }
    QVERIFY2(r.whole(), qPrintable(r.problem));
    QCOMPARE(r.clip.format, (speech::StreamFormat{ rate, channels }));
    QCOMPARE(r.clip.frames(), int64_t(rate) / 2);
    QCOMPARE(r.clip.durationUs(), 500000);
    // The tone survives the conversion at its level, in every channel.
    for (int ch = 0; ch < channels; ++ch)
        QVERIFY2(std::abs(channelRms(r.clip, ch) - ToneRms) < 0.01,
            qPrintable(QString::number(channelRms(r.clip, ch))));
}

void tst_ClipDecoder::manyThreadsAtOnce()
{
    // The sound thread decodes while the window's thread checks clips; both may meet files
    // that fail to open, whose reason libsndfile keeps in one place.
    QVERIFY(writeFloatClip(
        u"good.wav"_s, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 11025, tone(1, 11025, 0.4, 1)));
    QFile text(u"text.wav"_s);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write(QByteArray("no sound here\n").repeated(50));
    text.close();
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 40; ++i) {
                const bool good = (i + t) % 2 == 0;
                const speech::DecodeResult r
                    = speech::decodeClip(good ? u"good.wav"_s : u"text.wav"_s, {});
                if (good ? !(r.whole() && r.clip.frames() == 19200)
                         : !r.problem.startsWith(u"not a sound file: Format not recognised"))
                    ++wrong;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(tst_ClipDecoder)
#include "tst_clipdecoder.moc"
