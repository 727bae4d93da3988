// When the alarms of tavi-alarms.ini ring, read against the clock's moments: each check looks at
// the moments from the one the clock saw last to now. An alarm whose minute lies in them rings,
// late when the clock did not see its minute (the machine slept, the clock was not running) as
// long as that is within LateLimitSecs; later than that it is reported as missed. One that rang
// on a day does not ring again that day, whatever the clock is set back to.
#pragma once

#include "schedule/AlarmsFile.h"

#include <QDateTime>
#include <QHash>
#include <QList>

namespace schedule {

struct DueAlarm
{
    int index; // in alarms()
    QDateTime at; // the minute it was due (a snoozed one: when the snooze ended)
    qint64 lateSecs; // how long after that the clock saw it; 0 when in time
};

struct AlarmCheck
{
    QList<DueAlarm> ring; // in the order they fell due
    QList<DueAlarm> missed; // due longer ago than LateLimitSecs: told, not rung
};

class AlarmPlan
{
public:
    static constexpr qint64 LateLimitSecs = 10 * 60;
    // A minute is seen in time when the clock looks within this long after it began.
    static constexpr qint64 InTimeSecs = 60;

    void setAlarms(const QList<AlarmEntry> &alarms);
    const QList<AlarmEntry> &alarms() const { return m_alarms; }

    // What falls due after previous and up to now.
    AlarmCheck check(const QDateTime &previous, const QDateTime &now) const;
    // The alarm has rung (or begun to) for the minute at: it does not ring again that day, and
    // one that rings Once switches itself off. True when the list changed (to be saved).
    bool rang(int index, const QDateTime &at);
    // Stopped for its snooze length from now: it rings again then.
    void snooze(int index, const QDateTime &now);
    // Whether it waits for its snooze to end.
    bool isSnoozed(int index) const;
    // The day each alarm last rang, by section: kept from one run of the clock to the next, so
    // that one started again (or set back) does not ring an alarm twice on a day.
    const QHash<QString, QDate> &rungDays() const { return m_rungOn; }
    void setRungDays(const QHash<QString, QDate> &days) { m_rungOn = days; }
    // When each snoozed alarm rings again, by section: kept as the days rung are.
    const QHash<QString, QDateTime> &snoozes() const { return m_snoozedUntil; }
    void setSnoozes(const QHash<QString, QDateTime> &until) { m_snoozedUntil = until; }

private:
    bool ringsOn(const AlarmEntry &alarm, QDate day) const;

    QList<AlarmEntry> m_alarms;
    QHash<QString, QDate> m_rungOn; // by section: the day each last rang
    QHash<QString, QDateTime> m_snoozedUntil; // by section
};

} // namespace schedule
