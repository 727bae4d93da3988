// PlayWav through the real sound output into the private sound server, heard on its monitor.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "MonitorRecorder.h"
#include "SoundTest.h"
#include "ToneVoice.h"
#include "WindowUi.h"
#include "speech/PulseOutput.h"
#include "window/ClickableLabel.h"
#include "window/frmTAVI.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <sndfile.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int ClipMs = 120;
// A clip counts as heard in full when its tone lasts within this of the file's length.
constexpr double DurationToleranceMs = 10;
// Clips of one announcement (checked before any plays) follow in one stream: the recording
// shows no pause between them.
constexpr double MaxGapMs = 1;
// Clips played one by one with no announcement around them wait for the one before to be
// heard: they are apart by what the server takes to start a clip, no more.
constexpr double UncheckedGapMs = 60;
// PlayWav returns when its clip has been heard, and this soon after.
constexpr double LateReturnMs = 20;
// "At once" for a clip that cannot be played.
constexpr qint64 AtOnceMs = 100;

// Writes a tone of frequency Hz in any encoding libsndfile writes and returns the file's length
// in ms. Block codecs (ADPCM) fill their last block with their own idea of silence, so the
// tone is stretched to fill whole blocks: the tone then lasts as long as the file.
double writeTone(const QString &path, int format, int rate, int channels, double frequency, int ms)
{
    auto frames = sf_count_t(std::llround(double(ms) * rate / 1000.0));
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<double> samples(static_cast<size_t>(frames * channels));
        for (sf_count_t i = 0; i < frames; ++i) {
            const double v = 0.5 * std::sin(2 * std::numbers::pi * frequency * double(i) / rate);
            for (int c = 0; c < channels; ++c)
                samples[size_t(i * channels + c)] = v;
        }
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | format;
        SNDFILE *out = sf_open(name.constData(), SFM_WRITE, &info);
        if (!out)
            return -1;
        sf_writef_double(out, samples.data(), frames);
        sf_close(out);
        SF_INFO back{};
        SNDFILE *in = sf_open(name.constData(), SFM_READ, &back);
        if (!in)
            return -1;
        sf_close(in);
        if (back.frames <= frames)
            break;
        frames = back.frames;
    }
    return double(frames) * 1000.0 / rate;
}

} // namespace

class tst_PlayWavSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void announcementIsHeardInOrderAndWhole();
    void uncheckedClipsFollowInOrder();
    void onlyWhatIsPlayedIsHeard_data();
    void onlyWhatIsPlayedIsHeard();
    void returnsOnceHeard_data();
    void returnsOnceHeard();
    void unplayableClipIsSkipped_data();
    void unplayableClipIsSkipped();
    void everyEncodingPlays_data();
    void everyEncodingPlays();
    void mixedFormatsJoinWithoutGap();
    void shortClipAloneIsHeard_data();
    void shortClipAloneIsHeard();
    void nameInOtherLetterCaseIsPlayed();
    void preparedStreamPlays();
    void windowRepaintsWhilePlaying();

private:
    QList<MonitorRecorder::Segment> record(const std::function<void()> &play);
    // As an announcement does: every clip checked, then each played.
    void announce(const QStringList &paths);
    void verifyJoined(const QList<MonitorRecorder::Segment> &segments, double maxGapMs);
    QString clipPath(const QString &clip) const { return u"Tones\\"_s + clip; }

    QTemporaryDir m_dir;
    std::unique_ptr<ToneVoice> m_voice;
    std::unique_ptr<speech::PulseOutput> m_sound;
    QStringList m_why; // what check() said of each clip
    FakeClock m_clock;
    FakeMessageBoxes m_boxes;
    std::unique_ptr<frmTAVI> m_window;
};

void tst_PlayWavSound::initTestCase()
{
    TAVI_REQUIRE_SOUND_SERVER();
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_voice = std::make_unique<ToneVoice>(m_dir.filePath(u"Tones"_s),
        QStringList{ u"a.wav"_s, u"b.wav"_s, u"c.wav"_s, u"d.wav"_s, u"e.wav"_s }, ClipMs);
    QVERIFY(m_voice->write());
    m_sound = std::make_unique<speech::PulseOutput>();
    m_window = std::make_unique<frmTAVI>(m_clock, *m_sound, m_boxes);
}

QList<MonitorRecorder::Segment> tst_PlayWavSound::record(const std::function<void()> &play)
{
    MonitorRecorder recorder;
    if (!recorder.start()) {
        QTest::qFail(qPrintable(u"cannot record the sound server: "_s + recorder.error()), __FILE__,
            __LINE__);
        return {};
    }
    play();
    const auto segments = recorder.stop();
    for (const auto &s : segments)
        qInfo("heard %.1f ms from %.1f ms at %.1f Hz", s.durationMs, s.startMs, s.frequency);
    return segments;
}

void tst_PlayWavSound::announce(const QStringList &paths)
{
    for (const QString &path : paths) {
        QString why;
        const bool ok = m_sound->check(path, &why);
        m_why.append(ok ? QString() : why);
    }
    for (const QString &path : paths)
        m_window->PlayWav(path);
}

void tst_PlayWavSound::verifyJoined(
    const QList<MonitorRecorder::Segment> &segments, double maxGapMs)
{
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const double gap = segments[i].startMs - segments[i - 1].endMs();
        qInfo("gap before clip %lld: %.2f ms", qlonglong(i), gap);
        QVERIFY2(gap <= maxGapMs, qPrintable(u"gap of %1 ms before clip %2"_s.arg(gap).arg(i)));
    }
}

void tst_PlayWavSound::announcementIsHeardInOrderAndWhole()
{
    m_why.clear();
    const auto segments = record([&] {
        announce({ clipPath(u"c.wav"_s), clipPath(u"a.wav"_s), clipPath(u"e.wav"_s) });
    });
    QCOMPARE(m_why, (QStringList{ QString(), QString(), QString() }));
    QCOMPARE(MonitorRecorder::clipSequence(segments, *m_voice),
        (QStringList{ u"c.wav"_s, u"a.wav"_s, u"e.wav"_s }));
    for (qsizetype i = 0; i < segments.size(); ++i)
        QVERIFY2(std::abs(segments[i].durationMs - ClipMs) <= DurationToleranceMs,
            qPrintable(u"clip %1 lasted %2 ms"_s.arg(i).arg(segments[i].durationMs)));
    verifyJoined(segments, MaxGapMs);
}

void tst_PlayWavSound::uncheckedClipsFollowInOrder()
{
    // The replay button plays its three clips without checking them first.
    const auto segments = record([&] {
        m_window->PlayWav(clipPath(u"e.wav"_s));
        m_window->PlayWav(clipPath(u"b.wav"_s));
        m_window->PlayWav(clipPath(u"d.wav"_s));
    });
    QCOMPARE(MonitorRecorder::clipSequence(segments, *m_voice),
        (QStringList{ u"e.wav"_s, u"b.wav"_s, u"d.wav"_s }));
    for (const auto &s : segments)
        QVERIFY2(std::abs(s.durationMs - ClipMs) <= DurationToleranceMs,
            qPrintable(u"lasted %1 ms"_s.arg(s.durationMs)));
    verifyJoined(segments, UncheckedGapMs);
}

void tst_PlayWavSound::onlyWhatIsPlayedIsHeard_data()
{
    // Clips checked and not played (the announcement gave up, or played other clips) are
    // never heard, and no clip is heard twice.
    QTest::addColumn<QStringList>("before"); // checked first, "!" for a clip that fails
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("played");
    QTest::newRow("an announcement that failed its check, then one that did not")
        << QStringList{ u"a.wav"_s, u"!"_s, u"b.wav"_s } << QStringList{ u"a.wav"_s, u"b.wav"_s }
        << QStringList{ u"a.wav"_s, u"b.wav"_s };
    QTest::newRow("checked, then others played")
        << QStringList() << QStringList{ u"c.wav"_s, u"d.wav"_s } << QStringList{ u"e.wav"_s };
}

void tst_PlayWavSound::onlyWhatIsPlayedIsHeard()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, played);
    for (const QString &clip : before)
        QCOMPARE(m_sound->check(clipPath(clip == u"!" ? u"missing.wav"_s : clip)), clip != u"!");
    QTest::qWait(400); // the next announcement
    for (const QString &clip : checked)
        QVERIFY(m_sound->check(clipPath(clip)));
    const auto segments = record([&] {
        for (const QString &clip : played)
            m_window->PlayWav(clipPath(clip));
    });
    QCOMPARE(MonitorRecorder::clipSequence(segments, *m_voice), played);
}

void tst_PlayWavSound::returnsOnceHeard_data()
{
    QTest::addColumn<QStringList>("checked"); // checked before the clips play
    QTest::addColumn<int>("timed"); // the clip whose PlayWav is timed
    QTest::addColumn<int>("clips");
    QTest::newRow("a clip alone") << QStringList() << 0 << 1;
    QTest::newRow("a clip the next one follows")
        << QStringList{ u"a.wav"_s, u"c.wav"_s, u"e.wav"_s } << 0 << 3;
    QTest::newRow("the middle clip of an announcement")
        << QStringList{ u"a.wav"_s, u"c.wav"_s, u"e.wav"_s } << 1 << 3;
    QTest::newRow("the last clip of an announcement")
        << QStringList{ u"a.wav"_s, u"c.wav"_s, u"e.wav"_s } << 2 << 3;
    QTest::newRow("the second of two unchecked clips") << QStringList() << 1 << 2;
}

void tst_PlayWavSound::returnsOnceHeard()
{
    // Measured at the sink's monitor: PlayWav returns no earlier than the last sample of its
    // clip is heard, and no more than LateReturnMs after.
    QFETCH(QStringList, checked);
    QFETCH(int, timed);
    QFETCH(int, clips);
    const QStringList names{ u"a.wav"_s, u"c.wav"_s, u"e.wav"_s };
    // A machine busy with other tests may run the program's threads late now and then: a late
    // return is measured once more and the better of the two counts. An early one counts at once,
    // as no load makes a return early.
    double lateMs = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const QString &name : checked)
            QVERIFY(m_sound->check(clipPath(name)));
        std::chrono::steady_clock::time_point returned;
        MonitorRecorder recorder;
        QVERIFY2(recorder.start(), qPrintable(recorder.error()));
        for (int i = 0; i < clips; ++i) {
            m_window->PlayWav(clipPath(names[i]));
            if (i == timed)
                returned = std::chrono::steady_clock::now();
        }
        const auto segments = recorder.stop();
        QCOMPARE(MonitorRecorder::clipSequence(segments, *m_voice), names.mid(0, clips));
        // Clips checked together follow each other with no gap, so the end of one the next
        // follows is a seam, which the change of pitch places only to within a period: there it
        // is reckoned back from the end of the last clip, where silence follows, by whole clips.
        const double endMs = checked.isEmpty()
            ? segments[timed].endMs()
            : segments.last().endMs() - (clips - 1 - timed) * ClipMs;
        QVERIFY2(std::abs(endMs - segments[timed].endMs()) <= 2,
            qPrintable(u"the clip's tone ends at %1 ms, not %2"_s.arg(segments[timed].endMs())
                           .arg(endMs)));
        // Heard once the monitor has handed on the block with the clip's last sample in it.
        const auto heardEnd = recorder.deliveredAt(endMs);
        lateMs = std::chrono::duration<double, std::milli>(returned - heardEnd).count();
        qInfo("PlayWav returned %.2f ms after its last sample was heard", lateMs);
        QVERIFY2(
            lateMs >= 0, qPrintable(u"returned %1 ms before the end was heard"_s.arg(-lateMs)));
        if (lateMs <= LateReturnMs)
            break;
    }
    QVERIFY2(lateMs <= LateReturnMs, qPrintable(u"returned %1 ms after the end"_s.arg(lateMs)));
}

void tst_PlayWavSound::unplayableClipIsSkipped_data()
{
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QByteArray>("contents"); // written to Tones/<middle> unless empty name
    QTest::newRow("missing clip") << u"Tones\\nothere.wav"_s << QByteArray();
    QTest::newRow("missing folder") << u"Nowhere\\a.wav"_s << QByteArray();
    QTest::newRow("empty path") << QString() << QByteArray();
    QTest::newRow("folder itself") << u"Tones"_s << QByteArray();
    QTest::newRow("not audio") << u"Tones\\text.wav"_s
                               << QByteArray("This is not a sound file at all.\n").repeated(40);
    QTest::newRow("zero length") << u"Tones\\empty.wav"_s << QByteArray("");
}

void tst_PlayWavSound::unplayableClipIsSkipped()
{
    QFETCH(QString, middle);
    QFETCH(QByteArray, contents);
    if (!contents.isNull()) {
        QFile f(QString(middle).replace(u'\\', u'/'));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    qint64 middleMs = -1;
    const auto segments = record([&] {
        m_window->PlayWav(clipPath(u"b.wav"_s));
        QElapsedTimer t;
        t.start();
        m_window->PlayWav(middle);
        middleMs = t.elapsed();
        m_window->PlayWav(clipPath(u"d.wav"_s));
    });
    QVERIFY2(middleMs < AtOnceMs, qPrintable(u"took %1 ms"_s.arg(middleMs)));
    QCOMPARE(
        MonitorRecorder::clipSequence(segments, *m_voice), (QStringList{ u"b.wav"_s, u"d.wav"_s }));
    for (const auto &s : segments)
        QVERIFY(std::abs(s.durationMs - ClipMs) <= DurationToleranceMs);
}

void tst_PlayWavSound::everyEncodingPlays_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::newRow("8-bit PCM, 11025 Hz mono") << int(SF_FORMAT_PCM_U8) << 11025 << 1;
    QTest::newRow("16-bit PCM, 44100 Hz stereo") << int(SF_FORMAT_PCM_16) << 44100 << 2;
    QTest::newRow("16-bit PCM, 8000 Hz mono") << int(SF_FORMAT_PCM_16) << 8000 << 1;
    QTest::newRow("24-bit PCM, 96000 Hz stereo") << int(SF_FORMAT_PCM_24) << 96000 << 2;
    QTest::newRow("32-bit PCM, 48000 Hz mono") << int(SF_FORMAT_PCM_32) << 48000 << 1;
    QTest::newRow("32-bit float, 22050 Hz mono") << int(SF_FORMAT_FLOAT) << 22050 << 1;
    QTest::newRow("64-bit float, 32000 Hz stereo") << int(SF_FORMAT_DOUBLE) << 32000 << 2;
    QTest::newRow("u-law, 8000 Hz mono") << int(SF_FORMAT_ULAW) << 8000 << 1;
    QTest::newRow("A-law, 16000 Hz stereo") << int(SF_FORMAT_ALAW) << 16000 << 2;
    QTest::newRow("IMA ADPCM, 22050 Hz mono") << int(SF_FORMAT_IMA_ADPCM) << 22050 << 1;
    QTest::newRow("MS ADPCM, 11025 Hz stereo") << int(SF_FORMAT_MS_ADPCM) << 11025 << 2;
    QTest::newRow("16-bit PCM, odd rate 37800 Hz") << int(SF_FORMAT_PCM_16) << 37800 << 1;
    QTest::newRow("16-bit PCM, odd rate 7350 Hz") << int(SF_FORMAT_PCM_16) << 7350 << 2;
}

void tst_PlayWavSound::everyEncodingPlays()
{
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    // Two clips of the encoding back to back: each whole, joined without a pause.
    const double first = m_voice->frequencyOf(u"b.wav"_s);
    const double second = m_voice->frequencyOf(u"d.wav"_s);
    QDir().mkpath(u"Formats"_s);
    const double firstMs = writeTone(u"Formats/first.wav"_s, format, rate, channels, first, 200);
    const double secondMs = writeTone(u"Formats/second.wav"_s, format, rate, channels, second, 150);
    QVERIFY(firstMs > 0 && secondMs > 0);
    const auto segments = record([&] {
        announce({ u"Formats\\first.wav"_s, u"Formats\\second.wav"_s });
    });
    QCOMPARE(
        MonitorRecorder::clipSequence(segments, *m_voice), (QStringList{ u"b.wav"_s, u"d.wav"_s }));
    QVERIFY2(std::abs(segments[0].durationMs - firstMs) <= DurationToleranceMs,
        qPrintable(u"first lasted %1 ms of %2"_s.arg(segments[0].durationMs).arg(firstMs)));
    QVERIFY2(std::abs(segments[1].durationMs - secondMs) <= DurationToleranceMs,
        qPrintable(u"second lasted %1 ms of %2"_s.arg(segments[1].durationMs).arg(secondMs)));
    const double gap = segments[1].startMs - segments[0].endMs();
    QVERIFY2(gap <= MaxGapMs, qPrintable(u"gap of %1 ms"_s.arg(gap)));
}

void tst_PlayWavSound::mixedFormatsJoinWithoutGap()
{
    // A pack with clips of three formats: one stream takes them all, so they join as clips of
    // one format do.
    QDir().mkpath(u"Mixed"_s);
    const double firstMs = writeTone(
        u"Mixed/one.wav"_s, SF_FORMAT_PCM_16, 11025, 1, m_voice->frequencyOf(u"a.wav"_s), 150);
    const double secondMs = writeTone(
        u"Mixed/two.wav"_s, SF_FORMAT_PCM_16, 22050, 2, m_voice->frequencyOf(u"c.wav"_s), 150);
    const double thirdMs = writeTone(
        u"Mixed/three.wav"_s, SF_FORMAT_FLOAT, 44100, 1, m_voice->frequencyOf(u"e.wav"_s), 130);
    const auto segments = record([&] {
        announce({ u"Mixed\\one.wav"_s, u"Mixed\\two.wav"_s, u"Mixed\\three.wav"_s });
    });
    QCOMPARE(MonitorRecorder::clipSequence(segments, *m_voice),
        (QStringList{ u"a.wav"_s, u"c.wav"_s, u"e.wav"_s }));
    const double lengths[] = { firstMs, secondMs, thirdMs };
    for (qsizetype i = 0; i < segments.size(); ++i)
        QVERIFY2(std::abs(segments[i].durationMs - lengths[i]) <= DurationToleranceMs,
            qPrintable(u"clip %1 lasted %2 ms"_s.arg(i).arg(segments[i].durationMs)));
    verifyJoined(segments, MaxGapMs);
}

void tst_PlayWavSound::shortClipAloneIsHeard_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("before"); // what happens to the stream first
    QTest::newRow("30 ms on its own") << 30 << u"nothing"_s;
    QTest::newRow("30 ms on a prepared stream") << 30 << u"prepare"_s;
    QTest::newRow("30 ms on a stream that has played out") << 30 << u"clip"_s;
    QTest::newRow("60 ms on a stream that has played out") << 60 << u"clip"_s;
}

void tst_PlayWavSound::shortClipAloneIsHeard()
{
    // Shorter than the stream's buffer: the server must not wait for more before playing it.
    QFETCH(int, ms);
    QFETCH(QString, before);
    QDir().mkpath(u"Short"_s);
    const double fileMs = writeTone(
        u"Short/blip.wav"_s, SF_FORMAT_PCM_16, 44100, 1, m_voice->frequencyOf(u"c.wav"_s), ms);
    QStringList expected{ u"c.wav"_s };
    const auto segments = record([&] {
        if (before == u"prepare") {
            m_sound->prepare();
            QTest::qWait(300);
        } else if (before == u"clip") {
            // The same stream stays open for a while after it has played out.
            m_window->PlayWav(clipPath(u"a.wav"_s));
            QTest::qWait(400);
            expected.prepend(u"a.wav"_s);
        }
        m_window->PlayWav(u"Short\\blip.wav"_s);
    });
    QCOMPARE(MonitorRecorder::clipSequence(segments, *m_voice), expected);
    QVERIFY2(std::abs(segments.last().durationMs - fileMs) <= DurationToleranceMs,
        qPrintable(u"lasted %1 ms"_s.arg(segments.last().durationMs)));
}

void tst_PlayWavSound::nameInOtherLetterCaseIsPlayed()
{
    const auto segments = record([&] { m_window->PlayWav(u"TONES\\B.Wav"_s); });
    QCOMPARE(MonitorRecorder::clipSequence(segments, *m_voice), QStringList{ u"b.wav"_s });
}

void tst_PlayWavSound::preparedStreamPlays()
{
    const auto segments = record([&] {
        m_sound->prepare();
        QTest::qWait(300);
        announce({ clipPath(u"a.wav"_s), clipPath(u"b.wav"_s) });
    });
    QCOMPARE(
        MonitorRecorder::clipSequence(segments, *m_voice), (QStringList{ u"a.wav"_s, u"b.wav"_s }));
    for (const auto &s : segments)
        QVERIFY(std::abs(s.durationMs - ClipMs) <= DurationToleranceMs);
}

void tst_PlayWavSound::windowRepaintsWhilePlaying()
{
    // The wait is an event loop: a repaint asked for before the clip and a timer falling due
    // during it are handled while it plays, not after. (Input from the window system is held
    // back by the same loop; the offscreen platform has no such input to show it.)
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    bool playing = false;
    bool paintedWhilePlaying = false;
    bool timerWhilePlaying = false;
    struct PaintWatch : QObject
    {
        std::function<void()> onPaint;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } watch;
    watch.onPaint = [&] { paintedWhilePlaying = paintedWhilePlaying || playing; };
    ui(*m_window).lblTime->installEventFilter(&watch);
    QTimer::singleShot(20, m_window.get(), [&] { timerWhilePlaying = playing; });
    ui(*m_window).lblTime->update();
    playing = true;
    m_window->PlayWav(clipPath(u"a.wav"_s));
    playing = false;
    ui(*m_window).lblTime->removeEventFilter(&watch);
    QVERIFY(paintedWhilePlaying);
    QVERIFY(timerWhilePlaying);
}

QTEST_MAIN(tst_PlayWavSound)
#include "tst_playwav_sound.moc"
