// The daily alarm: the time it is set to, whether it is on, and while it rings how many times
// it has spoken. The window shows it in its alarm label, frame and menu entry, and rings it.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

namespace schedule {

class Alarm : public QObject
{
    Q_OBJECT
public:
    // Announcements of one alarm, counted from its last start.
    static constexpr int16_t Repeats = 21;

    explicit Alarm(QObject *parent = nullptr);

    // The alarm text as the user typed it, which the alarm test reads.
    QString text() const { return m_text; }
    void setText(const QString &text);
    // The time the alarm is set to as "hh:mm"; empty when the text was no time of day.
    QString time() const { return m_time; }
    // Takes the time from the text as it stands (FormatAlarmTime).
    void setTimeFromText();
    // Sets both: the time from value, and the text to that time.
    void setTime(const QString &value);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    // "alarm hh:mm" while on, "alarm OFF" while off.
    QString caption() const;

    // Whether the alarm goes off in the tick of timeString ("AM hh:mm:ss") and hour24.
    bool isDue(QStringView timeString, int16_t hour24) const;

    // While it rings: each announcement counts; rang() says when it has spoken Repeats times.
    int16_t count() const { return m_count; }
    void restartCount();
    bool rang();

signals:
    void changed();

private:
    QString m_text;
    QString m_time;
    bool m_on = false;
    int16_t m_count = 0;
};

} // namespace schedule
