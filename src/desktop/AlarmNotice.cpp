// The notification of a ringing alarm.
#include "desktop/AlarmNotice.h"

#include "alarms/Ringer.h"
#include "desktop/DesktopNotices.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace desktop {

namespace {

// Used only when lateSecs is above 0, so the smallest result is still worded as late.
QString lateText(qint64 secs)
{
    // Adding 30 before the division rounds to the nearest minute: 89 seconds give 119 / 60 = 1,
    // "about a minute late", and 90 give 120 / 60 = 2, "2 minutes late". Under 30 seconds gives 0,
    // which shares the wording of 1.
    const qint64 minutes = (secs + 30) / 60;
    return minutes <= 1 ? u"about a minute late"_s : u"%1 minutes late"_s.arg(minutes);
}

} // namespace

AlarmNotice::AlarmNotice(alarms::Ringer &ringer, DesktopNotices &notices, QObject *parent)
    : QObject(parent)
    , m_ringer(ringer)
    , m_notices(notices)
{
    // All alarms share this one matter, so a second ringing replaces the first one's notice, and
    // the stop and action handlers below find the notice by the same string.
    const QString matter = Matter.toString();
    connect(&ringer, &alarms::Ringer::ringingStarted, this,
        [this, matter](const alarms::Ringer::Ringing &r) {
            // As the clock speaks it: "7:30 AM".
            const QString time = QLocale(QLocale::English).toString(r.alarm.time, u"h:mm AP"_s);
            const QString summary = r.alarm.label.isEmpty() ? u"Alarm %1"_s.arg(time)
                                                            : u"%1, %2"_s.arg(r.alarm.label, time);
            QString body = u"The alarm of %1 rings."_s.arg(time);
            if (r.lateSecs > 0)
                body = u"The alarm of %1 rings %2: the clock could not ring it in time."_s.arg(
                    time, lateText(r.lateSecs));
            // The window shows the ringing whatever becomes of the notification.
            m_notices.notify(matter, summary, body, [] {}, true,
                { { u"snooze"_s, u"Snooze"_s }, { u"stop"_s, u"Stop"_s } });
        });
    // This also covers a ringing that stops before the service has answered: close() marks the
    // pending notify() as taken back, and the notice is closed once its id arrives.
    connect(&ringer, &alarms::Ringer::ringingStopped, this,
        [this, matter] { m_notices.close(matter); });
    connect(&notices, &DesktopNotices::actionInvoked, this,
        [this, matter](const QString &of, const QString &key) {
            // DesktopNotices reports the actions of every matter shown through it, so those of
            // other notices are dropped here.
            if (of != matter)
                return;
            // The keys must stay the same as those handed to notify() above; an unknown key does
            // nothing.
            if (key == u"snooze"_s)
                m_ringer.snooze();
            else if (key == u"stop"_s)
                m_ringer.stop();
        });
}

} // namespace desktop
