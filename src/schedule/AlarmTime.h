// The alarm time: its hh:mm form and the alarm test the clock tick applies once per new second.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace schedule {

// The alarm text as "hh:mm" (two-digit hour of the 24-hour day, two-digit minutes): "7:30"
// gives "07:30", "19:30" stays. A time of day is read as the hour 0..23 in one or two digits,
// a colon, the minutes 00..59 in two digits, and optionally a colon with the seconds 00..59,
// which are dropped; blanks around it are ignored. Any other text ("Text1", "", "7:3",
// "24:00", "99:99", "ab:cd") is not a time of day and gives the empty string: no alarm time,
// which the alarm test never matches.
QString FormatAlarmTime(QStringView text);

// Whether the alarm goes off in this tick. timeString is the tick's 11-character
// "AM hh:mm:ss" string and hour24 its hour of the day. It does while the alarm is on, in the
// first ten seconds (hh:mm:00 to hh:mm:09) of the minute the alarm text names: characters 1-2
// of the text the hour of the 24-hour day, characters 4-5 the minutes, both as digits. A text
// with a one-digit hour that FormatAlarmTime reads ("7:30") names the time it formats to, so
// the alarm rings at the time its label shows. Any other text never matches, and nothing is
// read outside the text.
bool AlarmDue(bool alarmOn, QStringView timeString, int16_t hour24, QStringView alarmText);

} // namespace schedule
