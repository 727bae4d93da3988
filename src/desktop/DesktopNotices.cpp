// The notification service's Notify and CloseNotification calls, and its signals for our notices.
#include "desktop/DesktopNotices.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace desktop {

namespace {

const auto Service = u"org.freedesktop.Notifications"_s;
const auto Path = u"/org/freedesktop/Notifications"_s;
const auto Interface = u"org.freedesktop.Notifications"_s;

} // namespace

DesktopNotices::DesktopNotices(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Told for every program's notices; serviceInvoked and serviceClosed keep to ours.
    m_bus.connect(
        Service, Path, Interface, u"ActionInvoked"_s, this, SLOT(serviceInvoked(uint, QString)));
    m_bus.connect(
        Service, Path, Interface, u"NotificationClosed"_s, this, SLOT(serviceClosed(uint, uint)));
    // A service that reads markup in the body would take "<" or "&" in a file name for it.
    const QDBusMessage ask
        = QDBusMessage::createMethodCall(Service, Path, Interface, u"GetCapabilities"_s);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError())
            return;
        m_capabilities = true;
        m_markup = reply.value().contains(u"body-markup"_s);
        m_actions = reply.value().contains(u"actions"_s);
    });
}

void DesktopNotices::notify(const QString &matter, const QString &summary, const QString &body,
    Fallback fallback, bool critical, const QList<Action> &actions)
{
    if (!m_bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, u"Notify"_s);
    // Before the service has said what it can do the actions go too: one that shows none
    // ignores them, and an alarm ringing as the clock starts keeps its Snooze.
    QStringList keysAndLabels;
    if (m_actions || !m_capabilities) {
        for (const Action &action : actions)
            keysAndLabels << action.key << action.label;
    }
    QVariantMap hints;
    hints.insert(u"urgency"_s, QVariant::fromValue(uchar(critical ? 2 : 1)));
    hints.insert(u"desktop-entry"_s, u"org.taviclock.tavi"_s);
    // ms; -1 lets the service choose, 0 keeps a critical notice until it is closed.
    const int expireTimeout = critical ? 0 : -1;
    call << u"TAVI"_s << m_shown.value(matter, 0u) << u"org.taviclock.tavi"_s << summary
         << (m_markup ? body.toHtmlEscaped() : body) << keysAndLabels << hints << expireTimeout;
    const quint64 number = m_calls++;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, matter, number, fallback = std::move(fallback)](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            // close() was asked after this call: the notice is no longer wanted anywhere.
            const bool takenBack = number < m_closedBefore.value(matter, 0);
            if (reply.isError()) {
                if (takenBack)
                    return;
                m_shown.remove(matter);
                fallback();
                return;
            }
            const uint id = reply.value();
            m_matters.insert(id, matter);
            if (takenBack) {
                emit shown(matter, id);
                closeNotice(id);
                return;
            }
            // A service that gave the replacement a new id closed the notice it replaced.
            const uint before = m_shown.value(matter, 0u);
            if (before != 0 && before != id)
                m_matters.remove(before);
            m_shown.insert(matter, id);
            emit shown(matter, id);
        });
}

void DesktopNotices::close(const QString &matter)
{
    if (!m_bus.isConnected())
        return;
    m_closedBefore.insert(matter, m_calls);
    const auto shown = m_shown.constFind(matter);
    if (shown == m_shown.cend())
        return;
    const uint id = shown.value();
    m_shown.erase(shown);
    closeNotice(id);
}

void DesktopNotices::closeNotice(uint id)
{
    // A notice replaced while close() was asked is closed once, whichever call names it.
    if (m_closing.contains(id))
        return;
    m_closing.insert(id);
    const QDBusMessage call
        = QDBusMessage::createMethodCall(Service, Path, Interface, u"CloseNotification"_s) << id;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, CallTimeoutMs), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            // An error: the service shows no such notice, and will not say it closed.
            if (w->isError() && m_closing.remove(id))
                m_matters.remove(id);
        });
}

void DesktopNotices::serviceInvoked(uint id, const QString &key)
{
    // An action chosen as the clock closed the notice comes too late to act on.
    const auto matter = m_matters.constFind(id);
    if (matter == m_matters.cend() || m_closing.contains(id))
        return;
    emit actionInvoked(matter.value(), key);
}

void DesktopNotices::serviceClosed(uint id, uint)
{
    const auto found = m_matters.constFind(id);
    if (found == m_matters.cend())
        return;
    const QString matter = found.value();
    m_matters.erase(found);
    m_closing.remove(id);
    const auto shown = m_shown.constFind(matter);
    if (shown != m_shown.cend() && shown.value() == id)
        m_shown.erase(shown);
    emit closed(matter);
}

} // namespace desktop
