// For end-to-end tests of "tavi --say" with the Ja tone voice: what the clock should say, whether
// a clock listens in a folder, running the command, and recording what is heard meanwhile.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

class ToneVoice;

namespace saytest {

// The clips the Ja voice plays for the time of day t.
QStringList jaClipsAt(QTime t);
// True when heard is what the Ja voice says at before or at after: the minute may turn while
// the clock speaks, and either side of it is right.
bool heardJaBetween(const QStringList &heard, QTime before, QTime after);
// True when a clock started in folder accepts a connection on its "--say" socket now; a bare
// connection asks nothing of it.
bool clockListens(const QString &folder);
// Runs "tavi --say" in folder with env; its exit code, -1 when it did not end within timeoutMs
// (it is then killed).
int runSay(const QString &folder, int timeoutMs,
    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
// Records the private sound server while during() runs and waitMs after (the clips themselves
// take this long to be heard); the clips of voice heard, or "recording failed".
QStringList recordClips(const ToneVoice &voice, const std::function<void()> &during, int waitMs);

} // namespace saytest
