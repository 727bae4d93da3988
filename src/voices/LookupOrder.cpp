// Type lookup: the slot that names the current folder.
#include "voices/LookupOrder.h"

namespace voices {

int SlotForFolder(QStringView folder, const std::function<QString(int slot)> &caption)
{
    for (const int slot : LookupOrder) {
        if (caption(slot) == folder)
            return slot;
    }
    return -1;
}

} // namespace voices
