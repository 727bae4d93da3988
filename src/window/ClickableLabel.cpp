// Click, Space and Enter on a label.
#include "window/ClickableLabel.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QtMath>

ClickableLabel::ClickableLabel(const QString &caption, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(caption);
}

void ClickableLabel::setActivatable(bool on)
{
    m_activatable = on;
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void ClickableLabel::setNameSource(std::function<QString()> source)
{
    m_nameSource = std::move(source);
}

QString ClickableLabel::spokenName() const
{
    if (m_nameSource)
        return m_nameSource();
    return accessibleName().isEmpty() ? text() : accessibleName();
}

void ClickableLabel::focusInEvent(QFocusEvent *event)
{
    // A name from a source changes without notice (the time, every second, would otherwise
    // be read out each time): a screen reader is told of it once, as the focus arrives and
    // before it reads the label.
    if (m_nameSource) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    QLabel::focusInEvent(event);
}

static bool isActivationKey(const QKeyEvent *event)
{
    const int key = event->key();
    return event->modifiers() == Qt::NoModifier
        && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter);
}

bool ClickableLabel::event(QEvent *event)
{
    // Enter belongs to the window's default button, unless a focused label takes it.
    if (event->type() == QEvent::ShortcutOverride && m_activatable
        && isActivationKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QLabel::event(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent *event)
{
    if (m_activatable && isActivationKey(event)) {
        emit clicked();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

QRect ClickableLabel::captionRect(int flags) const
{
    // Where QLabel lays out the text document of a label that takes the focus: inside the
    // margin and, with a frame but no indent set, half an "x" in from the side (or the top or
    // bottom) it is aligned to; centred (or at the bottom) by the document's whole-pixel
    // height, at the top when it is taller than the room; the top on a whole pixel.
    const int margin = this->margin();
    const QRect r = contentsRect().adjusted(margin, margin, -margin, -margin);
    int inset = indent();
    if (inset < 0 && frameWidth() > 0)
        inset = fontMetrics().horizontalAdvance(u'x') / 2 - margin;
    QRectF place(r);
    if (inset > 0) {
        if (flags & Qt::AlignLeft)
            place.setLeft(place.left() + inset);
        else if (flags & Qt::AlignRight)
            place.setRight(place.right() - inset);
        if (flags & Qt::AlignTop)
            place.setTop(place.top() + inset);
        else if (flags & Qt::AlignBottom)
            place.setBottom(place.bottom() - inset);
    }
    if (flags & (Qt::AlignVCenter | Qt::AlignBottom)) {
        // One line is the font's height: laying the caption out to learn it would cost as
        // much again as drawing it (the time, every second).
        const QFontMetricsF metrics(font());
        const bool oneLine = !(flags & Qt::TextWordWrap) && !text().contains(u'\n');
        const int height = qCeil(oneLine
                ? metrics.height()
                : metrics
                      .boundingRect(place, (flags & ~Qt::AlignVertical_Mask) | Qt::AlignTop, text())
                      .height());
        const qreal room = qMax(place.height() - height, qreal(0));
        place.translate(0, flags & Qt::AlignVCenter ? room / 2 : room);
    }
    return place.toAlignedRect();
}

void ClickableLabel::paintEvent(QPaintEvent *event)
{
    // A label that takes the focus keeps its caption in a text document, which QLabel lays
    // out while it paints; that asks for a second paint of the whole label, frame included,
    // after each new caption: the time label, changed every second, would be painted and sent
    // to the display twice a second. Such a label's plain caption is drawn here, where and as
    // the document draws it (clipped to its place); QLabel paints the others itself.
    if (focusPolicy() == Qt::NoFocus) {
        QLabel::paintEvent(event);
    } else {
        QPainter p(this);
        drawFrame(&p);
        const bool leftToRight = !text().isRightToLeft();
        const int flags = int(QStyle::visualAlignment(
                              leftToRight ? Qt::LeftToRight : Qt::RightToLeft, alignment()))
            | (wordWrap() ? Qt::TextWordWrap : 0)
            | (leftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        const QRect place = captionRect(flags);
        QStyleOption option;
        option.initFrom(this);
        p.setClipRect(place);
        style()->drawItemText(&p, place, (flags & ~Qt::AlignVertical_Mask) | Qt::AlignTop,
            option.palette, isEnabled(), text(), foregroundRole());
    }
    if (!hasFocus())
        return;
    QPainter p(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = contentsRect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
}
