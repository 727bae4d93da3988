// Where the Language Setting dialog's parts sit, in twips (1/1440 inch) inside its client
// area below the menu bar.
#pragma once

#include "voices/SlotTable.h"

#include <array>

namespace voices {

struct TwipsRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct TwipsLine
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// Client area; the buttons reach down to 3735.
inline constexpr int LanSetWidth = 7365;
inline constexpr int LanSetHeight = 3825;

// Slots 0-8 in the first column, 9-18 in the second, 19-28 in the third.
constexpr int LanSetColumn(int slot)
{
    return slot < 9 ? 0 : (slot < 19 ? 1 : 2);
}

constexpr int LanSetRowTop(int slot)
{
    constexpr std::array<int, 3> firstSlot{ 0, 9, 19 };
    return 720 + 240 * (slot - firstSlot[size_t(LanSetColumn(slot))]);
}

constexpr TwipsRect CheckBoxPlace(int slot)
{
    constexpr std::array<int, 3> left{ 240, 2520, 4920 };
    return { left[size_t(LanSetColumn(slot))], LanSetRowTop(slot), 735, 255 };
}

constexpr TwipsRect FolderBoxPlace(int slot)
{
    constexpr std::array<int, 3> left{ 960, 3360, 5760 };
    return { left[size_t(LanSetColumn(slot))], LanSetRowTop(slot), 1215, 270 };
}

constexpr TwipsRect TypeListPlace(int slot)
{
    constexpr std::array<int, 3> left{ 1800, 4200, 6600 };
    return { left[size_t(LanSetColumn(slot))], LanSetRowTop(slot), 630, 300 };
}

// Headers over each column: "Folder" (Label1) and "type" (Label2).
inline constexpr std::array<TwipsRect, 3> FolderHeaderPlaces{ { { 840, 120, 855, 375 },
    { 3240, 120, 855, 375 }, { 5640, 120, 855, 375 } } };
inline constexpr std::array<TwipsRect, 3> TypeHeaderPlaces{ { { 1800, 240, 495, 255 },
    { 4200, 240, 495, 255 }, { 6600, 240, 495, 255 } } };

// The rule under the headers and the two between the columns, each 3 pixels wide, and the
// frame Shape1 around them, its border 3 pixels wide.
inline constexpr std::array<TwipsLine, 3> Rules{ { { 120, 600, 7200, 600 }, { 2400, 0, 2400, 3240 },
    { 4800, 0, 4800, 3240 } } };
inline constexpr TwipsRect FramePlace{ 120, 0, 7095, 3255 };
inline constexpr int RulePixels = 3;

inline constexpr TwipsRect OkButtonPlace{ 4680, 3360, 975, 375 };
inline constexpr TwipsRect CancelButtonPlace{ 6000, 3360, 975, 375 };

// The dialog's place on the screen.
inline constexpr int LanSetScreenLeft = 1365;
inline constexpr int LanSetScreenTop = 3090;

} // namespace voices
