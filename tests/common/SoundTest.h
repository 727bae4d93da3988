// For tests that need the private sound server tests/with-sound-server starts: they skip where it
// is not there, and fail under CI=true, where it must be.
#pragma once

#include "SkipOrFail.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

namespace soundtest {

// Empty when the private sound server is named (TAVI_TEST_SINK), answers, and parecord is
// there to record it; otherwise what is missing.
inline QString serverProblem()
{
    using namespace Qt::StringLiterals;
    if (qEnvironmentVariableIsEmpty("TAVI_TEST_SINK"))
        return u"no private sound server (TAVI_TEST_SINK is not set; run through ctest)"_s;
    for (const QString &tool : { u"parecord"_s, u"pactl"_s }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool + u" is missing"_s;
    }
    QProcess pactl;
    pactl.start(u"pactl"_s, { u"info"_s });
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit
        || pactl.exitCode() != 0) {
        pactl.kill();
        pactl.waitForFinished(1000);
        return u"the private sound server does not answer"_s;
    }
    return {};
}

} // namespace soundtest

// Skips the calling test function when the sound server is not there; fails it under CI.
#define TAVI_REQUIRE_SOUND_SERVER()                                                                \
    do {                                                                                           \
        const QString tavi_problem_ = soundtest::serverProblem();                                  \
        if (!tavi_problem_.isEmpty())                                                              \
            TAVI_SKIP_OR_FAIL(qPrintable(tavi_problem_));                                          \
    } while (false)
