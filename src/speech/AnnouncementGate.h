// What decides, beyond the designed clock, about an interval or alarm announcement before it
// is made: whether it is made at all, how loud it plays, and a clip heard first. The announcer
// asks it when it has one; without one every announcement is made as designed.
#pragma once

#include <QString>

class AnnouncementGate
{
public:
    enum class Kind {
        Interval, // by the interval test of the tick
        Alarm, // a repeat of the ringing alarm
    };

    virtual ~AnnouncementGate() = default;
    // Right before an announcement of kind with the current voice folder: false skips it.
    // *lead is set to the path of a clip to play before it, or left empty. level is the part of
    // the kind's volume it plays at (an alarm whose volume rises starts at a fifth).
    virtual bool begin(Kind kind, const QString &folder, QString *lead, double level = 1.0) = 0;
    // Its clips have all been checked and the first is about to play.
    virtual void playing(Kind) { }
    // Right after the announcement begin() let through has ended.
    virtual void end(Kind kind) = 0;
};
