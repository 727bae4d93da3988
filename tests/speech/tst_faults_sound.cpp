// The clock against a sound server that fails: killed in the middle of an announcement and
// started again, frozen mid-clip, and one that accepts the connection but never answers. The
// test runs a sound server of its own, so that killing and freezing it harms no other test.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "MonitorRecorder.h"
#include "SoundTest.h"
#include "ToneVoice.h"
#include "app/ClickableLabel.h"
#include "app/ClockTime.h"
#include "app/frmTAVI.h"
#include "speech/PulseOutput.h"
#include "speech/grammars/Grammar.h"
#include "voices/frmLanSet.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int ClipMs = 700;
// PlayWav's bound is the clip's length plus one second; this much more is the test's
// allowance for a loaded machine.
constexpr qint64 SlackMs = 300;
constexpr qint64 BoundMs = ClipMs + 1000 + SlackMs;
// A clip that cannot be played returns at once; decoding it takes a few milliseconds.
constexpr qint64 AtOnceMs = 150;
const QString SinkName = u"tavi_faults"_s;

// The test's own sound server: a PulseAudio daemon with a null sink, in a runtime folder of
// its own, that the test kills, freezes and starts again on the same socket.
class OwnServer
{
public:
    ~OwnServer() { kill(); }

    bool prepare()
    {
        if (QStandardPaths::findExecutable(u"pulseaudio"_s).isEmpty()
            || QStandardPaths::findExecutable(u"pactl"_s).isEmpty()) {
            m_problem = u"pulseaudio or pactl is missing"_s;
            return false;
        }
        if (!m_runtime.isValid() || !QDir().mkpath(m_runtime.filePath(u"state"_s))) {
            m_problem = u"no runtime folder for the sound server"_s;
            return false;
        }
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(u"PULSE_RUNTIME_PATH"_s, m_runtime.path());
        m_env.insert(u"PULSE_STATE_PATH"_s, m_runtime.filePath(u"state"_s));
        m_env.insert(u"PULSE_SERVER"_s, address());
        return true;
    }

    bool start()
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(m_env);
        m_process->start(u"pulseaudio"_s,
            { u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--use-pid-file=no"_s, u"-n"_s,
                u"--load=module-null-sink sink_name=%1 rate=48000"_s.arg(SinkName),
                u"--load=module-native-protocol-unix socket=%1 auth-anonymous=1"_s.arg(socket()),
                u"--log-target=file:"_s + m_runtime.filePath(u"pulse.log"_s) });
        QElapsedTimer waited;
        waited.start();
        while (!answers()) {
            if (waited.elapsed() > 10000 || m_process->state() == QProcess::NotRunning) {
                m_problem = u"the test's own sound server did not start; see "_s
                    + m_runtime.filePath(u"pulse.log"_s);
                return false;
            }
            QThread::msleep(50);
        }
        return true;
    }

    void kill()
    {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        signal(SIGKILL);
        signal(SIGCONT); // a frozen daemon dies only once it runs again
        m_process->waitForFinished(3000);
    }

    void freeze() { signal(SIGSTOP); }
    void thaw() { signal(SIGCONT); }

    QString address() const { return u"unix:"_s + socket(); }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    bool running() const { return m_process && m_process->state() == QProcess::Running; }
    QString problem() const { return m_problem; }
    QProcessEnvironment environment() const { return m_env; }

private:
    QString socket() const { return m_runtime.filePath(u"native"_s); }
    pid_t pid() const { return pid_t(m_process->processId()); }
    void signal(int sig) const
    {
        // Never pid 0, which would signal this whole process group.
        if (m_process && m_process->state() != QProcess::NotRunning && pid() > 0)
            ::kill(pid(), sig);
    }

    bool answers() const
    {
        QProcess pactl;
        pactl.setProcessEnvironment(m_env);
        pactl.start(u"pactl"_s, { u"info"_s });
        return pactl.waitForFinished(2000) && pactl.exitStatus() == QProcess::NormalExit
            && pactl.exitCode() == 0;
    }

    QTemporaryDir m_runtime;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_process;
    QString m_problem;
};

OwnServer *server = nullptr;

// The real output, timing each clip it is handed.
class TimedOutput final : public SoundOutput
{
public:
    explicit TimedOutput(SoundOutput &real)
        : m_real(real)
    {
    }
    void play(const QString &path) override
    {
        QElapsedTimer t;
        t.start();
        if (beforePlay)
            beforePlay(int(took.size()));
        m_real.play(path);
        took.append(t.elapsed());
    }
    void prepare() override { m_real.prepare(); }

    std::function<void(int clip)> beforePlay;
    QList<qint64> took; // ms each play() took, in order

private:
    SoundOutput &m_real;
};

QString tookText(const QList<qint64> &took)
{
    QStringList parts;
    for (const qint64 ms : took)
        parts.append(QString::number(ms));
    return parts.join(u' ') + u" ms"_s;
}

} // namespace

class tst_FaultsSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void killedMidAnnouncementThenStartedAgain();
    void frozenMidAnnouncementThenThawed();
    void serverThatNeverAnswers();
    void endsWhileServerFrozen();
    // Last: when it fails, this process's audio backend stays without a server.
    void startedAgainAfterLongOutage();

private:
    // The clips the grammar plays for the clock's time now.
    QStringList expectedNow() const;
    // Announces as the Time button does, recording the sink's monitor; the clips heard.
    QStringList announceHeard();
    // Announces until the announcement is heard in full, for at most 15 s; the clips heard
    // last. The audio backend reconnects from its own event loop, in its own time.
    QStringList announceUntilHeard(const char *since);
    // The tick sees the clock one second on and shows it: the clock has not stopped.
    void verifyClockGoesOn();

    QTemporaryDir m_dir;
    std::unique_ptr<ToneVoice> m_voice;
    std::unique_ptr<speech::PulseOutput> m_real;
    std::unique_ptr<TimedOutput> m_sound;
    FakeClock m_clock{ QDateTime(QDate(2024, 3, 5), QTime(7, 45, 10)) };
    FakeMessageBoxes m_boxes;
    std::unique_ptr<frmTAVI> w;
};

void tst_FaultsSound::initTestCase()
{
    TAVI_REQUIRE_SOUND_SERVER();
    QVERIFY(server);
    QVERIFY2(server->problem().isEmpty(), qPrintable(server->problem()));
    QVERIFY2(MonitorRecorder::available(), "parecord is missing");
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_voice = std::make_unique<ToneVoice>(
        m_dir.filePath(u"Tones"_s), speech::ClipSet(u"Ja"), ClipMs, 22050);
    QVERIFY(m_voice->write());
    // One output and one window for the whole test: recovering must not need a new one.
    m_real = std::make_unique<speech::PulseOutput>();
    m_sound = std::make_unique<TimedOutput>(*m_real);
    w = std::make_unique<frmTAVI>(m_clock, *m_sound, m_boxes);
    w->EnableVoiceSlot(1, u"Tones"_s);
    w->LanSet->Combo1[1]->setEditText(u"Ja"_s);
    w->mnuSlot[1]->trigger();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

void tst_FaultsSound::init()
{
    m_sound->took.clear();
    m_sound->beforePlay = nullptr;
}

void tst_FaultsSound::cleanup()
{
    // A failed test leaves the server running for the next one.
    m_sound->beforePlay = nullptr;
    server->thaw();
    if (!server->running())
        QVERIFY2(server->start(), qPrintable(server->problem()));
}

QStringList tst_FaultsSound::expectedNow() const
{
    const QString s = app::FormatClockTime(app::TimeOfDayText(m_clock.now().time())).text;
    QStringList clips;
    for (const speech::ClipStep &step :
        speech::ClipsFor(u"Ja", { s.mid(3, 2), s.mid(6, 1), s.mid(7, 1), s.left(2) }))
        clips.append(step.name);
    return clips;
}

QStringList tst_FaultsSound::announceHeard()
{
    MonitorRecorder recorder;
    if (!recorder.start())
        return { u"recording failed: "_s + recorder.error() };
    w->cmdNowTime_Click();
    return MonitorRecorder::clipSequence(recorder.stop(), *m_voice);
}

QStringList tst_FaultsSound::announceUntilHeard(const char *since)
{
    QStringList heard;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        heard = announceHeard();
        if (heard == expectedNow() || waited.elapsed() > 15000)
            break;
        QTest::qWait(200);
    }
    qInfo("%s after %lld ms since %s", heard == expectedNow() ? "heard again" : "still silent",
        qlonglong(waited.elapsed()), since);
    return heard;
}

void tst_FaultsSound::verifyClockGoesOn()
{
    QVERIFY(w->Timer2->isActive());
    m_clock.advance(1);
    const QString shown = app::FormatClockTime(app::TimeOfDayText(m_clock.now().time())).text;
    QTRY_COMPARE_WITH_TIMEOUT(w->lblTime->text(), shown.right(8), 2000);
}

void tst_FaultsSound::killedMidAnnouncementThenStartedAgain()
{
    QCOMPARE(announceHeard(), expectedNow());

    // Killed while the first clip plays.
    m_sound->took.clear();
    m_sound->beforePlay = [](int clip) {
        if (clip == 0)
            QTimer::singleShot(ClipMs / 2, [] { server->kill(); });
    };
    QElapsedTimer t;
    t.start();
    w->cmdNowTime_Click();
    const qint64 announcement = t.elapsed();
    m_sound->beforePlay = nullptr;
    qInfo("killed mid-clip: the clips took %s", qPrintable(tookText(m_sound->took)));
    QCOMPARE(m_sound->took.size(), expectedNow().size());
    for (const qint64 ms : std::as_const(m_sound->took))
        QVERIFY2(ms <= BoundMs, qPrintable(tookText(m_sound->took)));
    QVERIFY2(announcement >= ClipMs / 2, "the announcement ended before the server was killed");
    QVERIFY(!w->cmdNowTime->isHidden());
    QVERIFY(!w->isBusy());
    verifyClockGoesOn();

    // Gone: later announcements are silent and come back promptly. The output may take one
    // clip to notice that the stream cannot be opened any more.
    for (int round = 0; round < 3; ++round) {
        m_sound->took.clear();
        w->cmdNowTime_Click();
        qInfo("server gone, announcement %d: the clips took %s", round,
            qPrintable(tookText(m_sound->took)));
        for (const qint64 ms : std::as_const(m_sound->took))
            QVERIFY2(ms <= BoundMs, qPrintable(tookText(m_sound->took)));
    }
    m_sound->took.clear();
    w->cmdNowTime_Click();
    for (const qint64 ms : std::as_const(m_sound->took))
        QVERIFY2(ms <= AtOnceMs,
            qPrintable(u"long after the server died: "_s + tookText(m_sound->took)));
    verifyClockGoesOn();

    // Started again on the same socket: the same window and output are heard again once the
    // audio backend has reconnected.
    QVERIFY2(server->start(), qPrintable(server->problem()));
    QCOMPARE(announceUntilHeard("the server was started again"), expectedNow());
    verifyClockGoesOn();
}

void tst_FaultsSound::startedAgainAfterLongOutage()
{
    QCOMPARE(announceHeard(), expectedNow());
    server->kill();
    w->cmdNowTime_Click(); // the output finds the server gone
    m_sound->took.clear();
    // An outage longer than the audio backend's own retry after losing the server (3 s), as
    // when the server is restarted by hand or its package is upgraded.
    QTest::qWait(6000);
    w->cmdNowTime_Click();
    for (const qint64 ms : std::as_const(m_sound->took))
        QVERIFY2(ms <= AtOnceMs, qPrintable(u"server gone: "_s + tookText(m_sound->took)));
    QVERIFY2(server->start(), qPrintable(server->problem()));
    QCOMPARE(announceUntilHeard("the server came back after the long outage"), expectedNow());
    verifyClockGoesOn();
}

void tst_FaultsSound::frozenMidAnnouncementThenThawed()
{
    QCOMPARE(announceHeard(), expectedNow());

    // Frozen while the first clip plays: the server holds the stream and answers nothing.
    m_sound->took.clear();
    m_sound->beforePlay = [](int clip) {
        if (clip == 0)
            QTimer::singleShot(ClipMs / 2, [] { server->freeze(); });
    };
    w->cmdNowTime_Click();
    m_sound->beforePlay = nullptr;
    qInfo("frozen mid-clip: the clips took %s", qPrintable(tookText(m_sound->took)));
    QCOMPARE(m_sound->took.size(), expectedNow().size());
    for (const qint64 ms : std::as_const(m_sound->took))
        QVERIFY2(ms <= BoundMs, qPrintable(tookText(m_sound->took)));
    QVERIFY(!w->cmdNowTime->isHidden());
    verifyClockGoesOn();

    // Still frozen: an announcement neither hangs nor waits out every clip again.
    m_sound->took.clear();
    QElapsedTimer t;
    t.start();
    w->cmdNowTime_Click();
    qInfo("still frozen: the clips took %s", qPrintable(tookText(m_sound->took)));
    QVERIFY2(t.elapsed() <= BoundMs, qPrintable(tookText(m_sound->took)));
    verifyClockGoesOn();

    // Running again: the stream's thread gets its answers and announcements are heard.
    server->thaw();
    QCOMPARE(announceUntilHeard("the server was thawed"), expectedNow());
}

void tst_FaultsSound::serverThatNeverAnswers()
{
    // A socket that takes the connection and never says a word, as a hung server would.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QLocalServer mute;
    const QString socketPath = dir.filePath(u"mute"_s);
    QVERIFY(mute.listen(socketPath));
    QList<QLocalSocket *> held;
    connect(&mute, &QLocalServer::newConnection, this, [&] {
        while (QLocalSocket *s = mute.nextPendingConnection())
            held.append(s); // kept open and never answered
    });
    ToneVoice voice(dir.filePath(u"V"_s), speech::ClipSet(u"Ja"), ClipMs, 22050);
    QVERIFY(voice.write());
    QFile ini(dir.filePath(u"tavi01.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("*JapaoNJa\r\nV\r\n*Language\r\nJapanese\r\n");
    ini.close();

    // "tavi --say" with no clock running in the folder speaks once by itself and ends: every
    // clip within its length plus one second, then the output's bounded play-out.
    QProcess say;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"PULSE_SERVER"_s, u"unix:"_s + socketPath);
    say.setProcessEnvironment(env);
    say.setWorkingDirectory(dir.path());
    QElapsedTimer t;
    t.start();
    say.start(QStringLiteral(TAVI_BINARY), { u"--say"_s });
    QVERIFY(say.waitForStarted(5000));
    const qint64 boundMs = 3 * (ClipMs + 1000) + 2000 + 3000; // clips, play-out, start-up
    // Waiting in the event loop, so that the mute socket takes the connection meanwhile.
    const bool ended
        = QTest::qWaitFor([&] { return say.state() == QProcess::NotRunning; }, int(boundMs));

    qInfo("tavi --say against a server that never answers: %s after %lld ms (%lld connections)",
        ended ? "ended" : "still running", qlonglong(t.elapsed()), qlonglong(held.size()));
    if (!ended) {
        say.kill();
        say.waitForFinished(3000);
    }
    QVERIFY2(!held.isEmpty(), "tavi --say never tried the sound server");
    QVERIFY2(ended, "tavi --say hung on a server that never answers");
    QCOMPARE(say.exitStatus(), QProcess::NormalExit);
    QCOMPARE(say.exitCode(), 0);
    qDeleteAll(held);
}

void tst_FaultsSound::endsWhileServerFrozen()
{
    // A program whose server froze in the middle of a clip still ends: its output waits a
    // bounded time for the stream's thread, and nothing at exit waits for the server.
    QVERIFY(server->processId() > 0);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer t;
    t.start();
    child.start(QCoreApplication::applicationFilePath(),
        { u"--play-while-freezing"_s, QString::number(server->processId()),
            m_voice->pathOf(u"07h.wav"_s) });
    QVERIFY(child.waitForStarted(5000));
    const int boundMs = ClipMs + 1000 + 2000 + 3000; // the clip, the output's shutdown, start-up
    const bool ended
        = QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, boundMs);
    qInfo("a program ending with its server frozen: %s after %lld ms",
        ended ? "ended" : "still running", qlonglong(t.elapsed()));
    server->thaw();
    if (!ended) {
        child.kill();
        child.waitForFinished(3000);
    }
    QVERIFY2(ended, "the program hung at its end while the server was frozen");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

// The child of endsWhileServerFrozen: plays a clip, freezes the server in the middle of it,
// and ends the program the ordinary way.
int playWhileFreezing(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const auto pid = pid_t(QByteArray(argv[2]).toLongLong());
    if (pid <= 0)
        return 2;
    speech::PulseOutput output;
    QTimer::singleShot(ClipMs / 2, [pid] { ::kill(pid, SIGSTOP); });
    output.play(QString::fromLocal8Bit(argv[3]));
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--play-while-freezing") == 0)
        return playWhileFreezing(argc, argv);
    // The audio backend reads PULSE_SERVER when it first connects: point this process at its
    // own server before any multimedia object exists.
    OwnServer own;
    if (!qEnvironmentVariableIsEmpty("TAVI_TEST_SINK") && own.prepare() && own.start()) {
        qputenv("PULSE_SERVER", own.address().toLocal8Bit());
        qputenv(
            "PULSE_RUNTIME_PATH", own.environment().value(u"PULSE_RUNTIME_PATH"_s).toLocal8Bit());
        qputenv("TAVI_TEST_SINK", SinkName.toLocal8Bit()); // what MonitorRecorder records
    }
    server = &own;
    QApplication app(argc, argv);
    tst_FaultsSound test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int result = QTest::qExec(&test, argc, argv);
    server = nullptr;
    return result;
}

#include "tst_faults_sound.moc"
