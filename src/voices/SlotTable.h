// The fixed table of the 29 voice slots; every slot operation reads it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace voices {

struct SlotRow
{
    std::string_view menuName; // objectName of the menu entry
    std::string_view identifier; // design caption, and the name the language record uses
    std::string_view stem; // check box caption, and the settings key stem
    std::string_view defaultFolder;
    std::string_view defaultType;
};

inline constexpr int SlotCount = 29;
inline constexpr int RandomEntry = 29; // index of mnuUser00 in the Language menu handlers

inline constexpr std::array<SlotRow, SlotCount> Slots{ {
    { "mnuProgramer", "Programer", "Prog", "Programer", "Ja" },
    { "mnuJapanese", "Japanese", "Japa", "Japanese", "Ja" },
    { "mnuEnglish", "English", "Engl", "English", "En" },
    { "mnuGerman", "German", "Germ", "German", "En" },
    { "mnuKorean", "Korean", "Kore", "Korean", "Ja" },
    { "mnuChinese", "Chinese", "Chin", "Chinese", "Ja" },
    { "mnuFrench", "French", "Fren", "French", "En" },
    { "mnuSpanish", "Spanish", "Span", "Spanish", "En" },
    { "mnuItalian", "Italian", "Ital", "Italian", "En" },
    { "mnuUser01", "User01", "Us01", "", "Ja" },
    { "mnuUser02", "User02", "Us02", "", "Ja" },
    { "mnuUser03", "User03", "Us03", "", "Th" },
    { "mnuUser04", "User04", "Us04", "", "Ja" },
    { "mnuUser05", "User05", "Us05", "", "Ja" },
    { "mnuUser06", "User06", "Us06", "", "Ja" },
    { "mnuUser07", "User07", "Us07", "", "Ja" },
    { "mnuUser08", "User08", "Us08", "", "Ja" },
    { "mnuUser09", "User09", "Us09", "", "Ja" },
    { "mnuUser10", "User10", "Us10", "", "Ja" },
    { "mnuUser11", "User11", "Us11", "", "En" },
    { "mnuUser12", "User12", "Us12", "", "En" },
    { "mnuUser13", "User13", "Us13", "", "En" },
    { "mnuUser14", "User14", "Us14", "", "En" },
    { "mnuUser15", "User15", "Us15", "", "En" },
    { "mnuUser16", "User16", "Us16", "", "En" },
    { "mnuUser17", "User17", "Us17", "", "En" },
    { "mnuUser18", "User18", "Us18", "", "En" },
    { "mnuUser19", "User19", "Us19", "", "En" },
    { "mnuUser20", "User20", "Us20", "", "En" },
} };

// The ten type codes, in the order the type lists hold them.
inline constexpr std::array<std::string_view, 10> TypeCodes{ "Ja", "En", "Th", "Da", "It", "Ge",
    "Ta", "Sp", "Fr", "Ru" };

} // namespace voices
