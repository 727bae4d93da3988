// The names of the days as the options file and the dialog use them.
#include "options/Options.h"

#include <array>

using namespace Qt::StringLiterals;

namespace options {

namespace {

// Both tables run in Qt's day order, so index 0 is day 1; dayFromName() relies on the two having
// equal positions.
const std::array<QStringView, 7> Keys{ u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun" };
const std::array<QStringView, 7> Names{ u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday",
    u"Saturday", u"Sunday" };

} // namespace

QString dayKey(int dayOfWeek)
{
    // Day 6 reads index 5, "Sat". Anything outside 1 to 7 gives an empty string and never reaches
    // the table.
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? Keys[size_t(dayOfWeek - 1)].toString() : QString();
}

QString dayName(int dayOfWeek)
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? Names[size_t(dayOfWeek - 1)].toString() : QString();
}

int dayFromName(QStringView name)
{
    const QStringView trimmed = name.trimmed();
    for (size_t i = 0; i < Keys.size(); ++i) {
        if (trimmed.compare(Keys[i], Qt::CaseInsensitive) == 0
            || trimmed.compare(Names[i], Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    }
    // dayBit(0) is an empty set, so callers can add the result without testing it.
    return 0;
}

} // namespace options
