// What the clock's dialogs share: labels that name their controls for a screen reader, the
// O.K. and Cancel buttons, the days' access keys and the Tab order.
#pragma once

#include <array>
#include <initializer_list>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QString;
class QWidget;

namespace app {

// Captions of the seven days, Monday first; their access keys clash with no other control of
// the dialogs that use them.
inline constexpr std::array<const char16_t *, 7> DayCaptions{ u"&Monday", u"T&uesday",
    u"&Wednesday", u"T&hursday", u"&Friday", u"&Saturday", u"Su&nday" };

// A label for buddy that names it for the screen reader as well (the access key's "&" and a
// closing ":" left out).
QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent);

// O.K. (the default: Enter presses it) and Cancel, named cmdOK and cmdCancel, accepting and
// rejecting dialog.
QDialogButtonBox *okCancel(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel);

// Tab goes from each widget to the next, in this order.
void chainTabOrder(std::initializer_list<QWidget *> order);

} // namespace app
