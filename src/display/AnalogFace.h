// The analog face inside Picture1: a dial, four hour marks, a centre cap and three hands,
// placed in twips inside the picture box and painted antialiased.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>

namespace display {

// A filled circle of the face, in twips inside the picture box.
struct Shape
{
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    QColor FillColor;
    QColor BorderColor;
    int BorderWidth = 1; // pixels
};

// A hand, in twips inside the picture box.
struct Line
{
    double X1 = 0;
    double Y1 = 0;
    double X2 = 0;
    double Y2 = 0;
    QColor BorderColor;
    int BorderWidth = 1; // pixels
};

class AnalogFace : public QWidget
{
    Q_OBJECT
public:
    explicit AnalogFace(QWidget *parent = nullptr);

    Shape Shape1; // the dial
    std::array<Shape, 5> Shape2; // marks at 12, 3, 6 and 9 o'clock, then the centre cap
    std::array<Line, 3> Line1; // hour, minute and second hand

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace display
