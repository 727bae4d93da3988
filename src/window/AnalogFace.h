// The analog face inside Picture1: a dial, four hour marks, a centre cap and three hands,
// placed in twips inside the picture box and painted antialiased.
#pragma once

#include "display/FaceGeometry.h"

#include <QFrame>
#include <array>

namespace display {

class AnalogFace : public QFrame
{
    Q_OBJECT
public:
    explicit AnalogFace(QWidget *parent = nullptr);

    display::Shape Shape1; // the dial
    std::array<display::Shape, 5> Shape2; // marks at 12, 3, 6 and 9 o'clock, then the centre cap
    std::array<display::Line, 3> Line1; // hour, minute and second hand

    // Where a place inside the picture box (twips) lands in the widget (pixels): inside the
    // border, unrounded, so the hands turn smoothly.
    QPointF toPixels(double x, double y) const;

    // Repaints where the hands moved since they were `before`: the areas of the hands that
    // moved, before and now, and nothing else of the face.
    void repaintMovedHands(const std::array<display::Line, 3> &before);

    // The time the hands show ("11:43:05 AM"), for a screen reader; it changes without notice,
    // so that the ticking face is not read out every second, and is announced once as the
    // focus arrives.
    void setTimeText(const QString &text) { m_timeText = text; }
    QString spokenName() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QRect handArea(const display::Line &hand) const;

    QString m_timeText;
};

} // namespace display
