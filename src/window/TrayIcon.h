// The clock in the desktop's tray: "Time" speaks now, the window can be shown or hidden,
// "End" ends the program; the tooltip tells the time and the alarm state.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace app {

class ClockWindow;

// "10:15 AM, alarm 07:30" or "10:15 AM, alarm OFF", from the time string and alarm label; a note
// (such as "quiet until 11:15") follows when there is one.
QString trayToolTip(
    const QString &timeString, const QString &alarmCaption, const QString &note = QString());

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // How often a tray is looked for while there is none (ms).
    static constexpr int LookForTrayMs = 3000;

    // The menu is built always; the icon is shown where the desktop has a tray, as soon as it
    // has one.
    explicit TrayIcon(ClockWindow &window, QObject *parent = nullptr);
    // trayThere says whether the desktop has a tray now (Qt's answer unless given).
    TrayIcon(ClockWindow &window, std::function<bool()> trayThere, QObject *parent = nullptr);
    ~TrayIcon() override;

    QMenu *menu() const { return m_menu; }
    QAction *timeAction() const { return m_time; }
    QAction *snoozeAction() const { return m_snooze; }
    QAction *showHideAction() const { return m_showHide; }
    QAction *endAction() const { return m_end; }
    QString toolTip() const { return m_toolTip; }
    // Called by the clock once a minute and when the alarm state changes (or an alarm rings).
    void refresh();
    // Words the tooltip adds at each refresh (from objects beside the window).
    void setNote(std::function<QString()> note);
    // Whether the desktop has a tray and the icon is in it.
    bool showsIcon() const { return m_icon != nullptr; }
    // A message from the icon, which the desktop shows and a screen reader reads.
    void showMessage(const QString &title, const QString &text);

signals:
    // The icon is in the tray now (a tray that came after the clock).
    void iconShown();

private:
    bool showIconWhenTrayThere();

    ClockWindow &m_window;
    QMenu *m_menu;
    QAction *m_time;
    QAction *m_snooze;
    QAction *m_showHide;
    QAction *m_end;
    QSystemTrayIcon *m_icon = nullptr;
    QString m_toolTip;
    std::function<QString()> m_note;
    std::function<bool()> m_trayThere;
};

} // namespace app
