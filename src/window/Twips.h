// Places and sizes are designed in twips (1/1440 inch); Qt places widgets in logical pixels.
#pragma once

#include <QRect>

namespace app {

// 15 twips a pixel at 96 dpi, scaled by the logical dpi of the screen.
int twips(double t);
QRect twipsRect(double left, double top, double width, double height);

} // namespace app
