// When the clock speaks by itself: every so many minutes, inside a daily window of hours or all
// day. The window shows it in its interval list and menu, its schedule label and hour lists.
#pragma once

#include "schedule/Interval.h"

#include <QObject>
#include <QString>
#include <cstdint>

namespace schedule {

class Schedule : public QObject
{
    Q_OBJECT
public:
    explicit Schedule(QObject *parent = nullptr);

    // Minutes between announcements; -1 for none.
    int16_t intervalMinutes() const { return m_interval; }
    void setIntervalMinutes(int16_t minutes);

    // The daily window: from the start hour up to the top of the end hour (0..23 each, the end
    // may lie before the start: across midnight).
    int16_t startHour() const { return m_start; }
    int16_t endHour() const { return m_end; }
    void setStartHour(int16_t hour);
    void setEndHour(int16_t hour);

    // WindowCaption while the window is in force, AllDayCaption for all day; as the settings
    // file stores it (another text there counts as the window).
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    bool isAllDay() const { return m_caption == AllDayCaption; }

    // Whether the tick of timeString ("AM hh:mm:ss") and hour24 falls on a due minute.
    bool isDue(QStringView timeString, int16_t hour24) const;
    // Fed every tick: whether to announce now; a due minute is announced once.
    bool announces(QStringView timeString, int16_t hour24);

signals:
    void changed();

private:
    int16_t m_interval = -1;
    int16_t m_start = 0;
    int16_t m_end = 0;
    QString m_caption = WindowCaption.toString();
    DueMinute m_dueMinute;
};

} // namespace schedule
