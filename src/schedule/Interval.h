// The interval entries and the interval test the clock tick applies once per new second.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

namespace schedule {

struct IntervalEntry
{
    QStringView text; // menu caption, list item and settings value
    int16_t minutes; // -1: no interval announcements
};

// In menu order: mnuNothing, mnu0Min, mnu1Min, mnu2Min, mnu5Min, mnu10Min, mnu15Min, mnu30Min.
inline constexpr std::array<IntervalEntry, 8> IntervalEntries{ {
    { u"Nothing", -1 },
    { u"1hour", 60 },
    { u"1min", 1 },
    { u"2min", 2 },
    { u"5min", 5 },
    { u"10min", 10 },
    { u"15min", 15 },
    { u"30min", 30 },
} };
inline constexpr int NothingEntry = 0;

// The two captions of lblTimeSchedule: the window in force, or announcements all day.
inline constexpr QStringView WindowCaption = u"  Start  End";
inline constexpr QStringView AllDayCaption = u" All Day";

// The entry a text names, compared exactly (case and blanks count); NothingEntry for any text
// that names no interval.
int IntervalEntryForText(QStringView text);

// Whether the tick announces now. timeString is the tick's 11-character "AM hh:mm:ss" string
// and hour24 its hour of the day. A minute is due when it is a multiple of intervalMin and
// the seconds are 00 or 01; then the schedule window decides: all day, StartHour up to but
// not including EndHour (also across midnight), and the minute EndHour:00 itself. A
// malformed string or an interval below 1 announces nothing.
bool IntervalDue(int16_t intervalMin, QStringView timeString, int16_t hour24,
    QStringView scheduleCaption, int16_t startHour, int16_t endHour);

// Second 01 is there to catch a due minute whose second 00 no tick saw (an announcement or a
// clock change held the tick), not to speak the minute a second time. Fed every tick's time
// string and whether IntervalDue holds for it, this answers whether to announce: at second 01
// only when the tick just before was not second 00 of the same minute announcing it.
class DueMinute
{
public:
    bool announce(QStringView timeString, bool due);

private:
    QString m_previous; // the time string of the tick before, when that tick announced
};

} // namespace schedule
