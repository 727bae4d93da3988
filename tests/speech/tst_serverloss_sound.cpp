// A sound server that stops answering or goes away while a clip plays: PlayWav's output
// returns within the clip's length plus one second, and later clips return at once. The test
// runs a sound server of its own, so that freezing and killing it harms no other test.
#include "SoundTest.h"
#include "ToneVoice.h"
#include "speech/PulseOutput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int LongClipMs = 3000;
// The player's bound beyond a clip's length, and the test's allowance for starting up.
constexpr qint64 BoundMs = LongClipMs + 1000 + 300;
constexpr qint64 AtOnceMs = 300;

QTemporaryDir *runtimeDir = nullptr;
QProcess *server = nullptr;
QString serverProblem;

bool serverAnswers(const QProcessEnvironment &env)
{
    QProcess pactl;
    pactl.setProcessEnvironment(env);
    pactl.start(u"pactl"_s, { u"info"_s });
    return pactl.waitForFinished(2000) && pactl.exitStatus() == QProcess::NormalExit
        && pactl.exitCode() == 0;
}

// Starts a private daemon with a null sink as in scripts/pulse-env and points this process at it.
void startOwnServer()
{
    if (QStandardPaths::findExecutable(u"pulseaudio"_s).isEmpty()) {
        serverProblem = u"pulseaudio is missing"_s;
        return;
    }
    runtimeDir = new QTemporaryDir;
    const QString rt = runtimeDir->path();
    QDir().mkpath(rt + u"/state"_s);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PULSE_RUNTIME_PATH"_s, rt);
    env.insert(u"PULSE_STATE_PATH"_s, rt + u"/state"_s);
    env.insert(u"PULSE_SERVER"_s, u"unix:"_s + rt + u"/native"_s);
    server = new QProcess;
    server->setProcessEnvironment(env);
    server->start(u"pulseaudio"_s,
        { u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--use-pid-file=no"_s, u"-n"_s,
            u"--load=module-null-sink sink_name=tavi_loss rate=48000"_s,
            u"--load=module-native-protocol-unix socket="_s + rt + u"/native auth-anonymous=1"_s,
            u"--log-target=file:"_s + rt + u"/pulse.log"_s });
    QElapsedTimer waited;
    waited.start();
    while (!serverAnswers(env)) {
        if (waited.elapsed() > 10000 || server->state() == QProcess::NotRunning) {
            serverProblem = u"the test's own sound server did not start"_s;
            return;
        }
        QThread::msleep(50);
    }
    qputenv("PULSE_SERVER", env.value(u"PULSE_SERVER"_s).toLocal8Bit());
    qputenv("PULSE_RUNTIME_PATH", rt.toLocal8Bit());
}

} // namespace

class tst_ServerLoss : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serverFreezesThenDies();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
};

void tst_ServerLoss::initTestCase()
{
    TAVI_REQUIRE_SOUND_SERVER();
    QVERIFY2(serverProblem.isEmpty(), qPrintable(serverProblem));
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(
        ToneVoice(m_dir.filePath(u"V"_s), { u"long.wav"_s, u"short.wav"_s }, LongClipMs).write());
}

void tst_ServerLoss::serverFreezesThenDies()
{
    speech::PulseOutput output;
    const auto pid = pid_t(server->processId());

    // Frozen mid-clip: the stream stops taking samples and the server answers nothing.
    QTimer::singleShot(300, [pid] { ::kill(pid, SIGSTOP); });
    QElapsedTimer t;
    t.start();
    output.play(u"V\\long.wav"_s);
    qInfo("frozen mid-clip: returned after %lld ms", qlonglong(t.elapsed()));
    QVERIFY2(t.elapsed() <= BoundMs, qPrintable(u"frozen: %1 ms"_s.arg(t.elapsed())));
    QVERIFY2(t.elapsed() >= 300, "returned before the server froze");
    t.restart();
    output.play(u"V\\long.wav"_s);
    QVERIFY2(t.elapsed() <= AtOnceMs, qPrintable(u"after freezing: %1 ms"_s.arg(t.elapsed())));

    // Gone for good: the output notices and every clip returns at once.
    ::kill(pid, SIGKILL);
    ::kill(pid, SIGCONT);
    server->waitForFinished(3000);
    for (int i = 0; i < 3; ++i) {
        t.restart();
        output.play(u"V\\short.wav"_s);
        qInfo("clip %d after the server died: returned after %lld ms", i, qlonglong(t.elapsed()));
        QVERIFY2(t.elapsed() <= BoundMs, qPrintable(u"after dying: %1 ms"_s.arg(t.elapsed())));
    }
    t.restart();
    output.play(u"V\\short.wav"_s);
    QVERIFY2(t.elapsed() <= AtOnceMs, qPrintable(u"long after dying: %1 ms"_s.arg(t.elapsed())));
}

void tst_ServerLoss::cleanupTestCase()
{
    if (server && server->state() != QProcess::NotRunning) {
        ::kill(pid_t(server->processId()), SIGCONT);
        server->kill();
        server->waitForFinished(3000);
    }
}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("TAVI_TEST_SINK"))
        startOwnServer();
    QCoreApplication app(argc, argv);
    tst_ServerLoss test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int result = QTest::qExec(&test, argc, argv);
    delete server;
    delete runtimeDir;
    return result;
}

#include "tst_serverloss_sound.moc"
