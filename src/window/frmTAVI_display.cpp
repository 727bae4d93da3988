// Display mode commands and the analog face's layout and hands.
#include "display/FaceGeometry.h"
#include "window/AnalogFace.h"
#include "window/ClickableLabel.h"
#include "window/Twips.h"
#include "window/frmTAVI.h"

#include <QAction>

void frmTAVI::setupDisplay()
{
    connect(Picture1, &display::AnalogFace::clicked, this, &frmTAVI::Picture1_Click);
    connect(lblTime, &ClickableLabel::clicked, this, &frmTAVI::lblTime_Click);
    connectEntry(mnuAnalog, [this] { mnuAnalog_Click(); });
    connectEntry(mnuDigital, [this] { mnuDigital_Click(); });
}

// DrawAnalogClock takes its centre and the width of Shape1 from what is set here, so the layout
// has to come first. A later call puts the hands back to the layout's own lines until the next
// draw.
void frmTAVI::LayoutAnalogFace()
{
    const QRect place = display::PicturePlace;
    Picture1->setGeometry(app::twipsRect(place.x(), place.y(), place.width(), place.height()));
    const display::FaceLayout face = display::LayoutFace(place.width());
    Picture1->Shape1 = face.Shape1;
    Picture1->Shape2 = face.Shape2;
    Picture1->Line1 = face.Line1;
    CenterX = face.CenterX;
    CenterY = face.CenterY;
    Picture1->update();
}

// The string starts with a two-character half-day mark and a space: "PM 07:30:15" is given to the
// face as "07:30:15 PM".
void frmTAVI::DrawAnalogClock(const QString &timeString)
{
    const auto hands
        = display::HandsFor(timeString, Hour12, TwoPi, CenterX, CenterY, Picture1->Shape1.Width);
    if (!hands)
        return; // not a time string: the hands stay where they are
    // Copied before the loop moves the ends, because the repaint at the end needs the old lines as
    // well as the new ones.
    const auto before = Picture1->Line1;
    SecondAngle = hands->SecondAngle;
    MinuteAngle = hands->MinuteAngle;
    HourAngle = hands->HourAngle;
    // Only the outer ends move; X1 and Y1 stay as the layout set them.
    for (size_t i = 0; i < Picture1->Line1.size(); ++i) {
        Picture1->Line1[i].X2 = hands->ends[i].x();
        Picture1->Line1[i].Y2 = hands->ends[i].y();
    }
    // A screen reader reads the face's time from its name.
    Picture1->setTimeText(QStringLiteral("%1 %2").arg(timeString.mid(3), timeString.left(2)));
    Picture1->repaintMovedHands(before);
}

// Sets both views and both check marks outright, so repeating it changes nothing. settingsBytes
// saves the mode from the views' visibility, not from the check marks.
void frmTAVI::mnuDigital_Click()
{
    lblTime->setVisible(true);
    Picture1->setVisible(false);
    mnuAnalog->setChecked(false);
    mnuDigital->setChecked(true);
}

void frmTAVI::mnuAnalog_Click()
{
    lblTime->setVisible(false);
    Picture1->setVisible(true);
    mnuAnalog->setChecked(true);
    mnuDigital->setChecked(false);
}

void frmTAVI::Picture1_Click()
{
    mnuDigital_Click();
}

void frmTAVI::lblTime_Click()
{
    mnuAnalog_Click();
}
