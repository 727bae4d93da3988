// Where the keyboard focus goes when the control holding it disappears for a while, and what a
// screen reader and the Tab key reach while something covers the window.
//
// Qt passes the focus of a hidden control to the next one in the tab order; in the clock that
// was an editable list with its text selected, where the next stray key changed a setting.
// Here the focus waits for the control (or its stand-in) to be shown again, and a cover (the
// alarm frame, a Stop button over the window) hides the controls beneath it and gives the focus
// back when it goes.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;

namespace app {

class FocusKeeper final : public QObject
{
public:
    // page: the controls that a cover hides; it must hold none of the covers.
    explicit FocusKeeper(QWidget *page);

    // When widget is hidden while holding the focus, the focus goes to successor (widget
    // itself when null) as soon as that is shown, unless the user has put it elsewhere.
    void keep(QWidget *widget, QWidget *successor = nullptr);

    // While cover is shown it covers the page: the focus goes to first and the page is hidden;
    // when it is hidden again the page comes back and the focus goes to returnTo.
    void coverWhileShown(QWidget *cover, QWidget *first, QWidget *returnTo);

    // For a cover that comes by moving over the window: covered or not, now. While it covers,
    // the focus is on focusTarget; afterwards it returns to where it was before.
    void setCovered(QWidget *cover, bool covered, QWidget *focusTarget);

    QWidget *page() const { return m_page; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ShownCover
    {
        QWidget *first = nullptr;
        QWidget *returnTo = nullptr;
    };
    // A hidden or covered control is not focusable either: Tab skips it and a screen reader
    // does not offer it. Its own focus policy comes back when it is reachable again.
    void setReachable(QWidget *root, bool reachable);
    void beginCover(QWidget *cover, QWidget *focusTarget);
    void endCover(QWidget *cover, QWidget *returnTo);
    static bool canTakeFocus(const QWidget *w);

    QWidget *m_page;
    QHash<QWidget *, QWidget *> m_successor;
    QHash<QWidget *, ShownCover> m_shownCovers;
    QSet<QWidget *> m_activeCovers;
    QHash<QWidget *, QPointer<QWidget>> m_before; // focus before each cover came
    QPointer<QWidget> m_pending; // where the focus goes once it is shown
    QHash<QWidget *, Qt::FocusPolicy> m_policies; // of the controls made unreachable
};

} // namespace app
