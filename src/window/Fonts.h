// The Japanese proportional faces the windows were drawn with, and what a Linux desktop
// offers in their place.
#pragma once

#include <QFont>
#include <QHash>
#include <QStringList>

class QWidget;

namespace app {

QFont serifFace(double points, bool bold, bool italic); // MS PMincho
QFont sansFace(double points, bool bold); // MS PGothic
// The face of every control that names none: the same on every desktop, whatever the
// desktop's own default.
QFont uiFace();
// A condensed sans face for a caption that the designed control is too narrow for in uiFace.
QFont narrowFace(double points);

// Gives each label, button, check box, list and frame under window whose caption (or, for a
// list, any item or extra text) does not fit its designed size a narrower face: the condensed
// face at the largest size, down to 6 points, at which all of them fit, bold and italic kept.
// The designed places and sizes and the captions stay as they are.
void fitCaptions(QWidget *window, const QHash<QWidget *, QStringList> &extra = {});

} // namespace app
