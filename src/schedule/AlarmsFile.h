// tavi-alarms.ini, beside tavi01.ini: the alarms beside the one tavi01.ini defines, one section
// each ([Alarm1], [Alarm2], ...). A value that is out of range or unreadable gets its default and
// a problem line; a section that cannot be made sense of is kept as it stands and written back
// untouched at the next save.
#pragma once

#include "settings/SettingsWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>

namespace schedule {

// The days of the week an alarm rings on, a bit each: bit 0 Monday .. bit 6 Sunday.
using AlarmDays = uint8_t;
inline constexpr AlarmDays EveryDay = 0x7f;

inline constexpr QStringView AlarmsFileName = u"tavi-alarms.ini";
// A longer file is not read (a thousand alarms take a fraction of it).
inline constexpr qsizetype MaxAlarmsFileBytes = 256 * 1024;

struct AlarmEntry
{
    QString section; // "Alarm1"
    QTime time; // hours and minutes; seconds are 0
    bool enabled = true;
    AlarmDays days = EveryDay;
    bool once = false; // switches itself off after ringing
    QString label;
    QString voice; // a voice slot's folder; empty: the current voice
    QString sound; // a sound file played instead of speech; empty: speech
    int snoozeMinutes = 9; // 1..60
    int rampSeconds = 0; // 0..120: the volume rises from a fifth of the alarm volume
    int repeats = 21; // announcements before it stops by itself, 1..999

    friend bool operator==(const AlarmEntry &, const AlarmEntry &) = default;
};

struct AlarmsRead
{
    QList<AlarmEntry> alarms;
    QStringList kept; // sections not understood, each as its lines stood ("[Other]\nx=1")
    QStringList problems; // for standard error, one line each
    QString unreadable; // why a file that is there could not be read; empty otherwise
};

// "Mon,Tue" for the days, "" for every day, "Once" for an alarm that rings once.
QString daysText(AlarmDays days, bool once);
// "07:30 Work, Monday to Friday, on": an alarm as a list reads it out.
QString describeAlarm(const AlarmEntry &alarm);

AlarmsRead parseAlarms(QByteArrayView bytes, const QString &fileName = AlarmsFileName.toString());
// Only a regular file of at most MaxAlarmsFileBytes is read; a missing file is no alarms.
AlarmsRead readAlarmsFile(const QString &path);
QByteArray writeAlarms(const QList<AlarmEntry> &alarms, const QStringList &kept);
settings::SaveResult saveAlarmsFile(
    const QString &path, const QList<AlarmEntry> &alarms, const QStringList &kept);

} // namespace schedule
