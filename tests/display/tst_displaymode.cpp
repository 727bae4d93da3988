// The display mode commands, the face laid out in the window, its hands moved by the tick,
// and what the face paints.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "window/AnalogFace.h"
#include "window/ClickableLabel.h"
#include "window/Twips.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPaintEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

class tst_DisplayMode : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startUpMode_data();
    void startUpMode();
    void faceLaidOutAtStartUp();
    void switchModes_data();
    void switchModes();
    void analogTwiceThenClickTheFace();
    void tickInAnalogModeMovesTheHands();
    void tickInDigitalModeLeavesTheHands();
    void badTimeStringLeavesTheHands();
    void paintsInStackingOrder_data();
    void paintsInStackingOrder();
    void tickRepaintsTheTimeAloneOnce_data();
    void tickRepaintsTheTimeAloneOnce();
    void faceOnScreenIsTheWholeFaceAfterTicks();

private:
    std::unique_ptr<ScratchDir> m_dir;
    FakeClock m_clock;
    FakeSoundOutput m_sound;
    FakeMessageBoxes m_boxes;
};

enum class Mode { Digital, Analog };

static Mode modeOf(const frmTAVI &w)
{
    // Exactly one of the two is shown; anything else fails both comparisons below.
    if (!ui(w).lblTime->isHidden() && ui(w).Picture1->isHidden())
        return Mode::Digital;
    if (ui(w).lblTime->isHidden() && !ui(w).Picture1->isHidden())
        return Mode::Analog;
    return Mode(-1);
}

static QPointF handEnd(const frmTAVI &w, int hand)
{
    const display::Line &l = ui(w).Picture1->Line1[size_t(hand)];
    return QPointF(l.X2, l.Y2);
}

void tst_DisplayMode::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    m_clock = FakeClock(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 45)));
}

void tst_DisplayMode::cleanup()
{
    m_dir.reset();
}

void tst_DisplayMode::startUpMode_data()
{
    QTest::addColumn<QByteArray>("settings"); // tavi01.ini; empty for none
    QTest::addColumn<bool>("expectAnalog");
    QTest::addColumn<bool>("analogChecked");
    QTest::addColumn<bool>("digitalChecked");
    QTest::newRow("no settings file") << QByteArray() << false << false << false;
    QTest::newRow("no clock-type record")
        << "*TimeInterval\r\n5min\r\n"_ba << false << false << false;
    QTest::newRow("Digital") << "*ClockType\r\nDigital\r\n"_ba << false << false << true;
    QTest::newRow("Analog") << "*ClockType\r\nAnalog\r\n"_ba << true << true << false;
    QTest::newRow("other value changes nothing")
        << "*ClockType\r\nanalog\r\n"_ba << false << false << false;
}

void tst_DisplayMode::startUpMode()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, expectAnalog);
    QFETCH(bool, analogChecked);
    QFETCH(bool, digitalChecked);
    if (!settings.isEmpty()) {
        QFile file(u"tavi01.ini"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }
    frmTAVI w(m_clock, m_sound, m_boxes);
    QCOMPARE(modeOf(w), expectAnalog ? Mode::Analog : Mode::Digital);
    QCOMPARE(ui(w).mnuAnalog->isChecked(), analogChecked);
    QCOMPARE(ui(w).mnuDigital->isChecked(), digitalChecked);
}

void tst_DisplayMode::faceLaidOutAtStartUp()
{
    frmTAVI w(m_clock, m_sound, m_boxes);
    QCOMPARE(ui(w).Picture1->geometry(), app::twipsRect(720, 0, 1300, 1300));
    QCOMPARE(w.fields().CenterX, int16_t(650));
    QCOMPARE(w.fields().CenterY, int16_t(650));
    QCOMPARE(ui(w).Picture1->Shape1.rect(), QRectF(52, 52, 1196, 1196));
    QCOMPARE(ui(w).Picture1->Shape2[4].rect(), QRectF(570, 570, 160, 160));
    // The hands keep their design ends until the first drawing.
    QCOMPARE(handEnd(w, 0), QPointF(480, 120));
    QCOMPARE(handEnd(w, 1), QPointF(600, 240));
    QCOMPARE(handEnd(w, 2), QPointF(480, 240));
    QCOMPARE(w.fields().HourAngle, 0.0f);
}

void tst_DisplayMode::switchModes_data()
{
    QTest::addColumn<bool>("startAnalog");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("expectAnalog");
    QTest::newRow("Analog menu") << false << u"mnuAnalog"_s << true;
    QTest::newRow("click on the digital label") << false << u"lblTime"_s << true;
    QTest::newRow("Digital menu") << true << u"mnuDigital"_s << false;
    QTest::newRow("click on the face's centre") << true << u"Picture1"_s << false;
    QTest::newRow("click on the face's corner") << true << u"Picture1 corner"_s << false;
    QTest::newRow("Digital menu while digital") << false << u"mnuDigital"_s << false;
}

void tst_DisplayMode::switchModes()
{
    QFETCH(bool, startAnalog);
    QFETCH(QString, action);
    QFETCH(bool, expectAnalog);
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (startAnalog)
        ui(w).mnuAnalog->trigger();

    if (action == u"mnuAnalog")
        ui(w).mnuAnalog->trigger();
    else if (action == u"mnuDigital")
        ui(w).mnuDigital->trigger();
    else if (action == u"lblTime")
        QTest::mouseClick(ui(w).lblTime, Qt::LeftButton);
    else if (action == u"Picture1")
        QTest::mouseClick(ui(w).Picture1, Qt::LeftButton);
    else
        QTest::mouseClick(ui(w).Picture1, Qt::LeftButton, {}, QPoint(3, 3));

    QCOMPARE(modeOf(w), expectAnalog ? Mode::Analog : Mode::Digital);
    QCOMPARE(ui(w).mnuAnalog->isChecked(), expectAnalog);
    QCOMPARE(ui(w).mnuDigital->isChecked(), !expectAnalog);
}

void tst_DisplayMode::analogTwiceThenClickTheFace()
{
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ui(w).mnuAnalog->trigger();
    ui(w).mnuAnalog->trigger();
    QCOMPARE(modeOf(w), Mode::Analog);
    QVERIFY(ui(w).mnuAnalog->isChecked());
    QVERIFY(!ui(w).mnuDigital->isChecked());

    // On the hour hand's design end, a click on a hand is a click on the face.
    const QPoint onHand = ui(w).Picture1->toPixels(480, 120).toPoint();
    QTest::mouseClick(ui(w).Picture1, Qt::LeftButton, {}, onHand);
    QCOMPARE(modeOf(w), Mode::Digital);
    QVERIFY(ui(w).mnuDigital->isChecked());
    QVERIFY(!ui(w).mnuAnalog->isChecked());
}

void tst_DisplayMode::tickInAnalogModeMovesTheHands()
{
    frmTAVI w(m_clock, m_sound, m_boxes);
    ui(w).mnuAnalog->trigger();
    w.Timer2_Timer();
    QCOMPARE(ui(w).lblAMPM->text(), u"AM"_s);
    QCOMPARE(ui(w).lblTime->text(), u"00:00:00"_s); // the hidden label is left alone
    QCOMPARE(handEnd(w, 0), QPointF(303, 557));
    QCOMPARE(handEnd(w, 1), QPointF(650, 1188));
    QCOMPARE(handEnd(w, 2), QPointF(112, 650));
    QCOMPARE(w.fields().SecondAngle, 4.712388038635254f);

    // The next second moves the second hand only; the start points never move.
    m_clock.advance(1);
    w.Timer2_Timer();
    QCOMPARE(handEnd(w, 0), QPointF(303, 557));
    QCOMPARE(handEnd(w, 1), QPointF(650, 1188));
    QVERIFY(handEnd(w, 2) != QPointF(112, 650));
    for (const display::Line &l : ui(w).Picture1->Line1)
        QCOMPARE(QPointF(l.X1, l.Y1), QPointF(650, 650));

    // Afternoon: the hour hand is taken from the 12-hour hour.
    m_clock.setTime(QTime(15, 0, 0));
    w.Timer2_Timer();
    QCOMPARE(handEnd(w, 0), QPointF(1009, 650));
    QCOMPARE(handEnd(w, 1), QPointF(650, 112));
    QCOMPARE(handEnd(w, 2), QPointF(650, 112));
}

void tst_DisplayMode::tickInDigitalModeLeavesTheHands()
{
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.Timer2_Timer();
    QCOMPARE(ui(w).lblTime->text(), u"09:30:45"_s);
    QCOMPARE(handEnd(w, 0), QPointF(480, 120));
    QCOMPARE(w.fields().SecondAngle, 0.0f);

    // After a switch the face shows its last drawing until the next new second.
    ui(w).mnuAnalog->trigger();
    QCOMPARE(handEnd(w, 2), QPointF(480, 240));
    m_clock.advance(1);
    w.Timer2_Timer();
    QCOMPARE(handEnd(w, 0), QPointF(303, 557));
}

void tst_DisplayMode::badTimeStringLeavesTheHands()
{
    frmTAVI w(m_clock, m_sound, m_boxes);
    ui(w).mnuAnalog->trigger();
    w.FormatClockTime(u"3:00:00"_s); // the hour the hands are drawn for
    w.DrawAnalogClock(u"AM 03:00:00"_s);
    w.DrawAnalogClock(QString()); // what FormatClockTime gives for a text that is no time
    w.DrawAnalogClock(u"AM 03:99:00"_s);
    QCOMPARE(handEnd(w, 0), QPointF(1009, 650));
    QCOMPARE(handEnd(w, 2), QPointF(650, 112));
    QCOMPARE(w.fields().HourAngle, 1.570796012878418f);
}

void tst_DisplayMode::paintsInStackingOrder_data()
{
    QTest::addColumn<QString>("timeString");
    QTest::addColumn<QPointF>("place"); // twips inside the picture box
    QTest::addColumn<QColor>("expected");
    const QColor pink(255, 128, 255), red(255, 0, 0), green(192, 255, 192), dial(128, 128, 255),
        white(255, 255, 255);
    QTest::newRow("cap over the hands' start") << u"PM 12:00:00"_s << QPointF(650, 650) << pink;
    QTest::newRow("second hand over hour and minute hands")
        << u"PM 12:00:00"_s << QPointF(650, 450) << red;
    QTest::newRow("second hand over the mark at 12")
        << u"PM 12:00:00"_s << QPointF(650, 140) << red;
    QTest::newRow("mark at 12 over the minute hand")
        << u"PM 12:00:30"_s << QPointF(650, 140) << pink;
    QTest::newRow("hands over the dial") << u"PM 12:00:30"_s << QPointF(650, 450) << green;
    QTest::newRow("second hand pointing down") << u"PM 12:00:30"_s << QPointF(650, 850) << red;
    QTest::newRow("hour hand at 3") << u"AM 03:00:00"_s << QPointF(900, 650) << green;
    QTest::newRow("mark at 9") << u"AM 03:00:00"_s << QPointF(112, 650) << pink;
    QTest::newRow("dial") << u"AM 03:00:00"_s << QPointF(400, 850) << dial;
    QTest::newRow("white outside the dial") << u"AM 03:00:00"_s << QPointF(25, 25) << white;
}

void tst_DisplayMode::paintsInStackingOrder()
{
    QFETCH(QString, timeString);
    QFETCH(QPointF, place);
    QFETCH(QColor, expected);
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ui(w).mnuAnalog->trigger();
    // The hour the hands are drawn for, as the tick sets it.
    w.FormatClockTime(QString::number(timeString.mid(3, 2).toInt() % 12) + timeString.mid(5));
    w.DrawAnalogClock(timeString);

    const QImage image = ui(w).Picture1->grab().toImage();
    const QPointF p = ui(w).Picture1->toPixels(place.x(), place.y());
    QCOMPARE(image.pixelColor(int(p.x()), int(p.y())), expected);
}

namespace {

// Every paint of a window's widgets, with what it covered.
class PaintLog final : public QObject
{
public:
    explicit PaintLog(QWidget *window)
    {
        window->installEventFilter(this);
        for (QWidget *w : window->findChildren<QWidget *>())
            w->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            paints.append({ static_cast<QWidget *>(watched),
                static_cast<QPaintEvent *>(event)->region().boundingRect() });
        return false;
    }
    struct Paint
    {
        QWidget *widget;
        QRect area;
    };
    QList<Paint> paints;
};

// Lets the window paint what is due: a paint that asks for another one while it runs does so
// by a posted event, delivered by the next round.
void paintWhatIsDue()
{
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
}

} // namespace

void tst_DisplayMode::tickRepaintsTheTimeAloneOnce_data()
{
    QTest::addColumn<bool>("analog");
    QTest::addColumn<bool>("focused"); // the time display holds the keyboard focus
    QTest::newRow("digital") << false << false;
    QTest::newRow("digital, focused") << false << true;
    QTest::newRow("analog") << true << false;
    QTest::newRow("analog, focused") << true << true;
}

void tst_DisplayMode::tickRepaintsTheTimeAloneOnce()
{
    // Each new second is one paint of the time display and of nothing else: an idle clock
    // sends no more to the display than the new time.
    QFETCH(bool, analog);
    QFETCH(bool, focused);
    frmTAVI w(m_clock, m_sound, m_boxes);
    if (analog)
        ui(w).mnuAnalog->trigger();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *display = analog ? static_cast<QWidget *>(ui(w).Picture1) : ui(w).lblTime;
    if (focused) {
        display->setFocus(Qt::TabFocusReason);
        QVERIFY(display->hasFocus());
    }
    w.Timer2_Timer();
    paintWhatIsDue();

    PaintLog log(&w);
    for (int second = 0; second < 3; ++second) {
        log.paints.clear();
        m_clock.advance(1);
        w.Timer2_Timer();
        paintWhatIsDue();
        QCOMPARE(log.paints.size(), 1);
        QCOMPARE(log.paints[0].widget, display);
        // The label's text lies inside its frame, which needs no new paint.
        const QRect allowed = analog ? display->rect() : ui(w).lblTime->contentsRect();
        QVERIFY2(allowed.contains(log.paints[0].area),
            qPrintable(u"painted %1,%2 %3x%4"_s.arg(log.paints[0].area.x())
                           .arg(log.paints[0].area.y())
                           .arg(log.paints[0].area.width())
                           .arg(log.paints[0].area.height())));
    }
}

void tst_DisplayMode::faceOnScreenIsTheWholeFaceAfterTicks()
{
    // A tick repaints only where the hands moved; what the window then shows must be the face
    // as a whole paint of it draws it, at every hand position.
    frmTAVI w(m_clock, m_sound, m_boxes);
    ui(w).mnuAnalog->trigger();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Timer2_Timer();
    paintWhatIsDue();
    const QRect face(ui(w).Picture1->mapTo(&w, QPoint(0, 0)), ui(w).Picture1->size());
    // Every second of a minute, then across a minute, an hour and noon.
    QList<QTime> times;
    for (int s = 0; s < 60; ++s)
        times << QTime(9, 30, s);
    times << QTime(9, 31, 0) << QTime(9, 59, 59) << QTime(10, 0, 0) << QTime(11, 59, 59)
          << QTime(12, 0, 0) << QTime(12, 0, 1);
    for (const QTime &t : times) {
        m_clock.setTime(t);
        w.Timer2_Timer();
        paintWhatIsDue();
        const QImage shown
            = w.screen()
                  ->grabWindow(w.winId(), face.x(), face.y(), face.width(), face.height())
                  .toImage()
                  .convertToFormat(QImage::Format_RGB32);
        const QImage whole = ui(w).Picture1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(shown == whole, qPrintable(t.toString()));
    }
}

QTEST_MAIN(tst_DisplayMode)
#include "tst_displaymode.moc"
