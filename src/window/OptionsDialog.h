// Setting ▸ Options…: the options in a dialog made for the keyboard and a screen reader.
// Every control is named and has an access key; Enter is O.K., Escape is Cancel.
#pragma once

#include "options/Options.h"
#include "speech/SoundOutput.h"

#include <QDialog>
#include <QList>
#include <array>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace options {

class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // outputs: what the sound server lists now. A chosen output that is not among them is
    // offered as "not connected now" and kept unless another is chosen. quietNote says until
    // when interval announcements are quiet (empty: they speak).
    OptionsDialog(const Options &options, bool autostart, const QList<SoundOutput::Output> &outputs,
        const QString &quietNote, QWidget *parent = nullptr);

    // The options as the controls hold them (quietUntil as given).
    Options options() const;
    bool autostart() const;
    // The outputs the sound server lists now: the list follows, the output chosen stays chosen
    // (as "not connected now" while it is gone).
    void setOutputs(const QList<SoundOutput::Output> &outputs);

    QSpinBox *spnAnnouncementVolume = nullptr;
    QSpinBox *spnAlarmVolume = nullptr;
    QComboBox *cmbOutput = nullptr;
    QComboBox *cmbChime = nullptr;
    std::array<QCheckBox *, 7> chkQuietDay{}; // Monday .. Sunday
    QCheckBox *chkQuietWhenDoNotDisturb = nullptr;
    QCheckBox *chkPauseMedia = nullptr;
    QCheckBox *chkAutostart = nullptr;
    QCheckBox *chkStartInTray = nullptr;
    QLabel *lblQuietNow = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void fillOutputs(const QList<SoundOutput::Output> &outputs, const QString &chosen);

    Options m_options;
    QList<SoundOutput::Output> m_outputs; // as the list shows them
};

} // namespace options
