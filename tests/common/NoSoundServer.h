// The main() of a test whose sound output must never reach a sound server, neither the user's
// nor the private one the recording tests play to (it runs beside them).
#pragma once

#include <QCoreApplication>
#include <QTest>

#define TAVI_TEST_MAIN_WITHOUT_SOUND_SERVER(TestObject)                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        qputenv("PULSE_SERVER", "unix:/nonexistent/tavi-no-server");                               \
        QCoreApplication app(argc, argv);                                                          \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
