// Reading the hour lists of the schedule window: the leading number, clamping, rounding.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace schedule {

// The number at the start of text, after leading blanks: an optional sign, decimal digits
// with an optional fraction, and an optional exponent ("1e1" is 10). A text that does not
// start with a number reads as 0; an overlong number reads as its nearest double, or as
// an infinity beyond the double range.
double LeadingNumber(QStringView text);

// The text an hour list takes instead: "0" when its leading number is below 0, "23" when it
// is above 23; a null string when the text stays as it is (letters alone stay and read as 0).
QString ClampedHourText(QStringView text);

// The hour 0..23 a list's text gives: its leading number rounded to the nearest whole number,
// halves to the even neighbour (6.5 gives 6, 7.5 gives 8), kept within 0..23.
int16_t HourFromText(QStringView text);

} // namespace schedule
