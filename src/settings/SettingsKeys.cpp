// The meaning of the keys and fixed values of tavi01.ini.
#include "settings/SettingsKeys.h"

using namespace Qt::StringLiterals;

namespace settings {

namespace {

bool equals(QStringView text, std::string_view latin1)
{
    return text == QLatin1StringView(latin1.data(), qsizetype(latin1.size()));
}

} // namespace

KeyGroup groupOf(QStringView key)
{
    // Each name is the writer's key line cut to its first seven characters: "*TimeSchedule" is
    // matched as "*TimeSc", "*TimeAStart" as "*TimeAS".
    static constexpr std::array<std::pair<std::string_view, Group>, 8> fixed{ {
        { "*ClockT", Group::ClockType },
        { "*TimeIn", Group::TimeInterval },
        { "*TimeSc", Group::TimeSchedule },
        { "*TimeAS", Group::TimeStart },
        { "*TimeAE", Group::TimeEnd },
        { "*Langua", Group::Language },
        { "*AlrmoN", Group::AlarmOn },
        { "*AlmTim", Group::AlarmTime },
    } };
    // The fixed names go first: "*AlrmoN" also has the shape of a slot key and would otherwise be
    // looked up as the stem "Alrm".
    for (const auto &[name, group] : fixed) {
        if (equals(key, name))
            return { group, -1 };
    }
    // "*" + four-letter stem + "oN" or "oF": seven characters.
    if (key.size() != 7 || key[0] != u'*' || key[5] != u'o')
        return {};
    const QStringView stem = key.sliced(1, 4);
    for (int i = 0; i < voices::SlotCount; ++i) {
        if (!equals(stem, voices::Slots[size_t(i)].stem))
            continue;
        if (key[6] == u'N')
            return { Group::SlotOn, i };
        // The writer's "oFF" makes an eight-character line, so only its first F is left in the
        // key.
        if (key[6] == u'F')
            return { Group::SlotOff, i };
        return {};
    }
    return {};
}

int intervalEntryFor(QStringView value)
{
    // Starts at 1 because "Nothing" and an unknown name both end at the 0 below.
    for (size_t i = 1; i < IntervalNames.size(); ++i) {
        if (equals(value, IntervalNames[i]))
            return int(i);
    }
    return 0;
}

int languageEntryFor(QStringView value)
{
    for (int i = 0; i < voices::SlotCount; ++i) {
        if (equals(value, voices::Slots[size_t(i)].identifier))
            return i;
    }
    if (value == u"User00")
        return voices::RandomEntry;
    return 0;
}

QString languageIdentifier(int entry)
{
    // An entry outside the slots, a negative one too, is stored as "User00" and so reads back as
    // voices::RandomEntry.
    if (entry >= 0 && entry < voices::SlotCount)
        return QString::fromLatin1(voices::Slots[size_t(entry)].identifier);
    return u"User00"_s;
}

bool turnsAlarmOn(QStringView value)
{
    // The reader keeps spaces, so "oN" with a blank after it does not count as on.
    return value == u"oN" || value == u"on" || value == u"On" || value == u"ON";
}

} // namespace settings
