// Shared by the options tests: writing and reading a file whole, and skipping where the
// machine lacks something (TAVI_SKIP_OR_FAIL: a failure under CI).
#pragma once

#include "OddFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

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
