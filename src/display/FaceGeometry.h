// The analog face's geometry: where its circles sit, where its hands start, and where the
// hands end for a time string. Places are twips inside the picture box, y growing downwards.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRectF>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace display {

// A filled circle of the face.
struct Shape
{
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    QColor FillColor;
    QColor BorderColor;
    int BorderWidth = 1; // pixels

    QRectF rect() const { return QRectF(Left, Top, Width, Height); }
};

// A hand, from (X1, Y1) to (X2, Y2).
struct Line
{
    double X1 = 0;
    double Y1 = 0;
    double X2 = 0;
    double Y2 = 0;
    QColor BorderColor;
    int BorderWidth = 1; // pixels
};

// The picture box's place in the window's client area, in twips.
inline constexpr QRect PicturePlace(720, 0, 1300, 1300);

struct FaceLayout
{
    Shape Shape1; // the dial
    std::array<Shape, 5> Shape2; // marks at 12, 3, 6 and 9 o'clock, then the centre cap
    std::array<Line, 3> Line1; // hour, minute and second hand
    int16_t CenterX = 0;
    int16_t CenterY = 0;
};

// Lays the face out in a picture box of the given width (twips). The hands' end points are
// those of the design, (480, 120), (600, 240) and (480, 240), until the first drawing.
FaceLayout LayoutFace(double pictureWidth);

struct HandPositions
{
    float HourAngle = 0; // radians, clockwise from 12 o'clock
    float MinuteAngle = 0;
    float SecondAngle = 0;
    std::array<QPoint, 3> ends; // hour, minute, second hand; twips
};

// The hands for a time string "AM 03:00:00" (minutes at positions 7-8, seconds at 10-11,
// counted from 1), with the hour taken from hour12 (0 to 11). The angles are single
// precision, computed in the order hour angle from the minute angle; each end coordinate is
// rounded to the nearest twip, halves to even. A string without two-digit minutes and
// seconds below 60 in those places is no time: there are no positions, and the caller
// leaves the hands where they are.
std::optional<HandPositions> HandsFor(QStringView timeString, int16_t hour12, float twoPi,
    int16_t centerX, int16_t centerY, double dialWidth);

// Rounds to the nearest whole number, halves to the even neighbour.
double roundHalfEven(double v);

} // namespace display
