// The items of a list, in order, for comparing a whole list in one go.
#pragma once

#include <QComboBox>
#include <QStringList>

inline QStringList listItems(const QComboBox *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->itemText(i));
    return items;
}
