// The boxes of the clock as Qt message boxes over a window.
#pragma once

#include "clock/MessageBoxes.h"

class QWidget;

class WidgetMessageBoxes final : public MessageBoxes
{
public:
    explicit WidgetMessageBoxes(QWidget *parent = nullptr)
        : m_parent(parent)
    {
    }
    void setParent(QWidget *parent) { m_parent = parent; }
    void message(const QString &title, const QString &text, Icon icon) override;
    int16_t askYesNoCancel(const QString &title, const QString &text) override;
    int16_t askSaveChanges(const QString &title, const QString &text) override;

private:
    QWidget *m_parent;
};
