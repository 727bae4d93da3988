// For tests that need something of the machine (a program, a server, a right): where it is
// missing they skip; under CI=true the machine is meant to have it all, so there they fail.
#pragma once

#include <QString>
#include <QTest>

#define TAVI_SKIP_OR_FAIL(reason)                                                                  \
    do {                                                                                           \
        if (qEnvironmentVariable("CI") == QLatin1StringView("true"))                               \
            QFAIL(reason);                                                                         \
        QSKIP(reason);                                                                             \
    } while (false)
