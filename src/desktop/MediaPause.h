// Media players paused while the clock speaks: every MPRIS player on the session bus
// (org.mpris.MediaPlayer2.*) that is Playing is paused before an announcement, and exactly those
// are played again after it. A player that was paused or stopped is left alone; one that goes
// meanwhile is no error. The bus is waited on for at most WaitMs, with the window's events
// handled meanwhile.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace desktop {

class MediaPause : public QObject
{
    Q_OBJECT
public:
    static constexpr int WaitMs = 400;

    explicit MediaPause(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Pauses the players that play now; returns once they are asked (or WaitMs have passed).
    void pause();
    // Plays again the players pause() paused, without waiting.
    void resume();
    // The bus names pause() paused and resume() has not played yet.
    QStringList paused() const { return m_paused; }

private:
    void call(const QString &player, const QString &method);

    QDBusConnection m_bus;
    QStringList m_paused;
};

} // namespace desktop
