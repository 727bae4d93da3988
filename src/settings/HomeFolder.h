// Which folder the clock works in (its tavi01.ini and voice folders are there), and making the
// clock's own home folder ready on its first start.
#pragma once

#include <QString>

namespace app {

// $XDG_DATA_HOME/tavi; where XDG_DATA_HOME is unset, empty or not an absolute path,
// ~/.local/share/tavi.
QString homeFolderPath();

struct FolderChoice
{
    QString path; // absolute; empty when error says why there is none
    bool home = false; // the clock's home folder, which is made ready before use
    QString error;
};

// folderOption is the --folder argument (null when not given): that folder, which must exist.
// Otherwise the working folder when it holds tavi01.ini (a folder copied from an older
// installation works as it is), else the home folder.
FolderChoice chooseFolder(const QString &folderOption, const QString &workingFolder);

// Makes the home folder ready as tavi-start does, by running it beside this program (or on
// the PATH) with --prepare: the built-in voices that are missing are written, and a starter
// tavi01.ini where none exists. False, with why, when the folder could not be made or holds
// no settings file afterwards; a voice left incomplete is only reported on standard error.
bool prepareHomeFolder(const QString &home, QString *why);

} // namespace app
