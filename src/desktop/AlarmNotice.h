// A ringing alarm as a desktop notification: its label and time, urgent, with the actions
// Snooze and Stop, closed when it stops. Without a notification service the window alone shows
// the ringing.
#pragma once

#include <QObject>

namespace alarms {
class Ringer;
}

namespace desktop {

class DesktopNotices;

class AlarmNotice : public QObject
{
    Q_OBJECT
public:
    static constexpr QStringView Matter = u"alarm";

    AlarmNotice(alarms::Ringer &ringer, DesktopNotices &notices, QObject *parent = nullptr);

private:
    alarms::Ringer &m_ringer;
    DesktopNotices &m_notices;
};

} // namespace desktop
