// Words said through the focused control's description.
#include "window/SpokenWord.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace app {

SpokenWord::SpokenWord(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        if (old && old == m_on)
            giveBack();
    });
}

void SpokenWord::say(const QString &words)
{
    QTimer::singleShot(0, this, [this, words] { sayNow(words); });
}

void SpokenWord::sayNow(const QString &words)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != m_window || QApplication::activePopupWidget())
        return;
    if (focus != m_on) {
        giveBack();
        m_on = focus;
        m_own = focus->accessibleDescription();
    }
    // The same words again are no change to read out: they are said anew after a blank.
    if (focus->accessibleDescription() == words)
        focus->setAccessibleDescription(m_own);
    focus->setAccessibleDescription(words);
}

void SpokenWord::giveBack()
{
    if (m_on)
        m_on->setAccessibleDescription(m_own);
    m_on = nullptr;
    m_own.clear();
}

} // namespace app
