// Running an engine's program once per phrase, several at a time, without a shell: the words
// on its standard input, a WAV file of its own to write.
#pragma once

#include "Synthesizer.h"

#include <QByteArray>

#include <functional>

namespace voicegen {

// The arguments that make the program write its sound to the WAV file wavPath.
using Arguments = std::function<QStringList(const QString &wavPath)>;
// What the program wrote to standard error, when it ended well, judged: the problem it shows
// in the sound, or empty when there is none.
using Judge = std::function<QString(const QString &said)>;

// Runs the program from the PATH once for each input, as many at a time as there are
// processors, each stopped after 20 s. A run that fails, writes no sound or is judged to have a
// problem gives that problem.
QList<Spoken> runEach(const QString &program, const Arguments &arguments,
    const QList<QByteArray> &inputs, const Judge &judge = {});

} // namespace voicegen
