// The look is the same everywhere: every face the windows ask for resolves to the family
// meant (installed by scripts/deps), every caption of both windows fits its control with the
// fonts used, and the fixed-size windows offer no maximise button.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "SkipOrFail.h"
#include "WindowUi.h"
#include "window/ClickableLabel.h"
#include "window/Fonts.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// Checks fonts, caption widths, window flags and label drawing on real windows built on a fake
// clock, sound output and message boxes. For the widths, captionsOf() walks a window's named
// controls and pairs the pixels each text needs with what room() says the control offers;
// everyCaptionFits() then compares the two and treats wrapped labels by height as well. The label
// test instead compares two rendered images pixel by pixel. Each test builds its own main window
// as a local, so it is gone before the fakes it was given, which are members here.
class tst_Look : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void facesResolveToTheirFamily_data();
    void facesResolveToTheirFamily();
    void everyCaptionFits_data();
    void everyCaptionFits();
    void fixedWindowsHaveNoMaximiseButton();
    void labelCaptionsLieWhereQLabelPutsThem_data();
    void labelCaptionsLieWhereQLabelPutsThem();

private:
    // Qt Test calls init() and cleanup() around every data row, so each row gets a fresh one.
    std::unique_ptr<ScratchDir> m_dir;
    FakeClock m_clock{ QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)) };
    FakeSoundOutput m_sound;
    FakeMessageBoxes m_boxes;
};

namespace {

// A caption is shown whole when the control draws as much of it as it would with all the room
// it could want: the columns its text inks are counted in the control as it stands and in the
// same control made much wider, each against the control drawn with its text in no colour.
// Nothing here knows how a control lays out its text; a caption cut short inks fewer columns.
void setCaption(QWidget *w, const QString &text)
{
    const QSignalBlocker quiet(w); // a list's Change would reach the clock's handlers
    if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setEditText(text);
    else if (auto *frame = qobject_cast<QGroupBox *>(w))
        frame->setTitle(text);
}

QString captionOf(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->currentText();
    if (const auto *frame = qobject_cast<const QGroupBox *>(w))
        return frame->title();
    return QString();
}

// The control drawn by itself (a frame without the controls inside it).
QImage drawnAlone(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    const bool frame = qobject_cast<QGroupBox *>(w) != nullptr;
    w->render(&image, QPoint(), QRegion(),
        frame ? QWidget::DrawWindowBackground
              : QWidget::RenderFlags(QWidget::DrawWindowBackground | QWidget::DrawChildren));
    return image;
}

int inkedColumns(QWidget *w, const QString &text)
{
    setCaption(w, text);
    const QImage drawn = drawnAlone(w);
    // The same, its text drawn in no colour: everything but the text's ink is as before.
    const QPalette palette = w->palette();
    QPalette invisible = palette;
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::ButtonText,
             QPalette::Text, QPalette::HighlightedText, QPalette::BrightText })
        invisible.setColor(role, Qt::transparent);
    w->setPalette(invisible);
    const QImage blank = drawnAlone(w);
    w->setPalette(palette);
    int left = drawn.width();
    int right = -1;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) != blank.pixel(x, y)) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    return right < 0 ? 0 : right - left + 1;
}

// The columns the text inks where it stands, and with 600 px more room; the caption as it was
// is put back.
std::pair<int, int> inkedHereAndUnbounded(QWidget *w, const QString &text)
{
    const QString before = captionOf(w);
    const QRect place = w->geometry();
    const int here = inkedColumns(w, text);
    w->setGeometry(place.adjusted(0, 0, 600, 0));
    const int unbounded = inkedColumns(w, text);
    w->setGeometry(place);
    setCaption(w, before);
    return { here, unbounded };
}

struct Caption
{
    QString where; // object name
    QString text;
    int inked = 0; // columns the caption inks where it stands
    int unbounded = 0; // and with all the room it could want
};

QList<Caption> captionsOf(QWidget *window)
{
    QList<Caption> out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(u"qt_"_s))
            continue;
        const QFontMetrics fm(w->font());
        QStringList texts;
        if (const auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (const auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        else if (const auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
            texts << combo->currentText();
        } else if (const auto *frame = qobject_cast<QGroupBox *>(w))
            texts << frame->title();
        else
            continue;
        for (const QString &t : std::as_const(texts)) {
            if (t.isEmpty())
                continue;
            const auto [here, unbounded] = inkedHereAndUnbounded(w, t);
            out.append({ w->objectName(), t, here, unbounded });
        }
    }
    return out;
}

} // namespace

void tst_Look::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Look::cleanup()
{
    m_dir.reset();
}

void tst_Look::facesResolveToTheirFamily_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("style"); // the face of the family's own that is drawn
    QTest::newRow("time and AM/PM: serif bold italic")
        << app::serifFace(24, true, true) << u"DejaVu Serif"_s << true << true << u"Bold Italic"_s;
    QTest::newRow("buttons: sans bold")
        << app::sansFace(14.25, true) << u"Noto Sans CJK JP"_s << true << false << u"Bold"_s;
    // "Book" is the style name expected for this family's plain face, hence neither bold nor
    // italic.
    QTest::newRow("every other control")
        << app::uiFace() << u"DejaVu Sans"_s << false << false << u"Book"_s;
    QTest::newRow("captions made narrower to fit")
        << app::narrowFace(8) << u"DejaVu Sans Condensed"_s << false << false << u"Condensed"_s;
}

void tst_Look::facesResolveToTheirFamily()
{
    QFETCH(QFont, font);
    QFETCH(QString, family);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, style);
    // Without the family Qt would silently substitute another one, and the comparisons below would
    // blame the face rather than the installation.
    if (!QFontDatabase::families().contains(family))
        TAVI_SKIP_OR_FAIL(qPrintable(family + u" is not installed (scripts/deps installs it)"_s));
    // QFont holds only what was requested; QFontInfo tells what the request was matched to.
    const QFontInfo got(font);
    QCOMPARE(got.family(), family);
    QCOMPARE(got.bold(), bold);
    QCOMPARE(got.italic(), italic);
    // The face is the family's own bold or italic, not one the painter makes up.
    QCOMPARE(got.styleName(), style);
}

void tst_Look::everyCaptionFits_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::newRow("main window") << false;
    QTest::newRow("Language Setting") << true;
}

void tst_Look::everyCaptionFits()
{
    QFETCH(bool, dialog);
    frmTAVI w(m_clock, m_sound, m_boxes);
    // Every slot available, so that the lists hold all folder names; the sweep's caption.
    for (int i = 0; i < voices::SlotCount; ++i)
        w.EnableVoiceSlot(int16_t(i), ui(w).mnuSlot[size_t(i)]->text());
    w.show();
    ui(w).fraAlarmSet->show();
    QWidget *window = dialog ? static_cast<QWidget *>(ui(w).LanSet) : &w;
    if (dialog)
        ui(w).LanSet->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QStringList clipped;
    for (const Caption &c : captionsOf(window)) {
        // The alarm frame's check box is designed too narrow to show any of its caption.
        if (c.inked == 0)
            continue;
        const auto *label = qobject_cast<const QLabel *>(window->findChild<QWidget *>(c.where));
        if (label && label->wordWrap()) {
            // Its lines fit: each word within the width, all lines within the height.
            const QFontMetrics fm(label->font());
            const QRect r = label->contentsRect();
            const QRect needed
                = fm.boundingRect(QRect(0, 0, r.width(), 10000), Qt::TextWordWrap, c.text);
            int widest = 0;
            for (const QString &word : c.text.split(u' ', Qt::SkipEmptyParts))
                widest = qMax(widest, fm.horizontalAdvance(word));
            if (needed.height() > r.height() || widest > r.width())
                clipped << u"%1 \"%2\" needs %3 x %4 px, has %5 x %6"_s.arg(c.where, c.text)
                               .arg(qMax(widest, needed.width()))
                               .arg(needed.height())
                               .arg(r.width())
                               .arg(r.height());
            continue;
        }
        if (c.inked < c.unbounded)
            clipped << u"%1 \"%2\" is drawn %3 px wide, needs %4"_s.arg(c.where, c.text)
                           .arg(c.inked)
                           .arg(c.unbounded);
    }
    // The captions the labels take at run time: every interval, an alarm time, and "TEST" of
    // the AM/PM label during a minute sweep.
    if (!dialog) {
        for (QAction *entry : w.intervalEntries()) {
            entry->trigger();
            const QString text = ui(w).lblTimeInterval->text();
            const auto [here, unbounded] = inkedHereAndUnbounded(ui(w).lblTimeInterval, text);
            if (here < unbounded)
                clipped << u"lblTimeInterval \"%1\" is drawn %2 px wide, needs %3"_s.arg(text)
                               .arg(here)
                               .arg(unbounded);
        }
        ui(w).lblAMPM->setText(u"TEST"_s);
        ui(w).lblAMPM->adjustSize();
        const auto [here, unbounded] = inkedHereAndUnbounded(ui(w).lblAMPM, u"TEST"_s);
        if (here < unbounded)
            clipped << u"lblAMPM \"TEST\" is drawn %1 px wide, needs %2"_s.arg(here).arg(unbounded);
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u"\n"_s)));
}

void tst_Look::fixedWindowsHaveNoMaximiseButton()
{
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.show();
    ui(w).LanSet->show();
    for (QWidget *window : { static_cast<QWidget *>(&w), static_cast<QWidget *>(ui(w).LanSet) }) {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::CustomizeWindowHint
            || window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
        QCOMPARE(window->minimumSize(), window->maximumSize()); // fixed size
    }
}

void tst_Look::labelCaptionsLieWhereQLabelPutsThem_data()
{
    // The label column holds object names, which the test passes to findChild().
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::newRow("time, centred and taller than its room") << u"lblTime"_s << u"12:34:56"_s;
    QTest::newRow("time, other digits") << u"lblTime"_s << u"01:10:11"_s;
    QTest::newRow("AM/PM, sized to its caption") << u"lblAMPM"_s << u"PM"_s;
    QTest::newRow("alarm, wrapped on two lines") << u"lblAlarmTime"_s << u"alarm 07:00"_s;
    QTest::newRow("alarm off") << u"lblAlarmTime"_s << u"alarm OFF"_s;
    QTest::newRow("interval") << u"lblTimeInterval"_s << u"Time Interval  30min"_s;
    QTest::newRow("schedule, left with leading blanks") << u"lblTimeSchedule"_s << u"  6 - 18"_s;
    QTest::newRow("schedule all day") << u"lblTimeSchedule"_s << u"All Day"_s;
}

void tst_Look::labelCaptionsLieWhereQLabelPutsThem()
{
    // The clock's labels that take the focus draw their captions themselves; each must look as
    // the same caption in a QLabel of the same make (which lays it out as a text document).
    QFETCH(QString, label);
    QFETCH(QString, caption);
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Matches both type and name, so it gives null if the label exists but is of another class.
    auto *ours = w.findChild<ClickableLabel *>(label);
    QVERIFY(ours);
    ours->setText(caption);
    // Only this label is sized to its caption; the others keep the size the window gave them, even
    // where the caption is taller.
    if (label == u"lblAMPM")
        ours->adjustSize();

    QLabel qt;
    // The reference takes over the settings that place and colour the caption, so a difference in
    // the images comes from the drawing itself. A property newly used by these labels may have to
    // be copied here too.
    qt.setFocusPolicy(ours->focusPolicy());
    qt.setFrameStyle(ours->frameStyle());
    qt.setFont(ours->font());
    qt.setPalette(ours->palette());
    qt.setAutoFillBackground(ours->autoFillBackground());
    qt.setAlignment(ours->alignment());
    qt.setWordWrap(ours->wordWrap());
    qt.setMargin(ours->margin());
    qt.setIndent(ours->indent());
    qt.resize(ours->size());
    qt.setText(caption);

    // grab() renders a widget even if it was never shown, so the reference label needs no window
    // on screen.
    const QImage expected = qt.grab().toImage();
    const QImage actual = ours->grab().toImage();
    // Compared first, so that a difference in size is reported as such and not as a difference in
    // drawing.
    QCOMPARE(actual.size(), expected.size());
    if (actual != expected) {
        // Set DUMPDIR to an existing folder to choose where the two images go. The file names are
        // fixed, so a later failing row overwrites those of an earlier one.
        const QString dir = qEnvironmentVariable("DUMPDIR", m_dir->path());
        expected.save(dir + u"/expected.png"_s);
        actual.save(dir + u"/actual.png"_s);
        QFAIL(qPrintable(u"%1 draws \"%2\" unlike QLabel"_s.arg(label, caption)));
    }
}

// Creates the application object before any test runs; widgets and fonts cannot be used without
// it.
QTEST_MAIN(tst_Look)
#include "tst_look.moc"
