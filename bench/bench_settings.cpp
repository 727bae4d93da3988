// How fast the settings reader gets through large and hostile files, and how much memory it
// takes meanwhile: a 100 MB file of lines that are no records, one 10 MB line, and the
// writer's own 37 records read many times over.
#include "settings/SettingsReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// A high-water mark in kB on Linux that never falls during the process's life. A difference
// therefore shows only growth beyond everything that ran earlier, which makes the order of the
// measurements matter.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void measure(QTextStream &out, const QString &what, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out << what << ": cannot open " << path << Qt::endl;
        return;
    }
    const long before = peakKilobytes();
    qsizetype records = 0;
    QElapsedTimer timer;
    timer.start();
    // The callback counts the records and keeps none, so the memory figure is not inflated by a
    // growing list of results.
    settings::readRecords(file, [&records](const settings::Record &) { ++records; });
    const double seconds = timer.nsecsElapsed() / 1e9;
    out << what << ": " << file.size() / 1e6 << " MB, " << records << " records, " << seconds
        << " s, " << file.size() / 1e6 / seconds << " MB/s, peak memory grew by "
        << (peakKilobytes() - before) << " kB" << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;

    const QString junk = dir.filePath(u"junk.ini"_s);
    {
        // The inner block closes the file, which flushes its buffer, before measure() opens the
        // same path.
        QFile f(junk);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // 1022 characters and the line end make 1024 bytes; 102400 such lines are 104857600 bytes,
        // which measure() prints as 104.858 MB because it divides by 1e6.
        const QByteArray line = QByteArray(1022, 'x') + "\r\n";
        for (int i = 0; i < 100 * 1024; ++i)
            f.write(line);
    }
    measure(out, u"100 MB of other lines"_s, junk);

    const QString longLine = dir.filePath(u"long.ini"_s);
    {
        QFile f(longLine);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // An ordinary record follows the huge value, so the printed count tells whether the reader
        // still finds its way after it.
        f.write("*ClockType\r\n" + QByteArray(10 * 1024 * 1024, 'y') + "\r\n*AlrmoN\r\noN\r\n");
    }
    measure(out, u"one 10 MB value line"_s, longLine);

    QFile example(QStringLiteral(TAVI_TEST_DATA "/settings/example.ini"));
    if (!example.open(QIODevice::ReadOnly))
        return 1;
    // Read once up front, so the loop times parsing from memory and no disk access.
    const QByteArray bytes = example.readAll();
    constexpr int Reads = 20000;
    QElapsedTimer timer;
    timer.start();
    qsizetype records = 0;
    // The sum is printed as a check on the work done: 37 records a read make 740000.
    for (int i = 0; i < Reads; ++i)
        records += settings::readRecords(bytes).size();
    // Nanoseconds to microseconds, then shared among the reads: 1 s in total is 50 us a read.
    out << "the writer's file (" << bytes.size()
        << " bytes, 37 records): " << timer.nsecsElapsed() / 1e3 / Reads << " us a read ("
        << records << " records)" << Qt::endl;
    return 0;
}
