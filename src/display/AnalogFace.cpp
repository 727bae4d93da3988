// Painting the analog face.
// TODO(skeleton): filled in by the display work.
#include "display/AnalogFace.h"

#include <QMouseEvent>

namespace display {

AnalogFace::AnalogFace(QWidget *parent) : QWidget(parent) { }

void AnalogFace::paintEvent(QPaintEvent *) { }

void AnalogFace::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

} // namespace display
