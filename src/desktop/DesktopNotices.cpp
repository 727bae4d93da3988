// The notification service's Notify call.
#include "desktop/DesktopNotices.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace desktop {

DesktopNotices::DesktopNotices(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // A service that reads markup in the body would take "<" or "&" in a file name for it.
    const QDBusMessage ask = QDBusMessage::createMethodCall(u"org.freedesktop.Notifications"_s,
        u"/org/freedesktop/Notifications"_s, u"org.freedesktop.Notifications"_s,
        u"GetCapabilities"_s);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        m_markup = !reply.isError() && reply.value().contains(u"body-markup"_s);
    });
}

void DesktopNotices::notify(const QString &matter, const QString &summary, const QString &body,
    Fallback fallback, bool critical)
{
    if (!m_bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.Notifications"_s,
        u"/org/freedesktop/Notifications"_s, u"org.freedesktop.Notifications"_s, u"Notify"_s);
    QVariantMap hints;
    hints.insert(u"urgency"_s, QVariant::fromValue(uchar(critical ? 2 : 1)));
    hints.insert(u"desktop-entry"_s, u"org.taviclock.tavi"_s);
    call << u"TAVI"_s << m_shown.value(matter, 0u) << u"org.taviclock.tavi"_s << summary
         << (m_markup ? body.toHtmlEscaped() : body) << QStringList() << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, matter, fallback = std::move(fallback)](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                m_shown.remove(matter);
                fallback();
                return;
            }
            m_shown.insert(matter, reply.value());
            emit shown(matter, reply.value());
        });
}

} // namespace desktop
