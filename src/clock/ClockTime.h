// The time string every display and announcement is built from, and the date caption.
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <cstdint>

namespace app {

struct ClockTime
{
    QString text; // "AM 07:05:09"; empty when the input is not a time of day
    int16_t hour24 = 0;
    int16_t hour12 = 0;
    bool valid = false;
};

// Turns a 24-hour time text "H:mm:ss" or "HH:mm:ss" into the 11-character 12-hour string.
// A text of any other form (letters, a one-digit minute, an hour above 23, extra characters)
// is not a time of day: the result is invalid with an empty text, and nothing is read
// outside the string.
ClockTime FormatClockTime(QStringView timeText);

// The input time text of a time of day, as the tick renders it: "H:mm:ss".
QString TimeOfDayText(QTime time);

// "January 05(Thr)": the full month name in the default locale's language, the two-digit
// day, and the weekday tag.
QString DateCaption(QDate date);

// Milliseconds until the next tick, so that a firing lands just after the next second
// boundary of the clock: an idle clock wakes once a second.
int NextTickDelay(int msecOfSecond);

} // namespace app
