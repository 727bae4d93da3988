// What the keys and fixed values of tavi01.ini mean: the record groups, the interval names,
// the language identifiers and the alarm's on spellings.
#pragma once

#include "voices/SlotTable.h"

#include <QString>
#include <QStringView>
#include <array>
#include <string_view>

namespace settings {

enum class Group {
    None, // names no record: skipped with its value
    ClockType,
    TimeInterval,
    TimeSchedule,
    TimeStart,
    TimeEnd,
    SlotOn,
    SlotOff,
    Language,
    AlarmOn,
    AlarmTime,
};

struct KeyGroup
{
    Group group = Group::None;
    int slot = -1; // 0..28 for SlotOn and SlotOff
};

// The group a record key (the first seven characters of its key line) belongs to; exact and
// case-sensitive.
KeyGroup groupOf(QStringView key);

// The interval names, by the entry index of frmTAVI::intervalEntries().
inline constexpr std::array<std::string_view, 8> IntervalNames{ "Nothing", "1hour", "1min", "2min",
    "5min", "10min", "15min", "30min" };

// The interval entry a stored name selects: 0 (Nothing) for any name but the seven.
int intervalEntryFor(QStringView value);

// The Language menu entry a stored identifier names: the slot 0..28, voices::RandomEntry for
// "User00", and slot 0 (Programer) for any other value.
int languageEntryFor(QStringView value);

// The identifier the language record stores for a Language menu entry (0..29).
QString languageIdentifier(int entry);

// "oN", "on", "On" and "ON" switch the alarm on; nothing else does.
bool turnsAlarmOn(QStringView value);

} // namespace settings
