// The autostart entry.
#include "options/Autostart.h"

#include "settings/SettingsWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace options {

namespace {

// A string value: backslash, and the line breaks and tab that would end or bend the line.
QString escapeValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += u"\\\\"_s;
            break;
        case '\n':
            out += u"\\n"_s;
            break;
        case '\r':
            out += u"\\r"_s;
            break;
        case '\t':
            out += u"\\t"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One argument of Exec: always in double quotes, in which ", `, $ and \ take a backslash;
// "%" is written "%%" (a field code otherwise). The string value's own escaping comes on top.
QString quoteArgument(const QString &arg)
{
    // The result is escaped twice, quoting first and the value escaping last. A backslash in the
    // path becomes two here and four after escapeValue; a "$" becomes "\$" and then "\\$". In the
    // other order a reader would undo the wrong layer first.
    QString quoted = u"\""_s;
    for (const QChar c : arg) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return escapeValue(quoted);
}

} // namespace

Autostart::Autostart(QString configHome)
    : m_configHome(std::move(configHome))
{
    if (m_configHome.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
        // An unset variable reads as an empty string, which is no absolute path, so unset, empty
        // and relative values all fall back to the home folder.
        m_configHome = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + u"/.config"_s;
    }
}

QString Autostart::entryPath() const
{
    return m_configHome + u"/autostart/tavi.desktop"_s;
}

bool Autostart::isEnabled() const
{
    // isFile() follows links, so a link whose target is gone counts as not enabled.
    return QFileInfo(entryPath()).isFile();
}

QByteArray Autostart::entryText(const QString &program, const QString &workingDir)
{
    QString text = u"[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=TAVI\n"
                   "Comment=Talking clock\n"
                   "Icon=tavi\n"_s;
    text += u"Exec="_s + quoteArgument(program) + u'\n';
    // Path takes one plain string and not a command line, so it gets the value escaping alone;
    // quotes would become part of the folder's name.
    text += u"Path="_s + escapeValue(workingDir) + u'\n';
    text += u"Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n"_s;
    return text.toUtf8();
}

QString Autostart::enable(const QString &program, const QString &workingDir) const
{
    const QString dir = QFileInfo(entryPath()).path();
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(dir))
        return u"the folder %1 cannot be made"_s.arg(dir);
    const settings::SaveResult saved
        = settings::saveWhole(entryPath(), entryText(program, workingDir));
    return saved.ok ? QString() : saved.error;
}

QString Autostart::disable() const
{
    QFile entry(entryPath());
    // exists() looks through a link to its target and is false for a dangling one; the isSymLink()
    // test lets such a link still be removed.
    if (!QFileInfo::exists(entryPath()) && !QFileInfo(entryPath()).isSymLink())
        return {};
    if (!entry.remove())
        return entry.errorString();
    return {};
}

} // namespace options
