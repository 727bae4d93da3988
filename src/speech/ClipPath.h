// Finding a clip file from the path the grammars build (folder, backslash, clip name).
#pragma once

#include <QString>

namespace speech {

// The file that path names: backslashes read as the platform's separator, relative to the
// working directory, each name read as Windows reads it (trailing blanks and dots dropped, so
// "Voice. \07h.wav" is "Voice/07h.wav"; a name that exists as written on this system is
// taken as well). A folder or file name that does not exist exactly is matched ignoring letter
// case in its parent folder (voice folders copied from case-insensitive disks); when several
// match, the first in sorted order is taken. Empty when nothing matches. The listing of a folder
// searched this way is kept until the folder changes, so a large folder is read once; safe to
// call from any thread.
QString resolveClipPath(const QString &path);

// A path name as Windows reads it: without trailing blanks and dots ("." and ".." stay).
QString windowsName(const QString &name);

} // namespace speech
