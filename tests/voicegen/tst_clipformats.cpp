// Real clip formats, written here with libsndfile, in a voice folder: the voice checker's verdict
// on each is what the clock's decoder makes of it, and the decoder gives the clip's whole length
// in the stream's format.
#include "ClipFile.h"
#include "VoicegenSupport.h"

#include "speech/ClipDecoder.h"
#include "speech/grammars/Grammar.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <numbers>

namespace {

// Checks two judges against each other on one file: the decoder, called in process, and the voice
// checker, run as a separate program. The setup fills a voice folder with good clips, and each row
// then overwrites the first of them with its own file. Since the rest of the folder stays good,
// the checker's exit code and its counts speak for that one clip alone. The good clip is written
// back after each row, so rows do not depend on each other. A last test moves the same folder and
// asks for it under several spellings.
constexpr double Seconds = 0.4; // a whole number of frames at every rate below
constexpr int StreamRate = 48000;

// How a row's file is made.
enum class Make { Write, CutInHalf, Empty, Text };

// What readBack found; a file libsndfile cannot open leaves ok false and frames 0.
struct Written
{
    bool ok = false;
    qint64 frames = 0; // frames libsndfile reads back from the file
};

// A 440 Hz tone at half of full scale in every channel; with six channels in the centre
// channel alone, so that a mix that drops it is heard as silence.
bool writeClip(const QString &path, int format, int channels, int rate, double seconds)
{
    // Rounded, not cut: 0.4 has no exact binary form, so a product just under 8820 would lose a
    // frame. The row check computes its expected length with the same rounding.
    const qint64 frames = qint64(std::llround(seconds * rate));
    // Interleaved: channel c of frame i is at i * channels + c, so stereo frame 3 takes samples 6
    // and 7.
    std::vector<float> samples(size_t(frames) * size_t(channels));
    for (qint64 i = 0; i < frames; ++i) {
        const float v = 0.5f * float(std::sin(2 * std::numbers::pi * 440.0 * double(i) / rate));
        for (int c = 0; c < channels; ++c)
            samples[size_t(i) * size_t(channels) + size_t(c)] = channels == 6 && c != 2 ? 0 : v;
    }
    std::vector<int> map;
    // Index 2, the one channel that carries the tone, must be the front centre here; the loop
    // above and this order have to change together. For other channel counts the map stays empty.
    if (channels == 6)
        map = { SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_FRONT_CENTER,
            SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT };
    return writeFloatClip(path, format, channels, rate, samples, map);
}

// Counts the frames by reading the file to its end instead of taking the count in info, which
// gives the true length where a codec stores more than was written.
Written readBack(const QString &path)
{
    Written w;
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f)
        return w;
    // Room for 4096 frames of any channel count; sf_readf_float counts in frames, not in single
    // samples.
    std::vector<float> block(size_t(4096) * size_t(info.channels));
    sf_count_t got;
    while ((got = sf_readf_float(f, block.data(), 4096)) > 0)
        w.frames += got;
    w.ok = true;
    sf_close(f);
    return w;
}

// Taken over all channels together. No samples give 0, which fails the caller's loudness check
// instead of dividing by zero.
double rms(const std::vector<float> &samples)
{
    double sum = 0;
    for (const float v : samples)
        sum += double(v) * v;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

} // namespace

class tst_ClipFormats : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void verdictIsThePlayers_data();
    void verdictIsThePlayers();
    void folderAsTheSettingsHoldIt();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Makes the row's clip good again, in the same format that initTestCase gave it.
    bool restore() const
    {
        return writeClip(
            path(u"Voice/"_s + m_clip), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, Seconds);
    }
    // Runs in the temporary folder, so a relative name such as "Voice" is looked up there. The
    // type matches the clip set that initTestCase writes.
    RunResult check(const QString &folder) const
    {
        return run(QStringLiteral(TAVI_VOICEGEN), { u"--check"_s, folder, u"--type"_s, u"En"_s },
            QProcessEnvironment::systemEnvironment(), m_dir.path());
    }

    QTemporaryDir m_dir;
    QString m_clip; // the clip each row replaces
};

void tst_ClipFormats::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(path(u"Voice"_s)));
    const QStringList clips = speech::ClipSet(u"En"_s);
    QVERIFY(!clips.isEmpty());
    m_clip = clips.first();
    for (const QString &clip : clips)
        QVERIFY(writeClip(
            path(u"Voice/"_s + clip), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, Seconds));
    // The untouched folder must pass first; otherwise a later failure could not be blamed on the
    // row's clip.
    const RunResult r = check(u"Voice"_s);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
}

void tst_ClipFormats::verdictIsThePlayers_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("seconds");
    // A Make value carried as int; the test casts it back.
    QTest::addColumn<int>("make");
    QTest::addColumn<bool>("whole"); // the clock plays it from start to end
    QTest::addColumn<bool>("exact"); // the file holds exactly the frames written (no block padding)
    QTest::addColumn<QString>("reason"); // how the reason it does not play whole begins

    const int w = int(Make::Write);
    QTest::newRow("16-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 1 << 22050 << Seconds << w
                            << true << true << QString();
    QTest::newRow("8-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 1 << 11025 << Seconds << w
                           << true << true << QString();
    QTest::newRow("24-bit stereo") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 2 << 44100 << Seconds
                                   << w << true << true << QString();
    QTest::newRow("32-bit float") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 1 << 48000 << Seconds << w
                                  << true << true << QString();
    QTest::newRow("u-law") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << 1 << 8000 << Seconds << w << true
                           << true << QString();
    QTest::newRow("A-law") << (SF_FORMAT_WAV | SF_FORMAT_ALAW) << 1 << 8000 << Seconds << w << true
                           << true << QString();
    // This codec stores fixed-size blocks and fills up the last one, so the file holds more frames
    // than were written. With exact false the expected length comes from readBack.
    QTest::newRow("IMA ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 1 << 22050 << Seconds
                               << w << true << false << QString();
    QTest::newRow("MS ADPCM stereo") << (SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM) << 2 << 22050
                                     << Seconds << w << true << false << QString();
    QTest::newRow("GSM 6.10") << (SF_FORMAT_WAV | SF_FORMAT_GSM610) << 1 << 8000 << Seconds << w
                              << true << false << QString();
    QTest::newRow("RF64") << (SF_FORMAT_RF64 | SF_FORMAT_PCM_16) << 1 << 22050 << Seconds << w
                          << true << true << QString();
    QTest::newRow("6-channel extensible") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_16) << 6 << 48000
                                          << Seconds << w << true << true << QString();
    QTest::newRow("Ogg Vorbis stereo") << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 2 << 44100
                                       << Seconds << w << true << true << QString();
    QTest::newRow("MP3") << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << 1 << 22050 << Seconds
                         << w << true << true << QString();
    QTest::newRow("FLAC") << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 1 << 16000 << Seconds << w
                          << true << true << QString();
    QTest::newRow("AIFF") << (SF_FORMAT_AIFF | SF_FORMAT_PCM_16) << 1 << 22050 << Seconds << w
                          << true << true << QString();
    // 320 frames in the file have to become 320 * 48000 / 800 = 19200 in the stream.
    QTest::newRow("800 Hz, a rate no sound server takes")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 1 << 800 << Seconds << w << true << true
        << QString();
    QTest::newRow("96 kHz 24-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 1 << 96000 << Seconds
                                   << w << true << true << QString();
    // The one row that decodes without an error and still is not whole: 560000 frames are written,
    // and the first 480000 of them count.
    QTest::newRow("70 s: only 60 s play") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 1 << 8000 << 70.0
                                          << w << false << true << u"longer than 60 s"_s;

    const int cut = int(Make::CutInHalf);
    QTest::newRow("truncated 16-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 1 << 22050 << Seconds
                                      << cut << false << true << u"damaged"_s;
    QTest::newRow("truncated RF64") << (SF_FORMAT_RF64 | SF_FORMAT_PCM_16) << 1 << 22050 << Seconds
                                    << cut << false << true << u"damaged"_s;
    QTest::newRow("truncated AIFF") << (SF_FORMAT_AIFF | SF_FORMAT_PCM_16) << 1 << 22050 << Seconds
                                    << cut << false << true << u"damaged"_s;
    QTest::newRow("truncated IMA ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 1 << 22050
                                         << Seconds << cut << false << false << u"damaged"_s;
    QTest::newRow("truncated Ogg Vorbis") << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 1 << 22050
                                          << Seconds << cut << false << true << u"damaged"_s;
    QTest::newRow("truncated MP3") << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << 1 << 22050
                                   << Seconds << cut << false << true << u"damaged"_s;
    // No sound is written for this row and the next, so format, channels, rate and seconds are
    // only placeholders.
    QTest::newRow("0 bytes") << 0 << 0 << 0 << 0.0 << int(Make::Empty) << false << false
                             << u"empty"_s;
    QTest::newRow("text") << 0 << 0 << 0 << 0.0 << int(Make::Text) << false << false
                          << u"not a sound file"_s;
}

void tst_ClipFormats::verdictIsThePlayers()
{
    QFETCH(int, format);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(double, seconds);
    QFETCH(int, make);
    QFETCH(bool, whole);
    QFETCH(bool, exact);
    QFETCH(QString, reason);

    const QString file = path(u"Voice/"_s + m_clip);
    // Runs on every way out, including the early return of a failed QVERIFY, so the next row finds
    // a complete folder again.
    const auto restoreLater = qScopeGuard([this] { QVERIFY(restore()); });
    switch (Make(make)) {
    case Make::Write:
    case Make::CutInHalf:
        QVERIFY2(writeClip(file, format, channels, rate, seconds), sf_strerror(nullptr));
        // The header is left as written and still describes the full sound, while half of the
        // bytes are gone.
        if (Make(make) == Make::CutInHalf)
            QVERIFY(QFile::resize(file, QFileInfo(file).size() / 2));
        break;
    case Make::Empty:
        // Cuts the good clip left by the setup or by the previous row's restore.
        QVERIFY(QFile::resize(file, 0));
        break;
    case Make::Text: {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("seven o'clock\r\n").repeated(100));
        break;
    }
    }

    // What the clock does with it, asked as the clock asks: folder, backslash, clip name.
    const speech::DecodeResult r = speech::decodeClip(
        u"%1\\%2"_s.arg(path(u"Voice"_s), m_clip), speech::StreamFormat{ StreamRate, 2 });
    // whole() is stricter than ok(): the 70 s clip is ok but not whole.
    QVERIFY2(r.whole() == whole, qPrintable(r.problem));
    if (r.ok()) {
        QCOMPARE(r.clip.format, (speech::StreamFormat{ StreamRate, 2 }));
        const qint64 fileFrames
            = exact ? qint64(std::llround(std::min(seconds, 60.0) * rate)) : readBack(file).frames;
        // Multiplies before dividing, to stay exact in integers: 8820 * 48000 / 22050 = 19200,
        // whereas 48000 / 22050 taken first would give 2. The cap is 60 s in the file's own rate.
        const qint64 expected = std::min<qint64>(fileFrames, qint64(60) * rate) * StreamRate / rate;
        // One frame of slack for rounding in the change of rate.
        QVERIFY2(std::abs(r.clip.frames() - expected) <= 1,
            qPrintable(u"%1 frames, %2 expected"_s.arg(r.clip.frames()).arg(expected)));
        // It is the tone, not silence: a sine of amplitude 0.5 has an RMS of 0.35; lossy
        // codecs and the mix of six channels take some of it.
        QVERIFY2(rms(r.clip.samples) > 0.1, qPrintable(QString::number(rms(r.clip.samples))));
    } else {
        // The text is needed below, where the checker has to print the same reason.
        QVERIFY(!r.problem.isEmpty());
    }

    // The row's file is still in place here; the guard restores it only when the function ends.
    const RunResult c = check(u"Voice"_s);
    QCOMPARE(c.exitCode, whole ? 0 : 1);
    if (!whole) {
        // For a clip that decodes but is too long the expected wording is spelled out here;
        // otherwise the decoder's own problem text must appear in the checker's output.
        const QString why = r.ok() ? u"longer than 60 s: only its first 60 s play"_s : r.problem;
        QVERIFY2(why.startsWith(reason), qPrintable(why));
        QVERIFY2(c.out.contains(u"unplayable: %1: %2\n"_s.arg(m_clip, why)), qPrintable(c.out));
        // Exactly one bad clip: the others in the folder are still found and still play.
        QVERIFY2(c.out.contains(u"0 missing and 1 unplayable"_s), qPrintable(c.out));
    }
}

void tst_ClipFormats::folderAsTheSettingsHoldIt()
{
    // tavi01.ini names folders with backslashes, in any case, maybe with a trailing blank as
    // Windows allows; the checker finds what the clock finds, relative to the working folder.
    QVERIFY(QDir().mkpath(path(u"Packs"_s)));
    QVERIFY(QDir().rename(path(u"Voice"_s), path(u"Packs/English"_s)));
    // Set up only after the rename has succeeded, so it always has a folder to move back.
    const auto back = qScopeGuard(
        [this] { QVERIFY(QDir().rename(path(u"Packs/English"_s), path(u"Voice"_s))); });
    // In turn: backslash, other case, trailing blank and backslash, and an absolute path with both
    // its last names in the wrong case.
    for (const QString &folder : { u"Packs\\English"_s, u"packs\\ENGLISH"_s, u"Packs\\English \\"_s,
             path(u"PACKS/english"_s).replace(u'/', u'\\') }) {
        const RunResult r = check(folder);
        QVERIFY2(r.exitCode == 0, qPrintable(folder + u": "_s + r.out + r.err));
        QVERIFY2(r.out.contains(u"complete"_s), qPrintable(r.out));
    }
    // One letter short of the real name: the lenient lookup must not accept a mere beginning of
    // it.
    const RunResult none = check(u"Packs\\Englis"_s);
    QCOMPARE(none.exitCode, 1);
    QVERIFY2(none.err.contains(u"is not a folder"_s), qPrintable(none.err));
}

QTEST_GUILESS_MAIN(tst_ClipFormats)
#include "tst_clipformats.moc"
