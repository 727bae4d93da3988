// The Language Setting dialog: one row per voice slot (check box, folder box, type list).
// It lives from start-up to the end of the program; the rows are the only copy of the
// slots' type codes and of hidden slots' folder names.
#pragma once

#include "voices/SlotTable.h"

#include <QDialog>
#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QMenuBar;
class frmTAVI;

class frmLanSet : public QDialog
{
    Q_OBJECT
public:
    explicit frmLanSet(frmTAVI &main);

    QWidget *client = nullptr; // the area below the menu bar; places are relative to it
    QMenuBar *menu = nullptr;
    std::array<QCheckBox *, voices::SlotCount> chkLangSet{};
    std::array<QLineEdit *, voices::SlotCount> txtLanFolder{};
    std::array<QComboBox *, voices::SlotCount> Combo1{};
    std::array<QLabel *, 3> Label1{}; // "Folder" headers
    std::array<QLabel *, 3> Label2{}; // "type" headers
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QAction *mnuClose = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();
    void mnuClose_Click();

protected:
    // The close box hides the dialog like Close: the rows must live on.
    void closeEvent(QCloseEvent *event) override;

private:
    frmTAVI &m_main;
};
