// The options at work: file, sound, quiet time and the announcement gate.
#include "options/ClockOptions.h"

#include "clock/Clock.h"
#include "clock/MessageBoxes.h"
#include "options/OptionsFile.h"
#include "speech/ClipPath.h"
#include "speech/SoundOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalBlocker>
#include <QTextStream>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace options {

namespace {

// Stands in as the report sink until setReport() gives another.
void toStandardError(const QString &line)
{
    // The stream lives for one line; Qt::endl flushes it, so the message is out even if the
    // process ends right after.
    QTextStream err(stderr);
    err << "tavi: " << line << Qt::endl;
}

// A bare name, so load() and save() both resolve it against the working directory of the moment
// and reach the same file only while that directory stays the same.
QString fileName()
{
    return OptionsFileName.toString();
}

} // namespace

// The clock, sound output and message boxes are held by reference and must outlive this object.
ClockOptions::ClockOptions(Clock &clock, SoundOutput &sound, MessageBoxes &boxes, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sound(sound)
    , m_boxes(boxes)
    , m_report(toStandardError)
    , m_program(QCoreApplication::applicationFilePath())
    , m_quiet(clock)
{
    // The quiet entries change m_quiet directly; this connection is what gets such a change saved.
    connect(&m_quiet, &QuietTime::changed, this, &ClockOptions::quietChanged);
}

ClockOptions::~ClockOptions() { }

void ClockOptions::load()
{
    const ReadResult read = readOptionsFile(fileName());
    for (const QString &problem : read.problems)
        m_report(problem);
    m_options = read.options;
    m_unreadable = read.unreadable;
    {
        // Without the blocker, quiet days in the file would emit changed() first: quietChanged()
        // would replace m_options.quietUntil with the still empty stored end and save that, and
        // restore() below would have nothing left to restore.
        const QSignalBlocker quietly(&m_quiet);
        m_quiet.setQuietDays(m_options.quietDays);
        m_quiet.restore(m_options.quietUntil);
    }
    const QDateTime now = m_clock.now();
    // restore() drops an end that has passed as well as one too far ahead. Only the second is
    // worth a word: an end two hours ago goes silently, one 30 hours ahead is over the 25 hour
    // limit and is reported.
    if (m_options.quietUntil.isValid() && !m_quiet.storedUntil().isValid()
        && now.secsTo(m_options.quietUntil) > 0)
        m_report(u"%1: QuietUntil lies more than %2 hours ahead; the clock is not quiet"_s
                     .arg(fileName())
                     .arg(QuietTime::MaxQuietSeconds / 3600));
    // Takes over what restore() kept, so a dropped end does not linger in m_options.
    m_options.quietUntil = m_quiet.storedUntil();
    // A clock that says nothing by itself says why, once, at start.
    const QString quiet = m_quiet.description();
    if (!quiet.isEmpty())
        m_report(u"interval announcements are %1"_s.arg(quiet));
    // 0x7f has the seven day bits set, Monday to Sunday.
    if (m_options.quietDays == 0x7f)
        m_report(u"every day is a quiet day: no interval announcements"_s);
    if (m_options.announcementVolume == 0)
        m_report(u"the announcement volume is 0 %: the time is not heard"_s);
    if (m_options.alarmVolume == 0)
        m_report(u"the alarm volume is 0 %: the alarm is not heard"_s);
    applyToSound();
    if (!m_options.output.isEmpty())
        checkOutput(OutputCheckTries);
}

// With 20 tries 250 ms apart there are at most 19 waits, about 4.75 seconds; if the list is still
// empty then, it gives up without a message. The timer is bound to this object, so no call comes
// after its destruction.
void ClockOptions::checkOutput(int triesLeft)
{
    // The server lists its outputs only once the connection is up: until then (or while it is
    // away) nothing can be said; it is asked again a few times.
    const QList<SoundOutput::Output> outputs = m_sound.outputs();
    if (outputs.isEmpty()) {
        if (triesLeft > 1)
            QTimer::singleShot(
                OutputCheckMs, this, [this, triesLeft] { checkOutput(triesLeft - 1); });
        return;
    }
    const bool listed = std::any_of(outputs.begin(), outputs.end(),
        [this](const SoundOutput::Output &o) { return o.name == m_options.output; });
    // The output is read afresh on each try, because apply() may have changed or emptied it during
    // the wait.
    if (!listed && !m_options.output.isEmpty())
        m_report(u"the output %1 is not there; the desktop's default plays until it is"_s.arg(
            m_options.output));
}

// The options take effect before anything is written, so a failed save or autostart entry changes
// only the result, not what the clock does.
bool ClockOptions::apply(const Options &chosen, bool autostart)
{
    Options o = chosen;
    o.announcementVolume = std::clamp(o.announcementVolume, 0, 100);
    o.alarmVolume = std::clamp(o.alarmVolume, 0, 100);
    o.quietDays &= 0x7f;
    o.quietUntil = m_quiet.storedUntil(); // quiet now is set by its own entries
    m_options = o;
    {
        // The blocker keeps quietChanged() from saving and emitting a second time, which could
        // also show the same failure box twice.
        const QSignalBlocker quietly(&m_quiet);
        // Must come before save(), which writes options(), and that takes the quiet days from
        // m_quiet.
        m_quiet.setQuietDays(o.quietDays);
    }
    applyToSound();
    bool ok = save();
    // The entry is touched only when the wanted state differs from the present one; one that is
    // already there is not rewritten.
    if (autostart != m_autostart.isEnabled()) {
        const QString why = autostart ? m_autostart.enable(m_program, QDir::currentPath())
                                      : m_autostart.disable();
        if (!why.isEmpty()) {
            ok = false;
            m_boxes.message(u"TAVI107"_s,
                u"The autostart entry %1 could not be %2:\n%3"_s.arg(
                    m_autostart.entryPath(), autostart ? u"written"_s : u"removed"_s, why),
                MessageBoxes::Icon::Warning);
        }
    }
    // Sent after a failed write too, since the new options hold all the same.
    emit changed();
    return ok;
}

// The quiet end and days come from m_quiet, which owns them; the copies in m_options can lag
// behind it.
Options ClockOptions::options() const
{
    Options o = m_options;
    o.quietUntil = m_quiet.storedUntil();
    o.quietDays = m_quiet.quietDays();
    return o;
}

bool ClockOptions::startsHidden(bool trayAvailable) const
{
    if (!m_options.startInTray)
        return false;
    // Asked only after startInTray, so a desktop without a tray gets no message when hiding was
    // not wanted.
    if (!trayAvailable) {
        m_report(u"no tray to start in here: the window is shown"_s);
        return false;
    }
    return true;
}

// Percent becomes a factor: 75 gives 0.75. This is the level between announcements; begin() sets
// another for each one.
void ClockOptions::applyToSound()
{
    m_sound.setVolume(m_options.announcementVolume / 100.0);
    m_sound.setOutput(m_options.output);
}

void ClockOptions::quietChanged()
{
    m_options.quietUntil = m_quiet.storedUntil();
    // The result is not needed here: save() shows its own message on failure, and the quiet time
    // holds either way.
    save();
    emit changed();
}

bool ClockOptions::save()
{
    // Set by load() alone, so once the file proved unreadable each later save is refused until a
    // load() succeeds.
    if (!m_unreadable.isEmpty()) {
        // What the file holds is the user's: defaults are not written over it.
        m_boxes.message(u"TAVI107"_s,
            u"The options are not saved to %1: the file %2 when the clock started, and is "
            "left as it is.\nThey hold until the clock ends."_s.arg(fileName(), m_unreadable),
            MessageBoxes::Icon::Warning);
        return false;
    }
    const settings::SaveResult saved = saveOptionsFile(fileName(), options());
    if (saved.ok)
        return true;
    m_boxes.message(u"TAVI107"_s,
        u"The options could not be saved to %1:\n%2\n"
        "They hold until the clock ends; the file was left as it was."_s.arg(
            fileName(), saved.error),
        MessageBoxes::Icon::Warning);
    return false;
}

bool ClockOptions::quietForTheDesktop() const
{
    // The callback is tested before the call because an empty std::function throws when called.
    return m_options.quietWhenDoNotDisturb && m_desktop.doNotDisturb && m_desktop.doNotDisturb();
}

QString ClockOptions::quietNote() const
{
    QStringList words;
    const QString quiet = m_quiet.description();
    if (!quiet.isEmpty())
        words.append(quiet);
    if (quietForTheDesktop())
        words.append(u"quiet while the desktop says do not disturb"_s);
    return words.join(u", "_s);
}

QString ClockOptions::note() const
{
    QStringList words;
    const QString quiet = quietNote();
    if (!quiet.isEmpty())
        words.append(quiet);
    if (m_options.announcementVolume == 0)
        words.append(u"volume 0 %"_s);
    if (m_options.alarmVolume == 0)
        words.append(u"alarm volume 0 %"_s);
    return words.join(u", "_s);
}

void ClockOptions::reportOnce(const QString &problem)
{
    // Compared by the whole text, so the same file failing for a new reason is reported again.
    // chimeFor() runs before interval announcements and would otherwise repeat its message each
    // time.
    if (m_reported.contains(problem))
        return;
    m_reported.append(problem);
    m_report(problem);
}

QString ClockOptions::chimeFor(const QString &folder)
{
    if (m_options.chime == Chime::Off)
        return {};
    QString why;
    // "Random" names no single folder whose chime could be looked up, so it goes straight to the
    // built-in one, as does an empty folder.
    if (m_options.chime == Chime::Voice && !folder.isEmpty() && folder != u"Random") {
        const QString own = folder + u'\\' + VoiceChimeFile.toString();
        // A voice without a chime of its own is no fault: the built-in one plays.
        if (!speech::resolveClipPath(own).isEmpty()) {
            if (m_sound.check(own, &why))
                return own;
            reportOnce(u"the chime %1 does not play (%2); the built-in chime is used"_s.arg(
                speech::resolveClipPath(own), why.isEmpty() ? u"it does not decode"_s : why));
        }
    }
    const QString builtIn = BuiltInChimeFile.toString();
    if (speech::resolveClipPath(builtIn).isEmpty()) {
        reportOnce(u"the built-in chime %1 is missing (tavi-start --prepare makes it); interval "
                   "announcements come without a chime"_s.arg(QDir::current().filePath(builtIn)));
        return {};
    }
    // May still hold the reason the voice's chime failed, which must not be given for the built-in
    // one.
    why.clear();
    if (m_sound.check(builtIn, &why))
        return builtIn;
    reportOnce(u"the built-in chime %1 does not play (%2); interval announcements come without "
               "a chime"_s.arg(QDir::current().filePath(builtIn),
                   why.isEmpty() ? u"it does not decode"_s : why));
    return {};
}

// False means the announcement is not to be made. Only intervals can be refused; an alarm just
// gets its volume.
bool ClockOptions::begin(Kind kind, const QString &folder, QString *lead, double level)
{
    switch (kind) {
    case Kind::Interval:
        // Tested first, so a refused interval leaves the volume and lead untouched.
        if (m_quiet.skipsInterval() || quietForTheDesktop())
            return false;
        // The level scales the user's volume: 80 % at level 0.5 plays at 0.4.
        m_sound.setVolume(m_options.announcementVolume / 100.0 * level);
        if (lead)
            *lead = chimeFor(folder);
        break;
    case Kind::Alarm:
        m_sound.setVolume(m_options.alarmVolume / 100.0 * level);
        break;
    }
    return true;
}

void ClockOptions::playing(Kind)
{
    if (m_options.pauseMedia && m_desktop.pauseMedia) {
        m_desktop.pauseMedia();
        // Remembers that a pause was asked for, so end() resumes the players even if the option is
        // switched off while the clock speaks.
        m_mediaPaused = true;
    }
}

void ClockOptions::end(Kind kind)
{
    // What else speaks (the Time button, the tray, "tavi --say") speaks at the announcement volume.
    if (kind == Kind::Alarm)
        m_sound.setVolume(m_options.announcementVolume / 100.0);
    if (m_mediaPaused && m_desktop.resumeMedia)
        m_desktop.resumeMedia();
    // Cleared in every case, so one pause is answered by at most one resume.
    m_mediaPaused = false;
}

} // namespace options
