// The clock's folder: --folder, the working folder with its tavi01.ini, or the home folder.
#include "settings/HomeFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace app {

namespace {

const QString SettingsFileName = u"tavi01.ini"_s;

// The launcher that makes the home folder ready: beside this program, as built and as installed.
QString launcher()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(u"tavi-start"_s);
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(u"tavi-start"_s);
}

} // namespace

QString homeFolderPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + u"/.local/share"_s;
    return QDir::cleanPath(dataHome + u"/tavi"_s);
}

FolderChoice chooseFolder(const QString &folderOption, const QString &workingFolder)
{
    if (!folderOption.isNull()) {
        const QFileInfo dir(QDir(workingFolder).absoluteFilePath(folderOption));
        if (folderOption.isEmpty())
            return { {}, false, u"--folder needs a folder"_s };
        if (!dir.exists())
            return { {}, false, u"no such folder: %1"_s.arg(folderOption) };
        if (!dir.isDir())
            return { {}, false, u"not a folder: %1"_s.arg(folderOption) };
        return { QDir::cleanPath(dir.absoluteFilePath()), false, {} };
    }
    if (QFileInfo(QDir(workingFolder).filePath(SettingsFileName)).isFile())
        return { QDir::cleanPath(QDir(workingFolder).absolutePath()), false, {} };
    return { homeFolderPath(), true, {} };
}

bool prepareHomeFolder(const QString &home, QString *why)
{
    const QString start = launcher();
    QString failure;
    if (start.isEmpty()) {
        failure = u"tavi-start, which makes it ready, was not found"_s;
    } else {
        // The launcher finds the home folder as homeFolderPath() does, from the same variables.
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(start, { u"--prepare"_s });
        if (!p.waitForStarted(10000))
            failure = u"%1 did not start: %2"_s.arg(start, p.errorString());
        else if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
            failure = u"%1 failed"_s.arg(start);
        else if (p.exitCode() != 0)
            failure = u"%1 --prepare ended with status %2"_s.arg(start).arg(p.exitCode());
    }
    // An incomplete voice is no reason to stay mute: the clock tells which clips it misses.
    if (QFileInfo(QDir(home).filePath(SettingsFileName)).isFile())
        return true;
    if (why) {
        *why = u"the clock's home folder %1 could not be made ready"_s.arg(home);
        if (!failure.isEmpty())
            *why += u": "_s + failure;
    }
    return false;
}

} // namespace app
