// The continuous minute sweep heard through the private sound server: a tone voice whose
// every clip has a pitch of its own, and the sink's monitor recorded and cut into clips.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "MonitorRecorder.h"
#include "SoundTest.h"
#include "ToneVoice.h"
#include "WindowUi.h"
#include "speech/PulseOutput.h"
#include "speech/grammars/Grammar.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int EnglishSlot = 2;
// Clips of the full sweep are short to keep it brief; those of the paced sweep make a step
// longer than the timer's 300 ms, so that a timer left running through a step would show.
constexpr int ClipMs = 100;
constexpr int PacedClipMs = 180;

// What an "En" voice says for minute m of a minute sweep, written out by hand: the test
// marker drops the hour; 00 is the o'clock clip, 10-19 a clip of their own.
QStringList enMinuteClips(int m)
{
    const int tens = m / 10, units = m % 10;
    if (m == 0)
        return { u"oclock.wav"_s };
    if (tens == 0)
        return { u"0.wav"_s, u"0%1m.wav"_s.arg(units) };
    if (tens == 1)
        return { u"1%1m.wav"_s.arg(units) };
    return { QString::number(tens) + u"0.wav"_s, u"0%1m.wav"_s.arg(units) };
}

} // namespace

class tst_SweepsSound : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void minuteSweepIsHeardClipByClip();
    void pacedSweepStoppedAfterTheStepInProgress();

private:
    void writeVoice(int clipMs);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldDir;
    std::unique_ptr<ToneVoice> m_voice;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<speech::PulseOutput> m_sound;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<frmTAVI> m_w;
};

void tst_SweepsSound::init()
{
    TAVI_REQUIRE_SOUND_SERVER();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldDir = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
    m_sound = std::make_unique<speech::PulseOutput>();
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_w = std::make_unique<frmTAVI>(*m_clock, *m_sound, *m_boxes);
    m_w->EnableVoiceSlot(EnglishSlot, u"V"_s);
    ui(*m_w).LanSet->Combo1[EnglishSlot]->setEditText(u"En"_s);
    m_w->mnuVoice_Click(EnglishSlot);
    QCOMPARE(m_w->voice().folder(), u"V"_s);
}

void tst_SweepsSound::writeVoice(int clipMs)
{
    m_voice = std::make_unique<ToneVoice>(u"V"_s, speech::ClipSet(u"En"), clipMs);
    QVERIFY(m_voice->write());
}

void tst_SweepsSound::cleanup()
{
    m_w.reset();
    m_sound.reset();
    if (m_dir) {
        QDir::setCurrent(m_oldDir);
        m_dir.reset();
    }
}

void tst_SweepsSound::minuteSweepIsHeardClipByClip()
{
    writeVoice(ClipMs);
    MonitorRecorder recorder;
    QVERIFY2(recorder.start(), qPrintable(recorder.error()));
    ui(*m_w).mnuMinCont->trigger();
    int ticks = 0;
    while (ui(*m_w).tmrTest->isActive() && ticks < 100) {
        m_w->tmrTest_Timer();
        ++ticks;
    }
    QCOMPARE(ticks, 61);
    const QList<MonitorRecorder::Segment> segments = recorder.stop();

    QStringList expected;
    for (int m = 0; m < 60; ++m)
        expected << enMinuteClips(m);
    QCOMPARE(MonitorRecorder::clipSequence(segments, *m_voice), expected);
    // Each clip is heard whole: none cut short, none stretched by an overlap.
    for (const MonitorRecorder::Segment &s : segments)
        QVERIFY2(qAbs(s.durationMs - ClipMs) < ClipMs * 0.25,
            qPrintable(u"%1 ms at %2 ms"_s.arg(s.durationMs).arg(s.startMs)));
}

void tst_SweepsSound::pacedSweepStoppedAfterTheStepInProgress()
{
    writeVoice(PacedClipMs);
    MonitorRecorder recorder;
    QVERIFY2(recorder.start(), qPrintable(recorder.error()));
    ui(*m_w).mnuMinCont->trigger();
    // The sweep's own 300 ms timer paces it; a step blocks while its clips play, so the test
    // gets control only between steps.
    QTRY_VERIFY_WITH_TIMEOUT(m_w->fields().TestCount >= 4, 20000);
    ui(*m_w).cmdStopTest->click();
    const int16_t steps = m_w->fields().TestCount;
    QTRY_VERIFY_WITH_TIMEOUT(!ui(*m_w).tmrTest->isActive(), 5000);
    QCOMPARE(m_w->fields().TestCount, steps);
    QVERIFY(ui(*m_w).Timer2->isActive());
    QVERIFY(!ui(*m_w).cmdNowTime->isHidden());
    const QList<MonitorRecorder::Segment> segments = recorder.stop();

    QStringList expected;
    QList<int> firstOfStep;
    for (int m = 0; m < steps; ++m) {
        firstOfStep << int(expected.size());
        expected << enMinuteClips(m);
    }
    QCOMPARE(MonitorRecorder::clipSequence(segments, *m_voice), expected);
    // Steps are heard apart: the timer's 300 ms run from the moment the last clip of one step
    // has been heard.
    for (qsizetype i = 1; i < firstOfStep.size(); ++i) {
        const MonitorRecorder::Segment &last = segments[firstOfStep[i] - 1];
        const MonitorRecorder::Segment &next = segments[firstOfStep[i]];
        const double gap = next.startMs - last.endMs();
        qInfo("gap before step %lld: %.0f ms", qlonglong(i), gap);
        QVERIFY2(gap >= 300, qPrintable(u"step %1 followed after %2 ms"_s.arg(i).arg(gap)));
    }
}

QTEST_MAIN(tst_SweepsSound)
#include "tst_sweeps_sound.moc"
