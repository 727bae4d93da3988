// Painting the analog face.
#include "window/AnalogFace.h"

#include "window/Twips.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace display {

namespace {

// Pixels per twip: one inch in pixels over the 1440 twips of an inch.
double pixelsPerTwip()
{
    return app::twips(1440) / 1440.0;
}

} // namespace

AnalogFace::AnalogFace(QWidget *parent)
    : QFrame(parent)
{
    // White, with the two-pixel sunken border of a picture box.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

QPointF AnalogFace::toPixels(double x, double y) const
{
    const double k = pixelsPerTwip();
    return QPointF(contentsRect().topLeft()) + QPointF(x * k, y * k);
}

QRect AnalogFace::handArea(const display::Line &hand) const
{
    // The line between its ends, its round caps and its antialiased edge: half the pen's width
    // and two pixels around it.
    const double margin = hand.BorderWidth / 2.0 + 2;
    return QRectF(toPixels(hand.X1, hand.Y1), toPixels(hand.X2, hand.Y2))
        .normalized()
        .adjusted(-margin, -margin, margin, margin)
        .toAlignedRect();
}

void AnalogFace::repaintMovedHands(const std::array<display::Line, 3> &before)
{
    QRegion moved;
    for (size_t i = 0; i < Line1.size(); ++i) {
        const display::Line &now = Line1[i];
        const display::Line &was = before[i];
        if (now.X1 != was.X1 || now.Y1 != was.Y1 || now.X2 != was.X2 || now.Y2 != was.Y2
            || now.BorderWidth != was.BorderWidth || now.BorderColor != was.BorderColor)
            moved += handArea(was) | handArea(now);
    }
    // Everything is painted again inside: the dial beneath, the marks and the cap above.
    update(moved & contentsRect());
}

void AnalogFace::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(contentsRect());
    const double k = pixelsPerTwip();

    // A border lies inside its circle's outline, as a shape's border does.
    const auto circle = [&](const display::Shape &s) {
        const QPointF topLeft = toPixels(s.Left, s.Top);
        const QRectF outer(topLeft, QSizeF(s.Width * k, s.Height * k));
        const double half = s.BorderWidth / 2.0;
        painter.setPen(QPen(s.BorderColor, s.BorderWidth));
        painter.setBrush(s.FillColor);
        painter.drawEllipse(outer.adjusted(half, half, -half, -half));
    };
    const auto hand = [&](const display::Line &l) {
        painter.setPen(QPen(l.BorderColor, l.BorderWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(toPixels(l.X1, l.Y1), toPixels(l.X2, l.Y2));
    };

    // Back to front: the dial, the minute and hour hands, the marks, the second hand, the cap.
    circle(Shape1);
    hand(Line1[1]);
    hand(Line1[0]);
    for (size_t i = 0; i < 4; ++i)
        circle(Shape2[i]);
    hand(Line1[2]);
    circle(Shape2[4]);
}

QString AnalogFace::spokenName() const
{
    const QString name
        = accessibleName().isEmpty() ? QStringLiteral("Analog clock") : accessibleName();
    return m_timeText.isEmpty() ? name : name + QStringLiteral(", ") + m_timeText;
}

void AnalogFace::focusInEvent(QFocusEvent *event)
{
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    QFrame::focusInEvent(event);
}

void AnalogFace::mouseReleaseEvent(QMouseEvent *event)
{
    // A click anywhere on the face, its dial, marks and hands included, is a click on it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

} // namespace display
