// Shared by the options tests: skipping where the machine lacks something (failing under CI),
// and a window with the options beside it, all in a scratch folder.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// A test that cannot find what it needs is skipped, except under CI, where that is a failure.
#define OPTIONS_SKIP(why)                                                                          \
    do {                                                                                           \
        if (qEnvironmentVariable("CI") == QLatin1String("true"))                                   \
            QFAIL(why);                                                                            \
        QSKIP(why);                                                                                \
    } while (false)

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
