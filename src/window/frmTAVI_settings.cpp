// Reading tavi01.ini at start-up and saving it: the window applies records through its own
// actions and collects what it saves from its controls.
#include "window/frmTAVI.h"

#include "clock/MessageBoxes.h"
#include "schedule/AlarmTime.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsReader.h"
#include "settings/SettingsWriter.h"
#include "window/AnalogFace.h"
#include "window/ClickableLabel.h"
#include "window/frmLanSet.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// In the working directory.
const QString SettingsFileName = u"tavi01.ini"_s;

// How long the caption says that the settings were saved, in ms.
constexpr int SavedCaptionMs = 4000;

} // namespace

void frmTAVI::setupSettings()
{
    connectEntry(mnuSaveSet, [this] { mnuSaveSet_Click(); });

    m_savedCaption = new QTimer(this);
    m_savedCaption->setObjectName(u"tmrSavedCaption"_s);
    m_savedCaption->setSingleShot(true);
    m_savedCaption->setInterval(SavedCaptionMs);
    connect(m_savedCaption, &QTimer::timeout, this, &frmTAVI::ShowDateCaption);

    // The desktop session ends (log out, shut down): no question can be asked then.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, &frmTAVI::saveChangedSettings);
        connect(gui, &QGuiApplication::saveStateRequest, this, &frmTAVI::saveChangedSettings);
    }
}

void frmTAVI::ReadSettingsFile()
{
    // A missing or unreadable file applies no record: the clock starts as designed, with
    // every slot hidden. Only a regular file is read, so that a folder, a pipe or a device
    // of that name can neither block start-up nor feed it without end.
    const settings::FileResult read
        = settings::readSettingsFile(SettingsFileName, [this](const settings::Record &record) {
              ApplySetting(record.key, record.value, record.tail);
          });
    // A file that is there and could not be read whole holds the user's settings: the saves
    // must not write over it.
    if (!read.ok() && read.status != settings::FileStatus::Absent)
        m_unreadableSettings = read.error.isEmpty() ? u"cannot be read"_s : read.error;
}

QString frmTAVI::unreadSaveRefusal() const
{
    if (m_unreadableSettings.isEmpty())
        return {};
    return u"The settings are not saved to %1: it could not be read when the clock started "
           "(%2), and is left as it is. The settings hold until the clock ends."_s.arg(
               QFileInfo(SettingsFileName).absoluteFilePath(), m_unreadableSettings);
}

void frmTAVI::ApplySetting(const QString &key, const QString &value, const QString &tail)
{
    using settings::Group;
    const settings::KeyGroup k = settings::groupOf(key);
    switch (k.group) {
    case Group::None:
        return;
    case Group::ClockType:
        if (value == u"Digital")
            mnuDigital_Click();
        else if (value == u"Analog")
            mnuAnalog_Click();
        return;
    case Group::TimeInterval:
        mnuInterval_Click(settings::intervalEntryFor(value));
        return;
    case Group::TimeSchedule:
        // The toggle, run twice, leaves "  Start  End" or, for any other text, " All Day".
        m_schedule.setCaption(value);
        lblTimeSchedule_Click();
        lblTimeSchedule_Click();
        return;
    case Group::TimeStart:
        Combo1[0]->setEditText(value);
        return;
    case Group::TimeEnd:
        Combo1[1]->setEditText(value);
        return;
    case Group::SlotOn:
        EnableVoiceSlot(int16_t(k.slot), value);
        LanSet->Combo1[size_t(k.slot)]->setEditText(tail);
        return;
    case Group::SlotOff:
        LanSet->txtLanFolder[size_t(k.slot)]->setText(value);
        return;
    case Group::Language:
        mnuVoice_Click(settings::languageEntryFor(value));
        return;
    case Group::AlarmOn:
        // The command toggles; at start-up the alarm is off, so it switches it on.
        if (settings::turnsAlarmOn(value))
            mnuAlarmOn_Click();
        return;
    case Group::AlarmTime:
        m_alarm.setTime(value);
        return;
    }
}

void frmTAVI::mnuSaveSet_Click()
{
    // The caption says it for a few seconds: a screen reader reads the new window name, and
    // nothing has to be closed.
    if (WriteSettingsFile())
        tellInCaption(u"Settings saved"_s);
}

bool frmTAVI::settingsChanged() const
{
    return settingsBytes() != m_fileSettings;
}

void frmTAVI::saveChangedSettings()
{
    if (!settingsChanged())
        return;
    if (const QString refusal = unreadSaveRefusal(); !refusal.isEmpty()) {
        std::fprintf(stderr, "tavi: %s\n", qPrintable(refusal));
        return;
    }
    const QByteArray bytes = settingsBytes();
    const settings::SaveResult saved = settings::saveWhole(SettingsFileName, bytes);
    if (saved.ok)
        m_fileSettings = bytes;
    else
        std::fprintf(stderr, "tavi: the settings could not be saved to %s: %s\n",
            qPrintable(QFileInfo(SettingsFileName).absoluteFilePath()), qPrintable(saved.error));
}

bool frmTAVI::WriteSettingsFile()
{
    if (const QString refusal = unreadSaveRefusal(); !refusal.isEmpty()) {
        m_boxes.message(u"TAVI107"_s, refusal, MessageBoxes::Icon::Warning);
        return false;
    }
    const QByteArray bytes = settingsBytes();
    const settings::SaveResult saved = settings::saveWhole(SettingsFileName, bytes);
    if (!saved.ok) {
        m_boxes.message(u"TAVI107"_s,
            u"The settings could not be saved to %1:\n%2\n"
            "The settings file was left as it was."_s.arg(SettingsFileName, saved.error),
            MessageBoxes::Icon::Warning);
        return false;
    }
    m_fileSettings = bytes;
    return true;
}

QByteArray frmTAVI::settingsBytes() const
{
    settings::Snapshot s;
    // One of the two is always shown; should neither be, the design's digital mode is saved.
    s.clockType = lblTime->isHidden() && !Picture1->isHidden() ? u"Analog"_s : u"Digital"_s;
    s.timeSchedule = m_schedule.caption();
    s.timeStart = Combo1[0]->currentText();
    s.timeEnd = Combo1[1]->currentText();

    const auto interval = intervalEntries();
    s.timeInterval = QString::fromLatin1(settings::IntervalNames[0]);
    for (size_t i = 1; i < interval.size(); ++i) {
        if (interval[i]->isChecked()) {
            s.timeInterval = QString::fromLatin1(settings::IntervalNames[i]);
            break;
        }
    }

    for (size_t i = 0; i < voices::SlotCount; ++i) {
        settings::SlotSetting &row = s.rows[i];
        row.available = mnuSlot[i]->isEnabled();
        row.type = LanSet->Combo1[i]->currentText();
        row.folder = row.available ? mnuSlot[i]->text() : LanSet->txtLanFolder[i]->text();
    }

    // Hidden entries take part; a Folder no caption equals (typed into the list) is saved as
    // the first entry.
    s.language = settings::languageIdentifier(0);
    for (int entry = 0; entry <= voices::RandomEntry; ++entry) {
        const QAction *a = entry < voices::SlotCount ? mnuSlot[size_t(entry)] : mnuUser00;
        if (a->text() == m_voice.folder()) {
            s.language = settings::languageIdentifier(entry);
            break;
        }
    }

    s.alarmOn = m_alarm.isOn();
    s.alarmTime = schedule::FormatAlarmTime(m_alarm.time());

    return settings::writeSettings(s);
}
