// Finding a clip file from the path the grammars build (folder, backslash, clip name).
#pragma once

#include <QString>

namespace speech {

// The file that path names: backslashes read as the platform's separator, relative to the
// working directory. A folder or file name that does not exist exactly is matched ignoring
// letter case in its parent folder (voice folders copied from case-insensitive disks); when
// several match, the first in sorted order is taken. Empty when nothing matches.
QString resolveClipPath(const QString &path);

} // namespace speech
