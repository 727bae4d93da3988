// MPRIS: ListNames, each player's PlaybackStatus, Pause and Play.
#include "desktop/MediaPause.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace desktop {

namespace {

const auto PlayerPath = u"/org/mpris/MediaPlayer2"_s;
const auto PlayerInterface = u"org.mpris.MediaPlayer2.Player"_s;

// Runs the event loop until every call has answered or the deadline has passed.
void waitFor(const QList<QDBusPendingCall> &calls, const QDeadlineTimer &deadline)
{
    // The calls are already under way together, so waiting for them in turn takes no longer than
    // the slowest, and the shared deadline bounds the sum.
    for (const QDBusPendingCall &c : calls) {
        if (c.isFinished())
            continue;
        QEventLoop loop;
        QDBusPendingCallWatcher watcher(c);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context, so a timer still pending when the loop object goes out
        // of scope does not fire.
        QTimer::singleShot(std::max<qint64>(0, deadline.remainingTime()), &loop, &QEventLoop::quit);
        if (!watcher.isFinished())
            loop.exec();
        // Calls left unanswered stay unfinished; the caller must check isFinished() on each.
        if (deadline.hasExpired())
            return;
    }
}

} // namespace

MediaPause::MediaPause(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

void MediaPause::pause()
{
    if (!m_bus.isConnected())
        return;
    // One deadline covers both rounds: if ListNames takes 150 ms, the players have 250 ms left to
    // give their status.
    const QDeadlineTimer deadline(WaitMs);
    const QDBusPendingCall names = m_bus.asyncCall(
        QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
            u"org.freedesktop.DBus"_s, u"ListNames"_s),
        WaitMs);
    waitFor({ names }, deadline);
    const QDBusPendingReply<QStringList> listed = names;
    // isFinished() is tested before the value is read, because reading an unfinished reply would
    // block until it arrives.
    if (!listed.isFinished() || listed.isError())
        return;
    // The two lists run in parallel: statuses[i] is the answer of players[i], so both must be
    // appended to together.
    QStringList players;
    QList<QDBusPendingCall> statuses;
    for (const QString &name : listed.value()) {
        if (!name.startsWith(u"org.mpris.MediaPlayer2."_s))
            continue;
        QDBusMessage get = QDBusMessage::createMethodCall(
            name, PlayerPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << PlayerInterface << u"PlaybackStatus"_s;
        players.append(name);
        // At least 1 ms, so that a spent deadline still gives a valid, short timeout.
        statuses.append(m_bus.asyncCall(get, int(std::max<qint64>(1, deadline.remainingTime()))));
    }
    waitFor(statuses, deadline);
    for (qsizetype i = 0; i < players.size(); ++i) {
        const QDBusPendingReply<QDBusVariant> status = statuses[i];
        // A player that has not answered in time is left as it is.
        if (!status.isFinished() || status.isError())
            continue;
        if (status.value().variant().toString() != u"Playing")
            continue;
        // pause() may run again before resume(). A player started again in between is paused once
        // more but listed once, so it gets a single Play.
        if (!m_paused.contains(players[i]))
            m_paused.append(players[i]);
        call(players[i], u"Pause"_s);
    }
}

void MediaPause::resume()
{
    for (const QString &player : std::as_const(m_paused))
        call(player, u"Play"_s);
    // Emptied so that a second resume() does not start players the user has stopped since.
    m_paused.clear();
}

void MediaPause::call(const QString &player, const QString &method)
{
    // Not waited for: a player that went meanwhile answers with an error nobody needs.
    m_bus.asyncCall(
        QDBusMessage::createMethodCall(player, PlayerPath, PlayerInterface, method), WaitMs);
}

} // namespace desktop
