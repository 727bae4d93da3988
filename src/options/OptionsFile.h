// The options file, tavi-options.ini beside tavi01.ini: "key=value" lines under [Options],
// read into an Options value (a bad value gives its default and says why) and written whole.
#pragma once

#include "options/Options.h"
#include "settings/SettingsWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace options {

// In the working directory, like tavi01.ini.
inline constexpr QStringView OptionsFileName = u"tavi-options.ini";

// A longer file is not read (the writer's file is a few hundred bytes): the defaults are used.
inline constexpr qsizetype MaxFileBytes = 64 * 1024;

struct ReadResult
{
    Options options;
    // One line per problem, for standard error: the file missing or unreadable, a line or a
    // value that is not understood, and what is used instead.
    QStringList problems;
    // Why the file that is there could not be read (unreadable, too long, no plain file):
    // it holds values of the user's, so it must not be written over. Empty when it was read
    // or is not there.
    QString unreadable;
};

// The options in bytes. fileName only names the file in the problems. Bytes that are no
// UTF-8 text (or hold a NUL) are no options file: every option keeps its default. Otherwise
// each key is read by itself; a bad value (a volume of 250, a day "Funday") leaves that option
// at its default, an unknown key or a line that is no "key=value" is skipped, each with a word.
ReadResult parseOptions(QByteArrayView bytes, const QString &fileName = OptionsFileName.toString());

// Reads the file at path: only a regular file of at most MaxFileBytes is read; anything else
// (missing, a folder, a pipe, a device, too long, unreadable) gives the defaults and a word.
ReadResult readOptionsFile(const QString &path);

// The file's bytes: every option, lines ended by LF, UTF-8.
QByteArray writeOptions(const Options &options);

// Writes the file whole with the atomic save of tavi01.ini: a failed save leaves the previous
// file as it was and says why; only a regular file of the user's own is replaced.
settings::SaveResult saveOptionsFile(const QString &path, const Options &options);

} // namespace options
