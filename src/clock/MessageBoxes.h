// The modal-box seam: the few boxes the clock shows go through one interface,
// so that tests can answer them.
#pragma once

#include <QString>
#include <cstdint>

class MessageBoxes
{
public:
    // Button codes as the clock stores them (TestAnswer).
    enum Answer : int16_t { Ok = 1, Cancel = 2, Yes = 6, No = 7 };
    enum class Icon { None, Information, Warning };

    virtual ~MessageBoxes() = default;
    // An OK box; returns when the user has closed it.
    virtual void message(const QString &title, const QString &text, Icon icon) = 0;
    // A Yes/No/Cancel box without icon; returns Yes, No or Cancel.
    virtual int16_t askYesNoCancel(const QString &title, const QString &text) = 0;
    // A question whose buttons read Save, Don't Save and Cancel; returns Yes for Save, No for
    // Don't Save, and Cancel.
    virtual int16_t askSaveChanges(const QString &title, const QString &text)
    {
        return askYesNoCancel(title, text);
    }
};
