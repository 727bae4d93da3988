// The alarm time's hh:mm form and the alarm test.
#include "schedule/AlarmTime.h"

namespace schedule {

static int digit(QStringView s, qsizetype at)
{
    // Past the end gives -1 too, so callers can probe a short text without checking its length
    // first.
    if (at >= s.size() || s[at] < u'0' || s[at] > u'9')
        return -1;
    return s[at].unicode() - u'0';
}

static int twoDigits(QStringView s, qsizetype at)
{
    const int hi = digit(s, at), lo = digit(s, at + 1);
    return (hi < 0 || lo < 0) ? -1 : hi * 10 + lo;
}

QString FormatAlarmTime(QStringView text)
{
    const QStringView s = text.trimmed();
    // H:mm, HH:mm, H:mm:ss or HH:mm:ss.
    qsizetype hourDigits = 0;
    // The length alone settles the hour's digits: 4 and 7 fit "7:30" and "7:30:15", 5 and 8 the
    // two-digit forms. It also keeps the direct reads of s below inside the text.
    if (s.size() == 4 || s.size() == 7)
        hourDigits = 1;
    else if (s.size() == 5 || s.size() == 8)
        hourDigits = 2;
    else
        return {};
    const int hour = hourDigits == 1 ? digit(s, 0) : twoDigits(s, 0);
    if (s[hourDigits] != u':' || hour < 0 || hour > 23)
        return {};
    const int minute = twoDigits(s, hourDigits + 1);
    if (minute < 0 || minute > 59)
        return {};
    if (s.size() > hourDigits + 3) {
        const int second = twoDigits(s, hourDigits + 4);
        if (s[hourDigits + 3] != u':' || second < 0 || second > 59)
            return {};
    }
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

bool AlarmDue(bool alarmOn, QStringView timeString, int16_t hour24, QStringView alarmText)
{
    // Index 9 is the tens digit of the seconds in "AM 07:30:05", so '0' passes seconds 00 to 09.
    if (!alarmOn || timeString.size() != 11 || timeString[9] != u'0')
        return false;

    int hour = twoDigits(alarmText, 0);
    QString minutes;
    if (hour >= 0 && twoDigits(alarmText, 3) >= 0) {
        // Character 3 is not looked at: "07:30" and "07.30" name the same minute.
        minutes = alarmText.sliced(3, 2).toString();
    } else {
        // "7:30" lands here because its second character is no digit, and becomes "07:30".
        const QString formatted = FormatAlarmTime(alarmText);
        if (formatted.isEmpty())
            return false;
        hour = twoDigits(formatted, 0);
        minutes = formatted.sliced(3, 2);
    }
    // The digit branch checks no ranges: "99:99" gives hour 99, which equals no hour of the day.
    return hour == hour24 && timeString.sliced(6, 2) == minutes;
}

} // namespace schedule
