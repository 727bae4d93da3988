// A walk of a window over the real accessibility bus: a Python script (tests/options/*_tree.py)
// reads it as a screen reader does, inside a session bus and a virtual X display of its own.
#pragma once

#include "SkipOrFail.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace atspiwalk {

// What the walk needs and this machine lacks; empty when it has all of it.
inline QString missing()
{
    QStringList absent;
    for (const QString &tool : { QStringLiteral("dbus-run-session"), QStringLiteral("xvfb-run"),
             QStringLiteral("xdotool") }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            absent.append(tool);
    }
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        absent.append(QStringLiteral("python3"));
    return absent.isEmpty() ? QString() : QStringLiteral("needs ") + absent.join(u", ");
}

struct Result
{
    bool finished = false;
    bool passed = false; // ended normally with status 0
    bool skipped = false; // status 77: the bus cannot be used here
    QStringList said; // what the script printed, the bus's own start-up lines left out
};

// Runs script with arguments; env is the process's environment, the display's set for it.
inline Result run(const QString &script, const QStringList &arguments, QProcessEnvironment env)
{
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the window shows on the virtual X display
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("dbus-run-session"),
        QStringList{ QStringLiteral("--"), QStringLiteral("xvfb-run"), QStringLiteral("-a"),
            QStringLiteral("-s"), QStringLiteral("-screen 0 800x600x24"),
            QStringLiteral("/usr/bin/python3"), script }
            + arguments);
    Result r;
    r.finished = p.waitForFinished(90000);
    for (const QString &line : QString::fromUtf8(p.readAll()).split(u'\n')) {
        // The session bus and the registry say they started; that is no finding.
        if (!line.isEmpty() && !line.startsWith(u"dbus-daemon") && !line.startsWith(u"SpiRegistry"))
            r.said.append(line);
    }
    r.skipped = p.exitCode() == 77;
    r.passed = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

} // namespace atspiwalk

// Runs the walk in a test function: skips (fails under CI) where it cannot run, fails with what
// the script said when it finds something missing.
#define TAVI_ATSPI_WALK(script, arguments, env)                                                    \
    do {                                                                                           \
        const QString tavi_missing_ = atspiwalk::missing();                                        \
        if (!tavi_missing_.isEmpty())                                                              \
            TAVI_SKIP_OR_FAIL(qPrintable(tavi_missing_));                                          \
        const atspiwalk::Result tavi_walk_ = atspiwalk::run((script), (arguments), (env));         \
        QVERIFY(tavi_walk_.finished);                                                              \
        if (tavi_walk_.skipped)                                                                    \
            TAVI_SKIP_OR_FAIL(qPrintable(tavi_walk_.said.join(u'\n')));                            \
        QVERIFY2(tavi_walk_.passed, qPrintable(tavi_walk_.said.join(u'\n')));                      \
    } while (false)
