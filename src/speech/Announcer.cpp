// Announcements one at a time: gathered, checked whole, played, cut short on request.
#include "speech/Announcer.h"

#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace speech {

// Busy for as long as it lives; the timers put off meanwhile run once it is the last to go.
class Announcer::Busy
{
public:
    explicit Busy(Announcer &a)
        : m_a(a)
    {
        if (m_a.m_busy++ == 0)
            m_a.m_stopped = false;
    }
    ~Busy()
    {
        if (--m_a.m_busy == 0)
            m_a.becomeIdle();
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    Announcer &m_a;
};

Announcer::Announcer(SoundOutput &sound, QObject *parent)
    : QObject(parent)
    , m_sound(sound)
{
}

namespace {

std::optional<AnnouncementGate::Kind> gateKind(Announcer::Source source)
{
    switch (source) {
    case Announcer::Source::Interval:
        return AnnouncementGate::Kind::Interval;
    case Announcer::Source::Alarm:
        return AnnouncementGate::Kind::Alarm;
    default:
        return std::nullopt;
    }
}

} // namespace

Announcer::Result Announcer::announce(
    Source source, const QString &folder, const std::function<void()> &gather, double level)
{
    if (isBusy())
        return { Outcome::Busy, {} };
    Busy busy(*this);

    const std::optional<AnnouncementGate::Kind> kind = gateKind(source);
    QString lead;
    if (kind && m_gate && !m_gate->begin(*kind, folder, &lead, level))
        return { Outcome::Skipped, {} };
    const bool ownLevel = !(kind && m_gate) && level < 1.0;
    if (ownLevel)
        m_sound.setVolume(level);
    const auto endGate = qScopeGuard([this, kind, ownLevel] {
        if (kind && m_gate)
            m_gate->end(*kind);
        if (ownLevel)
            m_sound.setVolume(1.0);
    });

    QStringList clips;
    m_gathering = &clips;
    gather();
    m_gathering = nullptr;
    if (m_stopped)
        return { Outcome::Stopped, {} };
    if (clips.isEmpty())
        return { Outcome::Nothing, {} };

    // A wrong time is worse than none: nothing plays unless every clip can. The lead (the
    // chime) has been checked by the gate; it plays only with the time.
    Result result{ Outcome::Spoken, {} };
    for (const QString &path : std::as_const(clips)) {
        QString why;
        if (!m_sound.check(path, &why))
            result.problems.append({ path, why.isEmpty() ? u"cannot be played"_s : why });
        if (m_stopped)
            return { Outcome::Stopped, {} };
    }
    if (!result.problems.isEmpty()) {
        result.outcome = Outcome::Unplayable;
        return result;
    }
    emit started(source);
    if (kind && m_gate)
        m_gate->playing(*kind);
    if (!lead.isEmpty())
        clips.prepend(lead);
    m_sound.announcing(clips);
    playChecked(clips);
    if (m_stopped)
        result.outcome = Outcome::Stopped;
    return result;
}

void Announcer::playChecked(const QStringList &clips)
{
    for (const QString &path : clips) {
        if (m_stopped)
            return;
        m_sound.play(path);
    }
}

void Announcer::clip(const QString &path)
{
    if (m_gathering) {
        m_gathering->append(path);
        return;
    }
    if (isBusy())
        return; // never over another announcement
    Busy busy(*this);
    m_sound.play(path);
}

void Announcer::stop()
{
    if (!isBusy() || m_stopped)
        return;
    m_stopped = true;
    m_sound.cut();
}

bool Announcer::deferWhileBusy(const void *key, std::function<void()> run)
{
    if (!isBusy())
        return false;
    const bool known = std::any_of(
        m_deferred.cbegin(), m_deferred.cend(), [key](const auto &d) { return d.first == key; });
    if (!known)
        m_deferred.append({ key, std::move(run) });
    return true;
}

void Announcer::becomeIdle()
{
    if (m_deferred.isEmpty())
        return;
    // What fell due runs once, right after the announcement, from the event loop.
    QTimer::singleShot(0, this, [this] {
        const auto due = std::exchange(m_deferred, {});
        for (const auto &d : due)
            d.second();
    });
}

} // namespace speech
