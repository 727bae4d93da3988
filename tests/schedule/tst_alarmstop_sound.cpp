// A ringing alarm, heard on the private sound server's monitor: Stop, Space, Enter and Escape
// each cut the clip that plays within a tenth of a second, and nothing more is heard.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "MonitorRecorder.h"
#include "SoundTest.h"
#include "ToneVoice.h"
#include "WindowUi.h"
#include "speech/PulseOutput.h"
#include "speech/grammars/Grammar.h"
#include "window/frmTAVI.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int ClipMs = 1500; // a voice that takes seconds to say the time
constexpr int PressAfterMs = 400; // into the first clip
constexpr double CutWithinMs = 100;

double msBetween(Steady::time_point from, Steady::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

class tst_AlarmStopSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void stopCutsTheClip_data();
    void stopCutsTheClip();

private:
    QTemporaryDir m_dir;
    QString m_oldDir;
    std::unique_ptr<ToneVoice> m_voice;
    std::unique_ptr<speech::PulseOutput> m_sound;
};

void tst_AlarmStopSound::initTestCase()
{
    TAVI_REQUIRE_SOUND_SERVER();
    QVERIFY(m_dir.isValid());
    m_oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_voice = std::make_unique<ToneVoice>(m_dir.filePath(u"V"_s), speech::ClipSet(u"Ja"), ClipMs);
    QVERIFY(m_voice->write());
    m_sound = std::make_unique<speech::PulseOutput>();
}

void tst_AlarmStopSound::cleanupTestCase()
{
    m_sound.reset();
    QDir::setCurrent(m_oldDir);
}

void tst_AlarmStopSound::stopCutsTheClip_data()
{
    QTest::addColumn<int>("key"); // 0: a click on Stop
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("click") << 0;
}

void tst_AlarmStopSound::stopCutsTheClip()
{
    QFETCH(int, key);
    // Past the ten seconds in which the alarm starts again.
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 30, 20)));
    FakeMessageBoxes boxes;
    frmTAVI w(clock, *m_sound, boxes);
    w.EnableVoiceSlot(1, u"V"_s);
    w.mnuVoice_Click(1);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    MonitorRecorder recorder;
    QVERIFY2(recorder.start(), qPrintable(recorder.error()));
    Steady::time_point pressed{};
    QTimer press;
    press.setSingleShot(true);
    connect(&press, &QTimer::timeout, this, [&] {
        // The user, while the first clip plays: the key goes where the focus is.
        pressed = Steady::now();
        if (key == 0)
            QTest::mouseClick(ui(w).cmdAlarmStop, Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    });
    connect(&w.announcer(), &speech::Announcer::started, &press,
        [&press] { press.start(PressAfterMs); });
    w.cmdAlarmTest_Click(); // the alarm rings: its repeat timer speaks a second later
    QCOMPARE(QApplication::focusWidget(), ui(w).cmdAlarmStop);
    QTRY_VERIFY_WITH_TIMEOUT(pressed != Steady::time_point{}, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 3000);
    QVERIFY(!ui(w).tmrAlarmInt->isActive());
    QVERIFY(ui(w).cmdAlarmStop->isHidden());
    const QList<MonitorRecorder::Segment> segments = recorder.stop();
    for (const auto &s : segments)
        qInfo("heard %.1f ms from %.1f ms at %.1f Hz", s.durationMs, s.startMs, s.frequency);

    // One clip was heard, from its start until the key.
    QCOMPARE(segments.size(), 1);
    const double heardForMs = segments.constFirst().durationMs;
    QVERIFY2(heardForMs > PressAfterMs / 2.0 && heardForMs < ClipMs - 500,
        qPrintable(u"heard for %1 ms"_s.arg(heardForMs)));
    const double lateMs = msBetween(pressed, recorder.origin())
        + segments.constFirst().endMs(); // when the last of it was heard, after the key
    qInfo("the clip was cut %.1f ms after the key", lateMs);
    QVERIFY2(lateMs <= CutWithinMs, qPrintable(u"cut %1 ms after the key"_s.arg(lateMs)));
    QVERIFY(ui(w).fraAlarmSet->isHidden()); // the key opened nothing afterwards
}

QTEST_MAIN(tst_AlarmStopSound)
#include "tst_alarmstop_sound.moc"
