// Time string, date caption and tick phase.
#include "clock/ClockTime.h"

#include <QLocale>

namespace app {

static int digit(QChar c)
{
    return (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : -1;
}

static int twoDigits(QStringView s, qsizetype at)
{
    const int hi = digit(s[at]);
    const int lo = digit(s[at + 1]);
    return (hi < 0 || lo < 0) ? -1 : hi * 10 + lo;
}

ClockTime FormatClockTime(QStringView s)
{
    ClockTime result;
    // H:mm:ss or HH:mm:ss; the last six characters are ":mm:ss" in both.
    if (s.size() != 7 && s.size() != 8)
        return result;
    const qsizetype hourDigits = s.size() - 6;
    if (s[hourDigits] != u':' || s[hourDigits + 3] != u':')
        return result;
    const int h = hourDigits == 1 ? digit(s[0]) : twoDigits(s, 0);
    const int m = twoDigits(s, hourDigits + 1);
    const int sec = twoDigits(s, hourDigits + 4);
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return result;

    result.hour24 = int16_t(h);
    result.hour12 = int16_t(h % 12);
    result.valid = true;

    QString prefix;
    qsizetype n = 0;
    if (h == 0) {
        prefix = QStringLiteral("AM 12");
        n = 6;
    } else if (h <= 9) {
        prefix = QStringLiteral("AM 0");
        n = 7;
    } else if (h <= 11) {
        prefix = QStringLiteral("AM ");
        n = 8;
    } else if (h == 12) {
        prefix = QStringLiteral("PM ");
        n = 8;
    } else if (h <= 21) {
        prefix = QStringLiteral("PM 0") + QString::number(h % 12);
        n = 6;
    } else {
        prefix = QStringLiteral("PM ") + QString::number(h % 12);
        n = 6;
    }
    // The last six characters are ":mm:ss"; seven add the hour's units digit, eight the
    // two-digit hour. One-digit and two-digit hours give the same string.
    result.text = prefix + s.right(n).toString();
    return result;
}

QString TimeOfDayText(QTime time)
{
    return time.toString(QStringLiteral("H:mm:ss"));
}

QString DateCaption(QDate date)
{
    static const char *const tags[]
        = { "(Sun)", "(Mon)", "(Tue)", "(Wed)", "(Thr)", "(Fri)", "(Sat)" };
    const QString month = QLocale().monthName(date.month(), QLocale::LongFormat);
    // Qt counts Monday 1 .. Sunday 7; the tags run from Sunday.
    const int weekday = date.dayOfWeek() % 7;
    return month + u' ' + QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))
        + QLatin1String(tags[weekday]);
}

int NextTickDelay(int msecOfSecond)
{
    // The clock's reading is cut to whole milliseconds, so a timer started after it for the
    // rest of the second fires up to 1 ms past the boundary, never before it.
    const int into = ((msecOfSecond % 1000) + 1000) % 1000;
    return 1000 - into; // 1 .. 1000 ms, never two firings in one second
}

} // namespace app
