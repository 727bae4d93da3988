// Click, Space and Enter on a label.
#include "app/ClickableLabel.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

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

void ClickableLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = contentsRect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}
