// The analog face's layout and the end points of its hands for a time string.
#include "display/FaceGeometry.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The cases that lay out a face or place hands share one face: 1300 twips square, its centre at
// 650, 650 and its dial 1196 wide. A slot ending in _data fills the table for the slot of the same
// name, which then runs once for each row.
class tst_FaceGeometry : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void layoutLooksAndHands();
    void handEnds_data();
    void handEnds();
    void hourHandIgnoresSeconds();
    void anglesAreSinglePrecision();
    void notATimeString_data();
    void notATimeString();
    void roundsHalvesToEven_data();
    void roundsHalvesToEven();
};

// About 6.283184 in float, the full turn that the angles in anglesAreSinglePrecision() are worked
// out from.
static const float TwoPi = 2 * 3.141592f;

void tst_FaceGeometry::layout_data()
{
    QTest::addColumn<int>("element"); // 0 the dial, 1..5 the marks and the cap
    QTest::addColumn<QRectF>("expected");
    // Left, top, width and height. The dial spans 52 to 1248, and each mark is 120 square and
    // touches that span's edge from inside: 1248 - 120 = 1128 for the marks at 3 and 6. The cap is
    // centred: 650 - 80 = 570.
    QTest::newRow("dial") << 0 << QRectF(52, 52, 1196, 1196);
    QTest::newRow("mark at 12") << 1 << QRectF(590, 52, 120, 120);
    QTest::newRow("mark at 3") << 2 << QRectF(1128, 590, 120, 120);
    QTest::newRow("mark at 6") << 3 << QRectF(590, 1128, 120, 120);
    QTest::newRow("mark at 9") << 4 << QRectF(52, 590, 120, 120);
    QTest::newRow("centre cap") << 5 << QRectF(570, 570, 160, 160);
}

void tst_FaceGeometry::layout()
{
    QFETCH(int, element);
    QFETCH(QRectF, expected);
    const display::FaceLayout f = display::LayoutFace(1300);
    const display::Shape &s = element == 0 ? f.Shape1 : f.Shape2[size_t(element - 1)];
    QCOMPARE(s.rect(), expected);
}

void tst_FaceGeometry::layoutLooksAndHands()
{
    const display::FaceLayout f = display::LayoutFace(1300);
    QCOMPARE(f.CenterX, int16_t(650));
    QCOMPARE(f.CenterY, int16_t(650));

    QCOMPARE(f.Shape1.FillColor, QColor(128, 128, 255));
    QCOMPARE(f.Shape1.BorderColor, QColor(0, 0, 192));
    QCOMPARE(f.Shape1.BorderWidth, 2);
    for (size_t i = 0; i < 4; ++i) {
        QCOMPARE(f.Shape2[i].FillColor, QColor(255, 128, 255));
        QCOMPARE(f.Shape2[i].BorderColor, QColor(255, 128, 255));
    }
    // Of the five shapes in Shape2, only the cap has a border of another colour than its fill.
    QCOMPARE(f.Shape2[4].FillColor, QColor(255, 128, 255));
    QCOMPARE(f.Shape2[4].BorderColor, QColor(0, 0, 0));

    // Ends the hands have before any time is drawn; LayoutFace() is given no time.
    const QList<QPoint> designEnds{ { 480, 120 }, { 600, 240 }, { 480, 240 } };
    const QList<QColor> colours{ { 192, 255, 192 }, { 192, 255, 192 }, { 255, 0, 0 } };
    const QList<int> widths{ 6, 6, 2 };
    for (qsizetype i = 0; i < 3; ++i) {
        const display::Line &l = f.Line1[size_t(i)];
        QCOMPARE(QPointF(l.X1, l.Y1), QPointF(650, 650));
        QCOMPARE(QPointF(l.X2, l.Y2), QPointF(designEnds[i]));
        QCOMPARE(l.BorderColor, colours[i]);
        QCOMPARE(l.BorderWidth, widths[i]);
    }
}

void tst_FaceGeometry::handEnds_data()
{
    QTest::addColumn<QString>("timeString");
    QTest::addColumn<int>("hour12");
    QTest::addColumn<QPoint>("hour");
    QTest::addColumn<QPoint>("minute");
    QTest::addColumn<QPoint>("second");
    // The points fit an hour hand of 0.3 * 1196 = 358.8 and minute and second hands of 0.45 * 1196
    // = 538.2. At 3:00 the hour hand ends at x = 650 + 358.8 = 1008.8, rounded to 1009, and the
    // others at y = 650 - 538.2 = 111.8, rounded to 112, as y grows downwards.
    QTest::newRow("3:00:00") << u"AM 03:00:00"_s << 3 << QPoint(1009, 650) << QPoint(650, 112)
                             << QPoint(650, 112);
    // The hour hand moves on with the minutes: 9.5 hours are 285 degrees clockwise from 12. The
    // minute hand stays at exactly 30 minutes despite the 45 seconds.
    QTest::newRow("9:30:45") << u"AM 09:30:45"_s << 9 << QPoint(303, 557) << QPoint(650, 1188)
                             << QPoint(112, 650);
    // hour12 is 0 at noon and at midnight although the text says 12, and both rows expect the same
    // points.
    QTest::newRow("12:59 noon") << u"PM 12:59:00"_s << 0 << QPoint(827, 338) << QPoint(594, 115)
                                << QPoint(650, 112);
    QTest::newRow("0:59 midnight")
        << u"AM 12:59:00"_s << 0 << QPoint(827, 338) << QPoint(594, 115) << QPoint(650, 112);
    QTest::newRow("6:00:30") << u"AM 06:00:30"_s << 6 << QPoint(650, 1009) << QPoint(650, 112)
                             << QPoint(650, 1188);
    QTest::newRow("23:59:59") << u"PM 11:59:59"_s << 11 << QPoint(647, 291) << QPoint(594, 115)
                              << QPoint(594, 115);
}

void tst_FaceGeometry::handEnds()
{
    QFETCH(QString, timeString);
    QFETCH(int, hour12);
    QFETCH(QPoint, hour);
    QFETCH(QPoint, minute);
    QFETCH(QPoint, second);
    const auto h = display::HandsFor(timeString, int16_t(hour12), TwoPi, 650, 650, 1196);
    // QVERIFY returns from the test on failure, so an empty result is not dereferenced below.
    QVERIFY(h);
    QCOMPARE(h->ends[0], hour);
    QCOMPARE(h->ends[1], minute);
    QCOMPARE(h->ends[2], second);
}

void tst_FaceGeometry::hourHandIgnoresSeconds()
{
    const auto early = display::HandsFor(u"AM 03:00:00", 3, TwoPi, 650, 650, 1196);
    const auto late = display::HandsFor(u"AM 03:00:59", 3, TwoPi, 650, 650, 1196);
    QVERIFY(early && late);
    QCOMPARE(late->HourAngle, early->HourAngle);
    QCOMPARE(late->ends[0], early->ends[0]);
    QCOMPARE(late->ends[2], QPoint(594, 115));
}

void tst_FaceGeometry::anglesAreSinglePrecision()
{
    // 9:30:45 in float steps: 6.283184f * 45 / 60, 6.283184f * 30 / 60, then
    // 9 * 6.283184f / 12 + 3.1415918f / 12, each rounded to single precision.
    const auto h = display::HandsFor(u"AM 09:30:45", 9, TwoPi, 650, 650, 1196);
    QVERIFY(h);
    QCOMPARE(h->SecondAngle, 4.712388038635254f);
    QCOMPARE(h->MinuteAngle, 3.141591787338257f);
    QCOMPARE(h->HourAngle, 4.97418737411499f);
}

void tst_FaceGeometry::notATimeString_data()
{
    QTest::addColumn<QString>("timeString");
    QTest::newRow("empty, as FormatClockTime gives for a bad time") << QString();
    QTest::newRow("letter in the minutes") << u"AM 03:0x:00"_s;
    QTest::newRow("minutes 60") << u"AM 03:60:00"_s;
    QTest::newRow("seconds 60") << u"AM 03:00:60"_s;
    QTest::newRow("one character short") << u"AM 03:00:0"_s;
    QTest::newRow("one character too many") << u"AM 03:00:000"_s;
    QTest::newRow("input time text, not a time string") << u"3:00:00"_s;
}

void tst_FaceGeometry::notATimeString()
{
    QFETCH(QString, timeString);
    // The hour passed along is a valid 3, so the text alone must cause the refusal.
    QVERIFY(!display::HandsFor(timeString, 3, TwoPi, 650, 650, 1196));
}

void tst_FaceGeometry::roundsHalvesToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    // Rounding halves up would give 651 here; 651.5 gives 652 either way.
    QTest::newRow("650.5") << 650.5 << 650.0;
    QTest::newRow("651.5") << 651.5 << 652.0;
    QTest::newRow("1008.8") << 1008.8 << 1009.0;
    // A result of -0.0 passes as well, since it compares equal to 0.0.
    QTest::newRow("-0.5") << -0.5 << 0.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
}

void tst_FaceGeometry::roundsHalvesToEven()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(display::roundHalfEven(value), expected);
}

// No application object is created; the colours and geometry used here need none.
QTEST_APPLESS_MAIN(tst_FaceGeometry)
#include "tst_facegeometry.moc"
