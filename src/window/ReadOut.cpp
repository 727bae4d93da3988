// Fields that keep their selection, lists that say their item.
#include "window/ReadOut.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

namespace app {

bool FieldKeepsSelection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const auto *out = static_cast<QFocusEvent *>(event);
    if (out->reason() == Qt::PopupFocusReason || out->reason() == Qt::ActiveWindowFocusReason)
        return false;
    // As the focus going to a popup, after which a field keeps its selection.
    QFocusEvent kept(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(watched, &kept);
    return true;
}

bool ListSaysItsItem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusIn || !QAccessible::isActive())
        return false;
    QPointer<QAbstractItemView> view = qobject_cast<QAbstractItemView *>(watched);
    if (!view)
        return false;
    // After the list's own focus has been told.
    QTimer::singleShot(0, view, [view] {
        if (!view || !view->hasFocus() || !view->currentIndex().isValid())
            return;
        QAccessibleEvent focus(view, QAccessible::Focus);
        focus.setChild(view->currentIndex().row());
        QAccessible::updateAccessibility(&focus);
    });
    return false;
}

} // namespace app
