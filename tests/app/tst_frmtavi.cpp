// The main window: start-up, the clock tick, the File menu, and timers deferred while a clip plays.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "desktop/SayChannel.h"
#include "window/AnalogFace.h"
#include "window/ClickableLabel.h"
#include "window/frmTAVI.h"

#include <QComboBox>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

class tst_frmTAVI : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init();
    void cleanup();

    void startUpState();
    void captionIsTheDateBeforeFirstShow();
    void birthdayGreeting_data();
    void birthdayGreeting();
    void designCaptionsUntilFirstNewSecond();
    void tickActsOncePerNewSecond();
    void amPmSwitchesAtNoonAndMidnight_data();
    void amPmSwitchesAtNoonAndMidnight();
    void dateRefreshedSixTimesAroundMidnightAndNoon();
    void windowHasFixedSizeAndIcon();
    void infoBox();
    void endLeavesSettingsFileUntouched();
    void tickFallingDueDuringAClipRunsOnceAfterIt();
    void tickTimerIsPhasedJustAfterTheSecond();
    void tickComesEarlyAndWaitsForAnAnnouncedSecond();
    void streamReadiedTheSecondBeforeADueAnnouncement();
    void secondStartShowsTheHiddenWindow();

private:
    std::unique_ptr<ScratchDir> m_dir;
    FakeSoundOutput m_sound;
    FakeMessageBoxes m_boxes;
};

void tst_frmTAVI::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    m_sound = FakeSoundOutput();
    m_boxes = FakeMessageBoxes();
}

void tst_frmTAVI::cleanup()
{
    m_dir.reset();
}

void tst_frmTAVI::startUpState()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0, 500)));
    frmTAVI w(clock, m_sound, m_boxes);
    QCOMPARE(w.fields().TwoPi, 6.283184f);
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(-1));
    QCOMPARE(w.alarm().count(), int16_t(0));
    QCOMPARE(w.fields().LastSecond, int16_t(0));
    QVERIFY(w.player().Notify);
    QVERIFY(w.voice().folder().isEmpty());
    QVERIFY(ui(w).Timer2->isActive());
    QVERIFY(!ui(w).tmrAlarmInt->isActive());
    QVERIFY(!ui(w).tmrTest->isActive());
    // Shown as designed: the digital readout, no face, no alarm frame; the hidden buttons hidden.
    QVERIFY(!ui(w).lblTime->isHidden());
    QVERIFY(ui(w).Picture1->isHidden());
    QVERIFY(ui(w).cmdAlarmTest->isHidden());
    QVERIFY(ui(w).cmdTest->isHidden());
    QVERIFY(ui(w).cmdOpen->isHidden());
    QCOMPARE(ui(w).cmdNowTime->text().remove(u'&'), u"Time"); // '&' marks the access key
    QVERIFY(ui(w).cmdNowTime->isDefault());
    // The Stop buttons are "shown", but outside the window until something moves them in.
    QVERIFY(!ui(w).cmdAlarmStop->isHidden());
    QVERIFY(!ui(w).central->rect().intersects(ui(w).cmdAlarmStop->geometry()));
    QVERIFY(!ui(w).central->rect().intersects(ui(w).cmdStopTest->geometry()));
    // The digital label spans the client area.
    QCOMPARE(ui(w).lblTime->x(), 0);
    QCOMPARE(ui(w).lblTime->width(), ui(w).central->width());
    QCOMPARE(w.objectName(), u"frmTAVI");
    QVERIFY(m_boxes.shown.isEmpty());
}

void tst_frmTAVI::captionIsTheDateBeforeFirstShow()
{
    FakeClock clock(QDateTime(QDate(2023, 1, 5), QTime(9, 0, 0)));
    frmTAVI w(clock, m_sound, m_boxes);
    QCOMPARE(w.windowTitle(), u"January 05(Thr)");
}

void tst_frmTAVI::birthdayGreeting_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("greeted");
    QTest::newRow("22 January") << QDate(2024, 1, 22) << false;
    QTest::newRow("23 January") << QDate(2024, 1, 23) << true;
    QTest::newRow("24 January") << QDate(2024, 1, 24) << false;
    QTest::newRow("23 February") << QDate(2024, 2, 23) << false;
}

void tst_frmTAVI::birthdayGreeting()
{
    QFETCH(QDate, date);
    QFETCH(bool, greeted);
    FakeClock clock(QDateTime(date, QTime(8, 0, 0)));
    frmTAVI w(clock, m_sound, m_boxes); // the box is answered inside the start-up
    QCOMPARE(m_boxes.shown.size(), greeted ? 1 : 0);
    if (greeted) {
        QCOMPARE(m_boxes.shown[0].title, u"Tavifon ver 1.04");
        QCOMPARE(m_boxes.shown[0].text, u"It is Pilou's birthday, today.");
        QCOMPARE(m_boxes.shown[0].icon, MessageBoxes::Icon::Information);
    }
    QVERIFY(!w.isVisible());
}

void tst_frmTAVI::designCaptionsUntilFirstNewSecond()
{
    // Started during second 0 of a minute: LastSecond starts at 0, so nothing changes yet.
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 15, 0, 200)));
    frmTAVI w(clock, m_sound, m_boxes);
    w.Timer2_Timer();
    QCOMPARE(ui(w).lblAMPM->text(), u"AM/PM");
    QCOMPARE(ui(w).lblTime->text(), u"00:00:00");
    clock.advance(1);
    w.Timer2_Timer();
    QCOMPARE(ui(w).lblAMPM->text(), u"AM");
    QCOMPARE(ui(w).lblTime->text(), u"10:15:01");
}

void tst_frmTAVI::tickActsOncePerNewSecond()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(11, 59, 58)));
    frmTAVI w(clock, m_sound, m_boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Timer2_Timer();
    QCOMPARE(ui(w).lblTime->text(), u"11:59:58");
    QCOMPARE(w.fields().LastSecond, int16_t(58));

    ui(w).lblTime->setText(u"untouched"_s);
    ui(w).lblAMPM->setText(u"untouched"_s);
    clock.advanceMs(900); // still the same second
    w.Timer2_Timer();
    QCOMPARE(ui(w).lblTime->text(), u"untouched");
    QCOMPARE(ui(w).lblAMPM->text(), u"untouched");

    clock.advanceMs(100);
    w.Timer2_Timer();
    QCOMPARE(ui(w).lblTime->text(), u"11:59:59");
    QCOMPARE(ui(w).lblAMPM->text(), u"AM");
    QCOMPARE(w.fields().Hour24, int16_t(11));
}

void tst_frmTAVI::amPmSwitchesAtNoonAndMidnight_data()
{
    QTest::addColumn<QTime>("before");
    QTest::addColumn<QString>("ampmBefore");
    QTest::addColumn<QString>("ampmAfter");
    QTest::addColumn<QString>("digitalAfter");
    QTest::newRow("noon") << QTime(11, 59, 59) << u"AM"_s << u"PM"_s << u"12:00:00"_s;
    QTest::newRow("midnight") << QTime(23, 59, 59) << u"PM"_s << u"AM"_s << u"12:00:00"_s;
}

void tst_frmTAVI::amPmSwitchesAtNoonAndMidnight()
{
    QFETCH(QTime, before);
    QFETCH(QString, ampmBefore);
    QFETCH(QString, ampmAfter);
    QFETCH(QString, digitalAfter);
    FakeClock clock(QDateTime(QDate(2024, 3, 5), before));
    frmTAVI w(clock, m_sound, m_boxes);
    w.Timer2_Timer();
    QCOMPARE(ui(w).lblAMPM->text(), ampmBefore);
    clock.advance(1);
    w.Timer2_Timer();
    QCOMPARE(ui(w).lblAMPM->text(), ampmAfter);
    // The digital label never shows the AM/PM letters and shows 12 for hours 0 and 12.
    QCOMPARE(ui(w).lblTime->text(), digitalAfter);
}

void tst_frmTAVI::dateRefreshedSixTimesAroundMidnightAndNoon()
{
    // The caption is rebuilt at seconds 00, 10 .. 50 of 12:00 AM and 12:00 PM. A caption
    // overwritten by hand shows which ticks rebuilt it.
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 0)));
    frmTAVI w(clock, m_sound, m_boxes);
    QList<QTime> refreshed;
    for (int s = 0; s < 12 * 3600 + 120; ++s) { // to 12:01 the next day
        w.setWindowTitle(u"stale"_s);
        clock.advance(1);
        w.Timer2_Timer();
        if (w.windowTitle() != u"stale")
            refreshed.append(clock.now().time());
    }
    const QList<QTime> expected{ QTime(0, 0, 0), QTime(0, 0, 10), QTime(0, 0, 20), QTime(0, 0, 30),
        QTime(0, 0, 40), QTime(0, 0, 50), QTime(12, 0, 0), QTime(12, 0, 10), QTime(12, 0, 20),
        QTime(12, 0, 30), QTime(12, 0, 40), QTime(12, 0, 50) };
    QCOMPARE(refreshed, expected);
    w.ShowDateCaption();
    QCOMPARE(w.windowTitle(), u"March 06(Wed)");
}

void tst_frmTAVI::windowHasFixedSizeAndIcon()
{
    FakeClock clock;
    frmTAVI w(clock, m_sound, m_boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!w.windowIcon().isNull());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    // Every visible control lies inside the client area.
    for (QWidget *c :
        { static_cast<QWidget *>(ui(w).lblAMPM), static_cast<QWidget *>(ui(w).lblTime),
            static_cast<QWidget *>(ui(w).lblAlarmTime), static_cast<QWidget *>(ui(w).cmbLanguage),
            static_cast<QWidget *>(ui(w).lblTimeInterval),
            static_cast<QWidget *>(ui(w).lblTimeSchedule), static_cast<QWidget *>(ui(w).cmdNowTime),
            static_cast<QWidget *>(ui(w).cmbTimeInt), static_cast<QWidget *>(ui(w).Combo1[0]),
            static_cast<QWidget *>(ui(w).Combo1[1]) })
        QVERIFY2(ui(w).central->rect().contains(c->geometry()), qPrintable(c->objectName()));
}

void tst_frmTAVI::infoBox()
{
    FakeClock clock;
    frmTAVI w(clock, m_sound, m_boxes);
    ui(w).mnuInfo->trigger();
    QCOMPARE(m_boxes.shown.size(), 1);
    QCOMPARE(m_boxes.shown[0].title, u"Tavifon ver 1.07");
    QCOMPARE(m_boxes.shown[0].icon, MessageBoxes::Icon::Information);
    const QStringList lines = m_boxes.shown[0].text.split(u'\r');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(u"programed by "));
    QVERIFY(lines[1].startsWith(u'(') && lines[1].endsWith(u')'));
    QVERIFY(lines[2].startsWith(u'(') && lines[2].endsWith(u')'));
    QVERIFY(!m_boxes.shown[0].text.contains(u'\n'));
}

void tst_frmTAVI::endLeavesSettingsFileUntouched()
{
    QFile file(u"tavi01.ini"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray before = "*TimeAStart\r\n7\r\n";
    file.write(before);
    file.close();
    {
        FakeClock clock;
        frmTAVI w(clock, m_sound, m_boxes);
        w.show();
        ui(w).mnuEnd->trigger();
        QVERIFY(w.isHidden());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void tst_frmTAVI::tickFallingDueDuringAClipRunsOnceAfterIt()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0, 10)));
    frmTAVI w(clock, m_sound, m_boxes);
    int ticksDuringClip = 0;
    m_sound.onPlay = [&](const QString &) {
        // The clip lasts 3 s; the tick's timer falls due many times meanwhile.
        for (int i = 0; i < 30; ++i) {
            clock.advanceMs(100);
            w.Timer2_Timer();
            ++ticksDuringClip;
        }
    };
    w.PlayWav(u"V\\07h.wav"_s);
    QCOMPARE(ticksDuringClip, 30);
    QCOMPARE(ui(w).lblTime->text(), u"00:00:00"); // nothing ran while the clip played
    QCOMPARE(w.fields().LastSecond, int16_t(0));
    m_sound.onPlay = nullptr;
    // Right after the clip the deferred tick runs once, on the second it finds then.
    QTRY_COMPARE_WITH_TIMEOUT(ui(w).lblTime->text(), u"10:00:03"_s, 2000);
    QCOMPARE(w.fields().LastSecond, int16_t(3));
}

void tst_frmTAVI::tickTimerIsPhasedJustAfterTheSecond()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0, 450)));
    frmTAVI w(clock, m_sound, m_boxes);
    QVERIFY(ui(w).Timer2->isActive());
    QCOMPARE(ui(w).Timer2->interval(), 550); // 450 + 550 = 1000 ms: at the next second
    QCOMPARE(ui(w).Timer2->timerType(), Qt::PreciseTimer);
    clock.advanceMs(570); // drifted: the firing came at 20 ms into the next second
    w.Timer2_Timer();
    QCOMPARE(w.fields().LastSecond, int16_t(1)); // it acted on the new second
    QCOMPARE(ui(w).Timer2->interval(), 980); // re-phased: at the one after
    clock.advanceMs(980);
    w.Timer2_Timer();
    QCOMPARE(w.fields().LastSecond, int16_t(2));
    QCOMPARE(ui(w).Timer2->interval(), 1000);
}

void tst_frmTAVI::tickComesEarlyAndWaitsForAnAnnouncedSecond()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 4, 58, 200)));
    frmTAVI w(clock, m_sound, m_boxes);
    w.mnuInterval_Click(4); // 5min
    w.lblTimeSchedule_Click(); // all day
    w.Timer2_Timer(); // 10:04:58: nothing due at the next second
    QCOMPARE(ui(w).Timer2->interval(), 800);
    clock.setTime(QTime(10, 4, 59, 3));
    w.Timer2_Timer(); // 10:04:59: 10:05:00 is due
    QCOMPARE(ui(w).Timer2->interval(), 997 - 2);
    clock.advanceMs(995); // the early firing, 2 ms before the second
    m_sound.played.clear();
    w.Timer2_Timer();
    // It waited on the clock for the second, and announced that second at once.
    QCOMPARE(clock.waited, (QList<QDateTime>{ QDateTime(QDate(2024, 3, 5), QTime(10, 5, 0)) }));
    QCOMPARE(w.fields().LastSecond, int16_t(0));
    QVERIFY(!m_sound.played.isEmpty());
    QCOMPARE(ui(w).lblTime->text(), u"10:05:00"_s);
    // A firing that comes early for no announcement (the timer was started anew) does not wait:
    // it is a second too soon and does nothing.
    ui(w).Timer2->start(1000);
    clock.setTime(QTime(10, 5, 1, 500));
    w.Timer2_Timer();
    clock.setTime(QTime(10, 5, 1, 998));
    const qsizetype waits = clock.waited.size();
    w.Timer2_Timer(); // nothing due at 10:05:02
    QCOMPARE(clock.waited.size(), waits);
    QCOMPARE(w.fields().LastSecond, int16_t(1));
    QCOMPARE(ui(w).Timer2->interval(), 2);
}

void tst_frmTAVI::streamReadiedTheSecondBeforeADueAnnouncement()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 4, 57)));
    frmTAVI w(clock, m_sound, m_boxes);
    w.mnuInterval_Click(4); // 5min
    w.lblTimeSchedule_Click(); // all day
    QList<QTime> readied;
    QStringList readiedClips;
    for (int i = 0; i < 4; ++i) {
        const int before = m_sound.prepared;
        w.Timer2_Timer();
        if (m_sound.prepared > before) {
            readied.append(clock.now().time());
            if (readiedClips.isEmpty())
                readiedClips = m_sound.preparedClips;
        }
        clock.advance(1);
    }
    // 10:05:00 and 10:05:01 are due: the stream is readied at the second before each.
    QCOMPARE(readied, (QList<QTime>{ QTime(10, 4, 59), QTime(10, 5, 0) }));
    // With the clips the announcement at 10:05:00 then played, so that they are decoded ahead.
    QVERIFY(!readiedClips.isEmpty());
    QCOMPARE(readiedClips, m_sound.played);
}

void tst_frmTAVI::secondStartShowsTheHiddenWindow()
{
    // The clock hidden in the tray; a second start in its folder asks it over the --say
    // channel, as main wires it, and the window comes back.
    FakeClock clock;
    frmTAVI w(clock, m_sound, m_boxes);
    w.setShown(false);
    QVERIFY(!w.isShown());
    const QString path = QDir(m_dir->path()).filePath(u"say"_s);
    app::SayServer server;
    QCOMPARE(server.listen(path), app::SayServer::Listen::Listening);
    server.setShower([&w] { w.setShown(true); });
    std::atomic<app::AskResult> asked = app::AskResult::NoClock;
    std::thread second([&] { asked = app::askRunningClockToShow(path, 5000); });
    QTRY_VERIFY(w.isVisible());
    second.join();
    QCOMPARE(asked.load(), app::AskResult::Acknowledged);
    QVERIFY(m_sound.played.isEmpty()); // shown, not spoken

    // A clock that cannot show a window (a test's server) says so.
    app::SayServer plain;
    const QString other = QDir(m_dir->path()).filePath(u"say2"_s);
    QCOMPARE(plain.listen(other), app::SayServer::Listen::Listening);
    QString why;
    std::thread third([&] { asked = app::askRunningClockToShow(other, 5000, &why); });
    QTRY_VERIFY(
        asked.load() != app::AskResult::Acknowledged && asked.load() != app::AskResult::NoClock);
    third.join();
    QCOMPARE(asked.load(), app::AskResult::NotSpoken);
    QVERIFY(!why.isEmpty());
}

QTEST_MAIN(tst_frmTAVI)
#include "tst_frmtavi.moc"
