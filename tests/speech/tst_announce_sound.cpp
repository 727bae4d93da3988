// End to end: the Enter key on the window announces the time, and the clips the grammar must
// play for the clock's time reach the private sound server, in order.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "MonitorRecorder.h"
#include "SoundTest.h"
#include "ToneVoice.h"
#include "WindowUi.h"
#include "clock/ClockTime.h"
#include "speech/PulseOutput.h"
#include "speech/grammars/Grammar.h"
#include "window/ClickableLabel.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int ClipMs = 120;

} // namespace

class tst_AnnounceSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void enterKeyAnnounces_data();
    void enterKeyAnnounces();

private:
    QTemporaryDir m_dir;
    QString m_oldDir;
    std::unique_ptr<speech::PulseOutput> m_sound;
    FakeClock m_clock;
    FakeMessageBoxes m_boxes;
    std::unique_ptr<frmTAVI> w;
};

void tst_AnnounceSound::initTestCase()
{
    TAVI_REQUIRE_SOUND_SERVER();
    QVERIFY(m_dir.isValid());
    m_oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path())); // voice folders and tavi01.ini are looked for here
    m_sound = std::make_unique<speech::PulseOutput>();
}

void tst_AnnounceSound::init()
{
    w = std::make_unique<frmTAVI>(m_clock, *m_sound, m_boxes);
}

void tst_AnnounceSound::cleanup()
{
    w.reset();
}

void tst_AnnounceSound::enterKeyAnnounces_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("random"); // the Random entry chosen, the slot the only voice
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("Ja at 07:45") << 1 << u"Ja"_s << QTime(7, 45, 30) << false << true;
    QTest::newRow("En at noon") << 2 << u"En"_s << QTime(12, 0, 5) << false << true;
    QTest::newRow("Th at 13:21") << 11 << u"Th"_s << QTime(13, 21, 40) << false << true;
    QTest::newRow("Random draws Sp, 19:47") << 7 << u"Sp"_s << QTime(19, 47, 1) << true << true;
    QTest::newRow("missing folder") << 3 << u"Ge"_s << QTime(8, 30, 9) << false << false;
}

void tst_AnnounceSound::enterKeyAnnounces()
{
    QFETCH(int, slot);
    QFETCH(QString, type);
    QFETCH(QTime, time);
    QFETCH(bool, random);
    QFETCH(bool, folderExists);

    const QString folder = u"Tones "_s + type; // a blank in the name, used as typed
    ToneVoice voice(m_dir.filePath(folder), speech::ClipSet(type), ClipMs);
    if (folderExists)
        QVERIFY(voice.write());

    if (random) // the list rebuilt as the voice and the Random entry after it
        ui(*w).cmbLanguage->clear();
    w->EnableVoiceSlot(int16_t(slot), folder);
    ui(*w).LanSet->Combo1[size_t(slot)]->setEditText(type);
    if (random) {
        w->ShowRandomEntry(u"Random"_s);
        ui(*w).mnuUser00->trigger();
    } else {
        ui(*w).mnuSlot[size_t(slot)]->trigger();
    }
    const QString chosen = w->voice().folder();

    m_clock.setTime(time);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->Timer2_Timer(); // the caption AM/PM of the clock's time, which the grammars read
    const app::ClockTime now = app::FormatClockTime(w->currentTimeText());
    const QString caption = ui(*w).lblAMPM->text();
    QCOMPARE(caption, now.text.left(2));
    QStringList expected;
    if (folderExists) {
        const speech::TimeFields fields{ now.text.mid(3, 2), now.text.mid(6, 1), now.text.mid(7, 1),
            caption };
        for (const speech::ClipStep &step : speech::ClipsFor(type, fields))
            expected.append(step.name);
    }
    QVERIFY(folderExists == !expected.isEmpty());

    // While the clips play the Time button is hidden; the window's event loop runs meanwhile.
    QList<bool> hiddenWhilePlaying;
    QTimer sampler;
    sampler.setInterval(20);
    connect(&sampler, &QTimer::timeout, this,
        [&] { hiddenWhilePlaying.append(ui(*w).cmdNowTime->isHidden()); });

    MonitorRecorder recorder;
    QVERIFY2(recorder.start(), qPrintable(recorder.error()));
    sampler.start();
    QTest::keyClick(w.get(), Qt::Key_Return);
    sampler.stop();
    const auto segments = recorder.stop();
    for (const auto &s : segments)
        qInfo("heard %.1f ms from %.1f ms at %.1f Hz", s.durationMs, s.startMs, s.frequency);

    QCOMPARE(MonitorRecorder::clipSequence(segments, voice), expected);
    if (folderExists) {
        QVERIFY(!hiddenWhilePlaying.isEmpty());
        QVERIFY(!hiddenWhilePlaying.contains(false));
    }
    QVERIFY(!ui(*w).cmdNowTime->isHidden());
    QCOMPARE(w->voice().folder(), chosen);
    QCOMPARE(w->voice().typeCode(), type);
    QCOMPARE(w->fields().TimeText, now.text);
}

QTEST_MAIN(tst_AnnounceSound)
#include "tst_announce_sound.moc"
