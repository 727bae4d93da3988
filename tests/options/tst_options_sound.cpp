// The options through the private sound server: the built-in chime (as the voice generator
// makes it) heard before an interval announcement and not before the Time button's.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "MonitorRecorder.h"
#include "OptionsSupport.h"
#include "ScratchDir.h"
#include "ToneVoice.h"
#include "app/frmTAVI.h"
#include "options/ClockOptions.h"
#include "SoundTest.h"
#include "speech/PulseOutput.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDate Day(2024, 3, 5);
constexpr double ChimeHighHz = 880.0;
constexpr double ChimeLowHz = 659.255;

bool near(double hz, double target)
{
    return std::abs(hz - target) < target * 0.03;
}

QString describe(const QList<MonitorRecorder::Segment> &segments)
{
    QStringList parts;
    for (const MonitorRecorder::Segment &s : segments)
        parts.append(u"%1 Hz %2 ms"_s.arg(s.frequency, 0, 'f', 0).arg(s.durationMs, 0, 'f', 0));
    return parts.join(u", "_s);
}

} // namespace

class tst_OptionsSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chimeBeforeIntervalNotBeforeTime();

private:
    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<speech::PulseOutput> m_sound;
};

void tst_OptionsSound::initTestCase()
{
    TAVI_REQUIRE_SOUND_SERVER();
    m_sound = std::make_unique<speech::PulseOutput>();
}

void tst_OptionsSound::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(u"config"_s)));
}

void tst_OptionsSound::cleanup()
{
    m_dir.reset();
}

void tst_OptionsSound::chimeBeforeIntervalNotBeforeTime()
{
#ifndef TAVI_VOICEGEN
    TAVI_SKIP_OR_FAIL("the voice generator is not built here (libespeak-ng-dev)");
#else
    QProcess gen;
    gen.start(QStringLiteral(TAVI_VOICEGEN), { u"--chime"_s, u"tavi-chime.wav"_s });
    QVERIFY(gen.waitForFinished(30000));
    QCOMPARE(gen.exitCode(), 0);
    ToneVoice voice(m_dir->filePath(u"V"_s), { u"10h.wav"_s }, 200);
    QVERIFY(voice.write());

    FakeClock clock(QDateTime(Day, QTime(9, 59, 59)));
    FakeMessageBoxes boxes;
    frmTAVI w(clock, *m_sound, boxes);
    w.EnableVoiceSlot(1, u"V"_s);
    w.mnuVoice_Click(1);
    w.mnuInterval_Click(1); // 1hour
    w.lblTimeSchedule_Click(); // all day
    options::ClockOptions o(clock, *m_sound, boxes);
    QStringList reports;
    o.setReport([&reports](const QString &line) { reports.append(line); });
    o.load();
    w.setAnnouncementGate(&o);
    options::Options chosen = o.options();
    chosen.chime = options::Chime::BuiltIn;
    QVERIFY(o.apply(chosen, false));

    MonitorRecorder rec;
    QVERIFY2(rec.start(), qPrintable(rec.error()));
    w.Timer2_Timer();
    clock.set(QDateTime(Day, QTime(10, 0)));
    w.Timer2_Timer(); // the interval announcement at 10:00
    m_sound->finish();
    QList<MonitorRecorder::Segment> heard = rec.stop();
    QVERIFY2(heard.size() == 3, qPrintable(describe(heard)));
    QVERIFY2(near(heard[0].frequency, ChimeHighHz), qPrintable(describe(heard)));
    QVERIFY2(near(heard[1].frequency, ChimeLowHz), qPrintable(describe(heard)));
    QCOMPARE(MonitorRecorder::clipSequence(heard.mid(2), voice), QStringList{ u"10h.wav"_s });
    // The chime comes right before the time, not a pause apart.
    QVERIFY(heard[2].startMs - (heard[1].startMs + heard[1].durationMs) < 150);

    MonitorRecorder again;
    QVERIFY2(again.start(), qPrintable(again.error()));
    w.cmdNowTime->click();
    m_sound->finish();
    heard = again.stop();
    QCOMPARE(MonitorRecorder::clipSequence(heard, voice), QStringList{ u"10h.wav"_s });
    QVERIFY(reports.size() <= 1); // at most the word on the missing options file
#endif
}

QTEST_MAIN(tst_OptionsSound)
#include "tst_options_sound.moc"
