// Interval announcements and the daily schedule window: the eight interval entries, the
// interval list, the hour lists, the schedule toggle and the interval test of the tick.
#include "window/frmTAVI.h"

#include "schedule/HourText.h"
#include "schedule/Interval.h"
#include "window/ClickableLabel.h"
#include "window/ListHighlight.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

using namespace Qt::StringLiterals;

void frmTAVI::setupSchedule()
{
    const auto entries = intervalEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        connectEntry(entries[i], [this, i] { mnuInterval_Click(int(i)); });

    // Every edit of these texts is applied at once (the lists complete nothing: a typed "3"
    // must not become "30min").
    for (QComboBox *list : { cmbTimeInt, Combo1[0], Combo1[1] })
        connect(list, &QComboBox::editTextChanged, list, [list] { app::highlightText(list); });
    connect(cmbTimeInt, &QComboBox::activated, this, &frmTAVI::cmbTimeInt_Click);
    connect(cmbTimeInt, &QComboBox::editTextChanged, this, &frmTAVI::cmbTimeInt_Change);
    for (int i = 0; i < int(Combo1.size()); ++i) {
        connect(Combo1[size_t(i)], &QComboBox::activated, this, [this, i] { Combo1_Click(i); });
        connect(
            Combo1[size_t(i)], &QComboBox::editTextChanged, this, [this, i] { Combo1_Change(i); });
    }
    connect(lblTimeSchedule, &ClickableLabel::clicked, this, &frmTAVI::lblTimeSchedule_Click);
    connect(lblTimeInterval, &ClickableLabel::clicked, this, &frmTAVI::lblTimeInterval_Click);
    connect(&m_schedule, &schedule::Schedule::changed, this,
        [this] { lblTimeSchedule->setText(m_schedule.caption()); });

    connectEntry(mnuAlarmOn, [this] { mnuAlarmOn_Click(); });
    connectEntry(mnuAlarmTime, [this] { mnuAlarmTime_Click(); });
    connect(lblAlarmTime, &ClickableLabel::clicked, this, &frmTAVI::lblAlarmTime_Click);
    connect(cmdAlrmOK, &QPushButton::clicked, this, &frmTAVI::cmdAlrmOK_Click);
    connect(cmdAlarmCancel, &QPushButton::clicked, this, &frmTAVI::cmdAlarmCancel_Click);
    connect(cmdAlarmStop, &QPushButton::clicked, this, &frmTAVI::cmdAlarmStop_Click);
    connect(cmdAlarmTest, &QPushButton::clicked, this, &frmTAVI::cmdAlarmTest_Click);
    connect(tmrAlarmInt, &QTimer::timeout, this, &frmTAVI::tmrAlarmInt_Timer);
    // The alarm test reads the text as it stands in the box.
    m_alarm.setText(txtAlarmTime->text());
    connect(txtAlarmTime, &QLineEdit::textChanged, &m_alarm, &schedule::Alarm::setText);
    connect(&m_alarm, &schedule::Alarm::changed, this, &frmTAVI::showAlarm);
}

void frmTAVI::mnuInterval_Click(int entry)
{
    if (entry < 0 || entry >= int(schedule::IntervalEntries.size()))
        return;
    const auto entries = intervalEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i]->setChecked(int(i) == entry);
    const schedule::IntervalEntry &chosen = schedule::IntervalEntries[size_t(entry)];
    m_schedule.setIntervalMinutes(chosen.minutes);
    lblTimeInterval->setText(u"Time Interval  "_s + chosen.text.toString());
    // A new text runs the list's Change once more, which maps it back to this entry; writing
    // the text the list already holds raises no Change, so that is where it stops.
    cmbTimeInt->setEditText(chosen.text.toString());
}

void frmTAVI::mnuTimeAnounce_Click()
{
    // Opening the submenu is all a click on it does.
}

void frmTAVI::lblTimeInterval_Click()
{
    mnuTimeAnounce_Click();
}

void frmTAVI::cmbTimeInt_Click()
{
    mnuInterval_Click(schedule::IntervalEntryForText(cmbTimeInt->currentText()));
}

void frmTAVI::cmbTimeInt_Change()
{
    cmbTimeInt_Click();
}

void frmTAVI::Combo1_Click(int index)
{
    if (index < 0 || index >= int(Combo1.size()))
        return;
    QComboBox *list = Combo1[size_t(index)];
    // The replaced text raises Change again, which finds it in range.
    const QString clamped = schedule::ClampedHourText(list->currentText());
    if (!clamped.isNull())
        list->setEditText(clamped);
    const int16_t hour = schedule::HourFromText(list->currentText());
    if (index == 0)
        m_schedule.setStartHour(hour);
    else
        m_schedule.setEndHour(hour);
}

void frmTAVI::Combo1_Change(int index)
{
    Combo1_Click(index);
}

void frmTAVI::lblTimeSchedule_Click()
{
    const bool window = m_schedule.caption() == schedule::WindowCaption;
    m_schedule.setCaption((window ? schedule::AllDayCaption : schedule::WindowCaption).toString());
    // Hidden lists keep their texts and the hours read from them.
    for (QComboBox *list : Combo1)
        list->setVisible(!window);
}

void frmTAVI::FillHourLists()
{
    for (QComboBox *list : Combo1) {
        // The first item added to an empty list would become its text: keep the text the
        // settings file gave, and raise no Change meanwhile.
        const QSignalBlocker quiet(list);
        const QString text = list->currentText();
        for (int hour = 0; hour <= 23; ++hour)
            list->addItem(QString::number(hour));
        list->setEditText(text);
        app::highlightText(list);
    }
    m_schedule.setStartHour(schedule::HourFromText(Combo1[0]->currentText()));
    m_schedule.setEndHour(schedule::HourFromText(Combo1[1]->currentText()));
}

void frmTAVI::IntervalTest(const QString &t)
{
    if (m_schedule.announces(t, Hour24))
        speak(speech::Announcer::Source::Interval, cmdNowTime, [this] { gatherTimeNow(); });
}
