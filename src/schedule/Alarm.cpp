// The daily alarm's state.
#include "schedule/Alarm.h"

#include "schedule/AlarmTime.h"

using namespace Qt::StringLiterals;

namespace schedule {

// Keeps the alarm's typed text and its formatted time side by side and emits changed() from its
// setters. setText leaves the time alone, so the two differ until setTimeFromText runs; caption
// shows the time, while isDue tests the text.
Alarm::Alarm(QObject *parent)
    : QObject(parent)
{
}

void Alarm::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

void Alarm::setTimeFromText()
{
    const QString time = FormatAlarmTime(m_text);
    if (time == m_time)
        return;
    m_time = time;
    emit changed();
}

void Alarm::setTime(const QString &value)
{
    // The text takes the formatted result, so a value that is no time of day empties both.
    m_time = FormatAlarmTime(value);
    m_text = m_time;
    emit changed();
}

void Alarm::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    emit changed();
}

QString Alarm::caption() const
{
    return m_on ? u"alarm "_s + m_time : u"alarm OFF"_s;
}

bool Alarm::isDue(QStringView timeString, int16_t hour24) const
{
    return AlarmDue(m_on, timeString, hour24, m_text);
}

void Alarm::restartCount()
{
    m_count = 0;
}

bool Alarm::rang()
{
    ++m_count;
    return m_count >= Repeats;
}

} // namespace schedule
