// The one owner of every announcement: the Time button, the interval, the alarm's repeats, the
// alarm frame's Time, the sweeps, the tray, "tavi --say" and the chime before an interval. It
// names an announcement's clips, checks every one before any plays, plays them one after the
// other and can cut them short; while it does, it is busy, and timers that fall due meanwhile
// run once right after. It knows no window: what the user is told is its caller's business.
#pragma once

#include "speech/AnnouncementGate.h"
#include "speech/SoundOutput.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace speech {

class Announcer final : public QObject
{
    Q_OBJECT
public:
    enum class Source {
        Time, // the Time button, Enter, the tray's Time
        Interval, // the interval test of the tick, with its chime
        Alarm, // a repeat of the ringing alarm
        AlarmTime, // the alarm frame's Time: the time typed there
        Sweep, // a step of a test sweep
        Say, // "tavi --say"
    };
    enum class Outcome {
        Spoken, // every clip was played
        Busy, // another announcement was being made: nothing was done
        Skipped, // the gate let it not be made (quiet time)
        Unplayable, // a clip could not be played, so none was (problems says which)
        Stopped, // stop() cut it short
        Nothing, // no clip to play (a time that is no time of day)
    };
    struct ClipProblem
    {
        QString path; // as the grammar built it
        QString why; // in a few words ("no such file")
    };
    struct Result
    {
        Outcome outcome = Outcome::Nothing;
        QList<ClipProblem> problems;
        bool spoken() const { return outcome == Outcome::Spoken; }
    };

    explicit Announcer(SoundOutput &sound, QObject *parent = nullptr);

    // Asked before each interval and alarm announcement; none by default. Not owned.
    void setGate(AnnouncementGate *gate) { m_gate = gate; }

    // Makes one announcement of source with the voice folder (as the user chose it, "Random"
    // included). gather names its clips through clip(), in order; they are all checked, then
    // played, and this returns once the last has been heard or the announcement was stopped.
    // Meanwhile the program goes on handling input and repaints; a source asking while one is
    // made gets Busy and nothing happens. level is the part of its volume it plays at (without
    // a gate: of the full volume, which is set again afterwards).
    Result announce(Source source, const QString &folder, const std::function<void()> &gather,
        double level = 1.0);
    // A clip of the announcement being gathered; outside of that, a clip played at once on its
    // own (the replay button), unchecked, and never over another announcement.
    void clip(const QString &path);

    bool isBusy() const { return m_busy > 0; }
    // Cuts the announcement being made short: what plays stops at once and no more of it is
    // heard. Nothing happens when none is made.
    void stop();

    // A timer that falls due while busy is not run then: run is called once right after, from
    // the event loop (it checks that its timer still runs). Returns true when it was put off,
    // and the handler returns. Firings of the same key beyond one are not made up.
    bool deferWhileBusy(const void *key, std::function<void()> run);

signals:
    // Every clip checked; the first plays now.
    void started(speech::Announcer::Source source);

private:
    class Busy;
    void becomeIdle();
    void playChecked(const QStringList &clips);

    SoundOutput &m_sound;
    AnnouncementGate *m_gate = nullptr;
    int m_busy = 0;
    bool m_stopped = false;
    QStringList *m_gathering = nullptr;
    QList<std::pair<const void *, std::function<void()>>> m_deferred;
};

} // namespace speech
