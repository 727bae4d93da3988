// Font fall-backs for the designed faces.
#include "window/Fonts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

namespace app {

// Makes the fonts of the windows and narrows those whose captions do not fit. Each face function
// lists families in order of preference, with a style hint to guide the choice when none is
// installed. fitCaptions then walks the controls: textsOf gathers what each one shows, textRoom
// measures the pixels its style leaves for that, and fits compares the two for a given font. The
// controls' sizes and texts are read, not changed.
QFont serifFace(double points, bool bold, bool italic)
{
    QFont f;
    // DejaVu Serif before the CJK face: its line height fits the designed label heights.
    f.setFamilies({ QStringLiteral("MS PMincho"), QStringLiteral("DejaVu Serif"),
        QStringLiteral("Noto Serif CJK JP"), QStringLiteral("serif") });
    f.setStyleHint(QFont::Serif);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QFont sansFace(double points, bool bold)
{
    QFont f;
    f.setFamilies({ QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
        QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif") });
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont uiFace()
{
    QFont f;
    f.setFamilies({ QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif") });
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(9);
    return f;
}

QFont narrowFace(double points)
{
    QFont f;
    f.setFamilies({ QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
        QStringLiteral("sans-serif") });
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    return f;
}

namespace {

// The search in fitCaptions runs only while the size is above this one.
constexpr double SmallestPoints = 6;

// The room a control gives its text in one line, in pixels, as its style lays it out.
int textRoom(const QWidget *w)
{
    if (const auto *check = qobject_cast<const QCheckBox *>(w)) {
        QStyleOptionButton o;
        o.initFrom(check);
        return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, check).width();
    }
    if (const auto *button = qobject_cast<const QPushButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(button);
        // initFrom copies just the general widget state, so the style has to be told by hand that
        // this is the default button, in case its layout depends on it.
        o.features
            = button->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &o, button).width();
    }
    if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
        QStyleOptionComboBox o;
        o.initFrom(combo);
        // Not set by initFrom either; a style may place the text field differently for an editable
        // list.
        o.editable = combo->isEditable();
        const QRect field = combo->style()->subControlRect(
            QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, combo);
        return field.width() - (combo->lineEdit() ? 4 : 0); // the line edit's own margins
    }
    // An indent of -1, Qt's default, counts as none here: 100 pixels of contents with a margin of
    // 2 leave 96.
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
    if (qobject_cast<const QGroupBox *>(w))
        return w->width() - 16;
    return w->width();
}

QStringList textsOf(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return { label->text() };
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return { button->text() };
    if (const auto *frame = qobject_cast<const QGroupBox *>(w))
        return { frame->title() };
    if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
        // The current text is added besides the items, because an editable list can hold one that
        // is none of them.
        QStringList texts{ combo->currentText() };
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i));
        return texts;
    }
    // With no texts the control is passed by in fitCaptions, unless extra names some for it.
    return {};
}

bool fits(const QWidget *w, const QFont &font, const QStringList &texts)
{
    const QFontMetrics fm(font);
    const int room = textRoom(w);
    const auto *label = qobject_cast<const QLabel *>(w);
    const bool wraps = label && label->wordWrap();
    for (const QString &text : texts) {
        if (!wraps) {
            if (fm.horizontalAdvance(text) > room)
                return false;
            continue;
        }
        // A wrapping label fits when its lines do, each word on a line of its own at most.
        const QRect needed = fm.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, text);
        if (needed.height() > label->contentsRect().height())
            return false;
        // Word wrap does not break inside a word, so a long one could pass the height test and
        // still stick out sideways.
        for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
            if (fm.horizontalAdvance(word) > room)
                return false;
        }
    }
    return true;
}

} // namespace

// Call it once sizes, fonts and texts are set, since it measures them as they are now. A text that
// a control will show only later has to come in through extra.
void fitCaptions(QWidget *window, const QHash<QWidget *, QStringList> &extra)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        QStringList texts = textsOf(w) + extra.value(w);
        texts.removeAll(QString());
        // A control designed too narrow to show any of its caption keeps its face.
        if (texts.isEmpty() || textRoom(w) <= 0 || fits(w, w->font(), texts))
            continue;
        const QFont designed = w->font();
        // narrowFace sets neither bold nor italic, so both are copied from the designed font.
        QFont narrow = narrowFace(designed.pointSizeF());
        narrow.setBold(designed.bold());
        narrow.setItalic(designed.italic());
        // From 9 points this tries 9, 8.75, 8.5 and so on down to 6.25, so the first fit is also
        // the largest. When none fits, the last size tried stays; a face designed at 6 points or
        // less keeps its size.
        for (double points = designed.pointSizeF(); points > SmallestPoints; points -= 0.25) {
            narrow.setPointSizeF(points);
            if (fits(w, narrow, texts))
                break;
        }
        w->setFont(narrow);
    }
}

} // namespace app
