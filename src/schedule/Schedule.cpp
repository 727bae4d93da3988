// The interval and the daily window of the clock's own announcements.
#include "schedule/Schedule.h"

namespace schedule {

// Holds the interval, the window's hours and the caption, and passes them to IntervalDue. Setters
// emit changed() only when the value differs. isDue alters nothing and may be asked freely, but
// announces remembers the tick before, so it must be called once per tick, in order.
Schedule::Schedule(QObject *parent)
    : QObject(parent)
{
}

void Schedule::setIntervalMinutes(int16_t minutes)
{
    if (minutes == m_interval)
        return;
    m_interval = minutes;
    emit changed();
}

void Schedule::setStartHour(int16_t hour)
{
    if (hour == m_start)
        return;
    m_start = hour;
    emit changed();
}

void Schedule::setEndHour(int16_t hour)
{
    if (hour == m_end)
        return;
    m_end = hour;
    emit changed();
}

void Schedule::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit changed();
}

bool Schedule::isDue(QStringView timeString, int16_t hour24) const
{
    return IntervalDue(m_interval, timeString, hour24, m_caption, m_start, m_end);
}

bool Schedule::announces(QStringView timeString, int16_t hour24)
{
    return m_dueMinute.announce(timeString, isDue(timeString, hour24));
}

} // namespace schedule
