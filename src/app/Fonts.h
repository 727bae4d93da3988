// The Japanese proportional faces the windows were drawn with, and what a Linux desktop
// offers in their place.
#pragma once

#include <QFont>

namespace app {

QFont serifFace(double points, bool bold, bool italic); // MS PMincho
QFont sansFace(double points, bool bold); // MS PGothic

} // namespace app
