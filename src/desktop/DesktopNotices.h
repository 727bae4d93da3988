// Notices through the desktop's notification service (org.freedesktop.Notifications on the
// session bus), which places, stacks and logs them and has the screen reader read them. Every
// call is made without waiting; one that fails, or gets no answer within CallTimeoutMs, hands
// its notice back to be shown another way.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

namespace desktop {

class DesktopNotices : public QObject
{
    Q_OBJECT
public:
    static constexpr int CallTimeoutMs = 2000;
    using Fallback = std::function<void()>;

    explicit DesktopNotices(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Shows summary and body as the application "TAVI". A notice of the same matter as one
    // shown before replaces that one instead of stacking beside it. fallback runs (later,
    // once) when the service is not there, answers with an error or does not answer.
    void notify(const QString &matter, const QString &summary, const QString &body,
        Fallback fallback, bool critical = false);

signals:
    // The service shows the notice of matter as id.
    void shown(const QString &matter, uint id);

private:
    QDBusConnection m_bus;
    QHash<QString, uint> m_shown; // the service's id of each matter's last notice
    bool m_markup = false; // the service reads markup in a body
};

} // namespace desktop
