// The Options dialog's controls, their names, access keys and order.
#include "window/OptionsDialog.h"

#include "window/DialogParts.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace options {

using app::caption;
using app::DayCaptions;

namespace {

// Builds the Options dialog from a given set of options and reads the user's choices back from its
// controls. The constructor makes the controls group by group, fills them from the options handed
// in and keeps a copy of those; options() later lays the controls' values over that copy. The
// dialog applies nothing itself, so its caller has to ask for the result. While it is open,
// setOutputs() can replace the output list; it shares fillOutputs() with the constructor, so both
// keep the chosen output in the same way. Starting with the session travels beside the options as
// a flag of its own.
QSpinBox *volumeBox(QWidget *parent, const QString &name, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    // A spin box starts with the range 0 to 99 and cuts a value to its range, so the range comes
    // before the value: the other way round, 100 would become 99.
    box->setRange(0, 100);
    box->setSuffix(u" %"_s);
    // The step governs the arrows only, 70 to 75 for instance; a typed 72 is kept as it is.
    box->setSingleStep(5);
    box->setValue(value);
    return box;
}

} // namespace

// The order matters here: cmbOutput must exist before fillOutputs() runs, and the tab chain at the
// end names controls of every group and both buttons, so it comes after all of them.
OptionsDialog::OptionsDialog(const Options &o, bool autostart,
    const QList<SoundOutput::Output> &outputs, const QString &quietNote, QWidget *parent)
    : QDialog(parent)
    , m_options(o)
{
    setObjectName(u"OptionsDialog"_s);
    setWindowTitle(u"Options"_s);
    setAccessibleName(u"Options"_s);

    auto *sound = new QGroupBox(u"Sound"_s, this);
    sound->setObjectName(u"fraSound"_s);
    auto *form = new QFormLayout(sound);
    spnAnnouncementVolume = volumeBox(sound, u"spnAnnouncementVolume"_s, o.announcementVolume);
    spnAnnouncementVolume->setAccessibleDescription(
        u"How loud the time is spoken, on the clock's own sound stream"_s);
    form->addRow(
        caption(u"&Announcement volume:"_s, spnAnnouncementVolume, sound), spnAnnouncementVolume);
    spnAlarmVolume = volumeBox(sound, u"spnAlarmVolume"_s, o.alarmVolume);
    spnAlarmVolume->setAccessibleDescription(u"How loud the ringing alarm speaks"_s);
    form->addRow(caption(u"A&larm volume:"_s, spnAlarmVolume, sound), spnAlarmVolume);

    cmbOutput = new QComboBox(sound);
    cmbOutput->setObjectName(u"cmbOutput"_s);
    // The same path as a later refresh, so that a saved output the sound server does not list now
    // is offered from the start instead of being lost.
    fillOutputs(outputs, o.output);
    cmbOutput->setAccessibleDescription(
        u"Where the clock is heard; while the chosen output is gone the default plays"_s);
    form->addRow(caption(u"&Output:"_s, cmbOutput, sound), cmbOutput);

    cmbChime = new QComboBox(sound);
    cmbChime->setObjectName(u"cmbChime"_s);
    cmbChime->addItem(u"Off"_s, int(Chime::Off));
    cmbChime->addItem(u"Built-in chime"_s, int(Chime::BuiltIn));
    cmbChime->addItem(u"The voice's own chime.wav (else the built-in chime)"_s, int(Chime::Voice));
    // Each entry carries its Chime value as data, so the value is looked up instead of taken as a
    // position. A value that is not listed gives -1, which qMax turns into 0, the entry "Off".
    cmbChime->setCurrentIndex(qMax(0, cmbChime->findData(int(o.chime))));
    cmbChime->setAccessibleDescription(u"A chime before each interval announcement"_s);
    form->addRow(caption(u"&Chime before interval announcements:"_s, cmbChime, sound), cmbChime);

    auto *days
        = new QGroupBox(u"Quiet days: no interval announcements (the alarm still rings)"_s, this);
    days->setObjectName(u"fraQuietDays"_s);
    auto *grid = new QGridLayout(days);
    // Days count from 1 while the array and the captions count from 0, hence day - 1. The grid has
    // four columns: day 4 lands in row 0, column 3, and day 5 starts row 1 at column 0.
    for (int day = 1; day <= 7; ++day) {
        auto *box = new QCheckBox(QString::fromUtf16(DayCaptions[size_t(day - 1)]), days);
        box->setObjectName(u"chkQuietDay"_s + dayKey(day));
        box->setAccessibleName(u"Quiet on "_s + dayName(day));
        box->setChecked(o.quietDays & dayBit(day));
        grid->addWidget(box, (day - 1) / 4, (day - 1) % 4);
        chkQuietDay[size_t(day - 1)] = box;
    }

    auto *quiet = new QGroupBox(u"Quiet now"_s, this);
    quiet->setObjectName(u"fraQuietNow"_s);
    auto *quietLayout = new QVBoxLayout(quiet);
    // An empty note means that interval announcements speak; otherwise the note is set into the
    // sentence. The text is made once, here, and does not follow a quiet time that ends while the
    // dialog is open.
    lblQuietNow
        = new QLabel(quietNote.isEmpty() ? u"Interval announcements speak."_s
                                         : u"Interval announcements are %1."_s.arg(quietNote),
            quiet);
    lblQuietNow->setObjectName(u"lblQuietNow"_s);
    // Reachable with Tab, so that a screen reader reads it like the controls.
    lblQuietNow->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    lblQuietNow->setFocusPolicy(Qt::TabFocus);
    quietLayout->addWidget(lblQuietNow);

    auto *desktop = new QGroupBox(u"Desktop"_s, this);
    desktop->setObjectName(u"fraDesktop"_s);
    auto *desktopLayout = new QVBoxLayout(desktop);
    chkQuietWhenDoNotDisturb
        = new QCheckBox(u"&Quiet while the desktop says do not disturb (Time and the alarm still "
                        "speak)"_s,
            desktop);
    chkQuietWhenDoNotDisturb->setObjectName(u"chkQuietWhenDoNotDisturb"_s);
    chkQuietWhenDoNotDisturb->setAccessibleName(u"Quiet while the desktop says do not disturb"_s);
    chkQuietWhenDoNotDisturb->setChecked(o.quietWhenDoNotDisturb);
    chkPauseMedia = new QCheckBox(u"&Pause media players while the clock speaks"_s, desktop);
    chkPauseMedia->setObjectName(u"chkPauseMedia"_s);
    chkPauseMedia->setAccessibleName(u"Pause media players while the clock speaks"_s);
    chkPauseMedia->setChecked(o.pauseMedia);
    desktopLayout->addWidget(chkQuietWhenDoNotDisturb);
    desktopLayout->addWidget(chkPauseMedia);

    auto *start = new QGroupBox(u"Start"_s, this);
    start->setObjectName(u"fraStart"_s);
    auto *startLayout = new QVBoxLayout(start);
    chkAutostart = new QCheckBox(u"Start with the &desktop session"_s, start);
    chkAutostart->setObjectName(u"chkAutostart"_s);
    chkAutostart->setAccessibleName(u"Start with the desktop session"_s);
    chkAutostart->setChecked(autostart);
    chkStartInTray = new QCheckBox(u"Start in the t&ray without showing the window"_s, start);
    chkStartInTray->setObjectName(u"chkStartInTray"_s);
    chkStartInTray->setAccessibleName(u"Start in the tray without showing the window"_s);
    chkStartInTray->setChecked(o.startInTray);
    startLayout->addWidget(chkAutostart);
    startLayout->addWidget(chkStartInTray);

    // Sets cmdOK and cmdCancel too, which the tab chain below needs.
    buttons = app::okCancel(this, cmdOK, cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sound);
    layout->addWidget(days);
    layout->addWidget(quiet);
    layout->addWidget(desktop);
    layout->addWidget(start);
    layout->addWidget(buttons);

    // Follows the groups from top to bottom, with the quiet note as a stop between the days and
    // the desktop group. A new control has to be put in here at its place on the screen.
    app::chainTabOrder({ spnAnnouncementVolume, spnAlarmVolume, cmbOutput, cmbChime, chkQuietDay[0],
        chkQuietDay[1], chkQuietDay[2], chkQuietDay[3], chkQuietDay[4], chkQuietDay[5],
        chkQuietDay[6], lblQuietNow, chkQuietWhenDoNotDisturb, chkPauseMedia, chkAutostart,
        chkStartInTray, cmdOK, cmdCancel });
    spnAnnouncementVolume->setFocus(Qt::OtherFocusReason);
}

// Meant to be called again and again with the current list. An unchanged list returns at once, so
// the box is not rebuilt under a screen reader; a change that comes while the list is open is not
// recorded in m_outputs, so the next call still sees the difference and catches up.
void OptionsDialog::setOutputs(const QList<SoundOutput::Output> &outputs)
{
    // Not while its list is open: the item under the user's finger stays where it is.
    if (outputs == m_outputs || (cmbOutput->view() && cmbOutput->view()->isVisible()))
        return;
    // The choice is read from the box as a string of its own before fillOutputs() clears the
    // items.
    fillOutputs(outputs, cmbOutput->currentData().toString());
}

// Rebuilds the list around the chosen output, which is known by its name and not by its position,
// since positions shift as outputs come and go.
void OptionsDialog::fillOutputs(const QList<SoundOutput::Output> &outputs, const QString &chosen)
{
    m_outputs = outputs;
    // Clearing and refilling moves the current item several times; nobody listening to the box
    // should take that for a choice by the user.
    const QSignalBlocker quiet(cmbOutput);
    cmbOutput->clear();
    cmbOutput->addItem(u"Follow the desktop's default"_s, QString());
    // An empty name stands for the desktop's default, which is the first entry, so it counts as
    // listed already.
    bool listed = chosen.isEmpty();
    for (const SoundOutput::Output &out : outputs) {
        // The user sees the description where there is one, but the data is the name, and that is
        // what options() returns.
        cmbOutput->addItem(out.description.isEmpty() ? out.name : out.description, out.name);
        listed = listed || out.name == chosen;
    }
    // Keeps an output that is gone selectable under its own name, so that pressing O.K. meanwhile
    // does not switch the clock to the default.
    if (!listed)
        cmbOutput->addItem(u"%1 (not connected now)"_s.arg(chosen), chosen);
    cmbOutput->setCurrentIndex(qMax(0, cmbOutput->findData(chosen)));
}

// Starts from the options given to the constructor, so that fields without a control here come
// back unchanged, then overwrites those that have one.
Options OptionsDialog::options() const
{
    Options o = m_options;
    o.announcementVolume = spnAnnouncementVolume->value();
    o.alarmVolume = spnAlarmVolume->value();
    o.output = cmbOutput->currentData().toString();
    o.chime = Chime(cmbChime->currentData().toInt());
    // The copy still holds the days given at the start and the loop only adds bits, so without
    // this an unticked day would stay quiet.
    o.quietDays = 0;
    for (int day = 1; day <= 7; ++day) {
        if (chkQuietDay[size_t(day - 1)]->isChecked())
            o.quietDays |= dayBit(day);
    }
    o.startInTray = chkStartInTray->isChecked();
    o.quietWhenDoNotDisturb = chkQuietWhenDoNotDisturb->isChecked();
    o.pauseMedia = chkPauseMedia->isChecked();
    return o;
}

bool OptionsDialog::autostart() const
{
    return chkAutostart->isChecked();
}

} // namespace options
