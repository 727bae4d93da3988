// Reading and replacing the small files the clock keeps (tavi01.ini and its like) so that
// whatever else a name may stand for, a pipe, a device, a folder or a link to another user's
// file, can neither hold the program nor be harmed by it. POSIX; Linux for the re-open.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

class QIODevice;

namespace settings {

enum class FileStatus {
    Done,
    Absent, // reading: no file of that name; nothing was read
    NotRegular, // a folder, pipe, device or socket; saving also: a link to anything but a
                // regular file of the user's own
    TooLarge, // over the caller's bound; what was handed on before stands
    Failed, // the system refused: permissions, a full disk, a read-only filesystem, ...
};

struct FileResult
{
    FileStatus status = FileStatus::Failed;
    QString error; // why not, in words for the user; empty when done
    bool ok() const { return status == FileStatus::Done; }
};

// Gets the bytes of a file in order; returns false to stop reading there (not an error).
using ChunkSink = std::function<bool(QByteArrayView)>;

// Reads path, following links, only when it is a regular file of at most maxBytes. The name
// is opened without opening what stands behind it (no device is opened, no pipe waited
// on); the descriptor itself is checked, then the same file is opened for reading, so a
// file swapped for a pipe at any moment is found out, never waited on. A file that grows
// past maxBytes while it is read stops there with TooLarge.
FileResult readRegularFile(const QString &path, qint64 maxBytes, const ChunkSink &sink);

// The same, the whole file into contents (left empty on failure).
FileResult readRegularFile(const QString &path, qint64 maxBytes, QByteArray &contents);

// Why a file was not read, in a few words after its name: "is not there", "is no plain
// file", "is longer than N bytes", "cannot be read (...)"; empty when it was.
QString whyNotRead(const FileResult &read, qint64 maxBytes);

// Hands the bytes to the device and returns how many it took; tests stand in a step that
// fails part-way.
using WriteStep = std::function<qint64(QIODevice &, QByteArrayView)>;

// Why the folder cannot be trusted with the user's files, in words for the user: another user
// owns it, or can write in it (so could put a link or a pipe in place of a file). Empty for a
// folder of the user's own that no one else can write (a group of the user's alone counts as
// the user's), and for one that is not there.
QString folderDistrust(const QString &folder);

// Replaces the file at path with bytes as a whole, or leaves it exactly as it was. Only a
// regular file (or no file) is replaced; a link is followed only to a regular file the user
// owns, and only in a folder that can be trusted (folderDistrust), which is then replaced
// where it lies. The new file is exchanged with exactly the file that was checked; what was
// swapped in meanwhile is put back, and the save fails. Anything else is refused with NotRegular.
// The bytes go to a new file beside the target, named path + ".saving-" + six letters or digits,
// which takes the target's place (keeping its permissions) only once every byte is written,
// flushed and synced to disk; on any failure it is removed again. Such files left behind by
// a save that was killed (and held by no running save) are removed by the next save.
FileResult replaceFile(const QString &path, QByteArrayView bytes, const WriteStep &write = {});

// Removes what saves of path that were killed left beside it (as the next save would).
void removeSaveLeftovers(const QString &path);

// Whether fileName is a name replaceFile gives its new file while replacing target (both
// plain file names, no folder).
bool isSavingFileName(QStringView fileName, QStringView target);

} // namespace settings
