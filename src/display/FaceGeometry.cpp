// Layout of the analog face and the end points of its hands.
#include "display/FaceGeometry.h"

#include <cmath>

namespace display {

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The result is still a double, so
// callers cast it.
double roundHalfEven(double v)
{
    // The program never leaves the default rounding mode, which rounds halves to even.
    return std::nearbyint(v);
}

// Every place derives from the dial, which is 0.92 of the width with 0.04 left on each side. For
// 1300 twips the dial starts at (52, 52) and is 1196 across. Marks, cap and hands then follow from
// it, so the sizes must be set before the places.
FaceLayout LayoutFace(double pictureWidth)
{
    FaceLayout f;
    Shape &dial = f.Shape1;
    dial.Top = 0.04 * pictureWidth;
    dial.Width = 0.92 * pictureWidth;
    dial.Left = 0.5 * (pictureWidth - dial.Width);
    dial.Height = dial.Width;
    dial.FillColor = QColor(128, 128, 255);
    dial.BorderColor = QColor(0, 0, 192);
    dial.BorderWidth = 2;

    auto &marks = f.Shape2;
    marks[0].Height = 120;
    marks[0].Width = 120;
    marks[0].FillColor = QColor(255, 128, 255);
    marks[0].BorderColor = QColor(255, 128, 255);
    for (size_t i = 1; i <= 3; ++i) {
        marks[i].Height = marks[0].Height;
        marks[i].Width = marks[0].Width;
        marks[i].BorderColor = marks[0].BorderColor;
        marks[i].FillColor = marks[0].FillColor;
    }
    Shape &cap = marks[4];
    cap.Height = 160;
    cap.Width = 160;
    cap.FillColor = QColor(255, 128, 255);
    cap.BorderColor = QColor(0, 0, 0);

    // Each mark touches the dial's edge from inside. With the dial at 52 and 1196 high, the tops
    // are 52, 590 and 1128.
    marks[0].Top = dial.Top;
    marks[1].Top = dial.Top + 0.5 * dial.Height - 0.5 * marks[0].Height;
    marks[2].Top = dial.Top + dial.Height - marks[0].Height;
    marks[3].Top = marks[1].Top;
    cap.Top = dial.Top + 0.5 * dial.Height - 0.5 * cap.Height;

    // The marks are circles: their heights stand in for their widths here.
    marks[0].Left = dial.Left + 0.5 * dial.Width - 0.5 * marks[0].Height;
    marks[1].Left = dial.Left + dial.Width - marks[0].Height;
    marks[2].Left = marks[0].Left;
    marks[3].Left = dial.Left;
    cap.Left = dial.Left + 0.5 * dial.Width - 0.5 * cap.Height;

    auto &hands = f.Line1;
    // All three hands start at the middle of the dial, taken from the marks' middles: 590 + 60 =
    // 650 both ways for a width of 1300.
    hands[0].X1 = marks[0].Left + 0.5 * marks[0].Width;
    hands[0].Y1 = marks[1].Top + 0.5 * marks[0].Width;
    hands[0].BorderWidth = 6;
    hands[1].X1 = hands[0].X1;
    hands[1].Y1 = hands[0].Y1;
    hands[1].BorderWidth = 6;
    hands[2].X1 = hands[0].X1;
    hands[2].Y1 = hands[0].Y1;
    hands[2].BorderWidth = 2;
    hands[0].BorderColor = QColor(192, 255, 192);
    hands[1].BorderColor = QColor(192, 255, 192);
    hands[2].BorderColor = QColor(255, 0, 0);

    hands[0].X2 = 480;
    hands[0].Y2 = 120;
    hands[1].X2 = 600;
    hands[1].Y2 = 240;
    hands[2].X2 = 480;
    hands[2].Y2 = 240;

    // HandsFor measures from this rounded centre, while the hands' starts above keep their
    // fractions. The value must fit in 16 bits.
    f.CenterX = int16_t(roundHalfEven(marks[0].Left + 0.5 * marks[0].Width));
    f.CenterY = int16_t(roundHalfEven(marks[1].Top + 0.5 * marks[1].Height));
    return f;
}

// Gives -1 unless both characters are ASCII digits. The caller must make sure that at + 1 lies
// inside the string.
static int twoDigits(QStringView s, qsizetype at)
{
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1; };
    const int hi = digit(s[at]);
    const int lo = digit(s[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 10 + lo;
}

// The end of a hand of the given length (twips) at angle a, rounded to whole twips.
static QPoint handEnd(int16_t centerX, int16_t centerY, double length, float a)
{
    // Angle 0 points up and grows clockwise, hence sine for x and a subtracted cosine for y, which
    // grows downwards.
    const double x = centerX + length * std::sin(double(a));
    const double y = centerY - length * std::cos(double(a));
    return QPoint(int(roundHalfEven(x)), int(roundHalfEven(y)));
}

std::optional<HandPositions> HandsFor(
    QStringView s, int16_t hour12, float twoPi, int16_t centerX, int16_t centerY, double dialWidth)
{
    // This length check also keeps the reads at indexes 6 to 10 in range.
    if (s.size() != 11)
        return std::nullopt;
    const int minutes = twoDigits(s, 6);
    const int seconds = twoDigits(s, 9);
    if (minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return std::nullopt;

    HandPositions h;
    h.SecondAngle = twoPi * float(seconds) / 60.0f;
    h.MinuteAngle = twoPi * float(minutes) / 60.0f;
    // The hour hand creeps with the minutes: at 3:30 it stands at 3/12 + 0.5/12 of a turn, or 105
    // degrees.
    h.HourAngle = float(hour12) * twoPi / 12.0f + h.MinuteAngle / 12.0f;

    const double d = dialWidth;
    // With a dial of 1196 and centre 650, the hour hand is 358.8 long, so at 3:00 it ends at
    // (1009, 650).
    h.ends[0] = handEnd(centerX, centerY, 0.3 * d, h.HourAngle);
    h.ends[1] = handEnd(centerX, centerY, 0.45 * d, h.MinuteAngle);
    h.ends[2] = handEnd(centerX, centerY, 0.45 * d, h.SecondAngle);
    return h;
}

} // namespace display
