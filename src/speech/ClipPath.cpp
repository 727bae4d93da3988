// Clip paths: backslash as separator, names matched ignoring letter case when not exact.
#include "speech/ClipPath.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace speech {

namespace {

// base is empty for the working directory, or a folder path, which may end in '/' (a root).
QString join(const QString &base, const QString &name)
{
    if (base.isEmpty())
        return name;
    return base.endsWith(u'/') ? base + name : base + u'/' + name;
}

// The entry of base called name, or else one whose name equals it ignoring case.
QString findEntry(const QString &base, const QString &name)
{
    const QString exact = join(base, name);
    if (QFileInfo::exists(exact) || name == u"." || name == u"..")
        return exact;
    const QDir dir(base.isEmpty() ? u"."_s : base);
    const QStringList entries = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return join(base, entry);
    }
    return {};
}

} // namespace

QString resolveClipPath(const QString &path)
{
    const QString p = QDir::fromNativeSeparators(QString(path).replace(u'\\', u'/'));
    if (p.isEmpty())
        return {};
    if (QFileInfo::exists(p))
        return p;

    // Walk the path one name at a time so that a folder in another case is found too.
    QString resolved;
    QString rest = p;
    if (QDir::isAbsolutePath(p)) {
        resolved = p.left(p.indexOf(u'/') + 1); // "/" or "C:/"
        rest = p.mid(resolved.size());
    }
    for (const QString &name : rest.split(u'/', Qt::SkipEmptyParts)) {
        resolved = findEntry(resolved, name);
        if (resolved.isEmpty())
            return {};
    }
    return resolved;
}

} // namespace speech
