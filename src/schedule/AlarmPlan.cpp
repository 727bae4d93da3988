// The alarms' days, snoozes and missed minutes.
#include "schedule/AlarmPlan.h"

#include <algorithm>

namespace schedule {

namespace {

// A machine asleep for weeks is looked back over this many days at most: what lies further
// back is long past the late limit anyway.
constexpr qint64 LookBackDays = 8;

} // namespace

void AlarmPlan::setAlarms(const QList<AlarmEntry> &alarms)
{
    m_alarms = alarms;
}

bool AlarmPlan::ringsOn(const AlarmEntry &alarm, QDate day) const
{
    if (!alarm.enabled || !alarm.time.isValid())
        return false;
    if (alarm.once)
        return true;
    return alarm.days & (1u << (day.dayOfWeek() - 1));
}

AlarmCheck AlarmPlan::check(const QDateTime &previous, const QDateTime &now) const
{
    AlarmCheck result;
    if (!previous.isValid() || !now.isValid() || now <= previous)
        return result; // the clock set back, or standing still: nothing new is due
    const QDate first = std::max(previous.date(), now.date().addDays(-LookBackDays));
    for (qsizetype i = 0; i < m_alarms.size(); ++i) {
        const AlarmEntry &alarm = m_alarms[i];
        // The latest minute of each alarm inside the span: a machine that slept through
        // several of them rings (or tells) the last one only.
        QDateTime due;
        for (QDate day = now.date(); day >= first; day = day.addDays(-1)) {
            if (!ringsOn(alarm, day) || m_rungOn.value(alarm.section) == day)
                continue;
            const QDateTime at(day, alarm.time);
            if (at > previous && at <= now) {
                due = at;
                break;
            }
        }
        const QDateTime snoozed = m_snoozedUntil.value(alarm.section);
        // A snooze is of an alarm that rang: one that rings Once has switched itself off by then.
        if (snoozed.isValid() && snoozed > previous && snoozed <= now
            && (!due.isValid() || snoozed > due))
            due = snoozed;
        if (!due.isValid())
            continue;
        const qint64 late = due.secsTo(now);
        const DueAlarm d{ int(i), due, late < InTimeSecs ? 0 : late };
        (late > LateLimitSecs ? result.missed : result.ring).append(d);
    }
    const auto byTime = [](const DueAlarm &a, const DueAlarm &b) {
        return a.at != b.at ? a.at < b.at : a.index < b.index;
    };
    std::sort(result.ring.begin(), result.ring.end(), byTime);
    std::sort(result.missed.begin(), result.missed.end(), byTime);
    return result;
}

bool AlarmPlan::rang(int index, const QDateTime &at)
{
    if (index < 0 || index >= m_alarms.size())
        return false;
    AlarmEntry &alarm = m_alarms[index];
    m_rungOn.insert(alarm.section, at.date());
    m_snoozedUntil.remove(alarm.section);
    if (!alarm.once || !alarm.enabled)
        return false;
    alarm.enabled = false;
    return true;
}

void AlarmPlan::snooze(int index, const QDateTime &now)
{
    if (index < 0 || index >= m_alarms.size())
        return;
    const AlarmEntry &alarm = m_alarms[index];
    m_snoozedUntil.insert(alarm.section, now.addSecs(qint64(alarm.snoozeMinutes) * 60));
}

bool AlarmPlan::isSnoozed(int index) const
{
    return index >= 0 && index < m_alarms.size()
        && m_snoozedUntil.contains(m_alarms[index].section);
}

} // namespace schedule
