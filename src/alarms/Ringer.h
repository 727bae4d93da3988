// The alarms of tavi-alarms.ini, rung: the clock's tick asks it to look at the time, and what
// falls due rings as the clock's own alarm does (an announcement, a pause, the next) until it is
// stopped, snoozed or has made its repeats. One rings at a time; alarms due together ring one
// after the other. It knows no window: the window shows the ringing and forwards Stop and
// Snooze, main puts up the notification.
#pragma once

#include "schedule/AlarmPlan.h"
#include "speech/Announcer.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class Clock;

namespace alarms {

// Where the clock keeps, beside tavi-alarms.ini, when it last looked at the time, the day each
// alarm last rang and when a snoozed one rings again.
inline constexpr QStringView StateFileName = u"tavi-alarms.state";

class Ringer final : public QObject
{
    Q_OBJECT
public:
    // One announcement of alarm at level, a part of the alarm volume; returns once it has been
    // heard or cut short.
    using Announce
        = std::function<speech::Announcer::Result(const schedule::AlarmEntry &alarm, double level)>;
    // A rising volume starts at this part of the alarm volume.
    static constexpr double RampStart = 0.2;
    // A Snooze this soon after an alarm stopped by itself still snoozes it.
    static constexpr qint64 SnoozeAfterStopSecs = 60;

    struct Ringing
    {
        schedule::AlarmEntry alarm;
        QDateTime due; // the minute it fell due
        qint64 lateSecs = 0; // how long after that it began; 0 when in time
        int count = 0; // announcements made
    };

    // cut cuts the announcement being made short (the announcer's stop()).
    Ringer(Clock &clock, Announce announce, std::function<void()> cut, QObject *parent = nullptr);

    // Reads the alarms and the state from folder (tavi-alarms.ini, tavi-alarms.state); what is
    // wrong in them is reported through problem().
    void load(const QString &folder);
    const QList<schedule::AlarmEntry> &alarms() const { return m_plan.alarms(); }
    // The names of the file's sections that are kept as they stand.
    QStringList keptSections() const;
    // Whether the file there could not be read (it is then never written over).
    bool isUnreadable() const { return !m_unreadable.isEmpty(); }
    // The alarms as the user set them: saved at once. False (with why) when they could not be.
    bool setAlarms(const QList<schedule::AlarmEntry> &alarms, QString *why = nullptr);

    // The pause between announcements (1 s, as the clock's own alarm).
    void setPause(std::chrono::milliseconds pause) { m_pause.setInterval(pause); }
    // While held (the clock's own alarm rings), nothing rings; what falls due waits, and so does
    // one that was ringing, which goes on when it is let go.
    void setHeld(bool held);

    // The tick: what fell due since the last look rings, or is told as missed.
    void look();
    bool isRinging() const { return m_ringing.has_value(); }
    const std::optional<Ringing> &ringing() const { return m_ringing; }

    // Stops the ringing alarm at once; the next one due rings after it.
    void stop();
    // Stops it at once and rings it again after its snooze length. With none ringing, snoozes
    // the one that stopped by itself within SnoozeAfterStopSecs; false when there is none.
    bool snooze();

    // When the clock last looked, written to the state file (at the end of the program); not
    // written while there are no alarms.
    void saveState();

signals:
    void ringingStarted(const alarms::Ringer::Ringing &ringing);
    // snoozedUntil is valid when it was snoozed.
    void ringingStopped(const schedule::AlarmEntry &alarm, const QDateTime &snoozedUntil);
    void missed(const schedule::AlarmEntry &alarm, const QDateTime &due);
    // A line for standard error and the notices: a value not understood, a sound that cannot
    // be played, a file that could not be written.
    void problem(const QString &line);

private:
    void startNext();
    void announceOnce();
    void finish(const QDateTime &snoozedUntil);
    int indexOf(const QString &section) const;
    void readState();
    void saveAlarms();
    double levelNow() const;

    Clock &m_clock;
    Announce m_announce;
    std::function<void()> m_cut;
    schedule::AlarmPlan m_plan;
    QStringList m_kept;
    QString m_folder;
    QString m_unreadable;
    QDateTime m_seen; // the moment the clock last looked
    QDateTime m_stateSaved; // the minute the state was last written for
    QList<Ringing> m_waiting; // due, to ring after the one that rings
    std::optional<Ringing> m_ringing;
    QDateTime m_ringingSince;
    bool m_soundFailed = false; // the ringing alarm's sound did not play: it speaks instead
    bool m_voiceFailed = false; // nor its voice: it speaks with the current one
    bool m_held = false;
    int m_generation = 0; // counts ringings, so that an announcement ending late knows its own
    QString m_lastStopped; // the section that stopped by itself last, for a late Snooze
    QDateTime m_lastStoppedAt;
    QTimer m_pause;
};

} // namespace alarms
