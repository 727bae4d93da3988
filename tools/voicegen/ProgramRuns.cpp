// Running an engine's program once per phrase, several at a time, without a shell: the words
// on its standard input, a WAV file of its own to write.
#include "ProgramRuns.h"

#include "ClipAudio.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <deque>

using namespace Qt::StringLiterals;

namespace voicegen {

namespace {

constexpr int RunMs = 20000; // one phrase; a program that takes longer is stopped

struct Run
{
    std::unique_ptr<QProcess> process;
    QString wav;
    QString err; // what the program wrote to standard error
    qsizetype index = 0;
};

Spoken finish(Run &run, const QString &program, const Judge &judge)
{
    Spoken s;
    QProcess &p = *run.process;
    if (!p.waitForFinished(RunMs)) {
        p.kill();
        p.waitForFinished();
        s.problem = u"%1 did not end within %2 s"_s.arg(program).arg(RunMs / 1000);
        return s;
    }
    QFile errFile(run.err);
    const QString said = errFile.open(QIODevice::ReadOnly)
        ? QString::fromLocal8Bit(errFile.readAll()).trimmed()
        : QString();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        s.problem = u"%1 failed (%2)"_s.arg(program,
            said.isEmpty() ? u"exit status %1"_s.arg(p.exitCode()) : said.section(u'\n', 0, 0));
        return s;
    }
    if (judge) {
        s.problem = judge(said);
        if (!s.problem.isEmpty())
            return s;
    }
    const ClipFile wav = readClip(run.wav);
    if (!wav.read || wav.speech.samples.empty()) {
        s.problem = u"%1 wrote no sound"_s.arg(program);
        return s;
    }
    s.speech = wav.speech;
    return s;
}

} // namespace

QList<Spoken> runEach(const QString &program, const Arguments &arguments,
    const QList<QByteArray> &inputs, const Judge &judge)
{
    QList<Spoken> spoken(inputs.size());
    const QString path = QStandardPaths::findExecutable(program);
    QTemporaryDir scratch;
    if (path.isEmpty() || !scratch.isValid()) {
        for (Spoken &s : spoken)
            s.problem = path.isEmpty() ? u"%1 is not installed"_s.arg(program)
                                       : u"no temporary folder for %1"_s.arg(program);
        return spoken;
    }
    const size_t atOnce = size_t(std::max(1, QThread::idealThreadCount()));
    std::deque<Run> running;
    for (qsizetype i = 0; i <= inputs.size(); ++i) {
        while (!running.empty() && (running.size() >= atOnce || i == inputs.size())) {
            spoken[running.front().index] = finish(running.front(), program, judge);
            running.pop_front();
        }
        if (i == inputs.size())
            break;
        Run run{ std::make_unique<QProcess>(), scratch.filePath(u"%1.wav"_s.arg(i)),
            scratch.filePath(u"%1.err"_s.arg(i)), i };
        QProcess &p = *run.process;
        p.setProgram(path);
        p.setArguments(arguments(run.wav));
        // Into files, so that a program that says much never waits for us to read it.
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(run.err);
        p.start();
        if (!p.waitForStarted(RunMs)) {
            spoken[i].problem = u"%1 could not be started: %2"_s.arg(program, p.errorString());
            continue;
        }
        // Written now, not when this process is next waited for: the words are short and
        // fit in the pipe, so the programs run side by side.
        p.write(inputs[i]);
        p.waitForBytesWritten(RunMs);
        p.closeWriteChannel();
        running.push_back(std::move(run));
    }
    return spoken;
}

} // namespace voicegen
