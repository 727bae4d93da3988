// The clock against a sound server that fails: gone for 1, 6 or 60 seconds while idle or in the
// middle of an announcement and started again, restarted again and again, frozen mid-clip, and
// one that accepts the connection but never answers. The test runs a sound server of its own
// (PulseAudio, or PipeWire with its PulseAudio service, as scripts/test says), so that killing
// and freezing it harms no other test.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "MonitorRecorder.h"
#include "PrivateServer.h"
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

PrivateServer *server = nullptr;
using Part = PrivateServer::Part;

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
    bool check(const QString &path, QString *why) override { return m_real.check(path, why); }
    void prepare(const QStringList &clips) override { m_real.prepare(clips); }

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
    void goneThenBack_data();
    void goneThenBack();
    void goneForAMinute();
    void restartedAgainAndAgain();
    void frozenMidAnnouncementThenThawed();
    void serverThatNeverAnswers();
    void endsWhileServerFrozen();

private:
    // The clips the grammar plays for the clock's time now.
    QStringList expectedNow() const;
    // Announces as the Time button does, recording the sink's monitor; the clips heard.
    QStringList announceHeard();
    // Announces with part of the server going away: while idle before the announcement, or
    // halfway through its first clip. Every clip returns within its bound; the clips took.
    void announceWhileGoing(Part part, bool midClip);
    // Announces while the server is away: every clip returns at once.
    void announceWhileAway();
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
    ui(*w).LanSet->Combo1[1]->setEditText(u"Ja"_s);
    ui(*w).mnuSlot[1]->trigger();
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
    for (const Part part : { Part::Daemon, Part::SessionManager, Part::Pulse })
        server->thaw(part);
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
    if (!recorder.start()) {
        qWarning("recording failed: %s", qPrintable(recorder.error()));
        return { u"recording failed: "_s + recorder.error() };
    }
    w->cmdNowTime_Click();
    const auto segments = recorder.stop();
    const QStringList heard = MonitorRecorder::clipSequence(segments, *m_voice);
    if (heard != expectedNow()) {
        for (const auto &s : segments)
            qInfo("heard %.1f ms from %.1f ms at %.1f Hz", s.durationMs, s.startMs, s.frequency);
    }
    return heard;
}

void tst_FaultsSound::announceWhileGoing(Part part, bool midClip)
{
    m_sound->took.clear();
    if (midClip) {
        m_sound->beforePlay = [part](int clip) {
            if (clip == 0)
                QTimer::singleShot(ClipMs / 2, [part] { server->kill(part); });
        };
    } else {
        server->kill(part);
    }
    QElapsedTimer t;
    t.start();
    w->cmdNowTime_Click();
    const qint64 announcement = t.elapsed();
    m_sound->beforePlay = nullptr;
    qInfo("%s: the clips took %s", midClip ? "gone mid-clip" : "gone while idle",
        qPrintable(tookText(m_sound->took)));
    QCOMPARE(m_sound->took.size(), expectedNow().size());
    for (const qint64 ms : std::as_const(m_sound->took))
        QVERIFY2(ms <= BoundMs, qPrintable(tookText(m_sound->took)));
    if (midClip)
        QVERIFY2(announcement >= ClipMs / 2, "the announcement ended before the server went");
    QVERIFY(!ui(*w).cmdNowTime->isHidden());
    QVERIFY(!w->isBusy());
}

void tst_FaultsSound::announceWhileAway()
{
    m_sound->took.clear();
    w->cmdNowTime_Click();
    for (const qint64 ms : std::as_const(m_sound->took))
        QVERIFY2(ms <= AtOnceMs, qPrintable(u"server away: "_s + tookText(m_sound->took)));
}

void tst_FaultsSound::verifyClockGoesOn()
{
    QVERIFY(ui(*w).Timer2->isActive());
    m_clock.advance(1);
    const QString shown = app::FormatClockTime(app::TimeOfDayText(m_clock.now().time())).text;
    QTRY_COMPARE_WITH_TIMEOUT(ui(*w).lblTime->text(), shown.right(8), 2000);
}

void tst_FaultsSound::goneThenBack_data()
{
    QTest::addColumn<Part>("part");
    QTest::addColumn<int>("outageMs");
    QTest::addColumn<bool>("midClip");
    QList<std::pair<Part, const char *>> parts;
    if (server->kind() == PrivateServer::Kind::PipeWire)
        parts = { { Part::Pulse, "PulseAudio service" }, { Part::Daemon, "PipeWire daemon" } };
    else
        parts = { { Part::Pulse, "PulseAudio daemon" } };
    for (const auto &[part, name] : parts) {
        for (const int seconds : { 1, 6 }) {
            for (const bool mid : { false, true })
                QTest::addRow("%s gone %d s %s", name, seconds, mid ? "mid-clip" : "while idle")
                    << part << seconds * 1000 << mid;
        }
    }
}

void tst_FaultsSound::goneThenBack()
{
    // Whatever the outage lasted, the first announcement once the server is back is heard:
    // the output connects again by itself, with no new output or window.
    QFETCH(Part, part);
    QFETCH(int, outageMs);
    QFETCH(bool, midClip);
    QCOMPARE(announceHeard(), expectedNow());
    QElapsedTimer away;
    announceWhileGoing(part, midClip);
    away.start();
    verifyClockGoesOn();
    announceWhileAway();
    QTest::qWait(int(std::max<qint64>(0, outageMs - away.elapsed())));
    announceWhileAway();
    QVERIFY2(server->start(), qPrintable(server->problem()));
    QCOMPARE(announceHeard(), expectedNow());
    verifyClockGoesOn();
}

void tst_FaultsSound::goneForAMinute()
{
    // Longer than every delay between the output's tries to connect again. Under PipeWire the
    // daemon goes (its PulseAudio service stays up and refuses clients meanwhile).
    const Part part = server->kind() == PrivateServer::Kind::PipeWire ? Part::Daemon : Part::Pulse;
    QCOMPARE(announceHeard(), expectedNow());
    announceWhileGoing(part, false);
    QTest::qWait(60'000);
    announceWhileAway();
    QVERIFY2(server->start(), qPrintable(server->problem()));
    QCOMPARE(announceHeard(), expectedNow());
}

void tst_FaultsSound::restartedAgainAndAgain()
{
    // The daemon killed at a different moment of an announcement each time and started again
    // at once, twenty times in a row: the output neither crashes nor stays mute.
    const Part part = server->kind() == PrivateServer::Kind::PipeWire ? Part::Daemon : Part::Pulse;
    for (int round = 0; round < 20; ++round) {
        const int atMs = 50 + (round * 97) % (3 * ClipMs);
        QTimer::singleShot(atMs, [part] { server->kill(part); });
        m_sound->took.clear();
        w->cmdNowTime_Click();
        for (const qint64 ms : std::as_const(m_sound->took))
            QVERIFY2(ms <= BoundMs, qPrintable(tookText(m_sound->took)));
        QTRY_VERIFY_WITH_TIMEOUT(!server->running(part), 3000);
        QVERIFY2(server->start(), qPrintable(server->problem()));
    }
    QCOMPARE(announceHeard(), expectedNow());
    verifyClockGoesOn();
}

void tst_FaultsSound::frozenMidAnnouncementThenThawed()
{
    QCOMPARE(announceHeard(), expectedNow());

    // Frozen while the first clip plays: the server holds the stream and answers nothing.
    m_sound->took.clear();
    m_sound->beforePlay = [](int clip) {
        if (clip == 0)
            QTimer::singleShot(ClipMs / 2, [] { server->freeze(Part::Pulse); });
    };
    w->cmdNowTime_Click();
    m_sound->beforePlay = nullptr;
    qInfo("frozen mid-clip: the clips took %s", qPrintable(tookText(m_sound->took)));
    QCOMPARE(m_sound->took.size(), expectedNow().size());
    for (const qint64 ms : std::as_const(m_sound->took))
        QVERIFY2(ms <= BoundMs, qPrintable(tookText(m_sound->took)));
    QVERIFY(!ui(*w).cmdNowTime->isHidden());
    verifyClockGoesOn();

    // Still frozen: an announcement neither hangs nor waits out every clip again.
    m_sound->took.clear();
    QElapsedTimer t;
    t.start();
    w->cmdNowTime_Click();
    qInfo("still frozen: the clips took %s", qPrintable(tookText(m_sound->took)));
    QVERIFY2(t.elapsed() <= BoundMs, qPrintable(tookText(m_sound->took)));
    verifyClockGoesOn();

    // Running again: the waiting connection gets its answer and the next announcement is heard.
    server->thaw(Part::Pulse);
    QCOMPARE(announceHeard(), expectedNow());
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
    QVERIFY(server->processId(Part::Pulse) > 0);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer t;
    t.start();
    child.start(QCoreApplication::applicationFilePath(),
        { u"--play-while-freezing"_s, QString::number(server->processId(Part::Pulse)),
            m_voice->pathOf(u"07h.wav"_s) });
    QVERIFY(child.waitForStarted(5000));
    const int boundMs = ClipMs + 1000 + 2000 + 3000; // the clip, the output's shutdown, start-up
    const bool ended
        = QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, boundMs);
    qInfo("a program ending with its server frozen: %s after %lld ms",
        ended ? "ended" : "still running", qlonglong(t.elapsed()));
    server->thaw(Part::Pulse);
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
    // Point this process at its own server before any sound output exists.
    PrivateServer own(SinkName);
    if (!qEnvironmentVariableIsEmpty("TAVI_TEST_SINK") && own.prepare() && own.start()) {
        own.useInThisProcess();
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
