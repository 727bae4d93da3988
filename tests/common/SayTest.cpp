/*
 * Derives the clips expected for a time from the application's own formatting and grammar, and the
 * clips heard from a recording, so that tests can compare the two lists. The command runs as a
 * separate process. No state is kept between calls.
 */
#include "SayTest.h"

#include "MonitorRecorder.h"
#include "clock/ClockTime.h"
#include "desktop/SayChannel.h"
#include "speech/grammars/Grammar.h"

#include <QDebug>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace saytest {

QStringList jaClipsAt(QTime t)
{
    const QString s = app::FormatClockTime(app::TimeOfDayText(t)).text;
    QStringList clips;
    // The text is cut by fixed position: characters 3-4 go first, then 6 and 7 singly, and the
    // leading two last.
    for (const speech::ClipStep &step :
        speech::ClipsFor(u"Ja", { s.mid(3, 2), s.mid(6, 1), s.mid(7, 1), s.left(2) }))
        clips.append(step.name);
    return clips;
}

bool heardJaBetween(const QStringList &heard, QTime before, QTime after)
{
    return heard == jaClipsAt(before) || heard == jaClipsAt(after);
}

bool clockListens(const QString &folder)
{
    QLocalSocket probe;
    probe.connectToServer(app::sayAddress(folder, false).socket);
    return probe.waitForConnected(100);
}

int runSay(const QString &folder, int timeoutMs, const QProcessEnvironment &env)
{
    QProcess say;
    say.setWorkingDirectory(folder);
    say.setProcessEnvironment(env);
    say.start(QStringLiteral(TAVI_BINARY), { u"--say"_s });
    // Also false when the program could not be started, so that gives -1 too.
    if (!say.waitForFinished(timeoutMs)) {
        say.kill();
        say.waitForFinished();
        return -1;
    }
    return say.exitCode();
}

QStringList recordClips(const ToneVoice &voice, const std::function<void()> &during, int waitMs)
{
    MonitorRecorder recorder;
    // On failure during() is never run.
    if (!recorder.start()) {
        qWarning() << recorder.error();
        return { u"recording failed"_s };
    }
    during();
    QTest::qWait(waitMs);
    return MonitorRecorder::clipSequence(recorder.stop(), voice);
}

} // namespace saytest
