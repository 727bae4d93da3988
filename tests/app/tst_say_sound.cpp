// "tavi --say", end to end through the private sound server: a running clock in the same
// folder speaks once when asked, and with no clock running the command speaks by itself.
#include "MonitorRecorder.h"
#include "OddFiles.h"
#include "SayTest.h"
#include "SoundTest.h"
#include "ToneVoice.h"
#include "desktop/SayChannel.h"
#include "speech/grammars/Grammar.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

class tst_SaySound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void runningClockSpeaksOnce();
    void speaksByItselfWhenNoClockRuns();
    void clipsTurningIntoPipesNeverHoldTheClock();
    void fromAnotherFolderWithoutADisplay_data();
    void fromAnotherFolderWithoutADisplay();
    void cleanupTestCase();

private:
    QProcessEnvironment environment() const;

    QTemporaryDir m_dir;
    std::unique_ptr<ToneVoice> m_voice;
};

void tst_SaySound::initTestCase()
{
    TAVI_REQUIRE_SOUND_SERVER();
    if (QDate::currentDate().toString(u"MM/dd"_s) == u"01/23")
        QSKIP("the birthday greeting waits for a click on 23 January");
    QVERIFY(m_dir.isValid());
    // The clock's socket goes to a runtime folder of the test's own, not the user's.
    const QString runtime = m_dir.filePath(u"run"_s);
    QVERIFY(QDir().mkdir(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    m_voice = std::make_unique<ToneVoice>(m_dir.filePath(u"V"_s), speech::ClipSet(u"Ja"), 120);
    QVERIFY(m_voice->write());
    QFile ini(m_dir.filePath(u"tavi01.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("*JapaoNJa\r\nV\r\n*Language\r\nJapanese\r\n");
}

void tst_SaySound::cleanupTestCase() { }

QProcessEnvironment tst_SaySound::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return env;
}

void tst_SaySound::runningClockSpeaksOnce()
{
    QProcess clock;
    clock.setWorkingDirectory(m_dir.path());
    clock.setProcessEnvironment(environment());
    clock.start(QStringLiteral(TAVI_BINARY), {});
    QVERIFY(clock.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(saytest::clockListens(m_dir.path()), 10000);

    QTime before;
    int exitCode = -1;
    const QStringList heard = saytest::recordClips(
        *m_voice,
        [&] {
            before = QTime::currentTime();
            exitCode = saytest::runSay(m_dir.path(), 10000, environment());
        },
        1500);
    const QTime after = QTime::currentTime();
    QCOMPARE(clock.state(), QProcess::Running); // the clock spoke and runs on
    clock.terminate();
    clock.waitForFinished(5000);
    QCOMPARE(exitCode, 0);
    QVERIFY2(saytest::heardJaBetween(heard, before, after), qPrintable(heard.join(u' ')));
}

void tst_SaySound::speaksByItselfWhenNoClockRuns()
{
    QTime before;
    int exitCode = -1;
    const QStringList heard = saytest::recordClips(
        *m_voice,
        [&] {
            before = QTime::currentTime();
            exitCode = saytest::runSay(m_dir.path(), 15000, environment());
        },
        300);
    QCOMPARE(exitCode, 0);
    QVERIFY2(
        saytest::heardJaBetween(heard, before, QTime::currentTime()), qPrintable(heard.join(u' ')));
}

void tst_SaySound::clipsTurningIntoPipesNeverHoldTheClock()
{
    // For ten seconds every clip of the voice keeps turning into a pipe and back while the
    // clock is asked to speak again and again: it must answer each request within a second,
    // spoken or why not (a clip that is a pipe when read is not played, and a request while
    // it speaks is not spoken again). Once the files stay, it speaks whole.
    QProcess clock;
    clock.setWorkingDirectory(m_dir.path());
    clock.setProcessEnvironment(environment());
    clock.start(QStringLiteral(TAVI_BINARY), {});
    QVERIFY(clock.waitForStarted(5000));
    const QString name = app::sayAddress(m_dir.path(), false).socket;
    // Answered at all: spoken, or why not (speaking already, a clip that is a pipe).
    const auto answered = [](app::AskResult asked) {
        return asked == app::AskResult::Acknowledged || asked == app::AskResult::NotSpoken;
    };
    QTRY_VERIFY_WITH_TIMEOUT(answered(app::askRunningClockToSay(name, 500)), 10000);

    QStringList clips;
    for (const QString &clip : m_voice->clipNames())
        clips.append(m_voice->pathOf(clip));
    const QString helper = m_dir.filePath(u"swap"_s);
    QVERIFY(QDir().mkdir(helper));
    qint64 slowest = 0;
    int asked = 0;
    bool allTaken = true;
    int swaps = 0;
    {
        oddfiles::PipeSwapper swapper(clips, helper);
        QVERIFY(swapper.ok());
        QElapsedTimer loop;
        loop.start();
        while (loop.elapsed() < 10000 && allTaken) {
            QElapsedTimer t;
            t.start();
            allTaken = answered(app::askRunningClockToSay(name, 1000));
            slowest = qMax(slowest, t.elapsed());
            ++asked;
            QTest::qWait(50); // lets an announcement start between requests
        }
        swaps = swapper.swaps();
    }
    qInfo("%d requests while the clips turned into pipes %d times: slowest taken in %lld ms", asked,
        swaps, slowest);
    QVERIFY(allTaken);
    QVERIFY(slowest < 1000);
    QCOMPARE(clock.state(), QProcess::Running);

    QTest::qWait(3000); // the last announcement ends
    QTime before;
    const QStringList heard = saytest::recordClips(
        *m_voice,
        [&] {
            before = QTime::currentTime();
            QCOMPARE(app::askRunningClockToSay(name), app::AskResult::Acknowledged);
        },
        1500);
    QVERIFY2(
        saytest::heardJaBetween(heard, before, QTime::currentTime()), qPrintable(heard.join(u' ')));
    clock.terminate();
    clock.waitForFinished(5000);
}

void tst_SaySound::fromAnotherFolderWithoutADisplay_data()
{
    QTest::addColumn<bool>("clockRunning");
    QTest::newRow("clock running") << true;
    QTest::newRow("no clock") << false;
}

void tst_SaySound::fromAnotherFolderWithoutADisplay()
{
    // The voice and its settings are in the home folder; tavi --say runs in an empty folder,
    // without a display, and finds them there, as a clock started from an empty folder does.
    QFETCH(bool, clockRunning);
    QTemporaryDir data, elsewhere;
    QVERIFY(data.isValid() && elsewhere.isValid());
    const QString home = data.filePath(u"tavi"_s);
    QVERIFY(QDir().mkpath(home));
    ToneVoice voice(QDir(home).filePath(u"V"_s), speech::ClipSet(u"Ja"), 120);
    QVERIFY(voice.write());
    QVERIFY(QFile::copy(m_dir.filePath(u"tavi01.ini"_s), QDir(home).filePath(u"tavi01.ini"_s)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_HOME"_s, data.path());

    QProcess clock;
    if (clockRunning) {
        QProcessEnvironment clockEnv = env;
        clockEnv.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        clock.setWorkingDirectory(elsewhere.path());
        clock.setProcessEnvironment(clockEnv);
        clock.start(QStringLiteral(TAVI_BINARY), {});
        QVERIFY(clock.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(saytest::clockListens(home), 20000);
    }

    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    QTime before;
    int exitCode = -1;
    QString errors;
    MonitorRecorder recorder;
    QVERIFY2(recorder.start(), qPrintable(recorder.error()));
    before = QTime::currentTime();
    {
        QProcess say;
        say.setWorkingDirectory(elsewhere.path());
        say.setProcessEnvironment(env);
        say.start(QStringLiteral(TAVI_BINARY), { u"--say"_s });
        if (say.waitForFinished(30000))
            exitCode = say.exitStatus() == QProcess::NormalExit ? say.exitCode() : -2;
        errors = QString::fromLocal8Bit(say.readAllStandardError());
    }
    QTest::qWait(clockRunning ? 1500 : 300); // the running clock speaks after answering
    const QStringList heard = MonitorRecorder::clipSequence(recorder.stop(), voice);
    if (clockRunning) {
        QCOMPARE(clock.state(), QProcess::Running);
        clock.terminate();
        clock.waitForFinished(5000);
    }
    QVERIFY2(exitCode == 0, qPrintable(errors));
    QVERIFY2(
        saytest::heardJaBetween(heard, before, QTime::currentTime()), qPrintable(heard.join(u' ')));
}

QTEST_MAIN(tst_SaySound)
#include "tst_say_sound.moc"
