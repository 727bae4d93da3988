// GNOME's show-banners through GIO, and the notification service's Inhibited property.
// GLib's headers name a struct member "signals", which Qt defines as a keyword: they come first.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "desktop/DoNotDisturb.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace desktop {

namespace {

const auto Service = u"org.freedesktop.Notifications"_s;
const auto Path = u"/org/freedesktop/Notifications"_s;
// A service silent for this long makes the reply an error, which askInhibited() takes as not
// inhibited.
constexpr int CallTimeoutMs = 2000;

void bannersChanged(GSettings *, const gchar *, gpointer self)
{
    // Queued, so the setting is read from the event loop and not inside GLib's signal emission.
    // The slot is found by its name at run time: renaming readBanners, or making it a plain
    // method, would still compile but end the updates.
    QMetaObject::invokeMethod(static_cast<QObject *>(self), "readBanners", Qt::QueuedConnection);
}

} // namespace

DoNotDisturb::DoNotDisturb(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // Looked up first: g_settings_new() on a schema that is not installed ends the program.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    // TRUE searches the parent sources as well. The lookup returns a reference of our own, or null
    // when the schema is not installed.
    GSettingsSchema *schema = source
        ? g_settings_schema_source_lookup(source, "org.gnome.desktop.notifications", TRUE)
        : nullptr;
    // The key is checked too, because reading one that the schema lacks also ends the program.
    if (schema && g_settings_schema_has_key(schema, "show-banners")) {
        GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
        m_settings = settings;
        // Connected before the first read below: GSettings reports changes of a key only once it
        // has been read with a handler in place.
        m_handler
            = g_signal_connect(settings, "changed::show-banners", G_CALLBACK(bannersChanged), this);
        m_banners = g_settings_get_boolean(settings, "show-banners");
    }
    // The settings object holds its own reference to the schema, so the one from the lookup is
    // given back whether or not the key was found.
    if (schema)
        g_settings_schema_unref(schema);

    // Without a bus the GNOME setting is still followed; m_inhibited just stays false.
    if (!m_bus.isConnected())
        return;
    m_bus.connect(Service, Path, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, this,
        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // A service that starts or restarts later is asked again; one that goes inhibits nothing.
    auto *watcher = new QDBusServiceWatcher(Service, m_bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
        this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &DoNotDisturb::askInhibited);
    connect(
        watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { setInhibited(false); });
    // Asked last, after the subscriptions, so that a change made while the answer is on its way is
    // not missed.
    askInhibited();
}

DoNotDisturb::~DoNotDisturb()
{
    if (auto *settings = static_cast<GSettings *>(m_settings)) {
        // The handler carries a bare pointer to this object. Someone else may still hold the
        // settings object after our unref, so the handler has to go first.
        g_signal_handler_disconnect(settings, m_handler);
        g_object_unref(settings);
    }
}

void DoNotDisturb::readBanners()
{
    auto *settings = static_cast<GSettings *>(m_settings);
    if (!settings)
        return;
    const bool banners = g_settings_get_boolean(settings, "show-banners");
    // Several queued calls may read the same final value; only the first of them reports a change.
    if (banners == m_banners)
        return;
    // Stored before the signal, so that a slot calling isOn() sees the new state. changed() tells
    // that one of the two sources moved, not that isOn() did: banners switched off while the
    // service is inhibited leave it true.
    m_banners = banners;
    emit changed();
}

void DoNotDisturb::askInhibited()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, Path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << Service << u"Inhibited"_s;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // A service without the property (most of them) inhibits nothing.
        const QDBusPendingReply<QDBusVariant> reply = *w;
        setInhibited(!reply.isError() && reply.value().variant().toBool());
    });
}

void DoNotDisturb::setInhibited(bool inhibited)
{
    if (inhibited == m_inhibited)
        return;
    m_inhibited = inhibited;
    emit changed();
}

void DoNotDisturb::propertiesChanged(
    const QString &interface, const QVariantMap &changed, const QStringList &invalidated)
{
    // The signal comes for any interface of the object. The notification interface has the same
    // name as the service, hence the comparison with Service.
    if (interface != Service)
        return;
    // A service may send the new value or only name the property as invalidated; in the second
    // case the value has to be fetched.
    if (changed.contains(u"Inhibited"_s))
        setInhibited(changed.value(u"Inhibited"_s).toBool());
    else if (invalidated.contains(u"Inhibited"_s))
        askInhibited();
}

} // namespace desktop
