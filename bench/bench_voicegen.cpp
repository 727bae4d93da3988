// How long the first run takes to write all eleven built-in voices into a fresh home folder.
// Run it on the cores to measure, e.g. taskset -c 0,1 bench/bench_voicegen [runs].
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // The build tree holds the launcher one level above this program.
    const QString launcher = QCoreApplication::applicationDirPath() + u"/../tavi-start"_s;
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QList<double> seconds;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir xdg;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, xdg.path());
        p.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        p.start(launcher, { u"--prepare"_s });
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            out << "launcher failed: " << p.readAllStandardError() << Qt::endl;
            return 1;
        }
        seconds.append(timer.nsecsElapsed() / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    out << "eleven built-in voices, " << runs << " runs: median " << seconds[runs / 2]
        << " s, fastest " << seconds.first() << " s, slowest " << seconds.last() << " s"
        << Qt::endl;
    return 0;
}
