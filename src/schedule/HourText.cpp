// Reading the hour lists of the schedule window.
#include "schedule/HourText.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace schedule {

static bool isDigit(QStringView s, qsizetype at)
{
    return at < s.size() && s[at] >= u'0' && s[at] <= u'9';
}

double LeadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype begin = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; isDigit(text, i); ++i)
        ++digits;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        for (; isDigit(text, i); ++i)
            ++digits;
    }
    if (digits == 0)
        return 0;
    // An exponent counts only when digits follow it: "1e" and "1e+" read as 1.
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (isDigit(text, j)) {
            while (isDigit(text, j))
                ++j;
            i = j;
        }
    }
    // Only ASCII digits, signs, a dot and an exponent letter are in the prefix, so the C
    // locale's reader sees exactly what was scanned.
    const std::string prefix = text.sliced(begin, i - begin).toLatin1().toStdString();
    return std::strtod(prefix.c_str(), nullptr);
}

QString ClampedHourText(QStringView text)
{
    const double n = LeadingNumber(text);
    if (n < 0)
        return QStringLiteral("0");
    if (n > 23)
        return QStringLiteral("23");
    return {};
}

int16_t HourFromText(QStringView text)
{
    const double n = LeadingNumber(text);
    if (!(n > 0))
        return 0;
    if (n >= 23)
        return 23;
    // To the nearest whole number, an exact half to the even neighbour.
    const double down = std::floor(n);
    const double fraction = n - down;
    double rounded = fraction < 0.5 ? down : down + 1;
    if (fraction == 0.5 && std::fmod(down, 2) == 0)
        rounded = down;
    return int16_t(rounded);
}

} // namespace schedule
