// The clock on a desktop's session bus (a private one, dbus-run-session): notices reaching a
// notification server, the box when none answers, an alarm's notice with its actions and closed
// again; interval announcements quiet while GNOME's
// show-banners is false (through GSettings and dconf) or the notification service is
// Inhibited; media players paused while it speaks.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "SkipOrFail.h"
#include "WindowUi.h"
#include "alarms/Ringer.h"
#include "desktop/AlarmNotice.h"
#include "desktop/DesktopNotices.h"
#include "desktop/DoNotDisturb.h"
#include "desktop/MediaPause.h"
#include "options/ClockOptions.h"
#include "schedule/AlarmsFile.h"
#include "window/Notices.h"
#include "window/frmTAVI.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString Python = u"/usr/bin/python3"_s;
const QDate Day(2024, 3, 5);

// A peer on the bus: one of the Python programs beside this test, its lines as JSON objects.
class Peer
{
public:
    explicit Peer(const QStringList &arguments)
    {
        m_process.setProgram(Python);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~Peer() { end(); }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    // Ends it: its input closes, and it leaves the bus.
    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool ready() { return waitFor(u"ready"_s); }
    void send(const QByteArray &line) { m_process.write(line + '\n'); }
    // Waits (the event loop running) until a line of that call has come, at most 10 s.
    bool waitFor(const QString &call)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            read();
            for (const QJsonObject &line : std::as_const(m_lines)) {
                if (line.value(u"call"_s).toString() == call)
                    return true;
            }
            QTest::qWait(20);
        }
        return false;
    }
    QList<QJsonObject> lines(const QString &call)
    {
        read();
        QList<QJsonObject> found;
        for (const QJsonObject &line : std::as_const(m_lines)) {
            if (line.value(u"call"_s).toString() == call)
                found.append(line);
        }
        return found;
    }

private:
    void read()
    {
        while (m_process.canReadLine())
            m_lines.append(QJsonDocument::fromJson(m_process.readLine()).object());
    }

    QProcess m_process;
    QList<QJsonObject> m_lines;
};

QString script(const char *name)
{
    return QStringLiteral(TAVI_SOURCE_DIR "/tests/desktop/") + QLatin1StringView(name);
}

// A media player's PlaybackStatus, asked as any other program would.
QString statusOf(const QString &player)
{
    QDBusMessage get = QDBusMessage::createMethodCall(u"org.mpris.MediaPlayer2."_s + player,
        u"/org/mpris/MediaPlayer2"_s, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.mpris.MediaPlayer2.Player"_s << u"PlaybackStatus"_s;
    const QDBusReply<QDBusVariant> reply
        = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    return reply.isValid() ? reply.value().variant().toString() : u"(gone)"_s;
}

// The clock as a user runs it: the window, the options as its gate, the desktop beside them.
struct Rig
{
    explicit Rig(const options::Options &chosen = {})
        : w(clock, sound, boxes)
        , o(clock, sound, boxes)
    {
        w.EnableVoiceSlot(1, u"V"_s);
        w.mnuVoice_Click(1);
        w.mnuInterval_Click(1); // 1hour
        w.lblTimeSchedule_Click(); // all day
        o.setReport([](const QString &) {});
        o.load();
        o.apply(chosen, false);
        o.setDesktop({ [this] { return quiet.isOn(); }, [this] { media.pause(); },
            [this] { media.resume(); } });
        QObject::connect(
            &quiet, &desktop::DoNotDisturb::changed, &o, &options::ClockOptions::desktopChanged);
        w.setAnnouncementGate(&o);
    }
    // The tick at that hour, after the second before it.
    void tickAt(int hour)
    {
        clock.set(QDateTime(Day, QTime(hour, 0)).addSecs(-1));
        w.Timer2_Timer();
        clock.set(QDateTime(Day, QTime(hour, 0)));
        w.Timer2_Timer();
    }

    FakeClock clock{ QDateTime(Day, QTime(8, 0)) };
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w;
    options::ClockOptions o;
    desktop::DoNotDisturb quiet;
    desktop::MediaPause media;
};

// A ringing alarm's notice, as the alarm shows it.
const QList<desktop::DesktopNotices::Action> AlarmActions{ { u"snooze"_s, u"Snooze"_s },
    { u"stop"_s, u"Stop"_s } };

QStringList strings(const QJsonValue &array)
{
    QStringList found;
    for (const QJsonValue &value : array.toArray())
        found.append(value.toString());
    return found;
}

// The notification server in one of its modes, the notices talking to it and what they tell.
struct NoticeRig
{
    explicit NoticeRig(const QString &mode = u"answer"_s)
        : server({ script("notification_server.py"), mode })
    {
    }
    // The notice of matter that an alarm shows: critical, with Snooze and Stop.
    void alarm(const QString &matter = u"alarm"_s)
    {
        notices.notify(
            matter, u"TAVI: alarm"_s, u"07:45 AM Wake up"_s, [this] { ++fallbacks; }, true,
            AlarmActions);
    }
    uint shownId(qsizetype index) const { return shown.at(index).at(1).toUInt(); }
    QList<QJsonObject> notifyLines() { return server.lines(u"Notify"_s); }
    QList<QJsonObject> closeLines() { return server.lines(u"CloseNotification"_s); }

    Peer server;
    const bool ready = server.ready(); // before the notices ask what the service can do
    desktop::DesktopNotices notices;
    QSignalSpy shown{ &notices, &desktop::DesktopNotices::shown };
    QSignalSpy invoked{ &notices, &desktop::DesktopNotices::actionInvoked };
    QSignalSpy closed{ &notices, &desktop::DesktopNotices::closed };
    int fallbacks = 0;
};

bool setShowBanners(bool on)
{
    return QProcess::execute(u"gsettings"_s,
               { u"set"_s, u"org.gnome.desktop.notifications"_s, u"show-banners"_s,
                   on ? u"true"_s : u"false"_s })
        == 0;
}

} // namespace

class tst_Desktop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noticeReachesTheServer();
    void noticeFallsBackWhenNoServerAnswers_data();
    void noticeFallsBackWhenNoServerAnswers();
    void alarmNoticeCarriesItsActions();
    void serviceWithoutActions();
    void actionChosenReachesItsMatter_data();
    void actionChosenReachesItsMatter();
    void closeClosesTheNoticeShown();
    void closeBeforeTheAnswerClosesItOnceItComes();
    void closeWhileAReplacementIsOnItsWay_data();
    void closeWhileAReplacementIsOnItsWay();
    void noticeClosedBeforeItFailedDoesNotFallBack();
    void noticeTheUserDismissedIsNotReplaced();
    void signalsForNoticesNotOursAreIgnored();
    void ringingAlarmIsANotification_data();
    void ringingAlarmIsANotification();
    void intervalQuietWhileTheDesktopSaysDoNotDisturb_data();
    void intervalQuietWhileTheDesktopSaysDoNotDisturb();
    void doNotDisturbOptionOff();
    void playingPlayersPausedWhileItSpeaks_data();
    void playingPlayersPausedWhileItSpeaks();
    void noBusAtAll();

private:
    std::unique_ptr<ScratchDir> m_dir;
};

void tst_Desktop::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        TAVI_SKIP_OR_FAIL("no session bus (run the test inside dbus-run-session)");
    if (QProcess::execute(Python, { u"-c"_s, u"import dbus, gi"_s }) != 0)
        TAVI_SKIP_OR_FAIL(
            "python3-dbus and python3-gi are not installed (scripts/deps installs them)");
}

void tst_Desktop::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Desktop::cleanup()
{
    m_dir.reset();
    setShowBanners(true);
}

void tst_Desktop::noticeReachesTheServer()
{
    Peer server({ script("notification_server.py") });
    QVERIFY(server.ready());
    desktop::DesktopNotices notices;
    QSignalSpy shown(&notices, &desktop::DesktopNotices::shown);
    int fallbacks = 0;
    notices.notify(u"voice"_s, u"TAVI: a voice could not speak"_s,
        u"The voice \"English\" could not say 07:45 AM"_s, [&fallbacks] { ++fallbacks; });
    QVERIFY(server.waitFor(u"Notify"_s));
    const QJsonObject first = server.lines(u"Notify"_s).constFirst();
    QCOMPARE(first.value(u"app"_s).toString(), u"TAVI");
    QCOMPARE(first.value(u"summary"_s).toString(), u"TAVI: a voice could not speak");
    QCOMPARE(first.value(u"body"_s).toString(), u"The voice \"English\" could not say 07:45 AM");
    QCOMPARE(first.value(u"replaces"_s).toInt(), 0);
    QCOMPARE(first.value(u"icon"_s).toString(), u"org.taviclock.tavi");

    // The same matter again replaces the notice the server showed, once it has said which.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);
    notices.notify(
        u"voice"_s, u"TAVI: a voice could not speak"_s, u"again"_s, [&fallbacks] { ++fallbacks; });
    QTRY_COMPARE_WITH_TIMEOUT(server.lines(u"Notify"_s).size(), 2, 5000);
    QCOMPARE(server.lines(u"Notify"_s).at(1).value(u"replaces"_s).toInt(), 1);
    // Another matter stands beside it.
    notices.notify(u"save"_s, u"TAVI"_s, u"not saved"_s, [&fallbacks] { ++fallbacks; });
    QTRY_COMPARE_WITH_TIMEOUT(server.lines(u"Notify"_s).size(), 3, 5000);
    QCOMPARE(server.lines(u"Notify"_s).at(2).value(u"replaces"_s).toInt(), 0);
    QTRY_COMPARE(shown.size(), 3);
    QCOMPARE(fallbacks, 0);
}

void tst_Desktop::noticeFallsBackWhenNoServerAnswers_data()
{
    QTest::addColumn<QString>("server"); // how the server behaves; empty: there is none
    QTest::newRow("no server") << QString();
    QTest::newRow("an error") << u"error"_s;
    QTest::newRow("never answers") << u"silent"_s;
}

void tst_Desktop::noticeFallsBackWhenNoServerAnswers()
{
    QFETCH(QString, server);
    std::unique_ptr<Peer> peer;
    if (!server.isEmpty()) {
        peer = std::make_unique<Peer>(QStringList{ script("notification_server.py"), server });
        QVERIFY(peer->ready());
    }
    // The notices as main wires them: to the service, else as a box over the window.
    QWidget window;
    window.show();
    app::Notices notices(&window);
    desktop::DesktopNotices desktopNotices;
    int fallbacks = 0;
    notices.setPresenter([&](const QString &title, const QString &text) {
        desktopNotices.notify(title, title, text, [&, title, text] {
            ++fallbacks;
            notices.showBox(title, text);
        });
    });
    QElapsedTimer t;
    t.start();
    notices.clipsUnplayable({ { u"English"_s, m_dir->filePath(u"English"_s), u"En"_s, u"07:45 AM"_s,
        u"45m.wav"_s, u"no such file"_s } });
    QCOMPARE(fallbacks, 0); // never at once: the window's thread does not wait
    QTRY_COMPARE_WITH_TIMEOUT(fallbacks, 1, 3 * desktop::DesktopNotices::CallTimeoutMs);
    QVERIFY(t.elapsed() < 2 * desktop::DesktopNotices::CallTimeoutMs);
    auto *box = window.findChild<QMessageBox *>(u"notice"_s);
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->text().contains(u"could not say 07:45 AM"_s));
}

void tst_Desktop::alarmNoticeCarriesItsActions()
{
    NoticeRig r;
    QVERIFY(r.ready);
    QVERIFY(!r.notices.hasActions()); // the service has not answered yet
    // Sent before the service said what it can do, and after.
    r.alarm(u"first"_s);
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 1, 5000);
    QVERIFY(r.notices.hasActions());
    r.alarm(u"second"_s);
    r.notices.notify(u"save"_s, u"TAVI"_s, u"not saved"_s, [&r] { ++r.fallbacks; });
    QTRY_COMPARE_WITH_TIMEOUT(r.notifyLines().size(), 3, 5000);
    const QList<QJsonObject> lines = r.notifyLines();
    for (const QJsonObject &alarm : { lines.at(0), lines.at(1) }) {
        QCOMPARE(strings(alarm.value(u"actions"_s)),
            (QStringList{ u"snooze"_s, u"Snooze"_s, u"stop"_s, u"Stop"_s }));
        QCOMPARE(alarm.value(u"urgency"_s).toInt(), 2);
        QCOMPARE(alarm.value(u"expire"_s).toInt(), 0); // stays until it is closed
    }
    const QJsonObject plain = lines.at(2);
    QCOMPARE(strings(plain.value(u"actions"_s)), QStringList());
    QCOMPARE(plain.value(u"urgency"_s).toInt(), 1);
    QCOMPARE(plain.value(u"expire"_s).toInt(), -1);
    QTRY_COMPARE(r.shown.size(), 3);
    QCOMPARE(r.fallbacks, 0);
}

void tst_Desktop::serviceWithoutActions()
{
    NoticeRig r(u"plain"_s);
    QVERIFY(r.ready);
    r.notices.notify(u"save"_s, u"TAVI"_s, u"not saved"_s, [&r] { ++r.fallbacks; });
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 1, 5000);
    QVERIFY(!r.notices.hasActions());
    // Still shown, without the actions the service would not show: the window is where to act.
    r.alarm();
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 2, 5000);
    const QJsonObject alarm = r.notifyLines().at(1);
    QCOMPARE(strings(alarm.value(u"actions"_s)), QStringList());
    QCOMPARE(alarm.value(u"urgency"_s).toInt(), 2);
    QCOMPARE(alarm.value(u"expire"_s).toInt(), 0);
    QCOMPARE(r.fallbacks, 0);
}

void tst_Desktop::actionChosenReachesItsMatter_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("snooze") << u"snooze"_s;
    QTest::newRow("stop") << u"stop"_s;
}

void tst_Desktop::actionChosenReachesItsMatter()
{
    QFETCH(QString, key);
    NoticeRig r;
    QVERIFY(r.ready);
    r.notices.notify(u"save"_s, u"TAVI"_s, u"not saved"_s, [&r] { ++r.fallbacks; });
    r.alarm();
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 2, 5000);
    QCOMPARE(r.shown.at(1).at(0).toString(), u"alarm");
    r.server.send("invoke " + QByteArray::number(r.shownId(1)) + ' ' + key.toUtf8());
    QTRY_COMPARE_WITH_TIMEOUT(r.invoked.size(), 1, 5000);
    QCOMPARE(r.invoked.at(0).at(0).toString(), u"alarm");
    QCOMPARE(r.invoked.at(0).at(1).toString(), key);
    QCOMPARE(r.closed.size(), 0);
}

void tst_Desktop::closeClosesTheNoticeShown()
{
    NoticeRig r;
    QVERIFY(r.ready);
    r.notices.close(u"alarm"_s); // none shown yet: nothing
    r.alarm();
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 1, 5000);
    r.notices.close(u"save"_s); // a matter never shown: nothing
    r.notices.close(u"alarm"_s);
    QTRY_COMPARE_WITH_TIMEOUT(r.closed.size(), 1, 5000);
    QCOMPARE(r.closed.at(0).at(0).toString(), u"alarm");
    QCOMPARE(r.closeLines().size(), 1);
    QCOMPARE(r.closeLines().at(0).value(u"id"_s).toInt(), int(r.shownId(0)));

    // Closed, it is gone: closing again asks nothing, and the alarm's next notice is a new one.
    r.notices.close(u"alarm"_s);
    r.alarm();
    QTRY_COMPARE_WITH_TIMEOUT(r.notifyLines().size(), 2, 5000);
    QCOMPARE(r.notifyLines().at(1).value(u"replaces"_s).toInt(), 0);
    QCOMPARE(r.closeLines().size(), 1);
    QCOMPARE(r.closed.size(), 1);
    QCOMPARE(r.fallbacks, 0);
}

void tst_Desktop::closeBeforeTheAnswerClosesItOnceItComes()
{
    NoticeRig r(u"held"_s);
    QVERIFY(r.ready);
    r.alarm();
    QVERIFY(r.server.waitFor(u"Notify"_s));
    r.notices.close(u"alarm"_s);
    QCOMPARE(r.closeLines().size(), 0); // no id to close yet
    r.alarm(); // rings again after it: that one stays
    QTRY_COMPARE_WITH_TIMEOUT(r.notifyLines().size(), 2, 5000);
    r.server.send("answer");
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(r.closed.size(), 1, 5000);
    QCOMPARE(r.closed.at(0).at(0).toString(), u"alarm");
    QCOMPARE(r.closeLines().size(), 1);
    QCOMPARE(r.closeLines().at(0).value(u"id"_s).toInt(), int(r.shownId(0)));

    // The notice asked for after close() is the alarm's now: close() takes that one.
    QVERIFY(r.shownId(1) != r.shownId(0));
    r.notices.close(u"alarm"_s);
    QTRY_COMPARE_WITH_TIMEOUT(r.closed.size(), 2, 5000);
    QCOMPARE(r.closeLines().size(), 2);
    QCOMPARE(r.closeLines().at(1).value(u"id"_s).toInt(), int(r.shownId(1)));
    QCOMPARE(r.fallbacks, 0);
}

void tst_Desktop::closeWhileAReplacementIsOnItsWay_data()
{
    QTest::addColumn<QString>("mode");
    // Answered at once, the replacement's id comes before the service says it closed it.
    QTest::newRow("answered at once") << u"answer"_s;
    QTest::newRow("answered after the close") << u"held"_s;
}

void tst_Desktop::closeWhileAReplacementIsOnItsWay()
{
    QFETCH(QString, mode);
    const bool held = mode == u"held";
    NoticeRig r(mode);
    QVERIFY(r.ready);
    r.alarm();
    QVERIFY(r.server.waitFor(u"Notify"_s));
    r.server.send("answer");
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 1, 5000);
    r.alarm(); // replaces the one shown
    r.notices.close(u"alarm"_s); // before its answer, held or not
    QTRY_COMPARE_WITH_TIMEOUT(r.closed.size(), 1, 5000);
    QCOMPARE(r.notifyLines().at(1).value(u"replaces"_s).toInt(), int(r.shownId(0)));
    r.server.send("answer");
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 2, 5000);
    QCOMPARE(r.shownId(1), r.shownId(0)); // the same notice, closed by the one call

    // Told closed once, and nothing of the alarm is shown: its next notice is a new one.
    r.alarm();
    QTRY_COMPARE_WITH_TIMEOUT(r.notifyLines().size(), 3, 5000);
    r.server.send("answer");
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 3, 5000);
    QCOMPARE(r.notifyLines().at(2).value(u"replaces"_s).toInt(), 0);
    QCOMPARE(r.closed.size(), 1);
    // Held, the id comes after the notice went, and asking to close it again does no harm.
    if (!held)
        QCOMPARE(r.closeLines().size(), 1);
    QCOMPARE(r.fallbacks, 0);
}

void tst_Desktop::noticeClosedBeforeItFailedDoesNotFallBack()
{
    NoticeRig r(u"error"_s);
    QVERIFY(r.ready);
    r.alarm();
    r.notices.close(u"alarm"_s); // the alarm stopped: a box for it now would be wrong
    int saveFallbacks = 0;
    r.notices.notify(u"save"_s, u"TAVI"_s, u"not saved"_s, [&saveFallbacks] { ++saveFallbacks; });
    // The service answers in order: once the later notice has fallen back, the alarm's has failed.
    QTRY_COMPARE_WITH_TIMEOUT(saveFallbacks, 1, 5000);
    QCOMPARE(r.fallbacks, 0);
    QCOMPARE(r.closed.size(), 0);
}

void tst_Desktop::noticeTheUserDismissedIsNotReplaced()
{
    NoticeRig r;
    QVERIFY(r.ready);
    r.alarm();
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 1, 5000);
    r.server.send("close " + QByteArray::number(r.shownId(0)) + " 2"); // dismissed by the user
    QTRY_COMPARE_WITH_TIMEOUT(r.closed.size(), 1, 5000);
    QCOMPARE(r.closed.at(0).at(0).toString(), u"alarm");
    r.notices.close(u"alarm"_s); // none shown any more: nothing
    r.alarm();
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 2, 5000);
    QCOMPARE(r.notifyLines().at(1).value(u"replaces"_s).toInt(), 0);
    QVERIFY(r.shownId(1) != r.shownId(0));
    QCOMPARE(r.closeLines().size(), 0);
    QCOMPARE(r.closed.size(), 1);
    QCOMPARE(r.fallbacks, 0);
}

void tst_Desktop::signalsForNoticesNotOursAreIgnored()
{
    NoticeRig r;
    QVERIFY(r.ready);
    r.alarm();
    QTRY_COMPARE_WITH_TIMEOUT(r.shown.size(), 1, 5000);
    // Another program's notice on the same service, and an id nobody was given.
    uint theirs = 0;
    {
        QDBusConnection other
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"another program"_s);
        QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.Notifications"_s,
            u"/org/freedesktop/Notifications"_s, u"org.freedesktop.Notifications"_s, u"Notify"_s);
        call << u"other"_s << 0u << QString() << u"other"_s << u"its body"_s
             << QStringList{ u"stop"_s, u"Stop"_s } << QVariantMap() << int(-1);
        const QDBusReply<uint> reply = other.call(call, QDBus::Block, 5000);
        QVERIFY(reply.isValid());
        theirs = reply.value();
    }
    QDBusConnection::disconnectFromBus(u"another program"_s);
    QVERIFY(theirs != r.shownId(0));
    for (const uint id : { theirs, 9999u }) {
        r.server.send("invoke " + QByteArray::number(id) + " stop");
        r.server.send("close " + QByteArray::number(id) + " 2");
    }
    // The service's signals come in order: by the time ours is told, theirs were.
    r.server.send("invoke " + QByteArray::number(r.shownId(0)) + " snooze");
    QTRY_COMPARE_WITH_TIMEOUT(r.invoked.size(), 1, 5000);
    QCOMPARE(r.invoked.at(0).at(1).toString(), u"snooze");
    QCOMPARE(r.closed.size(), 0);
    // Still the alarm's: close() takes it.
    r.notices.close(u"alarm"_s);
    QTRY_COMPARE_WITH_TIMEOUT(r.closed.size(), 1, 5000);
    QCOMPARE(r.closeLines().size(), 1);
    QCOMPARE(r.closeLines().at(0).value(u"id"_s).toInt(), int(r.shownId(0)));
}

void tst_Desktop::ringingAlarmIsANotification_data()
{
    QTest::addColumn<QTime>("seen"); // when the clock looks after 07:59:59
    QTest::addColumn<QString>("how"); // the notification's action, or the window's Stop
    QTest::addColumn<QString>("body");
    QTest::newRow("Snooze") << QTime(8, 0) << u"snooze"_s << u"The alarm of 8:00 AM rings."_s;
    QTest::newRow("Stop") << QTime(8, 0) << u"stop"_s << u"The alarm of 8:00 AM rings."_s;
    QTest::newRow("the window's Stop")
        << QTime(8, 0) << u"window"_s << u"The alarm of 8:00 AM rings."_s;
    QTest::newRow("late") << QTime(8, 5) << u"stop"_s
                          << u"The alarm of 8:00 AM rings 5 minutes late: the clock could not "
                             "ring it in time."_s;
}

void tst_Desktop::ringingAlarmIsANotification()
{
    QFETCH(QTime, seen);
    QFETCH(QString, how);
    QFETCH(QString, body);
    schedule::AlarmEntry a;
    a.section = u"Alarm1"_s;
    a.time = QTime(8, 0);
    a.label = u"Work"_s;
    QVERIFY(schedule::saveAlarmsFile(schedule::AlarmsFileName.toString(), { a }, {}).ok);
    Peer server({ script("notification_server.py") });
    QVERIFY(server.ready());
    Rig r; // reads tavi-alarms.ini as the clock does at start
    alarms::Ringer &ringer = r.w.ringer();
    ringer.setPause(std::chrono::milliseconds(20));
    desktop::DesktopNotices notices;
    desktop::AlarmNotice notice(ringer, notices);
    QSignalSpy given(&notices, &desktop::DesktopNotices::shown);
    QSignalSpy stopped(&ringer, &alarms::Ringer::ringingStopped);

    r.clock.set(QDateTime(Day, QTime(7, 59, 59)));
    r.w.Timer2_Timer();
    r.clock.set(QDateTime(Day, seen));
    r.w.Timer2_Timer();
    QVERIFY(ringer.isRinging());
    QVERIFY(server.waitFor(u"Notify"_s));
    const QJsonObject shown = server.lines(u"Notify"_s).constFirst();
    QCOMPARE(shown.value(u"summary"_s).toString(), u"Work, 8:00 AM"_s);
    QCOMPARE(shown.value(u"body"_s).toString(), body);
    QCOMPARE(shown.value(u"urgency"_s).toInt(), 2);
    QCOMPARE(shown.value(u"expire"_s).toInt(), 0);
    QCOMPARE(strings(shown.value(u"actions"_s)),
        (QStringList{ u"snooze"_s, u"Snooze"_s, u"stop"_s, u"Stop"_s }));
    QTRY_VERIFY_WITH_TIMEOUT(!given.isEmpty(), 5000);
    const uint id = given.constFirst().at(1).toUInt();

    if (how == u"window")
        ui(r.w).cmdAlarmStop->click();
    else
        server.send(u"invoke %1 %2"_s.arg(id).arg(how).toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(!ringer.isRinging(), 5000);
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped[0][1].toDateTime().isValid(), how == u"snooze");
    QVERIFY(!ui(r.w).cmdAlarmStop->isVisible());
    // Closed as the alarm stops.
    QVERIFY(server.waitFor(u"CloseNotification"_s));
    QCOMPARE(server.lines(u"CloseNotification"_s).constFirst().value(u"id"_s).toInt(), int(id));
}

void tst_Desktop::intervalQuietWhileTheDesktopSaysDoNotDisturb_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("GNOME's show-banners") << u"show-banners"_s;
    QTest::newRow("the service's Inhibited") << u"Inhibited"_s;
}

void tst_Desktop::intervalQuietWhileTheDesktopSaysDoNotDisturb()
{
    QFETCH(QString, source);
    const bool gnome = source == u"show-banners";
    if (gnome && !setShowBanners(true))
        TAVI_SKIP_OR_FAIL("gsettings cannot set org.gnome.desktop.notifications (scripts/deps "
                          "installs gsettings-desktop-schemas and dconf)");
    Peer server({ script("notification_server.py") });
    QVERIFY(server.ready());
    // The service's answer to the clock's first question comes before its later signals.
    Rig c;
    c.tickAt(9);
    QCOMPARE(c.sound.played, QStringList{ u"V\\09h.wav"_s });

    QSignalSpy changed(&c.quiet, &desktop::DoNotDisturb::changed);
    if (gnome)
        QVERIFY(setShowBanners(false));
    else
        server.send("inhibit 1");
    QVERIFY(changed.wait(10000));
    QVERIFY(c.quiet.isOn());
    QVERIFY(c.o.note().contains(u"do not disturb"_s));
    c.tickAt(10);
    QCOMPARE(c.sound.played.size(), 1); // skipped
    ui(c.w).cmdNowTime->click(); // Time still speaks
    QCOMPARE(c.sound.played.size(), 2);

    if (gnome)
        QVERIFY(setShowBanners(true));
    else
        server.send("inhibit 0");
    QVERIFY(changed.wait(10000));
    QVERIFY(!c.quiet.isOn());
    c.tickAt(11);
    QCOMPARE(c.sound.played.size(), 3);
    QCOMPARE(c.sound.played.last(), u"V\\11h.wav");
}

void tst_Desktop::doNotDisturbOptionOff()
{
    Peer server({ script("notification_server.py") });
    QVERIFY(server.ready());
    options::Options o;
    o.quietWhenDoNotDisturb = false;
    Rig c(o);
    QSignalSpy changed(&c.quiet, &desktop::DoNotDisturb::changed);
    server.send("inhibit 1");
    QVERIFY(changed.wait(10000));
    c.tickAt(9);
    QCOMPARE(c.sound.played, QStringList{ u"V\\09h.wav"_s });
    QVERIFY(!c.o.note().contains(u"do not disturb"_s));
}

void tst_Desktop::playingPlayersPausedWhileItSpeaks_data()
{
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<bool>("vanishes"); // the playing player leaves the bus while it speaks
    QTest::newRow("interval") << false << false;
    QTest::newRow("alarm") << true << false;
    QTest::newRow("a player goes meanwhile") << false << true;
}

void tst_Desktop::playingPlayersPausedWhileItSpeaks()
{
    QFETCH(bool, alarm);
    QFETCH(bool, vanishes);
    Peer music({ script("mpris_player.py"), u"music"_s, u"Playing"_s });
    Peer podcast({ script("mpris_player.py"), u"podcast"_s, u"Paused"_s });
    Peer video({ script("mpris_player.py"), u"video"_s, u"Stopped"_s });
    Peer call({ script("mpris_player.py"), u"call"_s, u"Playing"_s });
    for (Peer *p : { &music, &podcast, &video, &call })
        QVERIFY(p->ready());
    options::Options o;
    o.pauseMedia = true;
    Rig c(o);
    QStringList atFirstClip;
    c.sound.onPlay = [&](const QString &) {
        if (!atFirstClip.isEmpty())
            return;
        for (const QString &p : { u"music"_s, u"podcast"_s, u"video"_s, u"call"_s })
            atFirstClip.append(p + u' ' + statusOf(p));
        if (vanishes)
            call.end();
    };
    if (alarm) {
        c.clock.set(QDateTime(Day, QTime(9, 0, 30)));
        c.w.cmdAlarmTest_Click();
        c.w.tmrAlarmInt_Timer();
        c.w.cmdAlarmStop_Click();
    } else {
        c.tickAt(9);
    }
    QVERIFY(!c.sound.played.isEmpty());
    QCOMPARE(atFirstClip,
        (QStringList{
            u"music Paused"_s, u"podcast Paused"_s, u"video Stopped"_s, u"call Paused"_s }));
    // After the last clip exactly those that played play again.
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(u"music"_s), u"Playing", 5000);
    QVERIFY(music.waitFor(u"Play"_s));
    if (!vanishes)
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(u"call"_s), u"Playing", 5000);
    QCOMPARE(podcast.lines(u"Play"_s).size() + podcast.lines(u"Pause"_s).size(), 0);
    QCOMPARE(video.lines(u"Play"_s).size() + video.lines(u"Pause"_s).size(), 0);
    QCOMPARE(statusOf(u"podcast"_s), u"Paused");
    QCOMPARE(statusOf(u"video"_s), u"Stopped");
    QVERIFY(c.media.paused().isEmpty());

    // Time, which is neither an interval nor an alarm, leaves the players alone: none is
    // asked to pause while it speaks.
    QStringList pausedForTime;
    c.sound.onPlay = [&](const QString &) { pausedForTime += c.media.paused(); };
    const qsizetype before = c.sound.played.size();
    ui(c.w).cmdNowTime->click();
    QVERIFY(c.sound.played.size() > before);
    QVERIFY(pausedForTime.isEmpty());
}

void tst_Desktop::noBusAtAll()
{
    const QDBusConnection none(u"none"_s); // never connected
    QVERIFY(!none.isConnected());
    desktop::DesktopNotices notices(none);
    int fallbacks = 0;
    notices.notify(u"voice"_s, u"TAVI"_s, u"text"_s, [&fallbacks] { ++fallbacks; });
    QCOMPARE(fallbacks, 1);
    desktop::DoNotDisturb quiet(none);
    desktop::MediaPause media(none);
    QElapsedTimer t;
    t.start();
    media.pause();
    media.resume();
    QVERIFY(t.elapsed() < desktop::MediaPause::WaitMs);
    QVERIFY(media.paused().isEmpty());
}

QTEST_MAIN(tst_Desktop)
#include "tst_desktop.moc"
