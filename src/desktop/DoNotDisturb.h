// Whether the desktop says "do not disturb": GNOME keeps it as the GSettings key
// org.gnome.desktop.notifications show-banners (false: do not disturb), followed as it
// changes; KDE's notification service as its Inhibited property. Where neither is there (no
// schema installed, no service, no bus) the desktop never says it, and nothing is reported.
#pragma once

#include <QDBusConnection>
#include <QObject>

namespace desktop {

class DoNotDisturb : public QObject
{
    Q_OBJECT
public:
    explicit DoNotDisturb(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~DoNotDisturb() override;

    bool isOn() const { return !m_banners || m_inhibited; }

signals:
    void changed();

private slots:
    void readBanners();
    void propertiesChanged(
        const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void askInhibited();
    void setInhibited(bool inhibited);

    QDBusConnection m_bus;
    void *m_settings = nullptr; // the GSettings object, where GNOME's schema is installed
    unsigned long m_handler = 0;
    bool m_banners = true;
    bool m_inhibited = false;
};

} // namespace desktop
