// The order in which a voice's type code is looked up: the slot whose menu caption equals the
// current folder name, first in this order, gives the type.
#pragma once

#include "voices/SlotTable.h"

#include <QString>
#include <QStringView>
#include <array>
#include <functional>

namespace voices {

// Slot indices in lookup order: Programer, Japanese, English, Korean, Spanish, Italian,
// German, Chinese, French, then User01 to User20.
inline constexpr std::array<int, SlotCount> LookupOrder{ 0, 1, 2, 4, 7, 8, 3, 5, 6, 9, 10, 11, 12,
    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28 };

// The first slot in lookup order whose caption (caption(slot)) equals folder, compared whole
// and case-sensitively; -1 when none does. Hidden slots count like available ones.
int SlotForFolder(QStringView folder, const std::function<QString(int slot)> &caption);

} // namespace voices
