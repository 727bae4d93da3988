// Notices through the desktop's notification service (org.freedesktop.Notifications on the
// session bus), which places, stacks and logs them and has the screen reader read them. Every
// call is made without waiting; one that fails, or gets no answer within CallTimeoutMs, hands
// its notice back to be shown another way. A notice may carry actions for the user to choose,
// and be closed again by the clock.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

namespace desktop {

class DesktopNotices : public QObject
{
    Q_OBJECT
public:
    static constexpr int CallTimeoutMs = 2000;
    using Fallback = std::function<void()>;
    // key comes back in actionInvoked; label is what the user reads.
    struct Action
    {
        QString key;
        QString label;
    };

    explicit DesktopNotices(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Shows summary and body as the application "TAVI". A notice of the same matter as one
    // shown before replaces that one instead of stacking beside it. fallback runs (later,
    // once) when the service is not there, answers with an error or does not answer, unless
    // close() took the notice back before that. A critical notice stays until it is closed.
    // actions go with it unless the service has said it shows none (hasActions()).
    void notify(const QString &matter, const QString &summary, const QString &body,
        Fallback fallback, bool critical = false, const QList<Action> &actions = {});
    // Closes the notice of matter shown last; nothing when none is shown. A notify() still
    // waiting for its answer is closed as soon as its id comes.
    void close(const QString &matter);
    // The service has said it shows actions; false until it has answered.
    bool hasActions() const { return m_actions; }

signals:
    // The service shows the notice of matter as id.
    void shown(const QString &matter, uint id);
    // The user chose the action key in matter's notice.
    void actionInvoked(const QString &matter, const QString &key);
    // The service closed matter's notice: the user dismissed it, it expired, or close() asked.
    void closed(const QString &matter);

private slots:
    void serviceInvoked(uint id, const QString &key);
    void serviceClosed(uint id, uint reason);

private:
    void closeNotice(uint id);

    QDBusConnection m_bus;
    QHash<QString, uint> m_shown; // the service's id of each matter's last notice
    QHash<uint, QString> m_matters; // the matter of each id the service may still show
    quint64 m_calls = 0; // Notify calls made, the number of the next one
    QHash<QString, quint64> m_closedBefore; // calls of a matter made before its close()
    QSet<uint> m_closing; // ids asked to close, not yet told closed
    bool m_markup = false; // the service reads markup in a body
    bool m_actions = false; // the service shows actions
    bool m_capabilities = false; // the service has said what it can do
};

} // namespace desktop
