// Event filters that make fields and lists read out as a screen reader user expects, for any
// window or dialog of the clock.
#pragma once

#include <QObject>

namespace app {

// A field keeps its selection when the focus leaves it: Qt drops it, and a screen reader then
// says "Text unselected" on the way to the next control. Tab or a click into the field selects
// anew as before. Install it on each field.
class FieldKeepsSelection final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A list given the focus says its current item, as it does when the item changes: Qt tells a
// screen reader only of the list ("list with 1 item"). Install it on each item view.
class ListSaysItsItem final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace app
