// The writer of tavi01.ini: the settings as the window holds them in, the file's bytes out;
// and the whole-file save that leaves the previous file intact when it fails.
#pragma once

#include "settings/SafeFile.h"
#include "voices/SlotTable.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace settings {

struct SlotSetting
{
    bool available = false;
    QString type; // the dialog's type text, whole
    QString folder; // available: the menu caption; hidden: the dialog folder text
};

struct Snapshot
{
    QString clockType; // "Digital" or "Analog"
    QString timeSchedule; // the caption of the schedule label
    QString timeStart; // the texts of the two hour lists
    QString timeEnd;
    QString timeInterval; // one of IntervalNames
    std::array<SlotSetting, voices::SlotCount> rows; // by slot index
    QString language; // the identifier of the current voice's entry
    bool alarmOn = false;
    QString alarmTime; // "hh:mm"
};

// The 37 records in their fixed order, each line ended by CR LF, text in UTF-8. A line feed
// inside a text would end its line early and let the rest read as a record of its own, so
// it is written as a blank.
QByteArray writeSettings(const Snapshot &snapshot);

struct SaveResult
{
    bool ok = false;
    QString error; // why not, for the user
};

// Replaces the file with the bytes as a whole (replaceFile): they go to a new file beside it,
// which takes the old one's place only once every byte has been written and synced without
// error. Otherwise the new file is discarded and the old one stays as it was; so it does when
// the name is a folder, a pipe, a device, or a link to anything but a regular file of the
// user's own.
SaveResult saveWhole(const QString &fileName, const QByteArray &bytes, const WriteStep &write = {});

} // namespace settings
