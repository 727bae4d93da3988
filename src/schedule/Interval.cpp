// The interval entries' mapping and the interval test.
#include "schedule/Interval.h"

namespace schedule {

int IntervalEntryForText(QStringView text)
{
    for (size_t i = 0; i < IntervalEntries.size(); ++i) {
        if (IntervalEntries[i].text == text)
            return int(i);
    }
    return NothingEntry;
}

static int twoDigits(QStringView s, qsizetype at)
{
    const QChar hi = s[at], lo = s[at + 1];
    if (hi < u'0' || hi > u'9' || lo < u'0' || lo > u'9')
        return -1;
    return (hi.unicode() - u'0') * 10 + (lo.unicode() - u'0');
}

bool IntervalDue(int16_t intervalMin, QStringView timeString, int16_t hour24,
    QStringView scheduleCaption, int16_t startHour, int16_t endHour)
{
    if (intervalMin < 1 || timeString.size() != 11)
        return false;
    const int minute = twoDigits(timeString, 6);
    if (minute < 0 || minute % intervalMin != 0)
        return false;
    const QStringView seconds = timeString.sliced(9, 2);
    if (seconds != u"00" && seconds != u"01")
        return false;

    if (scheduleCaption == AllDayCaption)
        return true;
    if (startHour <= hour24 && hour24 < endHour)
        return true;
    if (endHour < startHour && (hour24 >= startHour || hour24 < endHour))
        return true;
    // The top of the end hour, which the two rows above leave out.
    return minute == 0 && hour24 == endHour;
}

bool DueMinute::announce(QStringView timeString, bool due)
{
    // "AM 07:00:01" repeats the announcement of "AM 07:00:00" when that was the tick before.
    const bool repeat = due && timeString.size() == 11 && timeString.endsWith(u"01")
        && m_previous.size() == 11 && m_previous.endsWith(u"00")
        && QStringView(m_previous).first(9) == timeString.first(9);
    const bool announcing = due && !repeat;
    m_previous = announcing ? timeString.toString() : QString();
    return announcing;
}

} // namespace schedule
