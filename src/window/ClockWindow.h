// What the tray, "tavi --say" and main ask of the clock's window, and nothing more.
#pragma once

#include "speech/Announcer.h"

#include <QIcon>
#include <QString>

namespace app {

class ClockWindow
{
public:
    virtual ~ClockWindow() = default;
    // Speaks the current time as the Time button does: nothing (Busy) while another
    // announcement is made or the Time button is not there to press.
    virtual speech::Announcer::Result speakNow(speech::Announcer::Source source) = 0;
    virtual bool isShown() const = 0;
    // Shown, also brought to the front and given the focus; or hidden.
    virtual void setShown(bool shown) = 0;
    // Ends the program as File ▸ End does.
    virtual void end() = 0;
    // The tray's tooltip: the time, the alarm, and the note when there is one.
    virtual QString toolTipText(const QString &note) const = 0;
    virtual QIcon icon() const = 0;
    // Why interval announcements are quiet now ("quiet until 11:15 AM"), empty when they speak:
    // shown by the window, and a change said at once.
    virtual void showQuietNote(const QString &note) = 0;
    // Whether an alarm rings now; Snooze stops it and it rings again after its snooze length.
    virtual bool isRinging() const = 0;
    virtual void snoozeAlarm() = 0;
};

} // namespace app
