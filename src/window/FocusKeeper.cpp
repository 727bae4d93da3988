// Keeping the focus where the user left it.
#include "window/FocusKeeper.h"

#include <QEvent>
#include <QWidget>

namespace app {

// Remembers where the keyboard focus belongs while its control is hidden or the page is covered,
// and puts it back later. Widgets and shown covers are registered first; from then on their Show
// and Hide events, seen in eventFilter, drive the changes, while setCovered is called directly. A
// focus that cannot be placed yet waits in m_pending until the Show event of that watched widget
// finds it able to take it. The page is the parent, so it deletes the keeper.
FocusKeeper::FocusKeeper(QWidget *page)
    : QObject(page)
    , m_page(page)
{
}

void FocusKeeper::keep(QWidget *widget, QWidget *successor)
{
    m_successor.insert(widget, successor ? successor : widget);
    widget->installEventFilter(this);
    // The successor is watched too, because its own Show event is what hands it a waiting focus.
    if (successor && successor != widget)
        successor->installEventFilter(this);
}

void FocusKeeper::coverWhileShown(QWidget *cover, QWidget *first, QWidget *returnTo)
{
    m_shownCovers.insert(cover, ShownCover{ first, returnTo });
    cover->installEventFilter(this);
    // A cover that is already visible is not begun here: that takes its next Show event.
    if (cover->isHidden())
        setReachable(cover, false);
}

void FocusKeeper::setReachable(QWidget *root, bool reachable)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // A policy is stored just once, so a second cover cannot overwrite it with NoFocus. A
        // control that had NoFocus from the start is not stored and stays as it was.
        if (!reachable && w->focusPolicy() != Qt::NoFocus && !m_policies.contains(w)) {
            m_policies.insert(w, w->focusPolicy());
            w->setFocusPolicy(Qt::NoFocus);
        } else if (reachable) {
            if (const auto policy = m_policies.constFind(w); policy != m_policies.cend()) {
                w->setFocusPolicy(*policy);
                m_policies.erase(policy);
            }
        }
    }
}

bool FocusKeeper::canTakeFocus(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

void FocusKeeper::setCovered(QWidget *cover, bool covered, QWidget *focusTarget)
{
    // Repeated calls with the same state do nothing, so the focus remembered at the first one is
    // kept.
    if (covered == m_activeCovers.contains(cover))
        return;
    if (covered)
        beginCover(cover, focusTarget);
    else
        endCover(cover, nullptr);
}

void FocusKeeper::beginCover(QWidget *cover, QWidget *focusTarget)
{
    // A focus inside the page is remembered, else one still waiting in m_pending; a focus
    // elsewhere is not.
    QWidget *had = m_page->window()->focusWidget();
    if (had && m_page->isAncestorOf(had))
        m_before.insert(cover, had);
    else if (m_pending)
        m_before.insert(cover, m_pending.data());
    m_activeCovers.insert(cover);
    setReachable(cover, true);
    setReachable(m_page, false);
    if (focusTarget)
        focusTarget->setFocus(Qt::TabFocusReason);
    // Hidden only now, with the focus out of it: Qt would hand the focus on otherwise.
    m_page->hide();
}

void FocusKeeper::endCover(QWidget *cover, QWidget *returnTo)
{
    m_activeCovers.remove(cover);
    QPointer<QWidget> before = m_before.take(cover);
    // With two covers up, the first to go leaves the page hidden; it comes back with the last.
    if (!m_activeCovers.isEmpty())
        return;
    QWidget *focus = m_page->window()->focusWidget();
    const bool focusWasInCover = !focus || focus == cover || cover->isAncestorOf(focus);
    // Policies and visibility must come back before canTakeFocus looks at the target, or it would
    // refuse a control of the page.
    setReachable(m_page, true);
    if (m_shownCovers.contains(cover))
        setReachable(cover, false);
    m_page->show();
    if (!focusWasInCover)
        return;
    QWidget *target = returnTo ? returnTo : before.data();
    if (canTakeFocus(target)) {
        target->setFocus(Qt::OtherFocusReason);
    } else if (target) {
        // The waiting control takes the focus on its Show event only if no other widget holds it,
        // so it is cleared here.
        if (focus)
            focus->clearFocus();
        m_pending = target; // hidden for now (the Time button during an announcement)
    }
}

// Returns false throughout, so the widgets still handle their own events.
bool FocusKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
        return false;
    auto *w = static_cast<QWidget *>(watched);

    if (const auto cover = m_shownCovers.constFind(w); cover != m_shownCovers.cend()) {
        // Only the cover's own showing and hiding count, not its window's.
        if (event->type() == QEvent::Show && !m_activeCovers.contains(w))
            beginCover(w, cover->first);
        else if (event->type() == QEvent::Hide && w->isHidden() && m_activeCovers.contains(w))
            endCover(w, cover->returnTo);
        return false;
    }

    if (event->type() == QEvent::Hide) {
        if (!w->isHidden() || !m_successor.contains(w))
            return false; // hidden with its window or its page, not by itself
        QWidget *focus = w->window()->focusWidget();
        if (!focus || (focus != w && !w->isAncestorOf(focus)))
            return false;
        QWidget *successor = m_successor.value(w);
        // Without the focus on it, Qt does not pass the focus on once the hiding is done.
        focus->clearFocus();
        // A successor that is w itself is being hidden right now, so it can only wait.
        if (successor != w && canTakeFocus(successor))
            successor->setFocus(Qt::OtherFocusReason);
        else
            m_pending = successor;
        return false;
    }

    if (w == m_pending && canTakeFocus(w)) {
        m_pending.clear();
        QWidget *focus = w->window()->focusWidget();
        // Unless the user has put the focus elsewhere meanwhile.
        if (!focus || focus == w)
            w->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

} // namespace app
