// Quiet now and quiet days, read against the injected clock.
#include "options/QuietTime.h"

#include "clock/Clock.h"
#include "clock/ClockTime.h"

using namespace Qt::StringLiterals;

namespace options {

QuietTime::QuietTime(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

QDateTime QuietTime::until() const
{
    if (!m_until.isValid())
        return {};
    const QDateTime now = m_clock.now();
    const qint64 left = now.secsTo(m_until);
    if (left <= 0 || left > MaxQuietSeconds)
        return {};
    return m_until;
}

void QuietTime::set(const QDateTime &until)
{
    if (until == m_until)
        return;
    m_until = until;
    emit changed();
}

void QuietTime::quietForOneHour()
{
    set(m_clock.now().addSecs(3600));
}

void QuietTime::quietUntilTomorrow()
{
    // The first moment of the next day, also where the clocks skip midnight itself.
    set(m_clock.now().date().addDays(1).startOfDay());
}

void QuietTime::speakAgain()
{
    set(QDateTime());
}

void QuietTime::restore(const QDateTime &until)
{
    m_until = until;
    if (!this->until().isValid())
        m_until = QDateTime();
}

void QuietTime::setQuietDays(DaySet days)
{
    days &= 0x7f;
    if (days == m_days)
        return;
    m_days = days;
    emit changed();
}

bool QuietTime::skipsInterval() const
{
    return isQuietNow() || isQuietDay(m_clock.now().date());
}

QString QuietTime::description() const
{
    const QDateTime end = until();
    const QDate today = m_clock.now().date();
    // A quiet day says more than a quiet hour inside it.
    if (isQuietDay(today) && (!end.isValid() || end.date() == today))
        return u"quiet today (%1)"_s.arg(dayName(today.dayOfWeek()));
    if (end.isValid()) {
        // In the clock's own 12-hour form, as the tray's tooltip shows the time: "11:15 AM".
        const QString shown = app::FormatClockTime(app::TimeOfDayText(end.time())).text;
        const QString time = shown.mid(3, 5) + u' ' + shown.left(2);
        if (end.date() == today)
            return u"quiet until "_s + time;
        if (end.date() == today.addDays(1))
            return u"quiet until tomorrow "_s + time;
        return u"quiet until %1 %2"_s.arg(dayName(end.date().dayOfWeek()), time);
    }
    return {};
}

} // namespace options
