// Starting the clock with the desktop session: an XDG autostart entry, tavi.desktop in
// $XDG_CONFIG_HOME/autostart, written or removed.
#pragma once

#include <QByteArray>
#include <QString>

namespace options {

class Autostart
{
public:
    // configHome empty: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    explicit Autostart(QString configHome = {});

    QString entryPath() const;
    bool isEnabled() const;
    // Writes the entry (atomically) that starts program in workingDir, where the clock finds
    // tavi01.ini. Returns why it failed, empty on success.
    QString enable(const QString &program, const QString &workingDir) const;
    // Removes the entry; nothing to do when there is none. Returns why it failed, or empty.
    QString disable() const;

    // The entry's text, with program and workingDir quoted and escaped as desktop entries
    // require (spaces, quotes, backslashes, "%", line breaks).
    static QByteArray entryText(const QString &program, const QString &workingDir);

private:
    QString m_configHome;
};

} // namespace options
