// An editable list opens at the item its text names, none when it names none, so that the open
// list, the arrow keys and a screen reader start from the value the list shows.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace app {

inline void highlightText(QComboBox *list)
{
    const QString text = list->currentText();
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index == list->currentIndex())
        return;
    // Nothing of this is a Change: the text stays as it is, where the cursor is.
    const QSignalBlocker quiet(list);
    const int cursor = list->lineEdit() ? list->lineEdit()->cursorPosition() : 0;
    list->setCurrentIndex(index);
    if (list->currentText() != text)
        list->setEditText(text);
    if (list->lineEdit())
        list->lineEdit()->setCursorPosition(cursor);
}

} // namespace app
