// Setting ▸ Alarms…: the alarms of tavi-alarms.ini in a list, and the small dialog that edits one,
// both made for the keyboard and a screen reader. Every control is named and has an access key;
// Enter is O.K., Escape is Cancel.
#pragma once

#include "schedule/AlarmsFile.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace app {

// One alarm's fields. O.K. is refused while Time holds no time of day: a message below the field
// says so, and the field has the focus again.
class AlarmEditor : public QDialog
{
    Q_OBJECT
public:
    // voices: as the Alarms dialog's. A voice the alarm names that no slot holds now is offered as
    // such and kept unless another is chosen.
    AlarmEditor(const schedule::AlarmEntry &alarm, const QStringList &voices, const QString &title,
        QWidget *parent = nullptr);

    // The alarm as the controls hold it; while Time holds no time of day, the time it came with.
    schedule::AlarmEntry alarm() const;
    void accept() override;

    QLineEdit *edtTime = nullptr;
    QLabel *lblTimeProblem = nullptr;
    QCheckBox *chkEnabled = nullptr;
    QGroupBox *fraDays = nullptr;
    std::array<QCheckBox *, 7> chkDay{}; // Monday .. Sunday
    QCheckBox *chkOnce = nullptr;
    QLineEdit *edtLabel = nullptr;
    QComboBox *cmbVoice = nullptr;
    QLineEdit *edtSound = nullptr;
    QPushButton *cmdBrowse = nullptr;
    QSpinBox *spnSnooze = nullptr;
    QSpinBox *spnRamp = nullptr;
    QSpinBox *spnRepeat = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void browseSound();

    schedule::AlarmEntry m_alarm;
};

class AlarmsDialog : public QDialog
{
    Q_OBJECT
public:
    // alarms: those of tavi-alarms.ini. definedRow: how the list's first row reads the clock's own
    // alarm (e.g. "06:30 the clock's alarm, every day, off"); it is edited in the clock's alarm
    // frame, not here, and cannot be removed. voices: the folder names of the voice slots that
    // hold a voice, in slot order. reserved: section names taken by sections of the file that are
    // kept as they stand (a new alarm never gets one of them).
    AlarmsDialog(const QList<schedule::AlarmEntry> &alarms, const QString &definedRow,
        const QStringList &voices, const QStringList &reserved, QWidget *parent = nullptr);

    // The alarms as the dialog holds them now (after O.K.: as they are to be saved).
    QList<schedule::AlarmEntry> alarms() const;
    // The editor Add… or Edit… opened, while it is open.
    AlarmEditor *editor() const;

    QListWidget *lstAlarms = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdEdit = nullptr;
    QPushButton *cmdRemove = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

signals:
    // Edit was chosen on the first row: the dialog has closed with reject(), the clock opens its
    // own alarm frame.
    void editDefinedAlarm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addAlarm();
    void editAlarm();
    void removeAlarm();
    // Opens the editor on alarm; O.K. puts it in row (a row past the end: a new one).
    void openEditor(const schedule::AlarmEntry &alarm, int row, const QString &title);
    void showButtons();
    void showRow(int row);
    QString freeSection() const;

    QList<schedule::AlarmEntry> m_alarms; // row 1 onwards of the list
    QStringList m_voices;
    QStringList m_reserved;
    QPointer<AlarmEditor> m_editor;
};

} // namespace app
