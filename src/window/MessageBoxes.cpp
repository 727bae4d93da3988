// The real modal boxes, shown with QMessageBox.
#include "window/MessageBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>

// Shows each message or question in a modal QMessageBox over m_parent. The two questions turn the
// button pressed into the Yes, No or Cancel code their callers expect. Each call waits in exec
// until the box is closed, and the box is destroyed when the method returns.
void WidgetMessageBoxes::message(const QString &title, const QString &text, Icon icon)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(icon == Icon::Information ? QMessageBox::Information
            : icon == Icon::Warning       ? QMessageBox::Warning
                                          : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

int16_t WidgetMessageBoxes::askYesNoCancel(const QString &title, const QString &text)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Escape and closing the window count as Cancel, so neither is taken for No.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        return Cancel;
    }
}

// Save answers Yes and Discard answers No, so a caller reads the result just as it reads that of
// askYesNoCancel.
int16_t WidgetMessageBoxes::askSaveChanges(const QString &title, const QString &text)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // The platform calls this button "Discard" or "Close without Saving"; the question names it.
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Don't Save"));
    // Enter presses Save, while Escape or closing the box ends in the default branch as Cancel.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return Yes;
    case QMessageBox::Discard:
        return No;
    default:
        return Cancel;
    }
}
