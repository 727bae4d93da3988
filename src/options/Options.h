// The clock's options beyond tavi01.ini (volumes, output, chime, quiet days and quiet time,
// how it starts) as one value, with the defaults that leave the clock as designed.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace options {

enum class Chime {
    Off,
    BuiltIn, // the two-tone chime the voice generator makes beside tavi01.ini
    Voice, // the voice folder's own chime.wav; the built-in one where it has none
};

// The days of the week, a bit each: bit 0 Monday .. bit 6 Sunday (Qt::DayOfWeek - 1).
using DaySet = uint8_t;
inline constexpr DaySet dayBit(int dayOfWeek)
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? DaySet(1u << (dayOfWeek - 1)) : DaySet(0);
}

struct Options
{
    int announcementVolume = 100; // percent of full level, 0..100
    int alarmVolume = 100; // percent, 0..100
    QString output; // the sound server's name of the output; empty follows the desktop's default
    Chime chime = Chime::Off;
    DaySet quietDays = 0; // days with no interval announcements
    bool startInTray = false; // start with the window hidden (where there is a tray)
    QDateTime quietUntil; // interval announcements are quiet until then; invalid: not quiet
    bool quietWhenDoNotDisturb = true; // no interval announcements while the desktop says so
    bool pauseMedia = false; // media players that play are paused while the clock speaks

    friend bool operator==(const Options &, const Options &) = default;
};

// "Mon" .. "Sun" for 1..7, as the options file writes them.
QString dayKey(int dayOfWeek);
// 1..7 for a day's key or its English name in any case ("sat", "Saturday"); 0 for others.
int dayFromName(QStringView name);
// "Monday" .. "Sunday" for 1..7.
QString dayName(int dayOfWeek);

} // namespace options
