// The Alarms dialog and the editor of one alarm: their controls, names, access keys and order.
#include "window/AlarmsDialog.h"

#include "schedule/AlarmTime.h"
#include "window/DialogParts.h"
#include "window/ReadOut.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace app {

namespace {

// Set when the field is built and put back once a refused time is typed over; in between, accept()
// has the problem text in its place.
const QString TimeDescription = u"Hours and minutes of the 24-hour day, as 07:30"_s;

QSpinBox *numberBox(QWidget *parent, const QString &name, int low, int high, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    // The range comes before the value because a spin box cuts a value to the range it has at that
    // moment, 0 to 99 by default: 500 repeats would become 99 if set first. An alarm value outside
    // low to high is cut as well, so a snooze of 90 shows as 60 and alarm() then returns 60.
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

} // namespace

// Fills the controls from alarm and keeps the copy in m_alarm, from which alarm() starts again.
// Nothing is written back while the dialog is open; the opener reads alarm() once O.K. has been
// accepted.
AlarmEditor::AlarmEditor(const schedule::AlarmEntry &alarm, const QStringList &voices,
    const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_alarm(alarm)
{
    setObjectName(u"AlarmEditor"_s);
    setWindowTitle(title);
    setAccessibleName(title);

    auto *form = new QFormLayout;
    edtTime = new QLineEdit(alarm.time.toString(u"HH:mm"_s), this);
    // One filter object serves the three text fields: time, label and sound file.
    auto *keepSelection = new FieldKeepsSelection(this);
    edtTime->installEventFilter(keepSelection);
    edtTime->setObjectName(u"edtTime"_s);
    edtTime->setPlaceholderText(u"HH:MM"_s);
    edtTime->setAccessibleDescription(TimeDescription);
    form->addRow(caption(u"&Time:"_s, edtTime, this), edtTime);
    lblTimeProblem = new QLabel(this);
    lblTimeProblem->setObjectName(u"lblTimeProblem"_s);
    lblTimeProblem->setWordWrap(true);
    // Being hidden also serves as the sign that no refused time is standing; the handler below and
    // accept() both go by it.
    lblTimeProblem->hide();
    form->addRow(lblTimeProblem);
    // The message goes once the time is typed again.
    connect(edtTime, &QLineEdit::textEdited, this, [this] {
        // textEdited comes with each change the user types, so without a message showing there is
        // nothing to put back.
        if (lblTimeProblem->isHidden())
            return;
        lblTimeProblem->hide();
        edtTime->setAccessibleDescription(TimeDescription);
    });

    chkEnabled = new QCheckBox(u"&Enabled"_s, this);
    chkEnabled->setObjectName(u"chkEnabled"_s);
    chkEnabled->setAccessibleName(u"Enabled"_s);
    chkEnabled->setAccessibleDescription(u"Off: the alarm is kept but does not ring"_s);
    chkEnabled->setChecked(alarm.enabled);
    form->addRow(chkEnabled);

    fraDays = new QGroupBox(u"Days"_s, this);
    fraDays->setObjectName(u"fraDays"_s);
    fraDays->setAccessibleName(u"Days"_s);
    fraDays->setAccessibleDescription(u"No day ticked and not Once: every day"_s);
    auto *grid = new QGridLayout(fraDays);
    // Day 0 is Monday and has bit 0 of the alarm's days. Four boxes fill a row: day 5 goes to row
    // 5 / 4 = 1, column 5 % 4 = 1.
    for (int day = 0; day < 7; ++day) {
        auto *box = new QCheckBox(QString::fromUtf16(DayCaptions[size_t(day)]), fraDays);
        // The ampersand only marks the access key; left in, it would end up in the object name and
        // in what a screen reader says.
        const QString name = QString(box->text()).remove(u'&');
        box->setObjectName(u"chkDay"_s + name);
        box->setAccessibleName(name);
        // A mask of 5 (1 + 4) ticks days 0 and 2, Monday and Wednesday.
        box->setChecked(alarm.days & (1u << day));
        grid->addWidget(box, day / 4, day % 4);
        chkDay[size_t(day)] = box;
    }
    chkOnce = new QCheckBox(u"&Once: rings one time, then switches itself off"_s, fraDays);
    chkOnce->setObjectName(u"chkOnce"_s);
    chkOnce->setAccessibleName(u"Once"_s);
    chkOnce->setAccessibleDescription(u"Rings one time, then switches itself off; the days "
                                      "are not used while it is ticked"_s);
    chkOnce->setChecked(alarm.once);
    // Row 2 lies below the two rows of days, and the box spans all four columns.
    grid->addWidget(chkOnce, 2, 0, 1, 4);
    // The days keep what they hold while Once is ticked, for when it is unticked again.
    const auto showDays = [this] {
        for (QCheckBox *box : chkDay)
            box->setEnabled(!chkOnce->isChecked());
    };
    connect(chkOnce, &QCheckBox::toggled, this, showDays);
    // The tick was set before the connection was made, so the days must be brought in line with it
    // once by hand.
    showDays();
    form->addRow(fraDays);

    edtLabel = new QLineEdit(alarm.label, this);
    edtLabel->installEventFilter(keepSelection);
    edtLabel->setObjectName(u"edtLabel"_s);
    edtLabel->setAccessibleDescription(u"Said with the time when the alarm rings"_s);
    form->addRow(caption(u"&Label:"_s, edtLabel, this), edtLabel);

    cmbVoice = new QComboBox(this);
    cmbVoice->setObjectName(u"cmbVoice"_s);
    // The empty data is what counts: alarm() reads the data, so this entry gives an alarm that
    // names no voice.
    cmbVoice->addItem(u"Current voice"_s, QString());
    for (const QString &voice : voices)
        cmbVoice->addItem(voice, voice);
    // Without this entry an alarm whose voice has left its slot would fall back to the first entry
    // and lose the name on O.K. The note is in the caption alone; the data holds the plain name.
    if (!alarm.voice.isEmpty() && !voices.contains(alarm.voice))
        cmbVoice->addItem(u"%1 (in no voice slot now)"_s.arg(alarm.voice), alarm.voice);
    // findData gives -1 when nothing matches; the first entry is chosen then.
    cmbVoice->setCurrentIndex(qMax(0, cmbVoice->findData(alarm.voice)));
    cmbVoice->setAccessibleDescription(u"The voice that speaks the alarm; not used while a "
                                       "sound file is chosen"_s);
    form->addRow(caption(u"&Voice:"_s, cmbVoice, this), cmbVoice);

    edtSound = new QLineEdit(alarm.sound, this);
    edtSound->installEventFilter(keepSelection);
    edtSound->setObjectName(u"edtSound"_s);
    edtSound->setPlaceholderText(u"Empty: the time is spoken"_s);
    edtSound->setAccessibleDescription(
        u"A WAV, FLAC or Ogg file played in place of speech; empty: the time is spoken"_s);
    cmdBrowse = new QPushButton(u"&Browse…"_s, this);
    cmdBrowse->setObjectName(u"cmdBrowse"_s);
    cmdBrowse->setAccessibleName(u"Browse for the sound file"_s);
    connect(cmdBrowse, &QPushButton::clicked, this, &AlarmEditor::browseSound);
    auto *sound = new QHBoxLayout;
    sound->addWidget(edtSound, 1);
    sound->addWidget(cmdBrowse);
    form->addRow(caption(u"Soun&d file:"_s, edtSound, this), sound);

    spnSnooze = numberBox(this, u"spnSnooze"_s, 1, 60, alarm.snoozeMinutes);
    spnSnooze->setAccessibleDescription(u"How long Snooze quiets the alarm, 1 to 60 minutes"_s);
    form->addRow(caption(u"Snoo&ze minutes:"_s, spnSnooze, this), spnSnooze);
    // The special text set below is shown at the box's minimum, so it speaks of 0 only as long as
    // the range starts at 0.
    spnRamp = numberBox(this, u"spnRamp"_s, 0, 120, alarm.rampSeconds);
    // What 0 means, in the box itself, so that a screen reader reads it as the value.
    spnRamp->setSpecialValueText(u"0, full volume at once"_s);
    spnRamp->setAccessibleDescription(
        u"Seconds over which the alarm rises from a fifth of its volume to all of it"_s);
    form->addRow(caption(u"&Ramp seconds:"_s, spnRamp, this), spnRamp);
    spnRepeat = numberBox(this, u"spnRepeat"_s, 1, 999, alarm.repeats);
    spnRepeat->setAccessibleDescription(
        u"How many times the alarm is announced before it stops by itself"_s);
    form->addRow(caption(u"Re&peat:"_s, spnRepeat, this), spnRepeat);

    buttons = okCancel(this, cmdOK, cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Follows the order of the form from top to bottom. The controls must all exist by now, and
    // one added to the form needs its place here too.
    chainTabOrder({ edtTime, chkEnabled, chkDay[0], chkDay[1], chkDay[2], chkDay[3], chkDay[4],
        chkDay[5], chkDay[6], chkOnce, edtLabel, cmbVoice, edtSound, cmdBrowse, spnSnooze, spnRamp,
        spnRepeat, cmdOK, cmdCancel });
    edtTime->setFocus(Qt::OtherFocusReason);
}

// Starts from the alarm that came in, so that what has no control here, such as its section,
// passes through unchanged.
schedule::AlarmEntry AlarmEditor::alarm() const
{
    schedule::AlarmEntry a = m_alarm;
    // Gives the typed time in the one form fromString is asked to read, "7:30" as "07:30", or an
    // empty string when it is no time of day.
    const QString time = schedule::FormatAlarmTime(edtTime->text());
    if (!time.isEmpty())
        a.time = QTime::fromString(time, u"HH:mm"_s);
    a.enabled = chkEnabled->isChecked();
    a.days = 0;
    for (int day = 0; day < 7; ++day) {
        // Days greyed out by Once are read as well, so their ticks are kept with the alarm.
        if (chkDay[size_t(day)]->isChecked())
            a.days |= schedule::AlarmDays(1u << day);
    }
    // No tick at all is stored as every day, as the group's description says; this holds with Once
    // ticked too, when the days are not used.
    if (a.days == 0)
        a.days = schedule::EveryDay;
    a.once = chkOnce->isChecked();
    // The file keeps a value without the blanks around it.
    a.label = edtLabel->text().trimmed();
    // The data, not the text shown: the text may be "Current voice" or carry the note about the
    // voice slot.
    a.voice = cmbVoice->currentData().toString();
    a.sound = edtSound->text().trimmed();
    a.snoozeMinutes = spnSnooze->value();
    a.rampSeconds = spnRamp->value();
    a.repeats = spnRepeat->value();
    return a;
}

// A refused time returns before QDialog::accept(), so the dialog stays open and accepted is not
// emitted: the handler in openEditor() runs only after the time has passed this check.
void AlarmEditor::accept()
{
    // Read as the clock's own alarm time is: "7:30" and "07:30:15" are 07:30.
    if (schedule::FormatAlarmTime(edtTime->text()).isEmpty()) {
        const QString typed = edtTime->text().trimmed();
        const QString problem = typed.isEmpty()
            ? u"Time: type the hours and minutes of the 24-hour day, as 07:30."_s
            : u"Time: \"%1\" is no time of day; type the hours and minutes of the 24-hour day, "
              "as 07:30."_s.arg(typed);
        lblTimeProblem->setText(problem);
        lblTimeProblem->show();
        // A screen reader says the field's new description, or reads it with the field when the
        // focus comes back to it.
        edtTime->setAccessibleDescription(problem);
        edtTime->setFocus(Qt::OtherFocusReason);
        // The next character typed replaces the whole refused text, and as an edit it also takes
        // the message away.
        edtTime->selectAll();
        return;
    }
    QDialog::accept();
}

void AlarmEditor::browseSound()
{
    // The file dialog starts in the folder of the file named now; a relative path is taken from
    // the program's current directory. With an empty field the starting folder is left to Qt.
    const QString current = edtSound->text().trimmed();
    const QString chosen = QFileDialog::getOpenFileName(this, u"Sound file for the alarm"_s,
        current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
        u"Sound files (*.wav *.flac *.ogg);;All files (*)"_s);
    // An empty result means the choice was cancelled; the field then keeps its text.
    if (!chosen.isEmpty())
        edtSound->setText(chosen);
    edtSound->setFocus(Qt::OtherFocusReason);
}

// Works on its own copy of the alarms. Row 0 of the list is the clock's own alarm, which is not in
// m_alarms; row n is m_alarms[n - 1], and adding, editing and removing must keep the two in step.
// Changes go into the copy at once, so the caller should take alarms() only after O.K.
AlarmsDialog::AlarmsDialog(const QList<schedule::AlarmEntry> &alarms, const QString &definedRow,
    const QStringList &voices, const QStringList &reserved, QWidget *parent)
    : QDialog(parent)
    , m_alarms(alarms)
    , m_voices(voices)
    , m_reserved(reserved)
{
    setObjectName(u"AlarmsDialog"_s);
    setWindowTitle(u"Alarms"_s);
    setAccessibleName(u"Alarms"_s);

    lstAlarms = new QListWidget(this);
    lstAlarms->installEventFilter(new ListSaysItsItem(this));
    lstAlarms->setObjectName(u"lstAlarms"_s);
    lstAlarms->setSelectionMode(QAbstractItemView::SingleSelection);
    lstAlarms->setAccessibleDescription(u"The clock's own alarm first, then the further alarms; "
                                        "Enter edits the alarm, Delete removes it"_s);
    auto *lblAlarms = caption(u"A&larms:"_s, lstAlarms, this);
    lblAlarms->setObjectName(u"lblAlarms"_s);
    lstAlarms->addItem(definedRow);
    for (const schedule::AlarmEntry &a : m_alarms)
        lstAlarms->addItem(schedule::describeAlarm(a));
    // Qt calls the filter installed last first, so eventFilter() sees a key before ListSaysItsItem
    // does, and the keys it takes go no further.
    lstAlarms->installEventFilter(this);
    connect(lstAlarms, &QListWidget::itemDoubleClicked, this, &AlarmsDialog::editAlarm);
    connect(lstAlarms, &QListWidget::currentRowChanged, this, &AlarmsDialog::showButtons);

    cmdAdd = new QPushButton(u"&Add…"_s, this);
    cmdAdd->setObjectName(u"cmdAdd"_s);
    cmdAdd->setAccessibleName(u"Add…"_s);
    cmdEdit = new QPushButton(u"&Edit…"_s, this);
    cmdEdit->setObjectName(u"cmdEdit"_s);
    cmdEdit->setAccessibleName(u"Edit…"_s);
    cmdRemove = new QPushButton(u"&Remove"_s, this);
    cmdRemove->setObjectName(u"cmdRemove"_s);
    cmdRemove->setAccessibleName(u"Remove"_s);
    connect(cmdAdd, &QPushButton::clicked, this, &AlarmsDialog::addAlarm);
    connect(cmdEdit, &QPushButton::clicked, this, &AlarmsDialog::editAlarm);
    connect(cmdRemove, &QPushButton::clicked, this, &AlarmsDialog::removeAlarm);

    buttons = okCancel(this, cmdOK, cmdCancel);

    auto *side = new QVBoxLayout;
    side->addWidget(cmdAdd);
    side->addWidget(cmdEdit);
    side->addWidget(cmdRemove);
    side->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(lstAlarms, 1);
    row->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblAlarms);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);

    chainTabOrder({ lstAlarms, cmdAdd, cmdEdit, cmdRemove, cmdOK, cmdCancel });
    lstAlarms->setCurrentRow(0);
    showButtons();
    lstAlarms->setFocus(Qt::OtherFocusReason);
}

QList<schedule::AlarmEntry> AlarmsDialog::alarms() const
{
    return m_alarms;
}

// Null before the first editor is opened and again once a closed one has been deleted, since the
// QPointer clears itself.
AlarmEditor *AlarmsDialog::editor() const
{
    return m_editor;
}

bool AlarmsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The list would pass Enter on to the dialog, whose O.K. would take it as well.
    if (watched == lstAlarms && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier; with that masked out it counts as a
        // plain key. Shift, Ctrl or Alt with the key leaves it to the usual handling.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            editAlarm();
            return true;
        }
        if (mods == Qt::NoModifier && key->key() == Qt::Key_Delete) {
            removeAlarm();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The index just past the end marks the alarm as new. It joins m_alarms and the list when the
// editor is accepted, so Cancel there leaves no trace.
void AlarmsDialog::addAlarm()
{
    schedule::AlarmEntry a;
    a.section = freeSection();
    a.time = QTime(7, 0);
    openEditor(a, int(m_alarms.size()), u"Add alarm"_s);
}

void AlarmsDialog::editAlarm()
{
    const int row = lstAlarms->currentRow();
    if (row < 0)
        return;
    // The clock's own alarm has no entry in m_alarms to edit. The dialog closes first, so that
    // whoever receives the signal finds it out of the way.
    if (row == 0) {
        // Whoever is told may delete the dialog once it has closed.
        const QPointer<AlarmsDialog> self(this);
        reject();
        if (self)
            emit editDefinedAlarm();
        return;
    }
    openEditor(m_alarms.at(row - 1), row - 1, u"Edit alarm"_s);
}

void AlarmsDialog::removeAlarm()
{
    const int row = lstAlarms->currentRow();
    // The Delete key comes here even while the Remove button is disabled, so the first row has to
    // be guarded here as well.
    if (row <= 0)
        return;
    // The others keep their sections: a section names the same alarm from save to save.
    m_alarms.removeAt(row - 1);
    // takeItem hands the item over to the caller, who must delete it.
    delete lstAlarms->takeItem(row);
    // The alarm that moved up is chosen, or the new last row: after removing row 3 of rows 0 to 3,
    // count is 3 and qMin(3, 2) gives 2. Row 0 stays, so there is a row to show.
    showRow(qMin(row, lstAlarms->count() - 1));
}

void AlarmsDialog::openEditor(const schedule::AlarmEntry &alarm, int index, const QString &title)
{
    // One editor at a time. A closed editor still counts until the event loop has deleted it.
    if (m_editor)
        return;
    m_editor = new AlarmEditor(alarm, m_voices, title, this);
    // Deleted later rather than at once, because the accepted handler below still reads the alarm
    // from the editor's controls.
    connect(m_editor, &QDialog::finished, m_editor, &QObject::deleteLater);
    connect(m_editor, &QDialog::accepted, this, [this, index, editor = m_editor.data()] {
        const schedule::AlarmEntry edited = editor->alarm();
        // With three alarms, index 2 replaces the last one, shown in row 3, while index 3 is past
        // the end and is appended as row 4. Either way the alarm ends up in row index + 1.
        if (index < m_alarms.size()) {
            m_alarms[index] = edited;
            lstAlarms->item(index + 1)->setText(schedule::describeAlarm(edited));
        } else {
            m_alarms.append(edited);
            lstAlarms->addItem(schedule::describeAlarm(edited));
        }
        showRow(index + 1);
    });
    // Returns at once; the result arrives through the signals above. The editor is modal to this
    // dialog, so the user cannot add or remove rows meanwhile and index stays right.
    m_editor->open();
}

void AlarmsDialog::showButtons()
{
    // Also true for -1, when no row is current and there is nothing to remove. Edit stays enabled,
    // since the first row can be edited too.
    const bool defined = lstAlarms->currentRow() <= 0;
    cmdRemove->setEnabled(!defined);
    // Said where a screen reader reviews the disabled button.
    cmdRemove->setAccessibleDescription(defined
            ? u"The clock's own alarm cannot be removed; Edit… opens it in the clock's "
              "alarm frame"_s
            : QString());
}

void AlarmsDialog::showRow(int row)
{
    // When this changes the current row, currentRowChanged runs showButtons(), so Remove is up to
    // date before the focus arrives. The row must exist.
    lstAlarms->setCurrentRow(row);
    lstAlarms->scrollToItem(lstAlarms->item(row));
    // Where a screen reader then reads the row, also when the button that acted went disabled.
    lstAlarms->setFocus(Qt::OtherFocusReason);
}

// Gives the lowest free number: with "alarm1" in the list and "Alarm2" reserved, the result is
// "Alarm3". The number of a removed alarm can be given out again.
QString AlarmsDialog::freeSection() const
{
    // Blind to letter case, as other readers of an INI file may be.
    const auto taken = [this](const QString &name) {
        if (m_reserved.contains(name, Qt::CaseInsensitive))
            return true;
        for (const schedule::AlarmEntry &a : m_alarms) {
            if (a.section.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    // Needs no upper limit: the names taken are finite in number, so a free one is reached.
    for (int n = 1;; ++n) {
        const QString name = u"Alarm%1"_s.arg(n);
        if (!taken(name))
            return name;
    }
}

} // namespace app
