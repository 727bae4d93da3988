// When interval announcements are quiet: "quiet now" for an hour or until tomorrow, and the
// quiet days of the week. The alarm, the Time button and "tavi --say" are never quieted.
#pragma once

#include "options/Options.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class Clock;

namespace options {

class QuietTime : public QObject
{
    Q_OBJECT
public:
    // The longest quiet that can be asked for: until tomorrow's midnight, an hour longer on
    // the day the clocks go back. A quiet time further ahead (the system clock was set back,
    // or the options file says so) counts as over, so that the clock never stays mute for days.
    static constexpr qint64 MaxQuietSeconds = 25 * 3600;

    explicit QuietTime(Clock &clock, QObject *parent = nullptr);

    // Until when interval announcements are quiet now; invalid when they are not, also once
    // that moment has passed: quiet time ends by itself.
    QDateTime until() const;
    bool isQuietNow() const { return until().isValid(); }
    // The stored end as it was set, for the options file (may lie in the past).
    QDateTime storedUntil() const { return m_until; }

    void quietForOneHour();
    // Quiet for the rest of today: until 00:00 of the next day.
    void quietUntilTomorrow();
    void speakAgain();
    // The end read back from the options file; one that counts as over is dropped.
    void restore(const QDateTime &until);

    void setQuietDays(DaySet days);
    DaySet quietDays() const { return m_days; }
    bool isQuietDay(QDate date) const { return m_days & dayBit(date.dayOfWeek()); }

    // Whether an interval announcement due now is skipped.
    bool skipsInterval() const;

    // For the tray's tooltip, the menu and the dialog: "quiet until 14:05", "quiet until
    // tomorrow 00:00", "quiet today (Saturday)"; empty when interval announcements speak.
    QString description() const;

signals:
    // Quiet now was set or ended by the user, or the quiet days changed.
    void changed();

private:
    void set(const QDateTime &until);

    Clock &m_clock;
    QDateTime m_until;
    DaySet m_days = 0;
};

} // namespace options
