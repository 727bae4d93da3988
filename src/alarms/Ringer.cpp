// Ringing the alarms of tavi-alarms.ini: one at a time, each until stopped, snoozed or done.
#include "alarms/Ringer.h"

#include "clock/Clock.h"
#include "settings/SafeFile.h"
#include "settings/SettingsWriter.h"
#include "settings/TextDecoding.h"

#include <QDir>
#include <algorithm>

using namespace Qt::StringLiterals;
using schedule::AlarmEntry;
using speech::Announcer;

namespace alarms {

namespace {

constexpr qsizetype MaxStateBytes = 64 * 1024;
constexpr QStringView SeenKey = u"Seen";
// The section name follows the prefix in the key, so the ringing day of a section Tea stands under
// "Rang.Tea" and its snooze under "Snoozed.Tea".
constexpr QStringView RangPrefix = u"Rang.";
constexpr QStringView SnoozedPrefix = u"Snoozed.";

QString alarmName(const AlarmEntry &alarm)
{
    return alarm.label.isEmpty() ? alarm.section : alarm.label;
}

} // namespace

// The pause is single-shot because announceOnce() starts it again after each announcement that has
// another to follow; a repeating timer could fire while one is still being made. Taking the
// present time as last seen gives look() a valid start even before load().
Ringer::Ringer(Clock &clock, Announce announce, std::function<void()> cut, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_announce(std::move(announce))
    , m_cut(std::move(cut))
{
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    m_pause.setInterval(1000);
    connect(&m_pause, &QTimer::timeout, this, &Ringer::announceOnce);
    m_seen = m_clock.now();
}

void Ringer::load(const QString &folder)
{
    m_folder = folder;
    const schedule::AlarmsRead read
        = schedule::readAlarmsFile(QDir(folder).filePath(schedule::AlarmsFileName.toString()));
    for (const QString &line : read.problems)
        emit problem(line);
    m_plan.setAlarms(read.alarms);
    m_kept = read.kept;
    m_unreadable = read.unreadable;
    readState();
}

// A kept piece counts only when its text begins with a bracketed header: "[ Tea ]" followed by its
// lines gives "Tea". Text that does not open with a bracket is passed over here, but stays in
// m_kept and is handed on at the next save.
QStringList Ringer::keptSections() const
{
    QStringList names;
    for (const QString &kept : m_kept) {
        const qsizetype end = kept.indexOf(u']');
        if (kept.startsWith(u'[') && end > 0)
            names.append(kept.sliced(1, end - 1).trimmed());
    }
    return names;
}

bool Ringer::setAlarms(const QList<AlarmEntry> &alarms, QString *why)
{
    // Refused before the plan is touched, so the alarms in memory stay as they were too.
    if (isUnreadable()) {
        if (why)
            *why = u"%1 %2, so it is not written over"_s.arg(
                schedule::AlarmsFileName.toString(), m_unreadable);
        return false;
    }
    // The plan takes the new alarms before the file is written. When the save fails they still
    // hold for this run, although false is returned.
    m_plan.setAlarms(alarms);
    const settings::SaveResult saved = schedule::saveAlarmsFile(
        QDir(m_folder).filePath(schedule::AlarmsFileName.toString()), alarms, m_kept);
    if (!saved.ok && why)
        *why = saved.error;
    return saved.ok;
}

// Writes the plan's present list back through setAlarms(), so an unreadable file is refused here
// as well, and the reason goes out through problem().
void Ringer::saveAlarms()
{
    QString why;
    if (!setAlarms(m_plan.alarms(), &why))
        emit problem(u"The alarms could not be saved: %1"_s.arg(why));
}

void Ringer::readState()
{
    const QDateTime now = m_clock.now();
    // Set before anything is read: with no file, no Seen line or one that is not a valid time,
    // looking starts from now and nothing counts as missed.
    m_seen = now;
    QByteArray bytes;
    const settings::FileResult read = settings::readRegularFile(
        QDir(m_folder).filePath(StateFileName.toString()), MaxStateBytes, bytes);
    if (!read.ok())
        return; // none yet: nothing was missed that the clock could know of
    QString why;
    const QString text = settings::decodeKeyValueFile(bytes, &why);
    QHash<QString, QDate> rung;
    QHash<QString, QDateTime> snoozed;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        // Only the first equals sign divides key from value. Lines without one, such as the
        // heading saveState() writes, and lines with nothing before it are passed over silently.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QStringView key = line.left(eq).trimmed();
        const QString value = line.sliced(eq + 1).trimmed().toString();
        if (key == SeenKey) {
            const QDateTime seen = QDateTime::fromString(value, Qt::ISODate);
            // One from the future (the clock was set back since) counts from now.
            if (seen.isValid() && seen < now)
                m_seen = seen;
        } else if (key.startsWith(RangPrefix)) {
            const QDate day = QDate::fromString(value, Qt::ISODate);
            if (day.isValid())
                rung.insert(key.sliced(RangPrefix.size()).toString(), day);
        } else if (key.startsWith(SnoozedPrefix)) {
            const QDateTime until = QDateTime::fromString(value, Qt::ISODate);
            if (until.isValid())
                snoozed.insert(key.sliced(SnoozedPrefix.size()).toString(), until);
        }
    }
    m_plan.setRungDays(rung);
    m_plan.setSnoozes(snoozed);
}

void Ringer::saveState()
{
    // Without alarms there is nothing to keep, and no file is made.
    if (m_folder.isEmpty()
        || (m_plan.alarms().isEmpty() && m_plan.rungDays().isEmpty() && m_plan.snoozes().isEmpty()))
        return;
    QString text
        = u"; When the clock last looked at the time, and the day each alarm last rang.\n"_s;
    text += u"%1=%2\n"_s.arg(SeenKey, m_seen.toString(Qt::ISODate));
    const QHash<QString, QDate> &rung = m_plan.rungDays();
    // A QHash has no fixed order, so the keys are sorted to give the same state the same text each
    // time.
    QStringList sections = rung.keys();
    sections.sort();
    for (const QString &section : std::as_const(sections))
        text += u"%1%2=%3\n"_s.arg(RangPrefix, section, rung.value(section).toString(Qt::ISODate));
    const QHash<QString, QDateTime> &snoozed = m_plan.snoozes();
    sections = snoozed.keys();
    sections.sort();
    for (const QString &section : std::as_const(sections))
        text += u"%1%2=%3\n"_s.arg(
            SnoozedPrefix, section, snoozed.value(section).toString(Qt::ISODate));
    const settings::SaveResult saved
        = settings::saveWhole(QDir(m_folder).filePath(StateFileName.toString()), text.toUtf8());
    if (!saved.ok)
        emit problem(u"%1 could not be written: %2"_s.arg(StateFileName, saved.error));
    // Noted even after a failed write, so that look() tries again in the next minute and not at
    // every tick, unless an alarm falls due before.
    m_stateSaved = m_seen;
}

void Ringer::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (!held) {
        startNext();
        return;
    }
    if (!m_ringing)
        return;
    // The one ringing waits, with the announcements it has made, and goes on afterwards.
    const Ringing waiting = *m_ringing;
    // The ringing is cleared and the generation raised before the cut, so that an announceOnce()
    // still inside its announcement sees on return that it is out of date and neither counts nor
    // starts the pause.
    m_ringing.reset();
    ++m_generation;
    m_pause.stop();
    if (m_cut)
        m_cut();
    // Put at the front, it goes before the alarms that fell due behind it. Its count is kept, but
    // startNext() begins the rising volume afresh and tries a failed sound or voice again.
    m_waiting.prepend(waiting);
    emit ringingStopped(waiting.alarm, {});
}

void Ringer::look()
{
    const QDateTime now = m_clock.now();
    // The plan compares the last look with this one, so m_seen may only move on after this call;
    // moved before, the span to examine would be empty.
    const schedule::AlarmCheck check = m_plan.check(m_seen, now);
    // Set back or not, the next look starts from here: the days rung keep a day from ringing twice.
    m_seen = now;
    bool changed = false;
    for (const schedule::DueAlarm &d : check.missed) {
        changed |= m_plan.rang(d.index, d.at);
        emit missed(m_plan.alarms()[d.index], d.at);
    }
    for (const schedule::DueAlarm &d : check.ring) {
        // Copied before rang() is told, since that may switch the alarm off in the plan; the
        // waiting entry keeps the alarm as it fell due.
        const AlarmEntry alarm = m_plan.alarms()[d.index];
        changed |= m_plan.rang(d.index, d.at);
        m_waiting.append(Ringing{ alarm, d.at, d.lateSecs, 0 });
    }
    if (changed)
        saveAlarms(); // a Once alarm switched itself off
    const bool anyOn = std::any_of(m_plan.alarms().cbegin(), m_plan.alarms().cend(),
        [](const AlarmEntry &a) { return a.enabled; });
    // Once a minute while an alarm may ring, so that a clock that did not run knows since when.
    const bool newMinute = !m_stateSaved.isValid() || m_stateSaved.date() != now.date()
        || m_stateSaved.time().hour() != now.time().hour()
        || m_stateSaved.time().minute() != now.time().minute();
    // Written before startNext(), so the day of an alarm that falls due is on disk before it
    // starts to ring. On other ticks only a change of minute writes: 07:00:59 to 07:01:00 does,
    // 07:01:00 to 07:01:30 does not.
    if ((anyOn && newMinute) || !check.ring.isEmpty() || !check.missed.isEmpty())
        saveState();
    startNext();
}

// Takes the first waiting alarm if none rings and none is held back. It may be called at any time,
// as it does nothing otherwise. The first announcement is queued, not made here, so the caller and
// the listeners of ringingStarted() return first; if the ringing ends before then, the generation
// no longer matches and the queued call is dropped.
void Ringer::startNext()
{
    if (m_ringing || m_held || m_waiting.isEmpty())
        return;
    Ringing next = m_waiting.takeFirst();
    const QDateTime now = m_clock.now();
    // One that waited behind another is late by as much.
    const qint64 late = next.due.secsTo(now);
    next.lateSecs = late < schedule::AlarmPlan::InTimeSecs ? 0 : late;
    m_ringing = next;
    m_ringingSince = now;
    m_soundFailed = false;
    m_voiceFailed = false;
    const int generation = ++m_generation;
    emit ringingStarted(*m_ringing);
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            announceOnce();
    });
}

// Needs a ringing alarm. The volume rises in a straight line from RampStart to full: with a ramp
// of 60 seconds, 30 seconds in gives 0.2 + 0.8 * 0.5 = 0.6. The clamp holds it at 1.0 once the
// ramp is over, and at 0.2 if the clock is set back behind the start.
double Ringer::levelNow() const
{
    const int ramp = m_ringing->alarm.rampSeconds;
    if (ramp <= 0)
        return 1.0;
    const double part = double(m_ringingSince.msecsTo(m_clock.now())) / (ramp * 1000.0);
    return std::clamp(RampStart + (1.0 - RampStart) * part, RampStart, 1.0);
}

// Makes one announcement, then starts the pause that leads to the next, or finishes. The
// announcing call returns only when heard or cut short, and stop(), snooze() or setHeld() may run
// meanwhile; the generation noted beforehand tells whether this ringing is still the current one.
void Ringer::announceOnce()
{
    if (!m_ringing)
        return;
    const int generation = m_generation;
    // A copy, so that leaving out a failed sound or voice does not alter the alarm that the
    // signals and a later snooze use.
    AlarmEntry alarm = m_ringing->alarm;
    if (m_soundFailed)
        alarm.sound.clear();
    if (m_voiceFailed)
        alarm.voice.clear();
    const Announcer::Result result = m_announce(alarm, levelNow());
    if (generation != m_generation || !m_ringing)
        return; // stopped or snoozed meanwhile
    switch (result.outcome) {
    // The count is not raised, so waiting for a turn uses up none of the repeats.
    case Announcer::Outcome::Busy:
        // Something else speaks (the Time button, a sweep): this one waits its turn.
        m_pause.start();
        return;
    case Announcer::Outcome::Unplayable:
        // The sound is given up first, then the voice, each with an immediate new try that costs
        // no repeat. With neither left, an unplayable announcement is counted like a heard one, so
        // the ringing still comes to an end.
        if (!alarm.sound.isEmpty() || !alarm.voice.isEmpty()) {
            // What the user chose does not play: the alarm rings all the same, as it can.
            const QString why
                = result.problems.isEmpty() ? u"it does not decode"_s : result.problems.first().why;
            if (!alarm.sound.isEmpty()) {
                m_soundFailed = true;
                emit problem(u"The sound %1 of the alarm %2 cannot be played (%3); the alarm "
                             "speaks the time instead."_s.arg(alarm.sound, alarmName(alarm), why));
            } else {
                m_voiceFailed = true;
                emit problem(
                    u"The voice %1 of the alarm %2 cannot speak (%3); the alarm speaks "
                    "with the clock's voice instead."_s.arg(alarm.voice, alarmName(alarm), why));
            }
            QTimer::singleShot(0, this, [this, generation] {
                if (generation == m_generation)
                    announceOnce();
            });
            return;
        }
        break;
    default:
        break;
    }
    // With 3 repeats the count goes 1, 2, 3 and the third announcement finishes the ringing. A
    // repeat number of 0 or less still gives one announcement.
    if (++m_ringing->count >= m_ringing->alarm.repeats) {
        finish({});
        return;
    }
    m_pause.start();
}

// Ends the ringing for stop(), snooze() and the last repeat alike, and needs one to be ringing. An
// invalid time means stopped, not snoozed: the section and moment are then remembered so that
// snooze() can still take it up. The alarm is copied first because the reset destroys the
// original.
void Ringer::finish(const QDateTime &snoozedUntil)
{
    const AlarmEntry alarm = m_ringing->alarm;
    m_ringing.reset();
    ++m_generation;
    m_pause.stop();
    if (m_cut)
        m_cut();
    if (snoozedUntil.isValid()) {
        m_lastStopped.clear();
    } else {
        m_lastStopped = alarm.section;
        m_lastStoppedAt = m_clock.now();
    }
    emit ringingStopped(alarm, snoozedUntil);
    // The next one due waits until the announcement cut short has returned.
    QTimer::singleShot(0, this, &Ringer::startNext);
}

// Alarms are found again by section, as a place in the list may shift when setAlarms() replaces
// it. Gives -1 when the section is gone.
int Ringer::indexOf(const QString &section) const
{
    const QList<AlarmEntry> &all = m_plan.alarms();
    const auto it = std::find_if(
        all.cbegin(), all.cend(), [&](const AlarmEntry &a) { return a.section == section; });
    return it == all.cend() ? -1 : int(it - all.cbegin());
}

void Ringer::stop()
{
    if (m_ringing)
        finish({});
}

bool Ringer::snooze()
{
    const QDateTime now = m_clock.now();
    if (m_ringing) {
        const AlarmEntry alarm = m_ringing->alarm;
        m_plan.snooze(indexOf(alarm.section), now);
        saveState(); // a clock ended meanwhile rings it all the same
        finish(now.addSecs(qint64(alarm.snoozeMinutes) * 60));
        return true;
    }
    // Exactly 60 seconds after the stop still snoozes, 61 does not. A clock set back since would
    // give a negative span that passes the first test, so a stop lying in the future is refused
    // separately.
    if (m_lastStopped.isEmpty() || m_lastStoppedAt.secsTo(now) > SnoozeAfterStopSecs
        || m_lastStoppedAt > now)
        return false;
    const int index = indexOf(m_lastStopped);
    // Forgotten at once, so a second Snooze cannot snooze the same alarm again.
    m_lastStopped.clear();
    if (index < 0)
        return false;
    m_plan.snooze(index, now);
    saveState();
    const AlarmEntry &alarm = m_plan.alarms()[index];
    // For this alarm the signal goes out a second time, now with a valid time, so listeners must
    // accept it with nothing ringing.
    emit ringingStopped(alarm, now.addSecs(qint64(alarm.snoozeMinutes) * 60));
    return true;
}

} // namespace alarms
