// Twips to logical pixels.
#include "window/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace app {

// Turns twips into whole pixels by the primary screen's dpi, taking 96 when there is no screen or
// its dpi is not above zero.
static double logicalDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

int twips(double t)
{
    // At 120 dpi, 100 twips are 8.33 and give 8.
    return int(std::lround(t * logicalDpi() / 1440.0));
}

QRect twipsRect(double left, double top, double width, double height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

} // namespace app
