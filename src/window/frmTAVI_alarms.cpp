// The alarms beside the clock's own: ringing them under the Stop cover, the key S that snoozes,
// and Setting ▸ Alarms…, where they are listed and edited.
#include "window/frmTAVI.h"

#include "alarms/Ringer.h"
#include "clock/Clock.h"
#include "window/AlarmsDialog.h"
#include "window/Notices.h"

#include <QAction>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTimer>

using namespace Qt::StringLiterals;
using speech::Announcer;

namespace {

// The voice as it was is put back once the clips are named (as the Time button's KeepFolder).
class VoiceFor
{
public:
    VoiceFor(voices::CurrentVoice &voice, const QString &folder)
        : m_voice(voice)
        , m_folder(voice.folder())
    {
        if (!folder.isEmpty())
            m_voice.setFolder(folder);
    }
    ~VoiceFor() { m_voice.setFolder(m_folder); }
    VoiceFor(const VoiceFor &) = delete;
    VoiceFor &operator=(const VoiceFor &) = delete;

private:
    voices::CurrentVoice &m_voice;
    const QString m_folder;
};

QString alarmTitle(const schedule::AlarmEntry &alarm)
{
    const QString time = alarm.time.toString(u"HH:mm"_s);
    return alarm.label.isEmpty() ? time : time + u' ' + alarm.label;
}

} // namespace

void frmTAVI::setupAlarms()
{
    m_ringer = new alarms::Ringer(
        m_clock,
        [this](
            const schedule::AlarmEntry &alarm, double level) { return speakAlarm(alarm, level); },
        [this] { m_announcer->stop(); }, this);
    connect(m_ringer, &alarms::Ringer::ringingStarted, this, [this] { showRinging(); });
    connect(m_ringer, &alarms::Ringer::ringingStopped, this, [this] { showRinging(); });
    connect(m_ringer, &alarms::Ringer::problem, this,
        [this](const QString &line) { m_notices->tell(u"TAVI alarms"_s, line); });
    connect(m_ringer, &alarms::Ringer::missed, this,
        [this](const schedule::AlarmEntry &alarm, const QDateTime &due) {
            m_notices->tell(u"Alarm missed"_s,
                u"The alarm %1 of %2 was missed: the clock was not running or the computer "
                "was asleep."_s.arg(
                    alarmTitle(alarm), QLocale(QLocale::English).toString(due, u"dddd h:mm AP"_s)));
        });

    // S snoozes while an alarm rings, and only then: at other times it is a letter to type.
    m_snoozeKey = new QShortcut(QKeySequence(Qt::Key_S), this);
    m_snoozeKey->setEnabled(false);
    connect(m_snoozeKey, &QShortcut::activated, this, [this] { snoozeAlarm(); });

    connectEntry(mnuAlarms, [this] { mnuAlarms_Click(); });
}

Announcer::Result frmTAVI::speakAlarm(const schedule::AlarmEntry &alarm, double level)
{
    if (m_announcer->isBusy())
        return { Announcer::Outcome::Busy, {} };
    if (!alarm.sound.isEmpty()) {
        // A sound of the user's own, played whole once per announcement.
        const QString path = QDir::current().absoluteFilePath(alarm.sound);
        return m_announcer->announce(
            Announcer::Source::Alarm, m_voice.folder(), [&] { m_announcer->clip(path); }, level);
    }
    const Announcer::Result result = m_announcer->announce(
        Announcer::Source::Alarm, alarm.voice.isEmpty() ? m_voice.folder() : alarm.voice,
        [&] {
            VoiceFor voice(m_voice, alarm.voice);
            gatherTimeNow();
        },
        level);
    if (result.outcome == Announcer::Outcome::Unplayable)
        tellUnplayable(result.problems);
    return result;
}

bool frmTAVI::isRinging() const
{
    return tmrAlarmInt->isActive() || m_ringer->isRinging();
}

void frmTAVI::snoozeAlarm()
{
    if (m_ringer->isRinging() || !tmrAlarmInt->isActive()) {
        m_ringer->snooze();
        return;
    }
    // The clock's own alarm has no snooze length of its own: it takes the usual one.
    m_definedSnoozedUntil = m_clock.now().addSecs(qint64(DefinedSnoozeMinutes) * 60);
    cmdAlarmStop_Click();
    tellInCaption(u"Alarm snoozed until %1"_s.arg(
        QLocale(QLocale::English).toString(m_definedSnoozedUntil.time(), u"h:mm AP"_s)));
}

void frmTAVI::showRinging()
{
    const bool ringing = isRinging();
    m_snoozeKey->setEnabled(ringing);
    // While the clock's own alarm rings, the others wait for it.
    m_ringer->setHeld(tmrAlarmInt->isActive());
    if (m_ringer->isRinging()) {
        const alarms::Ringer::Ringing &r = *m_ringer->ringing();
        cmdAlarmStop->setAccessibleDescription(
            u"Alarm %1: Space stops it, S snoozes it for %2 minutes"_s.arg(alarmTitle(r.alarm))
                .arg(r.alarm.snoozeMinutes));
    } else {
        cmdAlarmStop->setAccessibleDescription(QString());
    }
    if (ringing) {
        cmdAlarmStop->setGeometry(0, 0, central->width(), central->height());
        cmdAlarmStop->setVisible(true);
        cmdAlarmStop->raise();
    } else {
        cmdAlarmStop->setVisible(false);
    }
    emit ringingChanged(ringing);
}

void frmTAVI::lookAtAlarms(const QDateTime &now)
{
    if (m_definedSnoozedUntil.isValid() && now >= m_definedSnoozedUntil) {
        m_definedSnoozedUntil = {};
        cmdAlarmTest_Click();
    }
    m_ringer->look();
}

void frmTAVI::mnuAlarms_Click()
{
    // One list at a time: asked again, the open one comes to the front.
    if (auto *open = findChild<app::AlarmsDialog *>(); open && open->isVisible()) {
        open->raise();
        open->activateWindow();
        return;
    }
    QStringList voiceFolders;
    for (const QAction *entry : mnuSlot) {
        if (entry->isVisible() && !entry->text().isEmpty())
            voiceFolders.append(entry->text());
    }
    const QString defined = m_alarm.time().isEmpty()
        ? u"the clock's alarm, no time set, %1"_s.arg(m_alarm.isOn() ? u"on"_s : u"off"_s)
        : u"%1 the clock's alarm, every day, %2"_s.arg(
            m_alarm.time(), m_alarm.isOn() ? u"on"_s : u"off"_s);
    auto *dialog = new app::AlarmsDialog(
        m_ringer->alarms(), defined, voiceFolders, m_ringer->keptSections(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &app::AlarmsDialog::editDefinedAlarm, this, [this] { mnuAlarmTime_Click(); });
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        QString why;
        if (!m_ringer->setAlarms(dialog->alarms(), &why))
            m_notices->tell(u"Alarms not saved"_s, u"The alarms could not be saved: %1"_s.arg(why));
    });
    // Not modal: an alarm that rings meanwhile is stopped or snoozed in the window as ever.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
