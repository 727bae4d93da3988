// A confirmation a screen reader speaks without the focus moving ("Interval announcements are
// quiet until 9:15 PM"): the control that has the focus takes the words as its description, which
// a screen reader reads out as a change to the control it is on. The control gets its own
// description back when the focus leaves it, so that nothing is said twice.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace app {

class SpokenWord : public QObject
{
    Q_OBJECT
public:
    // Words for the controls inside window.
    explicit SpokenWord(QWidget *window);

    // Said once the event loop runs again: after a menu that asked for it has closed and the
    // focus is back. Nothing when no control of the window has the focus then.
    void say(const QString &words);

private:
    void sayNow(const QString &words);
    void giveBack();

    QWidget *m_window;
    QPointer<QWidget> m_on; // the control whose description holds the words
    QString m_own; // its own description
};

} // namespace app
