// The alarms of tavi-alarms.ini through the private sound server: a rising volume heard at the
// monitor, and Stop and Snooze (the button, the key S, the tray's entry) silencing the clip that
// plays within 100 ms, for a further alarm and for the clock's own.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "MonitorRecorder.h"
#include "ScratchDir.h"
#include "SoundTest.h"
#include "ToneVoice.h"
#include "WindowUi.h"
#include "alarms/Ringer.h"
#include "options/ClockOptions.h"
#include "schedule/AlarmsFile.h"
#include "speech/PulseOutput.h"
#include "window/TrayIcon.h"
#include "window/frmTAVI.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using Steady = std::chrono::steady_clock;

namespace {

const QDate Day(2024, 3, 5);
// Stop and Snooze silence the clip within this long of the press.
constexpr double CutWithinMs = 100;

schedule::AlarmEntry alarmAt(QTime time, int repeats, int ramp)
{
    schedule::AlarmEntry a;
    a.section = u"Alarm1"_s;
    a.time = time;
    a.repeats = repeats;
    a.rampSeconds = ramp;
    a.label = u"Work"_s;
    return a;
}

// The stretches of the recording that are not silent (quieter than the tones' own threshold:
// an alarm that starts at a fifth of its volume plays at a hundredth of the level), apart by
// more than gapMs of silence; their peaks, in order.
QList<float> peaksOfStretches(const std::vector<float> &samples, double gapMs)
{
    constexpr float Quiet = 2e-4f;
    const auto gap = qsizetype(gapMs * MonitorRecorder::Rate / 1000);
    QList<float> peaks;
    qsizetype lastLoud = -gap - 1;
    for (qsizetype i = 0; i < qsizetype(samples.size()); ++i) {
        const float v = std::abs(samples[size_t(i)]);
        if (v <= Quiet)
            continue;
        if (i - lastLoud > gap)
            peaks.append(0);
        peaks.last() = std::max(peaks.last(), v);
        lastLoud = i;
    }
    return peaks;
}

double decibels(double ratio)
{
    return 20 * std::log10(ratio);
}

} // namespace

class tst_AlarmsSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void volumeRisesOverItsRamp();
    void stopAndSnoozeCutTheClip_data();
    void stopAndSnoozeCutTheClip();

private:
    // A window speaking with a tone voice V at the options' volumes, as main wires it.
    struct Clock
    {
        FakeClock clock;
        FakeMessageBoxes boxes;
        std::unique_ptr<frmTAVI> w;
        std::unique_ptr<options::ClockOptions> options;
    };
    std::unique_ptr<Clock> makeClock(const QDateTime &start);

    std::unique_ptr<ScratchDir> m_dir;
    std::unique_ptr<speech::PulseOutput> m_sound;
};

void tst_AlarmsSound::initTestCase()
{
    TAVI_REQUIRE_SOUND_SERVER();
    m_sound = std::make_unique<speech::PulseOutput>();
}

void tst_AlarmsSound::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(u"config"_s)));
}

void tst_AlarmsSound::cleanup()
{
    m_dir.reset();
}

std::unique_ptr<tst_AlarmsSound::Clock> tst_AlarmsSound::makeClock(const QDateTime &start)
{
    auto c = std::make_unique<Clock>();
    c->clock.set(start);
    c->w = std::make_unique<frmTAVI>(c->clock, *m_sound, c->boxes);
    c->w->EnableVoiceSlot(1, u"V"_s);
    c->w->mnuVoice_Click(1);
    c->options = std::make_unique<options::ClockOptions>(c->clock, *m_sound, c->boxes);
    c->options->setReport([](const QString &) {});
    c->options->load();
    options::Options chosen = c->options->options();
    chosen.announcementVolume = 100;
    chosen.alarmVolume = 100;
    c->options->apply(chosen, false);
    c->w->setAnnouncementGate(c->options.get());
    return c;
}

void tst_AlarmsSound::volumeRisesOverItsRamp()
{
    ToneVoice voice(m_dir->filePath(u"V"_s), { u"10h.wav"_s }, 300);
    QVERIFY(voice.write());
    QVERIFY(schedule::saveAlarmsFile(
        schedule::AlarmsFileName.toString(), { alarmAt(QTime(10, 0), 4, 30) }, {})
                .ok);
    const auto c = makeClock(QDateTime(Day, QTime(9, 59, 59)));
    frmTAVI &w = *c->w;
    QCOMPARE(w.ringer().alarms().size(), 1);
    // Ten seconds pass with each announcement: 0, 10, 20 and 30 s into the ramp.
    connect(&w.announcer(), &speech::Announcer::started, this, [&] { c->clock.advance(10); });
    QSignalSpy stopped(&w.ringer(), &alarms::Ringer::ringingStopped);

    MonitorRecorder rec;
    QVERIFY2(rec.start(), qPrintable(rec.error()));
    w.Timer2_Timer();
    c->clock.set(QDateTime(Day, QTime(10, 0)));
    w.Timer2_Timer();
    QVERIFY(w.ringer().isRinging());
    QVERIFY(stopped.wait(20000));
    m_sound->finish();
    rec.stop();

    const QList<float> peaks = peaksOfStretches(rec.samples(), 500);
    QStringList shown;
    for (const float p : peaks)
        shown.append(u"%1 dBFS"_s.arg(decibels(p), 0, 'f', 1));
    qInfo("the four announcements peak at %s", qPrintable(shown.join(u", "_s)));
    QVERIFY2(peaks.size() == 4, qPrintable(shown.join(u", "_s)));
    for (qsizetype i = 1; i < peaks.size(); ++i)
        QVERIFY2(peaks[i] > peaks[i - 1] || i == peaks.size() - 1, qPrintable(shown.join(u", "_s)));
    QVERIFY2(decibels(peaks.last() / peaks.first()) >= 10, qPrintable(shown.join(u", "_s)));
    // The last at the whole alarm volume: the tone's own level.
    QVERIFY2(peaks.last() > 0.4f, qPrintable(shown.join(u", "_s)));
}

void tst_AlarmsSound::stopAndSnoozeCutTheClip_data()
{
    QTest::addColumn<bool>("ownAlarm"); // the clock's own alarm, not one of tavi-alarms.ini
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("snoozes");
    QTest::newRow("further alarm, Stop") << false << u"stop"_s << false;
    QTest::newRow("further alarm, S") << false << u"key"_s << true;
    QTest::newRow("further alarm, tray Snooze") << false << u"tray"_s << true;
    QTest::newRow("own alarm, Stop") << true << u"stop"_s << false;
    QTest::newRow("own alarm, S") << true << u"key"_s << true;
}

void tst_AlarmsSound::stopAndSnoozeCutTheClip()
{
    QFETCH(bool, ownAlarm);
    QFETCH(QString, how);
    QFETCH(bool, snoozes);
    ToneVoice voice(m_dir->filePath(u"V"_s), { u"10h.wav"_s }, 3000);
    QVERIFY(voice.write());
    if (!ownAlarm) {
        QVERIFY(schedule::saveAlarmsFile(
            schedule::AlarmsFileName.toString(), { alarmAt(QTime(10, 0), 21, 0) }, {})
                    .ok);
    }
    const auto c = makeClock(QDateTime(Day, QTime(9, 59, 59)));
    frmTAVI &w = *c->w;
    app::TrayIcon tray(w, [] { return false; });
    connect(&w, &frmTAVI::ringingChanged, &tray, &app::TrayIcon::refresh);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // Pressed 400 ms into the first clip.
    Steady::time_point pressed{};
    connect(&w.announcer(), &speech::Announcer::started, this, [&] {
        QTimer::singleShot(400, this, [&] {
            pressed = Steady::now();
            if (how == u"stop")
                ui(w).cmdAlarmStop->click();
            else if (how == u"key")
                QTest::keyClick(
                    QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_S);
            else
                tray.snoozeAction()->trigger();
        });
    });

    MonitorRecorder rec;
    QVERIFY2(rec.start(), qPrintable(rec.error()));
    w.Timer2_Timer();
    if (ownAlarm)
        w.cmdAlarmTest_Click();
    c->clock.set(QDateTime(Day, QTime(10, 0)));
    w.Timer2_Timer();
    QVERIFY(w.isRinging());
    QVERIFY(ui(w).cmdAlarmStop->isVisible());
    QVERIFY(tray.snoozeAction()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!w.isRinging(), 10000);
    QVERIFY(pressed != Steady::time_point{});
    QVERIFY(!ui(w).cmdAlarmStop->isVisible());
    QVERIFY(!tray.snoozeAction()->isVisible());
    m_sound->finish();
    const QList<MonitorRecorder::Segment> heard = rec.stop();
    QVERIFY2(!heard.isEmpty(), "nothing was heard");
    const double endMs = heard.last().endMs();
    const double cutMs
        = std::chrono::duration<double, std::milli>(rec.deliveredAt(endMs) - pressed).count();
    qInfo("the clip was silent %.1f ms after the press (%s)", cutMs, qPrintable(how));
    QVERIFY2(cutMs <= CutWithinMs, qPrintable(u"heard until %1 ms after the press"_s.arg(cutMs)));
    QVERIFY2(heard.last().endMs() - heard.first().startMs < 1500,
        qPrintable(u"the clip was heard for %1 ms"_s.arg(endMs - heard.first().startMs)));

    // A snoozed alarm rings again nine minutes on; a stopped one does not.
    c->clock.set(QDateTime(Day, QTime(10, 9, 1)));
    w.Timer2_Timer();
    QCOMPARE(w.isRinging(), snoozes);
    ui(w).cmdAlarmStop->click();
}

QTEST_MAIN(tst_AlarmsSound)
#include "tst_alarms_sound.moc"
