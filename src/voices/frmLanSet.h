// The Language Setting dialog: one row per voice slot (check box, folder box, type list).
// It lives from start-up to the end of the program; the rows are the only copy of the
// slots' type codes and of hidden slots' folder names.
#pragma once

#include "voices/SlotTable.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QMenuBar;
class frmTAVI;

class frmLanSet : public QDialog
{
    Q_OBJECT
public:
    explicit frmLanSet(frmTAVI &main);

    std::array<QCheckBox *, voices::SlotCount> chkLangSet{};
    std::array<QLineEdit *, voices::SlotCount> txtLanFolder{};
    std::array<QComboBox *, voices::SlotCount> Combo1{};
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QAction *mnuClose = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();
    void mnuClose_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    frmTAVI &m_main;
};
