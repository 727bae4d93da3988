// Font fall-backs for the designed faces.
#include "app/Fonts.h"

#include <QStringList>

namespace app {

QFont serifFace(double points, bool bold, bool italic)
{
    QFont f;
    // DejaVu Serif before the CJK face: its line height fits the designed label heights.
    f.setFamilies({QStringLiteral("MS PMincho"), QStringLiteral("DejaVu Serif"),
                   QStringLiteral("Noto Serif CJK JP"), QStringLiteral("serif")});
    f.setStyleHint(QFont::Serif);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QFont sansFace(double points, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
                   QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace app
