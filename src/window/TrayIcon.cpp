// The tray icon and its menu.
#include "window/TrayIcon.h"

#include "window/ClockWindow.h"

#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>

namespace app {

// Keeps a tray menu, an icon and a tooltip in step with the clock window. The menu exists from the
// start, while the icon is made once a tray is found, at construction or by a timer that goes on
// looking. Menu actions are passed to the window, and refresh() reads the window's state back into
// the entries and the tooltip. The last tooltip is remembered, so an icon that comes late starts
// with the right text. The tooltip itself is put together by a free function: "AM 07:05:09" with
// no alarm gives "TAVI 07:05 AM, alarm OFF".
QString trayToolTip(const QString &timeString, const QString &alarmCaption, const QString &note)
{
    // timeString is the clock's "AM 07:05:09"; the tooltip drops the seconds.
    QString time
        = timeString.size() == 11 ? timeString.mid(3, 5) + u' ' + timeString.left(2) : QString();
    // A caption of blanks alone becomes empty here and so counts as no alarm.
    QString alarm = alarmCaption.simplified();
    if (alarm.isEmpty())
        alarm = QStringLiteral("alarm OFF");
    if (!note.isEmpty())
        alarm += QStringLiteral(", ") + note;
    return time.isEmpty() ? QStringLiteral("TAVI, ") + alarm
                          : QStringLiteral("TAVI ") + time + QStringLiteral(", ") + alarm;
}

TrayIcon::TrayIcon(ClockWindow &window, QObject *parent)
    : TrayIcon(window, &QSystemTrayIcon::isSystemTrayAvailable, parent)
{
}

TrayIcon::TrayIcon(ClockWindow &window, std::function<bool()> trayThere, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_menu(new QMenu)
    , m_trayThere(std::move(trayThere))
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_time = m_menu->addAction(QStringLiteral("Time"));
    // There while an alarm rings.
    m_snooze = m_menu->addAction(QStringLiteral("Snooze"));
    m_snooze->setObjectName(QStringLiteral("traySnooze"));
    m_snooze->setVisible(false);
    m_showHide = m_menu->addAction(QStringLiteral("Hide window"));
    m_menu->addSeparator();
    m_end = m_menu->addAction(QStringLiteral("End"));

    connect(m_time, &QAction::triggered, this,
        [this] { m_window.speakNow(speech::Announcer::Source::Time); });
    connect(m_showHide, &QAction::triggered, this, [this] {
        m_window.setShown(!m_window.isShown());
        refresh();
    });
    connect(m_snooze, &QAction::triggered, this, [this] {
        m_window.snoozeAlarm();
        refresh();
    });
    connect(m_end, &QAction::triggered, this, [this] { m_window.end(); });
    connect(m_menu, &QMenu::aboutToShow, this, &TrayIcon::refresh);

    // The tooltip shows minutes: one refresh just after each minute boundary.
    auto *minute = new QTimer(this);
    minute->setSingleShot(true);
    connect(minute, &QTimer::timeout, this, [this, minute] {
        refresh();
        // Aims one second past the next minute: at 20.5 seconds it waits 61000 - 20000 - 500 =
        // 40500 ms. Working it out anew each time keeps delays from adding up, and the spare
        // second keeps a slightly early timer from showing the old minute.
        minute->start(61000 - QTime::currentTime().second() * 1000 - QTime::currentTime().msec());
    });
    minute->start(0);

    // A tray that starts after the clock (a panel restarted, a session still coming up) is
    // looked for again until there is one.
    if (!showIconWhenTrayThere()) {
        auto *look = new QTimer(this);
        look->setObjectName(QStringLiteral("tmrLookForTray"));
        look->setInterval(LookForTrayMs);
        connect(look, &QTimer::timeout, this, [this, look] {
            if (showIconWhenTrayThere())
                look->stop();
        });
        look->start();
    }
    refresh();
}

// Can be called repeatedly: once there is an icon it only answers true. With a tray present at
// construction, iconShown() goes out before a caller can connect to it, so such a caller asks
// showsIcon().
bool TrayIcon::showIconWhenTrayThere()
{
    if (m_icon)
        return true;
    if (!m_trayThere())
        return false;
    m_icon = new QSystemTrayIcon(m_window.icon(), this);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            // Goes through the menu's action, so a click on the icon and the entry do the same.
            if (reason == QSystemTrayIcon::Trigger)
                m_showHide->trigger();
        });
    // refresh() may have run long before there was an icon; this hands over the text it left.
    m_icon->setToolTip(m_toolTip);
    m_icon->show();
    emit iconShown();
    return true;
}

TrayIcon::~TrayIcon()
{
    // The menu was made without a parent, and the icon does not own its context menu, so it is
    // deleted here.
    delete m_menu;
}

void TrayIcon::setNote(std::function<QString()> note)
{
    m_note = std::move(note);
    refresh();
}

void TrayIcon::refresh()
{
    m_snooze->setVisible(m_window.isRinging());
    m_showHide->setText(
        m_window.isShown() ? QStringLiteral("Hide window") : QStringLiteral("Show window"));
    // The note function may be unset, and calling an empty one would throw.
    const QString tip = m_window.toolTipText(m_note ? m_note() : QString());
    // The tray hears only of a text that has changed.
    if (tip == m_toolTip)
        return;
    m_toolTip = tip;
    if (m_icon)
        m_icon->setToolTip(tip);
}

void TrayIcon::showMessage(const QString &title, const QString &text)
{
    // Without an icon the message is dropped; callers can ask showsIcon() first.
    if (m_icon)
        m_icon->showMessage(title, text, QSystemTrayIcon::Warning, 30000);
}

} // namespace app
