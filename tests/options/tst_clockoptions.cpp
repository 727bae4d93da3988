// The options at work beside a real window (sound recorded by the fake output): defaults that
// change nothing, quiet now and quiet days skipping interval announcements only and ending on
// time, volumes per kind, the output, the chime, a bad or read-only options file, the menus.
#include "../settings/SaveTraps.h"
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "OptionsSupport.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "options/ClockOptions.h"
#include "options/OptionsFile.h"
#include "window/ClickableLabel.h"
#include "window/OptionsMenu.h"
#include "window/TrayIcon.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;
using Kind = AnnouncementGate::Kind;

namespace {

// A Tuesday.
const QDate Day(2024, 3, 5);

// The window with voice "V" (type Ja), hourly announcements all day, and the options beside it.
struct Rig
{
    explicit Rig(bool withOptions = true, QTime start = QTime(9, 59, 59))
        : clock(QDateTime(Day, start))
        , w(clock, sound, boxes)
        , o(clock, sound, boxes)
    {
        w.EnableVoiceSlot(1, u"V"_s);
        w.mnuVoice_Click(1);
        w.mnuInterval_Click(1); // 1hour
        w.lblTimeSchedule_Click(); // " All Day"
        o.setReport([this](const QString &line) { reports.append(line); });
        if (withOptions) {
            o.load();
            w.setAnnouncementGate(&o);
            menu.addMenuEntries(ui(w).mnuSetting);
        }
    }
    // The tick at the given time of the rig's day, after the second before it.
    void tickAt(QTime t, QDate date = Day)
    {
        clock.set(QDateTime(date, t).addSecs(-1));
        w.Timer2_Timer();
        clock.set(QDateTime(date, t));
        w.Timer2_Timer();
    }
    void alarmRepeat()
    {
        w.cmdAlarmTest_Click();
        w.tmrAlarmInt_Timer();
        w.cmdAlarmStop_Click();
    }

    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w;
    options::ClockOptions o;
    app::OptionsMenu menu{ o, sound };
    QStringList reports;
};

const QStringList TenOClock{ u"V\\10h.wav"_s };

} // namespace

class tst_ClockOptions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultsChangeNothing();
    void quietNowSkipsIntervalAnnouncementsOnly();
    void quietNowEndsOnTime_data();
    void quietNowEndsOnTime();
    void quietNowSurvivesARestart();
    void quietDaysSkipIntervalAnnouncementsOnly();
    void volumeOfEachKind();
    void outputChosenByName();
    void chimeBeforeIntervalAnnouncementsOnly();
    void chimeFallsBack_data();
    void chimeFallsBack();
    void badOptionsFileGivesDefaultsWithAWord();
    void readOnlyOptionsFile();
    void menuEntriesComeAfterTheExistingOnes();
    void trayEntriesAndToolTip();
    void startInTrayNeedsATray();
    void silentVolumesAreToldAtStart();

private:
    std::unique_ptr<ScratchDir> m_dir;
};

void tst_ClockOptions::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(u"config"_s)));
}

void tst_ClockOptions::cleanup()
{
    m_dir.reset();
}

void tst_ClockOptions::defaultsChangeNothing()
{
    // The same clock without options and with the default ones (no options file).
    auto run = [](bool withOptions) {
        Rig r(withOptions);
        r.tickAt(QTime(10, 0));
        ui(r.w).cmdNowTime->click();
        r.alarmRepeat();
        QStringList played = r.sound.played;
        for (const double v : r.sound.playedAt)
            played.append(QString::number(v));
        ui(r.w).mnuSaveSet->trigger();
        return std::make_pair(played, readFile(u"tavi01.ini"_s));
    };
    const auto without = run(false);
    QVERIFY(!QFile::exists(u"tavi-options.ini"_s));
    QVERIFY(QFile::remove(u"tavi01.ini"_s));
    const auto with = run(true);
    QCOMPARE(with.first, without.first);
    QCOMPARE(with.second, without.second); // tavi01.ini byte for byte
    QVERIFY(with.second.count("\r\n") == 74); // its 37 records
    // Reading the options writes no file.
    QVERIFY(!QFile::exists(u"tavi-options.ini"_s));
}

void tst_ClockOptions::quietNowSkipsIntervalAnnouncementsOnly()
{
    Rig r;
    app::TrayIcon tray(r.w);
    r.menu.addTrayEntries(tray.menu());
    r.clock.set(QDateTime(Day, QTime(9, 59, 0)));
    r.menu.quietHourEntry()->trigger();
    r.tickAt(QTime(10, 0));
    QCOMPARE(r.sound.played, QStringList()); // the interval announcement is skipped
    ui(r.w).cmdNowTime->click(); // the Time button speaks
    QCOMPARE(r.sound.played, TenOClock);
    tray.timeAction()->trigger(); // so does the tray's Time
    QCOMPARE(r.sound.played.size(), 2);
    r.alarmRepeat(); // and the alarm
    QCOMPARE(r.sound.played.size(), 3);
}

void tst_ClockOptions::quietNowEndsOnTime_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QTime>("askedAt");
    QTest::addColumn<QDateTime>("lastQuiet"); // a due minute still skipped
    QTest::addColumn<QDateTime>("firstSpoken"); // the first due minute announced again
    QTest::newRow("1 hour from 09:30") << u"hour"_s << QTime(9, 30) << QDateTime(Day, QTime(10, 0))
                                       << QDateTime(Day, QTime(11, 0));
    QTest::newRow("1 hour from 10:00:00")
        << u"hour"_s << QTime(10, 0) << QDateTime(Day, QTime(10, 0, 1))
        << QDateTime(Day, QTime(11, 0));
    QTest::newRow("until tomorrow") << u"tomorrow"_s << QTime(9, 0) << QDateTime(Day, QTime(23, 0))
                                    << QDateTime(Day.addDays(1), QTime(0, 0));
}

void tst_ClockOptions::quietNowEndsOnTime()
{
    QFETCH(QString, entry);
    QFETCH(QTime, askedAt);
    QFETCH(QDateTime, lastQuiet);
    QFETCH(QDateTime, firstSpoken);
    Rig r;
    r.clock.set(QDateTime(Day, askedAt));
    (entry == u"hour" ? r.menu.quietHourEntry() : r.menu.quietTomorrowEntry())->trigger();
    r.tickAt(lastQuiet.time(), lastQuiet.date());
    QCOMPARE(r.sound.played, QStringList());
    r.tickAt(firstSpoken.time(), firstSpoken.date());
    QVERIFY(!r.sound.played.isEmpty());
}

void tst_ClockOptions::quietNowSurvivesARestart()
{
    {
        Rig r(true, QTime(9, 0));
        r.menu.quietTomorrowEntry()->trigger();
        QVERIFY(readFile(u"tavi-options.ini"_s).contains("QuietUntil=2024-03-06T00:00:00"));
    }
    Rig r(true, QTime(12, 0)); // the clock starts again the same day
    QVERIFY(r.o.quiet().isQuietNow());
    QVERIFY(r.reports.contains(u"interval announcements are quiet until tomorrow 12:00 AM"_s));
    r.tickAt(QTime(13, 0));
    QCOMPARE(r.sound.played, QStringList());
    r.menu.speakAgainEntry()->trigger();
    QVERIFY(readFile(u"tavi-options.ini"_s).contains("QuietUntil=\n"));
    r.tickAt(QTime(14, 0));
    QVERIFY(!r.sound.played.isEmpty());
}

void tst_ClockOptions::quietDaysSkipIntervalAnnouncementsOnly()
{
    Rig r;
    options::Options o = r.o.options();
    o.quietDays = options::dayBit(Day.dayOfWeek());
    QVERIFY(r.o.apply(o, false));
    r.tickAt(QTime(10, 0));
    QCOMPARE(r.sound.played, QStringList());
    r.alarmRepeat(); // the alarm still rings
    QCOMPARE(r.sound.played, TenOClock);
    r.sound.clear();
    ui(r.w).cmdNowTime->click();
    QCOMPARE(r.sound.played, TenOClock);
    r.sound.clear();
    r.tickAt(QTime(10, 0), Day.addDays(1)); // the next day is no quiet day
    QCOMPARE(r.sound.played, TenOClock);
    // Kept for the next start.
    QVERIFY(readFile(u"tavi-options.ini"_s).contains("QuietDays=Tue\n"));
}

void tst_ClockOptions::volumeOfEachKind()
{
    Rig r;
    options::Options o = r.o.options();
    o.announcementVolume = 40;
    o.alarmVolume = 80;
    QVERIFY(r.o.apply(o, false));
    QCOMPARE(r.sound.volume, 0.4);
    r.tickAt(QTime(10, 0));
    r.alarmRepeat();
    ui(r.w).cmdNowTime->click();
    QCOMPARE(r.sound.playedAt, (QList<double>{ 0.4, 0.8, 0.4 }));
    // Out of range from a caller: held within 0 to 100 %.
    o.announcementVolume = 250;
    o.alarmVolume = -3;
    QVERIFY(r.o.apply(o, false));
    QCOMPARE(r.o.options().announcementVolume, 100);
    QCOMPARE(r.o.options().alarmVolume, 0);
}

void tst_ClockOptions::outputChosenByName()
{
    {
        Rig r;
        r.sound.available = { { u"a"_s, u"Speakers"_s }, { u"b"_s, u"Headphones"_s } };
        options::Options o = r.o.options();
        o.output = u"b"_s;
        QVERIFY(r.o.apply(o, false));
        QCOMPARE(r.sound.chosenOutputs.last(), u"b");
        QVERIFY(readFile(u"tavi-options.ini"_s).contains("Output=b\n"));
    }
    // At the next start the name is not listed: the default plays, and the clock says so;
    // the name is kept for when the output returns.
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    sound.available = { { u"a"_s, u"Speakers"_s } };
    options::ClockOptions o(clock, sound, boxes);
    app::OptionsMenu menu(o, sound);
    QStringList reports;
    o.setReport([&reports](const QString &line) { reports.append(line); });
    o.load();
    QCOMPARE(sound.chosenOutputs, QStringList{ u"b"_s });
    QCOMPARE(reports,
        QStringList{ u"the output b is not there; the desktop's default plays until it is"_s });
    QCOMPARE(o.options().output, u"b");

    // Where the server lists its outputs only a moment after the start, that is waited for.
    FakeSoundOutput later;
    options::ClockOptions o2(clock, later, boxes);
    QStringList said;
    o2.setReport([&said](const QString &line) { said.append(line); });
    o2.load();
    QCOMPARE(said, QStringList());
    later.available = { { u"a"_s, u"Speakers"_s } };
    QTRY_COMPARE(said,
        QStringList{ u"the output b is not there; the desktop's default plays until it is"_s });
}

void tst_ClockOptions::chimeBeforeIntervalAnnouncementsOnly()
{
    QVERIFY(writeFile(u"tavi-chime.wav"_s, "RIFF"));
    Rig r;
    options::Options o = r.o.options();
    o.chime = options::Chime::BuiltIn;
    QVERIFY(r.o.apply(o, false));
    r.reports.clear(); // the word on the missing options file
    r.tickAt(QTime(10, 0));
    QCOMPARE(r.sound.played, QStringList{ u"tavi-chime.wav"_s } + TenOClock);
    r.sound.clear();
    ui(r.w).cmdNowTime->click();
    r.alarmRepeat();
    QCOMPARE(r.sound.played, TenOClock + TenOClock); // no chime before Time or the alarm
    QVERIFY(r.reports.isEmpty());
}

void tst_ClockOptions::chimeFallsBack_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("files"); // made in the working directory
    QTest::addColumn<QStringList>("unplayable");
    QTest::addColumn<QString>("folder"); // the current voice: V, or Random
    QTest::addColumn<QString>("heard"); // before the announcement; empty: no chime
    QTest::addColumn<bool>("reported");
    const QStringList both{ u"tavi-chime.wav"_s, u"V/chime.wav"_s };
    QTest::newRow("voice's own") << u"voice"_s << both << QStringList() << u"V"_s
                                 << u"V\\chime.wav"_s << false;
    QTest::newRow("voice without one: built-in")
        << u"voice"_s << QStringList{ u"tavi-chime.wav"_s } << QStringList() << u"V"_s
        << u"tavi-chime.wav"_s << false;
    QTest::newRow("voice's own does not decode: built-in")
        << u"voice"_s << both << QStringList{ u"V\\chime.wav"_s } << u"V"_s << u"tavi-chime.wav"_s
        << true;
    QTest::newRow("Random: built-in")
        << u"voice"_s << both << QStringList() << u"Random"_s << u"tavi-chime.wav"_s << false;
    QTest::newRow("built-in missing: none")
        << u"builtin"_s << QStringList() << QStringList() << u"V"_s << QString() << true;
    QTest::newRow("built-in does not decode: none")
        << u"builtin"_s << QStringList{ u"tavi-chime.wav"_s } << QStringList{ u"tavi-chime.wav"_s }
        << u"V"_s << QString() << true;
}

void tst_ClockOptions::chimeFallsBack()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, files);
    QFETCH(QStringList, unplayable);
    QFETCH(QString, folder);
    QFETCH(QString, heard);
    QFETCH(bool, reported);
    QVERIFY(QDir().mkpath(u"V"_s));
    for (const QString &f : files)
        QVERIFY(writeFile(f, "RIFF"));
    Rig r;
    for (const QString &path : unplayable)
        r.sound.unplayable.insert(path, u"does not decode"_s);
    options::Options o = r.o.options();
    o.chime = mode == u"voice" ? options::Chime::Voice : options::Chime::BuiltIn;
    QVERIFY(r.o.apply(o, false));
    r.reports.clear(); // the word on the missing options file
    if (folder == u"Random")
        r.w.mnuVoice_Click(voices::RandomEntry);
    r.tickAt(QTime(10, 0));
    r.tickAt(QTime(11, 0));
    const QStringList chimes = heard.isEmpty() ? QStringList() : QStringList{ heard, heard };
    QStringList chimesHeard;
    for (const QString &p : std::as_const(r.sound.played)) {
        if (p.endsWith(u"chime.wav"))
            chimesHeard.append(p);
    }
    QCOMPARE(chimesHeard, chimes);
    // The announcements themselves are made either way.
    QCOMPARE(r.sound.played.size() - chimesHeard.size(), 2);
    // A chime that does not play is told once, not at every announcement.
    QCOMPARE(r.reports.size(), reported ? 1 : 0);
}

void tst_ClockOptions::badOptionsFileGivesDefaultsWithAWord()
{
    QVERIFY(writeFile(u"tavi-options.ini"_s,
        "[Options]\nAnnouncementVolume=250\nQuietDays=Funday,Sat\nOutput=never-was\n"));
    Rig r;
    QCOMPARE(r.o.options().announcementVolume, 100);
    QCOMPARE(r.sound.volume, 1.0);
    QCOMPARE(r.o.options().quietDays, options::dayBit(6));
    QCOMPARE(r.reports.size(), 2);
    QVERIFY(r.reports[0].contains(u"AnnouncementVolume=250"));
    QVERIFY(r.reports[1].contains(u"Funday"));
    // A broken file: the defaults, and the file itself is not rewritten until something is set.
    QVERIFY(writeFile(u"tavi-options.ini"_s, QByteArray("\0\1\2", 3)));
    Rig broken;
    QVERIFY(broken.o.options() == options::Options());
    QCOMPARE(broken.reports.size(), 1);
    QCOMPARE(readFile(u"tavi-options.ini"_s), QByteArray("\0\1\2", 3));
}

void tst_ClockOptions::readOnlyOptionsFile()
{
    const QString folder = m_dir->filePath(u"ro"_s);
    QVERIFY(QDir().mkpath(folder));
    options::Options stored;
    stored.announcementVolume = 50;
    const QByteArray bytes = options::writeOptions(stored);
    traps::ReadOnlyFolder ro;
    if (!ro.make(folder, u"tavi-options.ini"_s, bytes))
        TAVI_SKIP_OR_FAIL("a folder cannot be made read-only here");
    QVERIFY(QDir::setCurrent(folder));
    {
        Rig r;
        QCOMPARE(r.sound.volume, 0.5); // read as usual
        QVERIFY(r.boxes.shown.isEmpty());
        r.menu.quietHourEntry()->trigger();
        // The user is told the quiet time cannot be kept; it holds all the same.
        QCOMPARE(r.boxes.shown.size(), 1);
        QVERIFY(r.boxes.shown[0].text.contains(u"tavi-options.ini"));
        QVERIFY(r.o.quiet().isQuietNow());
        r.tickAt(QTime(10, 0));
        QCOMPARE(r.sound.played, QStringList());
    }
    QCOMPARE(readFile(folder + u"/tavi-options.ini"_s), bytes);
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_ClockOptions::menuEntriesComeAfterTheExistingOnes()
{
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    const QList<QAction *> before = ui(w).mnuSetting->actions();
    options::ClockOptions o(clock, sound, boxes);
    app::OptionsMenu menu(o, sound);
    o.setReport([](const QString &) {});
    o.load();
    menu.addMenuEntries(ui(w).mnuSetting);
    const QList<QAction *> after = ui(w).mnuSetting->actions();
    QCOMPARE(after.mid(0, before.size()), before);
    QCOMPARE(after.size(), before.size() + 5);
    QVERIFY(after[before.size()]->isSeparator());
    QStringList texts;
    for (QAction *a : after.mid(before.size() + 1))
        texts.append(a->text());
    QCOMPARE(texts,
        (QStringList{ u"&Options…"_s, u"&Quiet for 1 hour"_s, u"Quiet until to&morrow"_s,
            u"Speak a&gain"_s }));
    QVERIFY(!menu.speakAgainEntry()->isEnabled());
    clock.set(QDateTime(Day, QTime(10, 15)));
    menu.quietHourEntry()->trigger();
    QVERIFY(menu.speakAgainEntry()->isEnabled());
    QCOMPARE(menu.speakAgainEntry()->text(), u"Speak a&gain (quiet until 11:15 AM)");
    // Over by itself: the entry says so when the menu opens next.
    clock.advance(3600);
    emit ui(w).mnuSetting->aboutToShow();
    QVERIFY(!menu.speakAgainEntry()->isEnabled());
    QCOMPARE(menu.speakAgainEntry()->text(), u"Speak a&gain");
}

void tst_ClockOptions::trayEntriesAndToolTip()
{
    Rig r(true, QTime(10, 15));
    app::TrayIcon tray(r.w);
    tray.setNote([&r] { return r.o.note(); });
    QObject::connect(&r.o, &options::ClockOptions::changed, &tray, &app::TrayIcon::refresh);
    // The tray's own entries keep their places; the Quiet entries follow them.
    const QList<QAction *> before = tray.menu()->actions();
    r.menu.addTrayEntries(tray.menu());
    const QList<QAction *> after = tray.menu()->actions();
    QCOMPARE(after.mid(0, before.size()), before);
    QStringList texts;
    for (QAction *a : after.mid(before.size()))
        texts.append(a->isSeparator() ? u"-"_s : a->text());
    QCOMPARE(texts,
        (QStringList{
            u"-"_s, u"&Quiet for 1 hour"_s, u"Quiet until to&morrow"_s, u"Speak a&gain"_s }));
    QVERIFY(!tray.toolTip().contains(u"quiet"));
    r.menu.quietHourEntry()->trigger();
    QCOMPARE(tray.toolTip(), u"TAVI 10:15 AM, alarm OFF, quiet until 11:15 AM");
    r.menu.speakAgainEntry()->trigger();
    QCOMPARE(tray.toolTip(), u"TAVI 10:15 AM, alarm OFF");
    options::Options o = r.o.options();
    o.announcementVolume = 0;
    r.o.apply(o, false);
    QCOMPARE(tray.toolTip(), u"TAVI 10:15 AM, alarm OFF, volume 0 %");
    o.alarmVolume = 0;
    r.o.apply(o, false);
    QCOMPARE(tray.toolTip(), u"TAVI 10:15 AM, alarm OFF, volume 0 %, alarm volume 0 %");
}

void tst_ClockOptions::silentVolumesAreToldAtStart()
{
    QVERIFY(writeFile(u"tavi-options.ini"_s, "AnnouncementVolume=0\nAlarmVolume=0\n"));
    Rig r;
    QCOMPARE(r.reports,
        (QStringList{ u"the announcement volume is 0 %: the time is not heard"_s,
            u"the alarm volume is 0 %: the alarm is not heard"_s }));
    QCOMPARE(r.sound.volume, 0.0);
}

void tst_ClockOptions::startInTrayNeedsATray()
{
    Rig r;
    QVERIFY(!r.o.startsHidden(true));
    options::Options o = r.o.options();
    o.startInTray = true;
    QVERIFY(r.o.apply(o, false));
    QVERIFY(r.o.startsHidden(true));
    // Without a tray nothing could bring the window back: it is shown, with a word.
    QVERIFY(!r.o.startsHidden(false));
    QCOMPARE(r.reports.last(), u"no tray to start in here: the window is shown");
}

QTEST_MAIN(tst_ClockOptions)
#include "tst_clockoptions.moc"
